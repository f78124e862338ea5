// quillmere-sim's `ui` commands over a window of the program: the tree with global frames, a switch's
// value, custom actions, sheets, popovers and menus headed after the window, and pressing, clicking and
// hovering by identifier before label, in the open presentations before the window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "tests/app/ScriptHostFixture.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/ui/Controls.h"
#include "platform/ui/State.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;

// Builds one window of the program whose controls write into the fixture's states and counters,
// then drives it with `ui` script lines. Each test checks two sides: the text a command printed,
// drained with take(), and the state or counter the matching control changed. openPanel() comes
// before the commands that name an element, since the set-up adds a display and starts the program
// but opens no window. Failing lines are judged by the message they leave in err.
class UICommandsTest : public ScriptHostFixture {
 protected:
  UICommandsTest() : ScriptHostFixture("quillmere-ui-commands") {}
  void SetUp() override {
    ASSERT_TRUE(run("display add 1440x900")) << err.str();
    host.startProgram();  // the launch follows the desktop's set-up
    take();
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  // A window of the program: a sheet, a popover, a menu, a switch, a hover target, and a button found by
  // its identifier beside one found by its label.
  void openPanel() {
    // "Done" exists here and in the window below, and "Save" is one button's label and another's
    // identifier, so each of these buttons changes a different state or counter, which shows the
    // one that answered.
    ui::View sheetContent = ui::VStack({ui::Text("In the sheet"), ui::Button("Done", [this] { sheet.set(false); })});
    ui::View root =
        ui::VStack({ui::Button("Open Sheet", [this] { sheet.set(true); }).sheet(sheet.binding(), [sheetContent] { return sheetContent; }),
                    ui::Button("Done", [this] { ++windowDone; }),
                    ui::Toggle("Sounds", sounds.binding()),
                    ui::Button("Pop", [this] { popover.set(true); })
                        .popover(popover.binding(), [] { return ui::Text("Popped"); }),
                    ui::Menu("Sort", {ui::Button("By Name", [this] { ++sortedByName; }), ui::Button("By Date", [] {})}),
                    ui::Text("Hover me").padding(10).onHover([this](bool inside) { hovered = inside; }),
                    ui::Button("Save", [this] { ++savedByLabel; }),
                    ui::Button("Keep", [this] { ++savedByIdentifier; })
                        .accessibilityIdentifier("Save")
                        .accessibilityAction("Forget", [this] { ++forgotten; })});
    window = std::make_unique<ui::Window>(platform::Rect{100, 100, 400, 500}, ui::kTitled | ui::kClosable);
    window->setTitle("Panel");
    window->setContentRootView(root);
    window->makeKeyAndOrderFront();
    host.loop().runUntilIdle();
  }

  // Members are destroyed in reverse order, so the window, declared last, goes before the states
  // and counters its views bind to and capture through this. Keep it below them.
  ui::State<bool> sheet{false}, popover{false}, sounds{true};
  int windowDone{0}, sortedByName{0}, savedByLabel{0}, savedByIdentifier{0}, forgotten{0};
  bool hovered{false};
  std::unique_ptr<ui::Window> window;
};

TEST_F(UICommandsTest, TheTreeShowsRolesValuesActionsAndGlobalFrames) {
  // With no window open the command still succeeds and prints a line saying so.
  ASSERT_TRUE(run("ui"));
  EXPECT_EQ(take(), "no window\n");

  openPanel();
  ASSERT_TRUE(run("ui")) << err.str();
  const std::string tree = take();
  const platform::Rect global = window->globalFrame();
  // The origin is read back from the window, while the size is the literal 400 by 500 given in
  // openPanel().
  const std::string first = "AXWindow \"Panel\" at " + formatRect(platform::Rect{global.minX(), global.minY(), 400, 500}) + "\n";
  // Searching backwards from position 0 can match only there, so this is a prefix test.
  EXPECT_EQ(tree.rfind(first, 0), 0u) << tree;
  EXPECT_TRUE(has(tree, "\n  AXButton \"Open Sheet\" [AXPress] at ")) << tree;
  EXPECT_TRUE(has(tree, "\n  AXCheckBox \"Sounds\" value=\"1\" [AXPress] at ")) << tree;
  EXPECT_TRUE(has(tree, "\n  AXButton \"Keep\" id=Save [AXPress] [Forget] at ")) << tree;
  // The search is case-sensitive: "Open Sheet" does not match, but a "sheet at" heading would.
  EXPECT_FALSE(has(tree, "sheet")) << tree;

  // Frames are global: the element's centre is inside the window's frame on the desktop.
  const auto at = tree.find("AXButton \"Open Sheet\" [AXPress] at ");
  const std::string line = tree.substr(at, tree.find('\n', at) - at);
  // The frame is what follows the line's last space, so this relies on rectangles being printed
  // without spaces, as in 100,100,400,500.
  const platform::Rect frame = parseRect(line.substr(line.rfind(' ') + 1));
  EXPECT_TRUE(global.contains(platform::Point{frame.midX(), frame.midY()})) << line;

  ASSERT_TRUE(run("ui window \"Panel\""));
  EXPECT_EQ(take(), tree);
  EXPECT_FALSE(run("ui window \"Elsewhere\""));
  EXPECT_TRUE(has(err.str(), "line " + std::to_string(number) + ": no window of the program titled \"Elsewhere\"")) << err.str();
}

TEST_F(UICommandsTest, PresentationsAreHeadedAfterTheWindowAndSearchedFirst) {
  openPanel();
  ASSERT_TRUE(run("ui press \"Open Sheet\"")) << err.str();
  ASSERT_TRUE(run("ui")) << err.str();
  const std::string tree = take();
  // Headings start at column zero and elements are indented by two spaces, so the leading newline
  // keeps element lines out. Searching from the heading onwards then ties the text to the sheet,
  // not to the window above it.
  const auto heading = tree.find("\nsheet at ");
  ASSERT_NE(heading, std::string::npos) << tree;
  EXPECT_TRUE(has(tree.substr(heading), "\n  AXStaticText \"In the sheet\" at ")) << tree;

  // "Done" is both in the window and in the sheet: the sheet's answers.
  ASSERT_TRUE(run("ui press \"Done\"")) << err.str();
  EXPECT_FALSE(sheet.peek());
  EXPECT_EQ(windowDone, 0);
  // The same line now reaches the window's button, because the first press closed the sheet.
  ASSERT_TRUE(run("ui press \"Done\"")) << err.str();
  EXPECT_EQ(windowDone, 1);

  ASSERT_TRUE(run("ui click \"Pop\"")) << err.str();
  // The output was last drained after the tree was read, so this equality also requires that the
  // presses since then printed nothing.
  EXPECT_EQ(take(), "click left: taken\n");
  EXPECT_TRUE(popover.peek());
  ASSERT_TRUE(run("ui"));
  EXPECT_TRUE(has(take(), "\npopover at "));
  ASSERT_TRUE(run("ui click \"Popped\"")) << err.str();
  take();
  ASSERT_TRUE(run("ui click \"Hover me\"")) << err.str();  // a click outside the popover closes it
  take();
  EXPECT_FALSE(popover.peek());

  ASSERT_TRUE(run("ui click \"Sort\"")) << err.str();
  take();
  ASSERT_TRUE(run("ui"));
  const std::string withMenu = take();
  EXPECT_TRUE(has(withMenu, "\nmenu at ")) << withMenu;
  EXPECT_TRUE(has(withMenu, "\n  AXMenuItem \"By Name\" [AXPress] at ")) << withMenu;
  // Choosing the item runs its action and also closes the menu, which the last tree confirms by
  // having no menu heading.
  ASSERT_TRUE(run("ui press \"By Name\"")) << err.str();
  EXPECT_EQ(sortedByName, 1);
  ASSERT_TRUE(run("ui"));
  EXPECT_FALSE(has(take(), "\nmenu at "));
}

TEST_F(UICommandsTest, PressClickAndHoverFindIdentifiersBeforeLabels) {
  openPanel();
  // The button labelled "Save" stands earlier in the stack than "Keep", whose identifier is
  // "Save", so taking the first match of either kind would raise savedByLabel instead.
  ASSERT_TRUE(run("ui press \"Save\"")) << err.str();
  EXPECT_EQ(savedByIdentifier, 1);
  EXPECT_EQ(savedByLabel, 0);
  ASSERT_TRUE(run("ui press \"Save\" action \"Forget\"")) << err.str();
  EXPECT_EQ(forgotten, 1);
  // The switch starts on, so one press turns it off.
  ASSERT_TRUE(run("ui press \"Sounds\"")) << err.str();
  EXPECT_FALSE(sounds.peek());

  ASSERT_TRUE(run("ui hover \"Hover me\"")) << err.str();
  EXPECT_TRUE(hovered);
  // Moving to another element must also tell the one left behind, whose handler then receives
  // false.
  ASSERT_TRUE(run("ui hover \"Open Sheet\"")) << err.str();
  EXPECT_FALSE(hovered);

  struct Bad {
    const char* line;
    const char* message;
  };
  // Messages are matched as substrings, so an entry may give just the beginning, as the hover one
  // does.
  const Bad bad[] = {
      {"ui press \"Nothing Here\"", "no element \"Nothing Here\" in the program's windows"},
      {"ui press \"Save\" action \"Explode\"", "the element \"Save\" has no action \"Explode\""},
      {"ui click", "expected \"LABEL|ID\""},
      {"ui hover \"Nothing Here\"", "no element \"Nothing Here\""},
      {"ui press \"Save\" with \"Forget\"", "expected \"LABEL|ID\" [action \"NAME\"]"},
  };
  for (const auto& b : bad) {
    // Emptied for each case, so a message left by an earlier line cannot satisfy the check. The
    // number compared below is already that of the line just run.
    err.str("");
    EXPECT_FALSE(run(b.line)) << b.line;
    EXPECT_TRUE(has(err.str(), "line " + std::to_string(number) + ": " + b.message)) << err.str();
  }

  // Run as a whole script, a failing line shows up as the result 2 rather than as false.
  std::istringstream script("ui press \"Nothing Here\"\n");
  EXPECT_EQ(host.run(script), 2);
}

}  // namespace
}  // namespace quillmere::simhost
