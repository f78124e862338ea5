// The Dock pane over a started library and a Dock lock controller of its own: the sections per backend,
// the previews switch with the rows it brings, the show delay (one write per step, its text, a change
// from elsewhere), a refused write, the haptics rows writing only their place's flag, and the Dock lock
// section's display list, status lines and switch.
#include <gtest/gtest.h>

#include <memory>

#include "SettingsPanesFixture.h"
#include "core/services/FeatureGate.h"
#include "kit/dock/DockLockController.h"
#include "kit/settings/DockLockSection.h"
#include "kit/settings/DockPreviewSection.h"
#include "kit/settings/DockSettingsView.h"
#include "kit/settings/HapticsToggleRow.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsPreferences.h"
#include "platform/ui/BodyContext.h"

namespace quillmere::testing_support {
namespace {

using namespace platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

// Remembers just whether it was started, so the controller can go through its start and stop
// without installing a system event tap.
class StartedTap final : public InputTapLifecycle {
 public:
  bool isEnabled() const override { return on_; }
  void start() override { on_ = true; }
  void stop() override { on_ = false; }

 private:
  bool on_{false};
};

// The parameters are not in the struct's order: mirrors comes last here but stands before visible
// and name in DockLockDisplay. Keep the two apart when adding a field.
DockLockDisplay display(std::uint32_t id, std::optional<std::string> uuid, platform::Rect frame, std::optional<std::string> name,
                        std::optional<platform::Rect> visible = std::nullopt, std::optional<std::uint32_t> mirrors = std::nullopt) {
  return DockLockDisplay{id, std::move(uuid), frame, mirrors, visible, std::move(name)};
}

// Main display at the origin, a second one to its right on which the Dock sits (its visible frame stops
// 70 points short of the bottom).
std::vector<DockLockDisplay> twoDisplays() {
  // The main display's visible frame ends at 25 + 875 = 900, its full height, so no Dock is there.
  // The second one's ends at 25 + 985 = 1010, short of 1080, and that gap is how the Dock's place
  // is recognised.
  return {display(1, "UUID-MAIN", {0, 0, 1440, 900}, "Studio", platform::Rect{0, 25, 1440, 875}),
          display(2, "UUID-SIDE", {1440, 0, 1920, 1080}, "Wide", platform::Rect{1440, 25, 1920, 985})};
}

// The controller asks this fixture for its displays and its permission through callbacks. A test
// changes those members, then calls lock->refresh() to have them read again.
class DockPaneTest : public SettingsPanesFixture {
 protected:
  DockPaneTest() {
    DockLockController::Environment env;
    // Read at the time of the call, so a ScopedWindowControlBackend set by a test reaches the
    // controller as well.
    env.backend = [] { return WindowControlBackend::current(); };
    env.dockOrientation = [] { return std::optional<std::string>("bottom"); };
    env.isFeatureAvailable = [] { return FeatureGate::isAvailable(Feature::dockLock); };
    env.isExecutionAvailable = [] { return true; };
    env.isAccessibilityGranted = [this] { return accessibilityGranted; };
    env.makeTap = [](std::shared_ptr<DockLockTapState>) -> std::unique_ptr<InputTapLifecycle> { return std::make_unique<StartedTap>(); };
    // Both the display list and the permission callback capture this. The members they read have
    // initialisers and are therefore ready before the constructor's body starts the controller.
    lock = std::make_unique<DockLockController>([this] { return displays; }, env);
    lock->start();
  }
  // Stops the controller while the members its callbacks read are still alive.
  ~DockPaneTest() override { lock->stop(); }

  View pane() {
    return View(DockSettingsView{&store(), lock.get(), [this](ScreenRecordingRequestOrigin o) { flows.push_back(o); }});
  }
  // Labels of the check boxes in the order of the accessibility tree, so comparing lists checks
  // the order of the rows along with their presence.
  std::vector<std::string> switches(ViewHarness& h) { return labels(h.accessibility(), "AXCheckBox"); }
  // Performs an accessibility action on the element with this label and lets the view settle. A
  // failed ASSERT leaves this helper and not the calling test, which goes on to its next check.
  void press(ViewHarness& h, const std::string& label, const std::string& action = "AXPress") {
    // The tree is held in a local because the element found is a pointer into it.
    const AXElement tree = h.accessibility();
    const AXElement* e = tree.find(label);
    // When the plain lookup finds nothing, the label is tried among the check boxes.
    if (!e) e = control(tree, "AXCheckBox", label);
    ASSERT_NE(e, nullptr) << label << "\n" << tree.dump();
    ASSERT_TRUE(e->perform(action)) << label << " " << action;
    h.settle();
  }
  bool hasText(ViewHarness& h, const std::string& text) { return control(h.accessibility(), "AXStaticText", text) != nullptr; }
  // Counts the writes of the behaviour row from here on.
  void countBehaviorWrites() {
    // The trigger fires for each updated row even if no value changes, so a needless write is
    // counted too. The table and the trigger are created without a check for existing ones, so
    // call this once per database.
    write([](DatabaseConnection& db) {
      db.execute("CREATE TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);");
      db.execute("CREATE TRIGGER counted AFTER UPDATE ON behaviorRecord BEGIN UPDATE writes SET n = n + 1; END");
    });
  }
  std::int64_t behaviorWrites() {
    return database->read([](DatabaseConnection& db) { return db.fetchInt64("SELECT n FROM writes"); });
  }


 public:
  // These members are public because the cases of the status line test change them through a
  // DockPaneTest reference, which protected access would not allow from the derived test class.
  std::vector<DockLockDisplay> displays = twoDisplays();
  bool accessibilityGranted{true};
  std::unique_ptr<DockLockController> lock;
  std::vector<ScreenRecordingRequestOrigin> flows;
};

TEST_F(DockPaneTest, SectionsFollowTheBackend) {
  // "Haptic feedback" is listed twice under accessibility because the previews and the Dock
  // gestures each bring a row with that label.
  struct Case {
    WindowControlBackend backend;
    std::vector<std::string> switches;
    bool lockHeader;
  } cases[] = {
      {WindowControlBackend::accessibility,
       {"Window previews", "Show window contents", "Haptic feedback", "Keep the Dock on one display", "Dock gestures",
        "Haptic feedback"},
       true},
      {WindowControlBackend::systemEvents, {"Keep the Dock on one display"}, false},
  };
  for (const Case& c : cases) {
    // Declared before the harness, so the pane is gone before the previous backend comes back at
    // the end of the turn.
    ScopedWindowControlBackend scoped(c.backend);
    ViewHarness h(loop, pane(), options());
    EXPECT_EQ(switches(h), c.switches) << c.backend.name();
    EXPECT_EQ(hasText(h, "Display"), c.lockHeader) << c.backend.name();
  }
}

TEST_F(DockPaneTest, PreviewsSwitchBringsAndTakesItsRows) {
  ViewHarness h(loop, pane(), options());
  // The first press turns the previews off and takes two switches away, the window contents and
  // the previews' haptics, along with the delay. The gestures' haptics row of the same name must
  // stay.
  press(h, "Window previews");
  EXPECT_EQ(switches(h), (std::vector<std::string>{"Window previews", "Keep the Dock on one display", "Dock gestures", "Haptic feedback"}));
  EXPECT_FALSE(readSnapshot().behavior.dockPreviewsEnabled);
  EXPECT_FALSE(hasText(h, "Show delay"));
  press(h, "Window previews");
  EXPECT_EQ(switchValue(h.accessibility(), "Window previews"), "1");
  EXPECT_TRUE(hasText(h, "Show delay"));
  // The delay reads the same as before the switch was turned off: hiding its row must not lose the
  // value.
  EXPECT_TRUE(hasText(h, "0.2 s"));
}

TEST_F(DockPaneTest, DockGesturesSwitchTakesItsHapticsRow) {
  ViewHarness h(loop, pane(), options());
  press(h, "Dock gestures");
  EXPECT_EQ(switchValue(h.accessibility(), "Dock gestures"), "0");
  const auto shown = switches(h);
  // Both haptics rows carry the same label, so they are counted; a plain search would find the
  // remaining one and prove nothing.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Haptic feedback"), 1) << "only the previews' haptics row is left";
  EXPECT_FALSE(readSnapshot().behavior.dockGesturesEnabled);
}

// Each step of the slider is one write of the delay's column, as it happens; what another writer stored
// underneath stays, and a delay published from elsewhere moves the slider and its text.
TEST_F(DockPaneTest, ShowDelayWritesEveryStepAndFollowsThePublishedValue) {
  ViewHarness h(loop, pane(), options());
  const AXElement tree = h.accessibility();
  const AXElement* slider = tree.find(DockPreviewSection::delaySliderIdentifier);
  ASSERT_NE(slider, nullptr) << tree.dump();
  EXPECT_EQ(slider->value, "0.2");
  EXPECT_DOUBLE_EQ(slider->frame.width(), DockPreviewSection::sliderWidth);
  // Changes the column in the database without publishing it, so the pane still believes that
  // gestures are on. Writing back the whole row from that older state would turn them on again,
  // which the check further down would catch.
  storeUnderneath("dockGesturesEnabled = 0");
  // Has to come after the change above, which would otherwise be counted as a write of the slider.
  countBehaviorWrites();
  // One increment is 0.1 s: 0.2 becomes 0.3 and then 0.4, with a single write for each.
  press(h, DockPreviewSection::delaySliderIdentifier, "AXIncrement");
  EXPECT_EQ(behaviorWrites(), 1);
  press(h, DockPreviewSection::delaySliderIdentifier, "AXIncrement");
  EXPECT_EQ(behaviorWrites(), 2);
  EXPECT_TRUE(hasText(h, "0.4 s"));
  const Behavior stored = readSnapshot().behavior;
  // Compared with a tolerance because adding tenths in binary floating point need not give exactly
  // 0.4.
  EXPECT_NEAR(stored.dockPreviewShowDelay, 0.4, 1e-9);
  EXPECT_FALSE(stored.dockGesturesEnabled) << "the column written underneath was put back";

  storeUnderneath("dockPreviewShowDelay = 0.7");
  // Without publishing, the pane would go on showing 0.4: it follows the published library, not
  // the database itself.
  library().rebuildAndPublish();
  h.settle();
  EXPECT_EQ(h.accessibility().find(DockPreviewSection::delaySliderIdentifier)->value, "0.7");
  EXPECT_TRUE(hasText(h, "0.7 s"));
}

TEST_F(DockPaneTest, DelayText) {
  // One decimal is kept even for whole numbers. The last value is what 0.1 + 0.2 gives in floating
  // point, and its tail must not reach the text.
  const std::pair<double, const char*> cases[] = {{0.2, "0.2 s"}, {0, "0.0 s"}, {1, "1.0 s"}, {0.30000000000000004, "0.3 s"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DockPreviewSection::delayText(seconds), text);
}

TEST_F(DockPaneTest, ARefusedWriteShowsTheToastAndTheStoredValue) {
  ViewHarness h(loop, pane(), options());
  // Refusal starts once the pane is mounted, so both controls have shown their stored values
  // before a write fails.
  refuseBehaviorWrites();
  press(h, "Window previews");
  EXPECT_EQ(switchValue(h.accessibility(), "Window previews"), "1");
  // The step down would give 0.1. As its write is refused, the slider has to return to the stored
  // 0.2.
  press(h, DockPreviewSection::delaySliderIdentifier, "AXDecrement");
  EXPECT_EQ(h.accessibility().find(DockPreviewSection::delaySliderIdentifier)->value, "0.2");
  const auto errors = log.errors();
  // Two refused presses, one log entry for each. The rfind() call at position 0 checks that an
  // entry begins with the prefix.
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& e : errors) EXPECT_EQ(e.rfind("behavior write failed: ", 0), 0u) << e;
  ASSERT_TRUE(LibraryWriteFeedback::shared().message().has_value());
}

// Each place's row writes its own flag and leaves the other three as they were.
TEST_F(DockPaneTest, HapticsRowsWriteTheirPlaceOnly) {
  const HapticPlace places[] = {HapticPlace::windowGesture, HapticPlace::palette, HapticPlace::dockGesture, HapticPlace::dockPreview};
  for (HapticPlace place : places) {
    // Read anew on each turn, because the turns before have already switched other flags in the
    // same library.
    const Behavior before = readSnapshot().behavior;
    ViewHarness h(loop, View(HapticsToggleRow{place, &store()}), options(400, 60));
    EXPECT_EQ(switchValue(h.accessibility(), "Haptic feedback"), before.*HapticsToggleRow::flag(place) ? "1" : "0");
    press(h, "Haptic feedback");
    // Starting from a full copy and flipping one member lets the comparison below catch a write to
    // any other behaviour setting as well.
    Behavior expected = before;
    expected.*HapticsToggleRow::flag(place) = !(before.*HapticsToggleRow::flag(place));
    EXPECT_EQ(readSnapshot().behavior, expected) << HapticsToggleRow::helpKey(place);
    EXPECT_EQ(switchValue(h.accessibility(), "Haptic feedback"), expected.*HapticsToggleRow::flag(place) ? "1" : "0");
  }
  // The loop alone would pass even if two places shared a flag, since each turn just flips it
  // again. This keeps the palette and the Dock previews apart.
  EXPECT_NE(HapticsToggleRow::flag(HapticPlace::palette), HapticsToggleRow::flag(HapticPlace::dockPreview));
}

TEST(DockLockPresentationTest, EntriesLeaveOutMirrorsAndDisplaysWithoutUUID) {
  const std::vector<DockLockDisplay> displays{
      display(1, "A", {0, 0, 1440, 900}, "Studio"),
      display(2, "B", {1440, 0, 1440, 900}, "Studio"),
      display(3, "C", {0, 0, 1440, 900}, "Mirror", std::nullopt, 1),
      display(4, std::nullopt, {-1440, 0, 1440, 900}, "No id"),
      display(5, "E", {0, 900, 1440, 900}, "  "),
  };
  const auto entries = DockLockPresentation::entries(displays);
  // Of five displays three remain: display 3 mirrors display 1, and display 4 has no UUID to store
  // as a choice. Display 5 stays although its name is blank, and gets a label of its own.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].uuid, "A");
  EXPECT_EQ(entries[1].uuid, "B");
  EXPECT_EQ(entries[2].uuid, "E");
  EXPECT_NE(entries[0].label, entries[1].label) << "two displays named alike are told apart by their position";
  EXPECT_EQ(entries[0].label.rfind("Studio (", 0), 0u) << entries[0].label;
  EXPECT_EQ(entries[1].label.rfind("Studio (", 0), 0u) << entries[1].label;
  EXPECT_NE(entries[2].label.find("Display"), std::string::npos) << entries[2].label;
}

TEST(DockLockPresentationTest, OptionsAndTargetLabel) {
  const std::vector<DockLockPresentation::DisplayEntry> entries{{"A", "Studio"}, {"B", "Wide"}};
  struct Case {
    std::optional<std::string> uuid;
    std::optional<std::string> storedName;
    std::vector<SettingsFormPopupOption<std::string>> options;
    std::optional<std::string> target;
  } cases[] = {
      {std::nullopt, std::nullopt, {{"A", "Studio", true}, {"B", "Wide", true}}, std::nullopt},
      {"B", "Old name", {{"A", "Studio", true}, {"B", "Wide", true}}, "Wide"},
      {"GONE", "Projector", {{"A", "Studio", true}, {"B", "Wide", true}, {"GONE", "Projector", false}}, "Projector"},
      {"GONE", std::nullopt, {{"A", "Studio", true}, {"B", "Wide", true}, {"GONE", "Disconnected Display", false}}, std::nullopt},
  };
  // The name of a connected display wins over the stored one, so "B" reads "Wide" and not "Old
  // name". A display that is gone is added at the end as a disabled option. If its name is unknown
  // too, the list shows a general text but targetLabel() gives nothing, so that text is never
  // taken for a real name.
  for (const Case& c : cases) {
    EXPECT_EQ(DockLockPresentation::options(entries, c.uuid, c.storedName), c.options) << c.uuid.value_or("none");
    EXPECT_EQ(DockLockPresentation::targetLabel(c.uuid, c.storedName, entries), c.target) << c.uuid.value_or("none");
  }
}

// Turning the lock on with nothing stored keeps the Dock's display (with its label); off hides the display
// row and keeps the choice, which on again selects.
TEST_F(DockPaneTest, LockSwitchStoresTheDocksDisplayAndKeepsItWhenOff) {
  ViewHarness h(loop, pane(), options());
  // The word "Display" alone proves nothing here, because the section's header contains it even
  // while the lock is off. The row counts as shown only with its pop-up button.
  EXPECT_FALSE(hasText(h, "Display") && control(h.accessibility(), "AXPopUpButton", "Display"));
  press(h, "Keep the Dock on one display");
  loop.runUntilIdle();
  h.settle();
  // The side display is chosen because its visible frame stops short of its bottom edge. The name
  // is stored with the UUID so that the display can still be named once it is disconnected.
  EXPECT_EQ(AppPreferences::dockLockDisplayUUID(), std::optional<std::string>("UUID-SIDE"));
  EXPECT_EQ(AppPreferences::dockLockDisplayName(), std::optional<std::string>("Wide"));
  EXPECT_TRUE(AppPreferences::dockLockEnabled());
  const AXElement on = h.accessibility();
  EXPECT_NE(on.dump().find("Wide"), std::string::npos) << on.dump();

  press(h, "Keep the Dock on one display");
  loop.runUntilIdle();
  h.settle();
  EXPECT_FALSE(AppPreferences::dockLockEnabled());
  EXPECT_EQ(AppPreferences::dockLockDisplayUUID(), std::optional<std::string>("UUID-SIDE"));
  // The name has left the pane while the UUID is still stored: turning the lock off hides the
  // choice without clearing it.
  EXPECT_EQ(h.accessibility().dump().find("Wide"), std::string::npos);

  // With the Dock at no display's bottom edge the main display is the one stored.
  AppPreferences::setDockLockDisplayUUID(std::nullopt);
  // Now both visible frames reach the bottom of their displays, so neither holds the Dock. The
  // stored UUID was cleared just before, as a kept choice would be used again instead of a new one
  // being made.
  displays[1].visibleFrame = displays[1].frame;
  lock->refresh();
  loop.runUntilIdle();
  h.settle();
  press(h, "Keep the Dock on one display");
  EXPECT_EQ(AppPreferences::dockLockDisplayUUID(), std::optional<std::string>("UUID-MAIN"));
  EXPECT_EQ(AppPreferences::dockLockDisplayName(), std::optional<std::string>("Studio"));
}

// The status line follows the controller: paused reasons, guarding away from the target, and nothing
// while guarding on the target or off.
TEST_F(DockPaneTest, LockStatusLineFollowsTheController) {
  AppPreferences::setDockLockDisplayUUID(std::string("UUID-MAIN"));
  AppPreferences::setDockLockDisplayName(std::string("Studio"));
  AppPreferences::setDockLockEnabled(true);
  loop.runUntilIdle();
  // A case without a status expects no line at all. The case that arranges nothing tests the
  // starting state itself: the target is the main display while the Dock sits on the side one.
  struct Case {
    std::function<void(DockPaneTest&)> arrange;
    std::optional<std::string> status;
  } cases[] = {
      {[](DockPaneTest& t) { t.accessibilityGranted = false; }, "Accessibility permission needed"},
      {[](DockPaneTest& t) { t.displays.pop_back(); }, "Paused: only one display is connected"},
      {[](DockPaneTest&) { AppPreferences::setDockLockDisplayUUID(std::string("GONE")); }, "Paused: Studio isn\u2019t connected"},
      {[](DockPaneTest&) {},
       "The Dock is on another display\nPush the pointer to the bottom edge of Studio to bring it back"},
      {[](DockPaneTest& t) { t.displays[1].visibleFrame = t.displays[1].frame; }, std::nullopt},
      {[](DockPaneTest&) { AppPreferences::setDockLockEnabled(false); }, std::nullopt},
  };
  for (Case& c : cases) {
    // Each case starts from the same state, because the cases before it changed the displays, the
    // permission, the target or the switch. The stored name is not set again, as no case touches
    // it.
    displays = twoDisplays();
    accessibilityGranted = true;
    AppPreferences::setDockLockDisplayUUID(std::string("UUID-MAIN"));
    AppPreferences::setDockLockEnabled(true);
    c.arrange(*this);
    // Displays and permission are plain members that announce no change, so the controller has to
    // be told to read them again.
    lock->refresh();
    loop.runUntilIdle();
    // Built after the case is arranged, since constant bindings keep the values they were given.
    // The status text can then be asked for without mounting the pane.
    const DockLockSection section{lock.get(), Binding<bool>::constant(AppPreferences::dockLockEnabled()),
                                  Binding<std::optional<std::string>>::constant(AppPreferences::dockLockDisplayUUID())};
    EXPECT_EQ(section.statusText(), c.status) << lock->state().description();
  }
}

// The disconnected choice shows as a disabled entry named by the stored name, selected, in the pane.
TEST_F(DockPaneTest, DisconnectedDisplayShowsUnderItsStoredName) {
  AppPreferences::setDockLockDisplayUUID(std::string("GONE"));
  AppPreferences::setDockLockDisplayName(std::string("Projector"));
  AppPreferences::setDockLockEnabled(true);
  loop.runUntilIdle();
  // The controller is refreshed before the pane is built, so the first tree already holds the
  // paused state and the stored name.
  lock->refresh();
  ViewHarness h(loop, pane(), options());
  const std::string dump = h.accessibility().dump();
  EXPECT_NE(dump.find("Projector"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Paused: Projector isn\u2019t connected"), std::string::npos) << dump;
}

}  // namespace
}  // namespace quillmere::testing_support
