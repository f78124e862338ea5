// The assembled program on a library file it cannot open (one made by a newer version): it warns and runs
// on a library held in memory. A save says it lasts only until the program quits; an export, through the
// Configuration pane or quillmere-sim's command, refuses in words and leaves the file chosen for it as it
// was, so that the user's older export is not replaced by this session's few changes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

namespace fs = std::filesystem;

TEST(LibraryInMemory, SavesSayTheyLastUntilQuitAndExportsLeaveTheChosenFileAlone) {
  platform::TemporaryDirectory home("quillmere-library-in-memory");
  {
    auto opened = LibraryDatabase::openOnDisk(home.path() / "Application Support", 3.0, std::chrono::system_clock::now());
    ASSERT_FALSE(opened.issue);
    opened.database->writeWithoutTransaction([](DatabaseConnection& db) { DatabaseMigrator::recordApplied(db, "v20"); });
  }
  const std::string old = "the export of last week\n";
  const fs::path paneTarget = home.path() / "backup.json", commandTarget = home.path() / "command.json";
  ASSERT_TRUE(platform::writeFileAtomically(paneTarget, old));
  ASSERT_TRUE(platform::writeFileAtomically(commandTarget, old));

  std::ostringstream out, err;
  ScriptOptions options;
  options.home = home.path().string();
  int status = 0;
  {
    ScriptHost host(out, err, std::move(options));
    std::istringstream script("display add 1440x900\n"
                              "app launch com.example.editor name \"Editor\"\n"
                              "window open com.example.editor \"Notes\" 40,60,700,500\n"
                              "wait 1\n"
                              "alert answer \"OK\"\n"
                              "click status-item\n"
                              "menu choose menu.workspace.save\n"
                              "toasts\n"
                              "settings open advanced\n"
                              "panel answer backup.json\n"
                              "ui click \"configuration.export\"\n"
                              "toasts\n"
                              "library export " +
                              commandTarget.string() + "\n");
    status = host.run(script);
  }
  const std::string printed = out.str() + err.str();
  EXPECT_NE(printed.find("\"Saved 1 window \u00B7 Kept only until"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Library exported"), std::string::npos) << printed;
  EXPECT_NE(printed.find("toast failed \"Export failed\" \"Your configuration isn\u2019t open; nothing was written\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("library export: the library file could not be opened at start; nothing was written"), std::string::npos)
      << printed;
  EXPECT_NE(status, 0) << "the command reported success";
  EXPECT_EQ(*platform::readWholeFile(paneTarget), old);
  EXPECT_EQ(*platform::readWholeFile(commandTarget), old);
}

}  // namespace
}  // namespace quillmere::simhost
