// The Window Switcher pane and the window contents row it shares with the Dock previews: the rows under
// the switcher's switch, the reserved-key rule and its badges under the takeover, a binding recorded
// elsewhere moving the badge, and the contents row's switch, permission flow and reopen offer per state
// of the preference, the grant and a grant waiting for a relaunch.
#include <gtest/gtest.h>

#include "SettingsPanesFixture.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/settings/SwitcherSettingsView.h"
#include "kit/settings/WindowContentsRow.h"
#include "platform/appkit/OwnApplication.h"

namespace quillmere::testing_support {
namespace {

using namespace platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

class SwitcherPaneTest : public SettingsPanesFixture {
 protected:
  SwitcherPaneTest() { ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(false); }
  ~SwitcherPaneTest() override {
    ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(false);
    ShortcutRecorder::setSwitcherTakeoverReader({});
  }

  View pane() { return View(SwitcherSettingsView{&store(), [this](ScreenRecordingRequestOrigin o) { flows.push_back(o); }, nullptr}); }
  void press(ViewHarness& h, const std::string& label) {
    const AXElement tree = h.accessibility();
    const AXElement* e = control(tree, "AXCheckBox", label);
    if (!e) e = control(tree, "AXButton", label);
    ASSERT_NE(e, nullptr) << label << "\n" << tree.dump();
    e->perform();
    h.settle();
  }
  static int warnings(const AXElement& tree) {
    int n = 0;
    for (const auto* e : tree.all()) n += e->role == "AXButton" && e->label == "Warning";
    return n;
  }

  std::vector<ScreenRecordingRequestOrigin> flows;
};

TEST(SwitcherReservedKeyTest, CommandTabAndCommandGraveWithoutTakeover) {
  constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000, capsLock = 0x10000;
  struct Case {
    quillmere::KeyboardShortcut binding;
    bool takeover;
    bool reserved;
  } cases[] = {
      {{48, command}, false, true},           {{50, command}, false, true},
      {{48, command}, true, false},           {{50, command}, true, false},
      {{48, command | shift}, false, false},  {{48, 0}, false, false},
      {{48, command | option}, false, false}, {{48, command | capsLock}, false, true},
      {{49, command}, false, false},          {{48, control}, false, false},
      {{122, 0}, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SwitcherSettingsView::isReserved(c.binding, c.takeover), c.reserved)
        << c.binding.keyCode << " " << std::hex << c.binding.modifierFlags << " takeover " << c.takeover;
}

TEST_F(SwitcherPaneTest, RowsUnderTheSwitch) {
  ViewHarness h(loop, pane(), options());
  EXPECT_EQ(labels(h.accessibility(), "AXCheckBox"), (std::vector<std::string>{"Window switcher"}));
  press(h, "Window switcher");
  EXPECT_TRUE(readSnapshot().behavior.switcherEnabled);
  EXPECT_EQ(labels(h.accessibility(), "AXCheckBox"),
            (std::vector<std::string>{"Window switcher", "Show window contents", "Card gestures"}));
  // Neither preference stored: card gestures on, window contents off.
  EXPECT_EQ(switchValue(h.accessibility(), "Card gestures"), "1");
  EXPECT_EQ(switchValue(h.accessibility(), "Show window contents"), "0");
  press(h, "Card gestures");
  EXPECT_FALSE(AppPreferences::switcherCardGestures());
  // Off again: the rows go, their preferences stay.
  press(h, "Window switcher");
  EXPECT_EQ(labels(h.accessibility(), "AXCheckBox"), (std::vector<std::string>{"Window switcher"}));
  EXPECT_FALSE(AppPreferences::switcherCardGestures());
}

// The library's default bindings are command-tab and command-grave: both rows warn until the takeover is
// installed; a binding changed in the library moves its row's badge at once.
TEST_F(SwitcherPaneTest, ReservedBadgesFollowTheTakeoverAndTheBindings) {
  ViewHarness h(loop, pane(), options());
  EXPECT_EQ(warnings(h.accessibility()), 2) << h.accessibility().dump();
  ShortcutRecorder::setSwitcherTakeoverReader([] { return true; });
  h.host().setRootView(pane());
  h.settle();
  EXPECT_EQ(warnings(h.accessibility()), 0);
  ShortcutRecorder::setSwitcherTakeoverReader({});
  h.host().setRootView(pane());
  h.settle();
  LibraryServices::bindShortcut(ActionID("switcher.allWindows"), quillmere::KeyboardShortcut{48, 0x120000});
  h.settle();
  EXPECT_EQ(warnings(h.accessibility()), 1);
}

class WindowContentsRowTest : public SwitcherPaneTest {
 protected:
  View row(State<bool> preference, bool reportsAnalytics = false) {
    return View(WindowContentsRow{preference.binding(), reportsAnalytics, &ScreenRecordingRequestSession::shared(),
                                  [this](ScreenRecordingRequestOrigin o) { flows.push_back(o); },
                                  AppRelaunch("/Applications/Quillmere.app", [this](const std::filesystem::path&, AppRelaunch::LaunchCompletion done) {
                                    ++relaunches;
                                    done(std::nullopt);
                                  }, [] {})});
  }
  int relaunches{0};
};

TEST_F(WindowContentsRowTest, SwitchAndReopenOfferPerState) {
  struct Case {
    bool preference, granted, pending;
    const char* switchShows;
    bool offersReopen;
  } cases[] = {
      {false, false, false, "0", false}, {false, true, true, "0", false}, {true, false, false, "0", false},
      {true, true, false, "1", false},   {true, false, true, "1", true},  {true, true, true, "1", true},
  };
  for (const Case& c : cases) {
    grantScreenRecording(c.granted);
    ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(c.pending);
    State<bool> preference(c.preference);
    ViewHarness h(loop, row(preference), options(600, 60));
    const AXElement tree = h.accessibility();
    const std::string state = std::to_string(c.preference) + std::to_string(c.granted) + std::to_string(c.pending);
    EXPECT_EQ(switchValue(tree, "Show window contents"), c.switchShows) << state;
    EXPECT_EQ(control(tree, "AXButton", "Reopen") != nullptr, c.offersReopen) << state << tree.dump();
    EXPECT_EQ(warnings(tree), c.offersReopen ? 1 : 0) << state;
    EXPECT_TRUE(flows.empty());
  }
}

// On without the permission: the preference is stored and the flow starts from the switch; the switch
// keeps showing off. On again with the preference already on stores nothing and starts the flow again.
// Off only stores false.
TEST_F(WindowContentsRowTest, TurningOnWithoutThePermissionStartsTheFlow) {
  grantScreenRecording(false);
  State<bool> preference(false);
  ViewHarness h(loop, row(preference), options(600, 60));
  press(h, "Show window contents");
  EXPECT_TRUE(preference.peek());
  EXPECT_EQ(flows, (std::vector<ScreenRecordingRequestOrigin>{ScreenRecordingRequestOrigin::toggle}));
  EXPECT_EQ(switchValue(h.accessibility(), "Show window contents"), "0");
  press(h, "Show window contents");
  EXPECT_EQ(flows.size(), 2u);

  // The flow records a grant that waits for a relaunch: on, with the reopen offer, which relaunches.
  ScreenRecordingRequestSession::shared().markGrantedPendingRelaunch();
  h.settle();
  EXPECT_EQ(switchValue(h.accessibility(), "Show window contents"), "1");
  press(h, "Reopen");
  EXPECT_EQ(relaunches, 1);
  press(h, "Show window contents");
  EXPECT_FALSE(preference.peek());
  EXPECT_EQ(flows.size(), 2u);
  EXPECT_EQ(control(h.accessibility(), "AXButton", "Reopen"), nullptr);
}

// A grant given in System Settings shows once the application becomes active again.
TEST_F(WindowContentsRowTest, ActivationReadsTheGrantAgain) {
  grantScreenRecording(false);
  State<bool> preference(true);
  ViewHarness h(loop, row(preference), options(600, 60));
  EXPECT_EQ(switchValue(h.accessibility(), "Show window contents"), "0");
  grantScreenRecording(true);
  h.settle();
  EXPECT_EQ(switchValue(h.accessibility(), "Show window contents"), "0") << "read only on appearance and activation";
  notifications.post(platform::OwnApplication::didBecomeActiveNotification, nullptr);
  loop.runUntilIdle();
  h.settle();
  EXPECT_EQ(switchValue(h.accessibility(), "Show window contents"), "1");
}

}  // namespace
}  // namespace quillmere::testing_support
