// Fuzzes opening the library file: any bytes in place of library.sqlite either pass the opener's check
// and migrate, or fail it with an error (which the opener judges: a damaged file is kept aside, any other
// left alone; tests/kit/library covers those moves). A crash, or a file that passed as sound and then
// fails its first full read as damaged, is a finding. The bytes reach SQLite through sqlite3_deserialize,
// so that a run costs no file system work and thousands run each second.
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmere;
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
    // A database in memory cannot be in write-ahead-log mode: read such a header as a rollback journal's,
    // which is what the file is once its log is checkpointed.
    if (size > 19 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;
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
  // A file that opened as sound must serve the program's first reads and repairs, never turn out damaged.
  try {
    database->read([](DatabaseConnection& db) { LibraryContentRows::fetch(db); });
  } catch (const std::exception& error) {
    if (LibraryDatabase::isDamagedDatabaseError(error)) std::abort();
  }
  LibraryNormalizer::run(*database, "Library open", std::chrono::system_clock::from_time_t(1804237623));
  return 0;
}
