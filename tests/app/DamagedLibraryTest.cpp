// The assembled program on a library file whose header is intact but whose data pages are zeroed: it
// tells the user, keeps the damaged file aside byte for byte and runs on a new library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for the later comparison; a file that cannot be opened gives
// an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DamagedLibrary, ZeroedDataPagesShowTheAlertAndKeepTheFileAside) {
  platform::TemporaryDirectory home("quillmere-damaged-library");
  const fs::path folder = home.path() / "Application Support" / "Quillmere";
  {
    // The inner scope lets go of the library before its file is read and overwritten below.
    auto opened = LibraryDatabase::openOnDisk(home.path() / "Application Support", 3.0, std::chrono::system_clock::now());
    ASSERT_FALSE(opened.issue);
    opened.database->write([](DatabaseConnection& db) {
      // The names alone take 400 x 200 = 80,000 bytes, which carries the file past the 65,536
      // bytes (16 pages) required below.
      for (int i = 0; i < 400; ++i)
        insertRecord(db, LayoutRecord(UUID::random(), {.actionID = "layout.place.custom.L" + std::to_string(i),
                                                       .name = std::string(200, 'n')}));
    });
  }
  std::string damaged = readFile(folder / "library.sqlite");
  const std::size_t page = 4096;
  // Guards the fill, which would otherwise run past the end of a shorter file.
  ASSERT_GT(damaged.size(), 16 * page);
  // Zeroes bytes 20,480 to 61,439. The first five pages stay, and with them the SQLite header at
  // the very start, so the file still looks like a database when opened.
  std::fill(damaged.begin() + 5 * page, damaged.begin() + 15 * page, '\0');
  // The temporary stream is flushed and closed at the end of this statement, before the host
  // starts.
  std::ofstream(folder / "library.sqlite", std::ios::binary | std::ios::trunc) << damaged;

  std::ostringstream out, err;
  ScriptOptions options;
  options.home = home.path().string();
  {
    ScriptHost host(out, err, std::move(options));
    // The answer needs an alert to be up, so the script waits first; the summary then describes
    // the library in use after the alert.
    std::istringstream script("wait 1\nalert answer \"OK\"\nlibrary summary\n");
    EXPECT_EQ(host.run(script), 0) << err.str();
  }
  const std::string printed = out.str();
  EXPECT_NE(printed.find("library: the library file was damaged and a new, empty library was started"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("alert: "), std::string::npos) << printed;
  // None of the 400 inserted records may appear in the new library.
  EXPECT_NE(printed.find("layoutRecord 0\n"), std::string::npos) << printed;

  fs::path kept;
  // Matches prefix and extension because the rest of the kept file's name is not fixed here.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("library-damaged-", 0) == 0 && entry.path().extension() == ".sqlite")
      kept = entry.path();
  ASSERT_FALSE(kept.empty()) << "no kept copy";
  // Compares with the damaged bytes as written, so any repair or change to the kept copy fails.
  EXPECT_EQ(readFile(kept), damaged);
  EXPECT_NE(printed.find(kept.string()), std::string::npos) << printed;
}

}  // namespace
}  // namespace quillmere::simhost
