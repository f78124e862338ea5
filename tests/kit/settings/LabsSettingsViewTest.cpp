// The Labs pane and the library preference bindings under it: rows per backend, a switch writing only its
// column (a value stored underneath stays), a refused write (one log line, the toast, the stored value
// shown), and a change arriving from elsewhere moving the switch.
#include <gtest/gtest.h>

#include "SettingsPanesFixture.h"
#include "kit/settings/LabsSettingsView.h"
#include "kit/settings/LibraryPreferenceBindings.h"

namespace quillmere::testing_support {
namespace {

using namespace platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

class LabsPaneTest : public SettingsPanesFixture {
 protected:
  View pane() { return View(LabsSettingsView{&store()}); }
  std::string switchValue(ViewHarness& h, const std::string& label) {
    const AXElement tree = h.accessibility();
    const AXElement* e = control(tree, "AXCheckBox", label);
    return e ? e->value : "absent";
  }
  void press(ViewHarness& h, const std::string& label) {
    const AXElement tree = h.accessibility();
    const AXElement* e = control(tree, "AXCheckBox", label);
    ASSERT_NE(e, nullptr) << tree.dump();
    e->perform();
    h.settle();
  }
};

TEST_F(LabsPaneTest, RowsFollowTheBackend) {
  struct Case {
    WindowControlBackend backend;
    std::vector<std::string> switches;
  } cases[] = {
      {WindowControlBackend::accessibility, {"Linked resize", "Pinch to close"}},
      {WindowControlBackend::systemEvents, {"Linked resize"}},
  };
  for (const Case& c : cases) {
    ScopedWindowControlBackend scoped(c.backend);
    ViewHarness h(loop, pane(), options());
    EXPECT_EQ(labels(h.accessibility(), "AXCheckBox"), c.switches);
  }
}

TEST_F(LabsPaneTest, ASwitchWritesItsColumnOnlyAndShowsThePublishedValue) {
  ViewHarness h(loop, pane(), options());
  EXPECT_EQ(switchValue(h, "Linked resize"), "0");
  // Committed underneath, not yet published: the switch's write must not put the old value back.
  storeUnderneath("pinchToCloseEnabled = 1, dockPreviewShowDelay = 0.9");
  press(h, "Linked resize");
  EXPECT_EQ(switchValue(h, "Linked resize"), "1");
  const Behavior stored = readSnapshot().behavior;
  EXPECT_TRUE(stored.linkedResizeEnabled);
  EXPECT_TRUE(stored.pinchToCloseEnabled);
  EXPECT_DOUBLE_EQ(stored.dockPreviewShowDelay, 0.9);
  EXPECT_EQ(switchValue(h, "Pinch to close"), "1");  // the republish read the whole row
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(LabsPaneTest, ARefusedWriteLogsShowsTheToastAndKeepsTheStoredValue) {
  ViewHarness h(loop, pane(), options());
  refuseBehaviorWrites();
  press(h, "Pinch to close");
  EXPECT_EQ(switchValue(h, "Pinch to close"), "0");
  EXPECT_FALSE(store().behavior().peek().pinchToCloseEnabled);
  const auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("behavior write failed: ", 0), 0u) << errors[0];
  ASSERT_TRUE(LibraryWriteFeedback::shared().message().has_value());
  EXPECT_EQ(LibraryWriteFeedback::shared().message()->title, "Couldn’t save the change");
}

TEST_F(LabsPaneTest, AChangeFromElsewhereMovesTheSwitch) {
  ViewHarness h(loop, pane(), options());
  storeUnderneath("linkedResizeEnabled = 1");
  library().rebuildAndPublish();
  h.settle();
  EXPECT_EQ(switchValue(h, "Linked resize"), "1");
}

// The trigger-settings binding writes its one column too, also when the published value is the same.
TEST_F(LabsPaneTest, TriggerBindingsWriteOneField) {
  using Trigger = LibraryRuntimeSnapshot::TriggerSettings;
  auto keyboard = triggerFlagBinding(store(), &Trigger::triggerKeyboardEnabled);
  keyboard.set(false);
  setTriggerPresentation(TriggerPresentation::previewFirst, &Trigger::keyboardPresentation);
  EXPECT_FALSE(keyboard.get());
  EXPECT_EQ(triggerPresentation(store(), &Trigger::keyboardPresentation), TriggerPresentation::previewFirst);
  const Trigger stored = readSnapshot().triggerSettings;
  EXPECT_TRUE(stored.triggerHotkeyEnabled);
  EXPECT_EQ(stored.gesturePresentation, TriggerPresentation::animated);
  EXPECT_FALSE(stored.triggerKeyboardEnabled);
}

}  // namespace
}  // namespace quillmere::testing_support
