// Fuzzes opening the library file: any bytes in place of library.sqlite either pass the opener's check
// and migrate, or fail it with an error (which the opener judges: a damaged file is kept aside, any other
// left alone; tests/kit/library covers those moves). A crash, or a file that passed as sound and then
// fails its first full read as damaged, is a finding. Two modes, by the file's own header:
// - a rollback-journal file reaches SQLite through sqlite3_deserialize, so that a run costs no file system
//   work and thousands run each second;
// - a write-ahead-log file is written to a folder (with the bytes from the first log header on, if any, as
//   its library.sqlite-wal) and opened as the program opens it, through the log's recovery and the
//   damaged file's set-aside.
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/sqlite/DatabaseQueue.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
constexpr int kLookasideSlotSize = 1200;
constexpr int kLookasideSlots = 4000;

// Most of a run is SQLite parsing the schema and compiling statements on a new connection. SQLite itself is
// not instrumented, so its heap goes past the sanitizer's allocator (whose bookkeeping was a third of the
// time); every allocation of ours stays checked. Each block carries its size in front of it.
void* sqliteMalloc(int n) {
  auto* block = static_cast<std::int64_t*>(__libc_malloc(static_cast<std::size_t>(n) + 8));
  if (!block) return nullptr;
  block[0] = n;
  return block + 1;
}
void sqliteFree(void* p) {
  if (p) __libc_free(static_cast<std::int64_t*>(p) - 1);
}
void* sqliteRealloc(void* p, int n) {
  auto* block = static_cast<std::int64_t*>(__libc_realloc(static_cast<std::int64_t*>(p) - 1, static_cast<std::size_t>(n) + 8));
  if (!block) return nullptr;
  block[0] = n;
  return block + 1;
}
int sqliteSize(void* p) { return p ? static_cast<int>(static_cast<std::int64_t*>(p)[-1]) : 0; }
int sqliteRoundup(int n) { return (n + 7) & ~7; }
int sqliteInit(void*) { return SQLITE_OK; }
void sqliteShutdown(void*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const sqlite3_mem_methods methods{sqliteMalloc, sqliteFree, sqliteRealloc, sqliteSize, sqliteRoundup, sqliteInit, sqliteShutdown, nullptr};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
  return 0;
}

namespace {

// The program's first reads and repairs of a library that opened as sound: never damaged.
void readAsTheProgramDoes(quillmere::DatabaseQueue& database) {
  using namespace quillmere;
  try {
    database.read([](DatabaseConnection& db) { LibraryContentRows::fetch(db); });
  } catch (const std::exception& error) {
    if (LibraryDatabase::isDamagedDatabaseError(error)) std::abort();
  }
  LibraryNormalizer::run(database, "Library open", std::chrono::system_clock::from_time_t(1804237623));
}

// A folder of this process for the files of the write-ahead-log mode, emptied before each run.
const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto path = base / ("quillmere-fuzz-library-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int openWriteAheadLogFile(const uint8_t* data, size_t size) {
  using namespace quillmere;
  const auto& folder = scratchFolder();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) std::filesystem::remove_all(entry.path(), error);
  // A log begins with its magic number (big-endian 0x377f0682 or 0x377f0683), never at the file's start.
  size_t split = size;
  for (size_t i = 100; i + 4 <= size; ++i)
    if (data[i] == 0x37 && data[i + 1] == 0x7f && data[i + 2] == 0x06 && (data[i + 3] == 0x82 || data[i + 3] == 0x83)) {
      split = i;
      break;
    }
  write(folder / "library.sqlite", data, split);
  if (split < size) write(folder / "library.sqlite-wal", data + split, size - split);
  auto opened = LibraryDatabase::openOnDisk(folder, 0.0, std::chrono::system_clock::from_time_t(1804237623));
  if (opened.database) readAsTheProgramDoes(*opened.database);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmere;
  if (size > 19 && data[18] == 2 && data[19] == 2) return openWriteAheadLogFile(data, size);
  DatabaseConfiguration configuration;
  configuration.busyTimeout = 0.0;
  auto database = DatabaseQueue::openInMemory(configuration);
  // A larger lookaside for the statements' small allocations, in one buffer that every run reuses.
  static std::vector<std::uint64_t> lookaside(kLookasideSlotSize * kLookasideSlots / sizeof(std::uint64_t));
  database->writeWithoutTransaction([&](DatabaseConnection& db) {
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_LOOKASIDE, lookaside.data(), kLookasideSlotSize, kLookasideSlots);
  });
  if (size > 0) {
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(size));
    if (!bytes) return 0;
    std::memcpy(bytes, data, size);
    const int rc = database->writeWithoutTransaction([&](DatabaseConnection& db) {
      return sqlite3_deserialize(db.handle(), "main", bytes, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    });
    if (rc != SQLITE_OK) return 0;
  }
  try {
    LibraryDatabase::checkAndMigrate(*database);
  } catch (const std::exception&) {
    return 0;
  }
  readAsTheProgramDoes(*database);
  return 0;
}
