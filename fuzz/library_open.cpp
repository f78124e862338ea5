// Fuzzes opening the library file: any bytes in place of library.sqlite either open (and migrate), or
// are kept aside under the damaged name with a new library in their place, or stay where they are while
// the program runs in memory, unchanged. Anything else (a crash, a file gone or changed, a file that opens
// as sound but fails its first full read as damaged) is a finding. The kept copy is the file as SQLite
// left it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmere;
  static platform::TemporaryDirectory home("quillmere-fuzz");
  const std::filesystem::path folder = home.path() / "Quillmere";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(folder / "library.sqlite", std::ios::binary);
    out << bytes;
  }
  const auto now = std::chrono::system_clock::from_time_t(1804237623);
  LibraryOpenResult result = LibraryDatabase::openOnDisk(home.path(), 0.0, now);
  if (!result.database) std::abort();
  if (result.issue && result.issue->kind == LibraryOpenIssue::Kind::replacedDamagedFile) {
    if (!result.issue->url || !std::filesystem::is_regular_file(*result.issue->url)) std::abort();
    if (!bytes.empty() && readFile(*result.issue->url).empty()) std::abort();
    if (result.database->path() != (folder / "library.sqlite").string()) std::abort();
  } else if (result.issue) {
    if (!std::filesystem::is_regular_file(folder / "library.sqlite")) std::abort();
    // A file the program refused is left as it was, byte for byte.
    if (!bytes.empty() && readFile(folder / "library.sqlite") != bytes) std::abort();
  }
  // Whatever opened must serve the program's first reads and repairs without crashing; a file that opened
  // as sound must not turn out damaged at its first full read.
  try {
    result.database->read([](DatabaseConnection& db) { LibraryContentRows::fetch(db); });
  } catch (const std::exception& error) {
    if (!result.issue && LibraryDatabase::isDamagedDatabaseError(error)) std::abort();
  }
  LibraryNormalizer::run(*result.database, "Library open", now);
  return 0;
}
