// The restore section of a workspace's detail pane: the login row's fix by the switch and the login-item
// status (and the fix carried out from its button), the restore switches asking the window rather than
// writing, the launch-missing switch storing an explicit value, the other-apps policy with its quit
// warning, the in-use rule of the app-windows help, and an entry that is not a workspace.
#include "kit/workspaces-ui/WorkspaceRestoreSection.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using Fix = LoginRestoreFix;
using Status = LoginItemStatus;
using T = WorkspaceTrigger;
using Policy = WorkspaceNonMemberPolicy;

class WorkspaceRestoreSectionTest : public WorkspaceSettingsTest {
 protected:
  // Builds the section from the catalogue entry as it is now. The section holds a copy, so tests
  // call this again after a write to get the new state.
  WorkspaceRestoreSection section(const std::string& id, bool inUse = false) {
    WorkspaceRestoreSection s;
    s.workspace = action(id);
    s.router = &router;
    s.isInUse = inUse;
    s.loginItems = loginItems;
    // A restore switch only reports what was asked for. Recording the request here, without
    // writing, lets a test tell asking from storing.
    s.requestRestoreSwitch = [this](const CatalogAction& w, WorkspaceRestoreSwitch sw, bool on) {
      requests.push_back({w.id.rawValue(), sw, on});
    };
    return s;
  }
  static ui::View inForm(const WorkspaceRestoreSection& s) {
    return settingsFormStyle(ui::Form({s.section()}), WideGroupedFormMetrics::paneInsets);
  }
  // The simulated status changes first and the service reads it afterwards; the other way round
  // the refresh would pick up the old value.
  void setLoginStatus(int value) {
    sim.loginItems().setStatus(value);
    run(loginItems->refreshStatus());
  }
  void snapshot(ui::ViewHarness& h, const std::string& name) {
    // Without the environment variable nothing is written, so an ordinary run leaves no pictures
    // behind.
    if (const char* dir = std::getenv("QUILLMERE_SNAPSHOT_DIR")) h.writePNG(std::string(dir) + "/" + name + ".png");
  }

  struct Request {
    std::string id;
    WorkspaceRestoreSwitch restoreSwitch;
    bool isOn;
    // Lets a test compare the whole list of requests, order included, in one expectation.
    friend bool operator==(const Request&, const Request&) = default;
  };
  std::vector<Request> requests;
  // The service runs over the live login-item system, whose calls end in the simulated one. That
  // is why the tests read the register and open-settings counts from `sim`.
  std::shared_ptr<LoginItemService> loginItems{LoginItemService::make(std::make_shared<LiveLoginItemSystem>(), LaunchAtLoginSetting::preferences())};
};

// The rule is checked first as a plain function of switch and status. One harness then goes
// through approval, registration and a workspace with the switch off, so each drawn step starts
// from the state the step before it left.
TEST_F(WorkspaceRestoreSectionTest, TheLoginFixFollowsTheSwitchAndTheStatus) {
  // The two workspaces differ in the login trigger alone, so any difference in the fix comes from
  // the switch.
  const std::string off = save("Off", onMainDisplay(false));
  const std::string on = save("On", onMainDisplay(false, std::set{T::login}));
  struct Case {
    Status status;
    Fix whenOn;
  };
  // A failed status gets the same fix as notRegistered, which is to try registering again. As an
  // example, requiresApproval gives openLoginItems for `on` but none for `off`.
  const Case cases[] = {{Status::enabled, Fix::none},
                        {Status::requiresApproval, Fix::openLoginItems},
                        {Status::notRegistered, Fix::turnOnLaunchAtLogin},
                        {Status::failed, Fix::turnOnLaunchAtLogin}};
  for (const auto& c : cases) {
    EXPECT_EQ(section(off).loginFix(c.status), Fix::none) << loginItemStatusName(c.status);
    EXPECT_EQ(section(on).loginFix(c.status), c.whenOn) << loginItemStatusName(c.status);
  }

  // Drawn: the badge names the program; the button says what it will do.
  setLoginStatus(platform::LoginItemStatusValue::requiresApproval);
  ui::ViewHarness h(loop, inForm(section(on)), ui::HarnessOptions(platform::Size{640, 520}));
  snapshot(h, "workspace-restore-section");
  EXPECT_TRUE(h.has("workspace.behavior.login.needsLaunch"));
  ASSERT_TRUE(h.has("workspace.behavior.login.enableLaunch"));
  EXPECT_EQ(h.find("workspace.behavior.login.enableLaunch").text(), "Open Login Items");
  h.click(h.find("workspace.behavior.login.enableLaunch"));
  EXPECT_EQ(sim.loginItems().openSettingsCount(), 1);

  // Not registered: the button turns launch at login on, and the row settles once it opens at login.
  setLoginStatus(platform::LoginItemStatusValue::notRegistered);
  // The harness keeps its root here, so the view must settle on the new status before the button's
  // text is read.
  h.settle();
  EXPECT_EQ(h.find("workspace.behavior.login.enableLaunch").text(), "Open at Login");
  h.click(h.find("workspace.behavior.login.enableLaunch"));
  // Registration may still be queued after the click. The loop runs it to the end, and then the
  // view settles, before the counts and the row are read.
  loop.runUntilIdle();
  h.settle();
  EXPECT_EQ(sim.loginItems().registerCount(), 1);
  EXPECT_EQ(loginItems->status().get(), Status::enabled);
  EXPECT_FALSE(h.has("workspace.behavior.login.needsLaunch"));
  EXPECT_FALSE(h.has("workspace.behavior.login.enableLaunch"));

  // Switch off: nothing to fix whatever the status.
  setLoginStatus(platform::LoginItemStatusValue::notRegistered);
  h.setRoot(inForm(section(off)));
  EXPECT_FALSE(h.has("workspace.behavior.login.needsLaunch"));
  EXPECT_FALSE(h.has("workspace.behavior.login.enableLaunch"));
  EXPECT_TRUE(h.has("workspace.behavior.login"));
}

TEST_F(WorkspaceRestoreSectionTest, RestoreSwitchesAskTheWindowAndWriteNothing) {
  // Unlock is the only stored trigger, so b1 and login start off and ask for true, while b2 starts
  // on and asks for false.
  const std::string id = save("Desk", onMainDisplay(false, std::set{T::unlock}));
  // Kept for the comparison at the end, which shows that three clicks left the stored content as
  // it was.
  const WorkspaceContent before = stored(id);
  ui::ViewHarness h(loop, inForm(section(id)), ui::HarnessOptions(platform::Size{640, 520}));
  h.click(h.find("workspace.behavior.b1"));
  h.click(h.find("workspace.behavior.b2"));
  h.click(h.find("workspace.behavior.login"));
  loop.runUntilIdle();
  EXPECT_EQ(requests, (std::vector<Request>{{id, WorkspaceRestoreSwitch::displays, true},
                                            {id, WorkspaceRestoreSwitch::wake, false},
                                            {id, WorkspaceRestoreSwitch::login, true}}))
      << "wake reads on through unlock alone";
  EXPECT_EQ(stored(id), before);
}

TEST_F(WorkspaceRestoreSectionTest, ContentSwitchesAndThePolicyWriteTheWorkspace) {
  const std::string id = save("Desk", onMainDisplay(false));
  ui::ViewHarness h(loop, inForm(section(id)), ui::HarnessOptions(platform::Size{640, 520}));
  EXPECT_FALSE(h.has("workspace.behavior.b5.warning")) << "no stored policy reads as leave";
  EXPECT_EQ(section(id).policyBinding().get(), Policy::leave);

  h.click(h.find("workspace.behavior.b4"));
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).launchMissingApps, true);
  // The old section was built from the entry before the write. A fresh one reads the stored true,
  // so the next click goes from on to off.
  h.setRoot(inForm(section(id)));
  h.click(h.find("workspace.behavior.b4"));
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).launchMissingApps, false) << "an explicit off, never none";

  h.setRoot(inForm(section(id)));
  h.click(h.find("workspace.behavior.b3"));
  loop.runUntilIdle();
  // One switch stands for two triggers: turning b3 on with no triggers stored adds both appLaunch
  // and windowOpens.
  EXPECT_EQ(stored(id).triggers, (std::optional<std::set<T>>{std::set{T::appLaunch, T::windowOpens}}));

  // The policy is set through its binding instead of a click. The warning is then looked for in a
  // root rebuilt from the stored quit policy.
  section(id).policyBinding().set(Policy::quit);
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).nonMemberPolicy, Policy::quit);
  h.setRoot(inForm(section(id)));
  EXPECT_TRUE(h.has("workspace.behavior.b5.warning"));
  EXPECT_EQ(router.pendingNotice(), std::nullopt);
}

TEST_F(WorkspaceRestoreSectionTest, TheAppWindowsHelpShowsOnlyWhileNotInUse) {
  const std::string id = save("Desk", onMainDisplay(false));
  ui::ViewHarness h(loop, inForm(section(id, false)), ui::HarnessOptions(platform::Size{640, 520}));
  // The section's only help badge is the app-windows row's.
  EXPECT_EQ(h.findAll("Help").size(), 1u);
  // The workspace is the same and only the in-use flag differs, so the badge that disappears
  // depends on that flag.
  h.setRoot(inForm(section(id, true)));
  EXPECT_EQ(h.findAll("Help").size(), 0u);
}

// A caller can hand section() a function that wraps the header, here to attach onAppear. The form
// must still lay the rows out one by one afterwards.
TEST_F(WorkspaceRestoreSectionTest, ThePanesAttachmentsLeaveTheSectionARealSection) {
  const std::string id = save("Desk", onMainDisplay(false));
  // Filled by position, so this line depends on the order of the section's fields.
  WorkspaceRestoreSection s{action(id), &router, false, nullptr, loginItems};
  int appeared = 0;
  ui::View form = settingsFormStyle(
      ui::Form({s.section([&appeared](ui::View header) { return header.onAppear([&appeared] { ++appeared; }); })}),
      WideGroupedFormMetrics::paneInsets);
  ui::ViewHarness h(loop, form, ui::HarnessOptions(platform::Size{640, 520}));
  // A count of one shows that the attachment sits on a single view and is not repeated for each
  // row.
  EXPECT_EQ(appeared, 1);
  // Rows of the form's own height: the form still sees a section of six rows, not one row.
  const double gap = h.find("workspace.behavior.b2").frame().minY() - h.find("workspace.behavior.b1").frame().minY();
  // The distance runs from the top of b1 to the top of b2, and 48 is a lower bound, so taller rows
  // pass too.
  EXPECT_GE(gap, 48);
}

TEST_F(WorkspaceRestoreSectionTest, AnEntryThatIsNotAWorkspaceReadsOffAndWritesNothing) {
  CatalogAction layout;
  layout.id = ActionID("layout.leftHalf");
  layout.name = "Left Half";
  // The saved workspace applies automatically and has the login trigger, so some of its switches
  // would read on. Once the layout replaces it, they all read off, which shows that the bindings
  // go by the entry they are given.
  WorkspaceRestoreSection s = section(save("Desk", onMainDisplay(true, std::set{T::login})));
  s.workspace = layout;
  for (auto sw : WorkspaceRestoreSwitches::allCases()) EXPECT_FALSE(s.restoreSwitchBinding(sw).get());
  EXPECT_EQ(s.policyBinding().get(), Policy::leave);
  EXPECT_EQ(s.content(), WorkspaceContent{});
  // Both kinds of binding are set below. The catalogue must keep its number of entries and no
  // notice may appear, so setting a value on such an entry is dropped silently.
  const auto before = catalogue();
  s.policyBinding().set(Policy::quit);
  s.contentBinding([](const WorkspaceContent& c) { return c.launchMissingApps.value_or(false); },
                   [](WorkspaceContent& c, bool on) { c.launchMissingApps = on; })
      .set(true);
  loop.runUntilIdle();
  EXPECT_EQ(catalogue().size(), before.size());
  EXPECT_EQ(router.pendingNotice(), std::nullopt);
  // The rows are drawn even for an entry that is not a workspace.
  ui::ViewHarness h(loop, inForm(s), ui::HarnessOptions(platform::Size{640, 520}));
  EXPECT_TRUE(h.has("workspace.behavior.b1"));
  EXPECT_TRUE(h.has("workspace.behavior.b5"));
}

}  // namespace
}  // namespace quillmere::testing
