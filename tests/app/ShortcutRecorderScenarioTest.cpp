// The assembled program with a library shortcut chip in a window of its own, driven as a user would:
// the chip clicked, ctrl+opt+right typed through the program's key path, which moves no window while
// the chip records, the conflict with the right half confirmed in its alert, and the registrar then
// binding the combination to the left half only. With nothing recording, keys reach the settings window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "tests/app/ScriptHostFixture.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "platform/appkit/HotKeys.h"
#include "platform/cg/KeyCodes.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;
using platform::HotKeyShortcut;

class ShortcutRecorderScenarioTest : public ScriptHostFixture {
 protected:
  ShortcutRecorderScenarioTest() : ScriptHostFixture("quillmere-recorder-scenario") {}
};

TEST_F(ShortcutRecorderScenarioTest, AChipTakesTheRightHalfsCombinationAfterReassign) {
  ASSERT_TRUE(run("display add 1440x900")) << err.str();
  ASSERT_TRUE(run("app launch com.example.editor name \"Editor\"")) << err.str();
  ASSERT_TRUE(run("window open com.example.editor \"Doc\" 300,200,500,400")) << err.str();
  host.startProgram();  // the launch follows the desktop's set-up
  auto& hotKeys = host.platform().hotKeys();
  const auto right = hotKeys.shortcut("layout.place.preset.rightHalf");
  ASSERT_EQ(right, HotKeyShortcut(platform::KeyCode::rightArrow, HotKeyShortcut::controlFlag | HotKeyShortcut::optionFlag));
  ASSERT_EQ(ShortcutRecordingSource::installed(), &ShortcutRecordingCoordinator::shared()) << "installed at launch";

  // With nothing recording the combination is the right half's global shortcut: the editor's window moves.
  ASSERT_TRUE(run("key ctrl+opt+right")) << err.str();
  ASSERT_TRUE(run("wait 1"));
  ASSERT_TRUE(run("windows")) << err.str();
  const std::string placed = take();
  EXPECT_NE(placed.find("\"Doc\" 720,"), std::string::npos) << placed;
  ASSERT_TRUE(run("window move \"Doc\" 300,200")) << err.str();

  ShortcutRecorder chip;
  chip.shortcutName = "layout.place.preset.leftHalf";
  chip.storage = ShortcutRecorderStorage::library();
  auto window = std::make_unique<ui::Window>(platform::Rect{200, 300, 300, 120}, ui::kTitled | ui::kClosable);
  window->setTitle("Shortcuts");
  window->setContentRootView(ui::View(chip));
  window->makeKeyAndOrderFront();
  host.platform().ownApplication().activate(true);
  host.loop().runUntilIdle();

  ASSERT_TRUE(run("ui")) << err.str();
  const std::string tree = take();
  EXPECT_NE(tree.find("id=shortcut.layout.place.preset.leftHalf [AXPress] [Clear shortcut] at "), std::string::npos) << tree;
  ASSERT_TRUE(run("ui click \"shortcut.layout.place.preset.leftHalf\"")) << err.str();
  take();
  EXPECT_TRUE(ShortcutRecordingCoordinator::shared().isRecording());
  ASSERT_TRUE(run("ui"));
  EXPECT_NE(take().find("\"Press keys\u2026\" id=shortcut.layout.place.preset.leftHalf"), std::string::npos);

  ASSERT_TRUE(run("key ctrl+opt+right")) << err.str();
  ASSERT_TRUE(run("wait 1"));
  ASSERT_TRUE(run("alert answer \"Reassign\"")) << err.str();
  ASSERT_TRUE(run("wait 1"));
  const std::string answered = take();
  EXPECT_NE(answered.find("alert: Reassign Shortcut | "), std::string::npos) << answered;
  EXPECT_NE(answered.find("[Cancel] [Reassign] -> Reassign"), std::string::npos) << answered;
  ASSERT_TRUE(run("windows"));
  const std::string after = take();
  EXPECT_NE(after.find("\"Doc\" 300,200,"), std::string::npos) << "the recorded key moved no window\n" << after;

  EXPECT_EQ(hotKeys.shortcut("layout.place.preset.leftHalf"), right);
  EXPECT_FALSE(hotKeys.shortcut("layout.place.preset.rightHalf"));
  for (const auto& name : hotKeys.storedNames()) {
    if (name != "layout.place.preset.leftHalf") {
      EXPECT_NE(hotKeys.shortcut(name), right) << name;
    }
  }
  ASSERT_TRUE(run("ui"));
  EXPECT_NE(take().find("AXButton \"\u2303\u2325\u2192\" id=shortcut.layout.place.preset.leftHalf"), std::string::npos);
  window.reset();

  // Nothing records now: Command-W reaches the settings window and closes it.
  ASSERT_TRUE(run("settings open general")) << err.str();
  ASSERT_TRUE(run("key cmd+w")) << err.str();
  ASSERT_TRUE(run("settings"));
  EXPECT_EQ(take().rfind("settings closed", 0), 0u);
}

}  // namespace
}  // namespace quillmere::simhost
