// The General pane: its two switches over the user defaults (fresh values, a write from elsewhere, the
// display name in the label), and the permission section's rows per backend and window-contents
// switches, the Screen Recording row granted, pending or optional, and the helper script's row per state.
#include <gtest/gtest.h>

#include "SettingsPanesFixture.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/settings/GeneralSettingsView.h"
#include "kit/settings/PermissionsSettingsView.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::testing_support {
namespace {

using namespace platform::ui;
using SystemEventsWindowBridge::ScriptInstallState;

// Draws the General pane over a simulated desktop and compares what assistive technology would
// read with the defaults, the library and the permission state behind it. The fixture takes the
// workspace, screens, events and application services from a full simulated platform and puts them
// into the platform record the pane runs on. Tests change a preference, a grant or a shared state,
// drain the loop, settle the harness and read a new tree. Part of the permission state lives in
// shared objects that outlast a fixture, so the pending grant is cleared before and after each
// test and the rest is reset afterwards.
class GeneralPaneTest : public SettingsPanesFixture {
 protected:
  // The permission flow reads the workspace, the screens and the application of the simulated desktop.
  GeneralPaneTest() {
    // A pending grant alone makes the Screen Recording row read "Granted", so one left set from
    // before would change the rows expected here.
    ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(false);
    platform::Platform& full = simPlatform.record();
    record.workspace = full.workspace;
    record.ownApplication = full.ownApplication;
    record.screens = full.screens;
    record.events = full.events;
    record.accessibility = full.accessibility;
    // The expected row lists rely on this: they begin with "Accessibility, Not granted" and its
    // button.
    desktop.setAccessibilityTrusted(false);
  }
  ~GeneralPaneTest() override {
    ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(false);
    PermissionCoordinator::resetShared();
    PermissionOnboardingWindow::resetShared();
    PermissionGrantState::resetShared();
  }

  View pane() { return View(GeneralSettingsView{&store()}); }

  // The constructor body reads this member's record, which works because members are initialized
  // before the body runs.
  sim::SimPlatform simPlatform{loop, desktop, sim::SimPlatform::Options{prefsFolder.path() / "home", {"quillmere"}, std::nullopt, false}};
  // The permission rows as assistive technology reads them: each row's combined label, then its button.
  static std::vector<std::string> permissionRows(const AXElement& tree) {
    std::vector<std::string> out;
    // Set at the "Permissions" heading and not cleared again, so whatever follows the heading to
    // the end of the tree is considered.
    bool inSection = false;
    for (const auto* e : tree.all()) {
      if (e->role == "AXStaticText" && e->label == "Permissions") inSection = true;
      if (!inSection) continue;
      // Only an element labelled exactly "Help" is dropped; the word stays inside a combined label
      // such as "Screen Recording, Help, Granted".
      if (e->label.empty() || e->label == "Help") continue;
      // A comma followed by a space marks a combined row label whatever the role. This test comes
      // before the button test, so a button with such a label would be listed without brackets.
      if (e->role == "AXGroup" || e->label.find(", ") != std::string::npos) out.push_back(e->label);
      else if (e->role == "AXButton") out.push_back("[" + e->label + "]");
    }
    return out;
  }
};

TEST_F(GeneralPaneTest, SwitchesFollowTheUserDefaults) {
  ViewHarness h(loop, pane(), options());
  const std::string enable = GeneralSettingsView::enableTitle();
  EXPECT_EQ(enable, "Enable Quillix") << "the fallback display name without a bundle";
  EXPECT_EQ(switchValue(h.accessibility(), enable), "1");
  EXPECT_EQ(switchValue(h.accessibility(), "Launch at login"), "0");
  // The status menu switches the program off while the pane is open.
  AppPreferences::setEnabled(false);
  // The preference was written outside the view, so the loop runs first to deliver the change, and
  // the harness then settles what it redraws.
  loop.runUntilIdle();
  h.settle();
  EXPECT_EQ(switchValue(h.accessibility(), enable), "0");
  const AXElement tree = h.accessibility();
  // This goes the other way round: the press must reach the stored preference, and the switch must
  // then read the new value back.
  control(tree, "AXCheckBox", "Launch at login")->perform();
  h.settle();
  EXPECT_TRUE(AppPreferences::launchAtLogin());
  EXPECT_EQ(switchValue(h.accessibility(), "Launch at login"), "1");
}

// With the accessibility backend, the Screen Recording row appears when the dock shows contents,
// or when the switcher is enabled and shows contents too. With System Events the script row stands
// there instead, even with all three switches on.
TEST_F(GeneralPaneTest, PermissionRowsFollowTheConfiguration) {
  const std::string accessibilityMissing = "Accessibility, Not granted";
  struct Case {
    const char* name;
    WindowControlBackend backend;
    // Either of the last two flags is enough for "Granted", and the "[Allow]" button then goes
    // away.
    bool dockContents, switcherEnabled, switcherContents, granted, pending;
    std::vector<std::string> rows;
  } cases[] = {
      {"both off", WindowControlBackend::accessibility, false, false, false, false, false,
       {accessibilityMissing, "[Open System Settings]"}},
      {"dock contents", WindowControlBackend::accessibility, true, false, false, false, false,
       {accessibilityMissing, "[Open System Settings]", "Screen Recording, Help, Not granted", "[Allow]"}},
      {"switcher contents, switcher off", WindowControlBackend::accessibility, false, false, true, false, false,
       {accessibilityMissing, "[Open System Settings]"}},
      {"switcher contents, switcher on", WindowControlBackend::accessibility, false, true, true, true, false,
       {accessibilityMissing, "[Open System Settings]", "Screen Recording, Help, Granted"}},
      {"pending relaunch", WindowControlBackend::accessibility, true, false, false, false, true,
       {accessibilityMissing, "[Open System Settings]", "Screen Recording, Help, Granted"}},
      {"system events", WindowControlBackend::systemEvents, true, true, true, false, false,
       {accessibilityMissing, "[Open System Settings]", "Window helper script, Help, Not installed",
        "[Install Script]"}},
  };
  // The shared coordinator is not reset between rounds. The System Events case comes last, so no
  // earlier round leaves it a script state that the accessibility rounds expect to be absent.
  for (const Case& c : cases) {
    ScopedWindowControlBackend scoped(c.backend);
    AppPreferences::setDockPreviewThumbnailsEnabled(c.dockContents);
    AppPreferences::setSwitcherWindowContents(c.switcherContents);
    // The switcher's enabled flag is stored beneath the library, not set through AppPreferences,
    // so the library is rebuilt and published before the pane is made.
    storeUnderneath(std::string("switcherEnabled = ") + (c.switcherEnabled ? "1" : "0"));
    library().rebuildAndPublish();
    // Both grant inputs are written in every round. After the granted case, the pending case sets
    // this one back to false, so its "Granted" comes from the pending flag alone.
    grantScreenRecording(c.granted);
    ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(c.pending);
    loop.runUntilIdle();
    ViewHarness h(loop, pane(), options());
    EXPECT_EQ(permissionRows(h.accessibility()), c.rows) << c.name << "\n" << h.accessibility().dump();
    // The refresh on appearance stores the script state only with System Events.
    EXPECT_EQ(PermissionCoordinator::shared().windowControlScriptState().has_value(), c.backend == WindowControlBackend::systemEvents)
        << c.name;
  }
}

TEST_F(GeneralPaneTest, ScriptRowPerState) {
  ScopedWindowControlBackend scoped(WindowControlBackend::systemEvents);
  // One pane stays open for all three states, so the rows must follow the coordinator. The states
  // are set after the pane is built because its refresh on appearance stores one of its own.
  ViewHarness h(loop, pane(), options());
  struct Case {
    ScriptInstallState state;
    std::vector<std::string> scriptRow;
  } cases[] = {
      {ScriptInstallState::installed, {"Window helper script, Help, Installed"}},
      {ScriptInstallState::missing, {"Window helper script, Help, Not installed", "[Install Script]"}},
      {ScriptInstallState::outdated, {"Window helper script, Help, Out of date", "[Update Script]"}},
  };
  for (const Case& c : cases) {
    PermissionCoordinator::shared().setWindowControlScriptState(c.state);
    h.settle();
    auto rows = permissionRows(h.accessibility());
    // For the outdated state, four entries become two: the script row and "[Update Script]".
    // Comparing all that is left also shows that the installed state has no button.
    rows.erase(rows.begin(), rows.begin() + 2);  // the Accessibility row and its button
    EXPECT_EQ(rows, c.scriptRow);
  }
}

// Granting Screen Recording in System Settings and coming back: the activation refresh shows the grant.
TEST_F(GeneralPaneTest, ActivationReadsTheScreenRecordingGrantAgain) {
  AppPreferences::setDockPreviewThumbnailsEnabled(true);
  grantScreenRecording(false);
  ViewHarness h(loop, pane(), options());
  // The pane was drawn without the grant, so the row can read "Granted" only if the state is read
  // again afterwards.
  grantScreenRecording(true);
  notifications.post(platform::OwnApplication::didBecomeActiveNotification, nullptr);
  loop.runUntilIdle();
  h.settle();
  const auto rows = permissionRows(h.accessibility());
  // Three entries are the Accessibility row, its button and the Screen Recording row; without the
  // grant "[Allow]" would make a fourth. The check is fatal because the next line indexes the
  // list.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "Screen Recording, Help, Granted");
}

}  // namespace
}  // namespace quillmere::testing_support
