// The Gestures pane and the cycle editor sheet drawn and pressed as a user would, through the view layer:
// the level buttons, the gesture key pop-up dimming the mouse group, and the sheet's modes, step
// controls and footer.
#include <gtest/gtest.h>

#include "GestureSettingsFixture.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/GesturesSettingsView.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHarness.h"

namespace quillmere::testing {
namespace {

using namespace platform::ui;

class GestureViewsTest : public GestureSettingsTest {
 protected:
  static const platform::ui::AXElement* element(const platform::ui::AXElement& tree, const std::string& label) { return tree.findByLabel(label); }
  static bool enabled(ViewHarness& h, const std::string& label) {
    const platform::ui::AXElement tree = h.accessibility();
    const platform::ui::AXElement* e = element(tree, label);
    EXPECT_NE(e, nullptr) << label << "\n" << tree.dump();
    return e && e->enabled;
  }
  static std::string selectedTab(ViewHarness& h) {
    const platform::ui::AXElement tree = h.accessibility();
    for (const auto* e : tree.all())
      if (e->role == "AXRadioGroup") return e->value;
    return "none";
  }
  void press(ViewHarness& h, const std::string& label) {
    const platform::ui::AXElement tree = h.accessibility();
    const platform::ui::AXElement* e = element(tree, label);
    ASSERT_NE(e, nullptr) << label << "\n" << tree.dump();
    e->perform();
    h.settle();
    loop.runUntilIdle();
    h.settle();
  }
};

TEST_F(GestureViewsTest, TheLevelButtonsAddAndRemoveTheHighestLevel) {
  ViewHarness h(loop, View(GesturesSettingsView{&store()}), HarnessOptions(Size{815, 900}));
  EXPECT_TRUE(enabled(h, "Add Level"));
  EXPECT_FALSE(enabled(h, "Remove Level"));
  press(h, "Add Level");
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 3u);
  EXPECT_EQ(selectedTab(h), "Level 3");
  EXPECT_TRUE(h.has("Additional Key")) << "the new level is selected and shows its key";
  EXPECT_TRUE(enabled(h, "Remove Level"));
  press(h, "Remove Level");
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 2u);
  EXPECT_EQ(selectedTab(h), "Level 2") << "the selection follows the shorter list";
}

TEST_F(GestureViewsTest, ChoosingNoGestureKeyDimsTheMouseGroup) {
  ViewHarness h(loop, View(GesturesSettingsView{&store()}), HarnessOptions(Size{815, 900}));
  EXPECT_FALSE(h.has("Set a gesture key first"));
  auto model = GesturesSettingsView::shownModel();
  ASSERT_TRUE(model);
  model->chooseGestureKey(std::nullopt);
  loop.runUntilIdle();
  h.settle();
  EXPECT_FALSE(store().triggerSettings().peek().triggerHotkeyEnabled);
  EXPECT_TRUE(h.has("Set a gesture key first"));
  EXPECT_FALSE(enabled(h, "Mouse Gestures"));
}

TEST_F(GestureViewsTest, ABuiltInCycleOpensInPreviewWithoutEditing) {
  ViewHarness h(loop, View(CycleMembersEditorView{ActionID("layout.cycle.left"), CycleMembersEditorView::Mode::preview, {}}),
                HarnessOptions(Size{720, 480}));
  EXPECT_TRUE(h.has("Cycle Left"));
  for (const char* absent : {"Delete Cycle", "Add step", "Replace", "Cycle name"}) EXPECT_FALSE(h.has(absent)) << absent;
  EXPECT_TRUE(h.has("1/4"));
  press(h, "Next step");
  EXPECT_TRUE(h.has("2/4"));
}

TEST_F(GestureViewsTest, ACustomCycleEditsStepsAndDoneCloses) {
  const ActionID cycle = LibraryServices::createCycle(
      "Pair", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
  loop.runUntilIdle();
  bool closed = false;
  ViewHarness h(loop, View(CycleMembersEditorView{cycle, CycleMembersEditorView::Mode::edit, [&] { closed = true; }}),
                HarnessOptions(Size{720, 480}));
  EXPECT_TRUE(h.has("Cycle name"));
  EXPECT_TRUE(h.has("Add step"));
  EXPECT_TRUE(h.has("1/2"));
  press(h, "Remove \u201CLeft Half\u201D");
  EXPECT_TRUE(h.alert() != nullptr) << "a cycle keeps two steps";
  EXPECT_TRUE(h.choose("OK"));
  h.settle();
  EXPECT_EQ(store().cycles().peek().at(cycle).memberIDs.size(), 2u);
  press(h, "Done");
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace quillmere::testing
