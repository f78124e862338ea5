// What the assembled program writes it can read back: a capture of more windows than a workspace holds
// keeps the front-most thousand and says so, and the library's export then restores on another home; a
// window title or a typed name of bytes that are not UTF-8 is saved as valid text, and exported.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/ScriptHost.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

// One run of the program in its own home, driven line by line.
struct ScriptedRun {
  explicit ScriptedRun(const platform::TemporaryDirectory& home)
      : host(out, err, [&] {
          ScriptOptions o;
          o.home = home.path().string();
          return o;
        }()) {}
  bool line(const std::string& text) { return host.runLine(text, ++number); }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  std::ostringstream out, err;
  ScriptHost host;
  int number{0};
};

TEST(WorkspaceBoundsScenario, ACaptureBeyondTheBoundKeepsTheFrontMostAndItsExportRestoresOnAnotherHome) {
  platform::TemporaryDirectory first("quillmere-bounds-first"), second("quillmere-bounds-second"), files("quillmere-bounds-files");
  const std::string exported = (files.path() / "wall.quillmere-library.json").string();
  {
    ScriptedRun run(first);
    ASSERT_TRUE(run.line("display add 1440x900 main")) << run.err.str();
    ASSERT_TRUE(run.line("app launch com.example.wall name \"Wall\"")) << run.err.str();
    // Opened in order, so the last is in front and the first, "Window 0", is the back-most.
    for (int i = 0; i <= 1000; ++i)
      ASSERT_TRUE(run.line("window open com.example.wall \"Window " + std::to_string(i) + "\" " + std::to_string(i % 700) + ",30,400,300"))
          << run.err.str();
    run.host.startProgram();
    run.take();
    ASSERT_TRUE(run.line("workspace save \"Wall\"")) << run.err.str();
    const std::string saved = run.take();
    const std::string id = savedWorkspaceID(saved);
    ASSERT_FALSE(id.empty()) << saved;
    EXPECT_NE(saved.find(" \"Wall\" 1000 beyond-bound 1"), std::string::npos) << saved;
    const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->content.slots.size(), 1000u);
    EXPECT_EQ(stored->content.slots.front().windowSelector.titleSnapshot, std::optional<std::string>("Window 1000"));
    for (const auto& slot : stored->content.slots)
      EXPECT_NE(slot.windowSelector.titleSnapshot, std::optional<std::string>("Window 0")) << "the back-most window is the one left out";
    ASSERT_TRUE(run.line("library export \"" + exported + "\"")) << run.err.str();
  }
  ScriptedRun other(second);
  ASSERT_TRUE(other.line("library import \"" + exported + "\"")) << other.err.str();
  EXPECT_EQ(other.take().rfind("library imported, 0 skipped references", 0), 0u);
  ASSERT_TRUE(other.line("workspace list")) << other.err.str();
  const std::string listed = other.take();
  EXPECT_NE(listed.find(" \"Wall\" 1000\n"), std::string::npos) << listed;
}

TEST(WorkspaceBoundsScenario, TextsThatAreNotUTF8AreSavedAsValidTextAndExported) {
  platform::TemporaryDirectory home("quillmere-bounds-utf8"), files("quillmere-bounds-utf8-files");
  ScriptedRun run(home);
  ASSERT_TRUE(run.line("display add 1440x900 main")) << run.err.str();
  ASSERT_TRUE(run.line("app launch com.example.text name \"Text\"")) << run.err.str();
  // Another application's title: a truncated sequence and a byte that is never UTF-8.
  ASSERT_TRUE(run.line("window open com.example.text \"Caf\xC3 \xFF\" 100,100,600,400")) << run.err.str();
  run.host.startProgram();
  run.take();
  ASSERT_TRUE(run.line("workspace save \"Desk\"")) << run.err.str();
  const std::string saved = run.take();
  const std::string id = savedWorkspaceID(saved);
  ASSERT_FALSE(id.empty()) << saved;
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->content.slots.size(), 1u);
  EXPECT_EQ(stored->content.slots[0].windowSelector.titleSnapshot, std::optional<std::string>("Caf\xEF\xBF\xBD \xEF\xBF\xBD"));

  // A name typed into the layout editor's field, as the simulator's keys send bytes.
  ASSERT_TRUE(run.line("layout new \"Left \xFF\" 0,0,5,12")) << run.err.str();
  const std::string made = run.take();
  EXPECT_EQ(made.rfind("layout.place.custom.", 0), 0u) << made;
  const std::string exported = (files.path() / "text.quillmere-library.json").string();
  ASSERT_TRUE(run.line("library export \"" + exported + "\"")) << run.err.str();
  const auto backup = nlohmann::json::parse(*platform::readWholeFile(exported));
  ASSERT_EQ(backup["layouts"].size(), 1u);
  EXPECT_EQ(backup["layouts"][0]["name"], "Left \xEF\xBF\xBD");
  EXPECT_EQ(backup["workspaces"][0]["content"]["slots"][0]["windowSelector"]["titleSnapshot"], "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillmere::simhost
