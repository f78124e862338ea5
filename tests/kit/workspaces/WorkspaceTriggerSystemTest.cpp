// The trigger system on the simulated desktop, over a scripted coordinator environment: one start and one
// stop, the notifications it hands on (and the foreign catalogue change it ignores), the session's
// displays brought up to date before the coordinator sees a display change, and the window-open observer
// following the workspace in use. Then the live environment's own answers: the unavailable reasons, the
// usable-window test, and that an application that does not answer stalls one look by one read only.
#include <gtest/gtest.h>

#include "core/backends/WindowControlBackend.h"
#include "kit/library/store/SnapshotSenders.h"
#include "kit/workspaces/LiveWorkspaceTriggerEnvironment.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "TriggerTestSupport.h"
#include "tests/support/DesktopTest.h"

namespace quillmere {
namespace {

using platform::Rect;

// These are whole catalogue ids, compared as plain strings by the tests, so a change of case here
// would make another workspace.
const char* const kDesk = "workspace.place.6F9619FF-8B86-4D11-B42D-00C04FC964FF";
const char* const kMail = "workspace.place.3B241101-E2BB-4255-8CAF-4136C566A962";
const char* const kEditor = "com.example.editor";

// Left to its default, the content has no slots, no triggers and no saved displays: the workspace
// counts in the catalogue by its id but starts nothing.
CatalogAction workspace(const std::string& id, std::string name, WorkspaceContent content = {}) {
  CatalogAction action;
  action.id = ActionID(id);
  action.name = std::move(name);
  action.content = CatalogActionContent(std::move(content));
  return action;
}

// Builds a workspace of a single slot for the editor. The trigger set decides which events matter
// to it; the topology, when given, is the display arrangement it was saved with.
WorkspaceContent editorContent(std::set<WorkspaceTrigger> triggers, std::optional<DisplayTopology> topology = std::nullopt) {
  WorkspaceContent content;
  WorkspaceSlot slot;
  // The parse result is dereferenced unchecked, so the literal has to stay a well-formed UUID.
  slot.id = *UUID::parse("AAAAAAAA-0000-4000-8000-000000000001");
  slot.app.bundleID = kEditor;
  content.slots = {slot};
  content.triggers = std::move(triggers);
  content.displayTopology = std::move(topology);
  return content;
}

class SimDesktopTest : public testing::DesktopTest {
 protected:
  // Settling here delivers what the base set-up left in the queue, so that a test's own settle()
  // carries just the events the test caused.
  SimDesktopTest() : DesktopTest("quillmere-trigger-system") { settle(); }
  // Opens the next window at once.
  uint32_t open(pid_t pid, std::string subrole) {
    const uint32_t number = desktop.openWindow(pid, nextWindow(std::move(subrole)));
    // The window's notifications are delivered before the number is returned, so a caller may
    // check their effect on the next line.
    settle();
    return number;
  }

  trigger_test::TriggerLog log;
};

class TriggerSystemTest : public SimDesktopTest {
 protected:
  using DisplayInfo = DisplayTopology::DisplayInfo;

  // The system under test runs with a real session, scheduler and window observer. The catalogue,
  // the displays and the workspace in use come from the scripted environment, which a test edits
  // directly.
  TriggerSystemTest() {
    environment->displays = {DisplayInfo{Rect(0, 0, 1440, 900), true, std::string("A"), std::nullopt, std::nullopt}};
    environment->actions = {workspace(kDesk, "Desk"), workspace(kMail, "Mail")};
    WorkspaceTriggerSystem::Dependencies d;
    // Handed out by reference: the system writes to the same session the tests read and change.
    d.session = [this]() -> WorkspaceSession& { return session; };
    // Read afresh at each call, so replacing environment->actions alters the catalogue without any
    // notification. Tests use that gap to tell the change itself from the news of it.
    d.workspaces = [this] { return environment->actions; };
    d.currentTopology = [this] { return DisplayTopology{environment->displays}; };
    d.refreshPickerCandidates = [this] {
      // Copies what the session holds at the moment of the refresh. Read after the event, the
      // session would look the same whichever step came first, so the order can be proved just
      // from these copies.
      pickerRefreshes.push_back(session.lastDisplaySignature);
      dormancyAtRefresh.push_back(session.isInUseDormant().peek());
    };
    d.dismissPicker = [this](const std::string& reason) { dismissals.push_back(reason); };
    // Makes a new observer per call, which lets a start after a stop work with one that carries no
    // registrations over.
    d.makeWindowObserver = [](WorkspaceWindowOpenObserver::Handler handler) {
      return std::make_unique<WorkspaceWindowOpenObserver>(std::move(handler));
    };
    system = std::make_unique<WorkspaceTriggerSystem>(environment, scheduler, std::move(d), loop);
  }
  // The foreign test is static and outlives the fixture, and the one installed below captures a
  // local of the test body by reference. It must be cleared before another test posts a catalogue
  // change.
  ~TriggerSystemTest() override { SnapshotSenders::setForeignTest({}); }

  // The sender is an address used for identity alone; null stands for a post that names no sender.
  void postCatalogChange(const void* sender) {
    sim.notifications().post(platform::Notification("actionCatalogDidChange", sender));
    settle();
  }

  WorkspaceSession session;
  std::shared_ptr<trigger_test::ScriptedEnvironment> environment{std::make_shared<trigger_test::ScriptedEnvironment>()};
  std::shared_ptr<LiveWorkspaceTriggerScheduler> scheduler{std::make_shared<LiveWorkspaceTriggerScheduler>(loop)};
  std::vector<std::optional<WorkspaceDisplaySignature>> pickerRefreshes;
  std::vector<bool> dormancyAtRefresh;
  std::vector<std::string> dismissals;
  // Declared last, so destroyed first: its dependencies capture this fixture and use the session,
  // the environment and the vectors above, which have to be alive until it is gone.
  std::unique_ptr<WorkspaceTriggerSystem> system;
};

TEST_F(TriggerSystemTest, StartsOnceStopsOnceAndStartsAgainWithFreshObservers) {
  system->start(false);
  // Passes the opposite flag on purpose. Had the second start been taken, a login pass would be
  // pending below.
  system->start(true);
  EXPECT_TRUE(system->isRunning());
  EXPECT_EQ(system->observerCount(), 4u) << "a second start adds nothing";
  ASSERT_TRUE(system->wakeWatcher());
  // The wake watcher keeps its five observers itself; they are not part of the system's four.
  EXPECT_EQ(system->wakeWatcher()->observerCount(), 5u);
  EXPECT_TRUE(system->windowObserver());
  EXPECT_FALSE(system->coordinator().isLoginPassPending()) << "the first start's answer holds";
  EXPECT_EQ(system->knownWorkspaceIDs(), (std::set<std::string>{kDesk, kMail}));
  // Start records the present displays in the session, which gives later display changes something
  // to be compared with.
  EXPECT_EQ(session.lastDisplaySignature, WorkspaceDisplaySignature(environment->displays));

  system->stop();
  EXPECT_FALSE(system->isRunning());
  EXPECT_EQ(system->observerCount(), 0u);
  EXPECT_FALSE(system->wakeWatcher());
  EXPECT_FALSE(system->windowObserver());
  EXPECT_EQ(dismissals, (std::vector<std::string>{"triggers stopped"}));
  system->stop();
  EXPECT_EQ(dismissals.size(), 1u) << "a stop while stopped does not dismiss the picker";

  // Locked while stopped, to show that the observers are really removed and not just uncounted.
  sim.lockScreen();
  settle();
  EXPECT_TRUE(system->coordinator().pendingWakeTriggers().empty()) << "nothing reaches a stopped system";

  system->start(false);
  EXPECT_EQ(system->observerCount(), 4u);
  sim.lockScreen();
  settle();
  sim.unlockScreen();
  settle();
  // The set holds the unlock alone: the lock before it leaves no trigger of its own.
  EXPECT_EQ(system->coordinator().pendingWakeTriggers(), (std::set<WorkspaceTrigger>{WorkspaceTrigger::unlock}));
}

TEST_F(TriggerSystemTest, ACatalogueChangeOfAForeignLibraryGraphChangesNothing) {
  // Only the address matters; the value is not read.
  const int foreignGraph = 0;
  SnapshotSenders::setForeignTest([&](const void* sender) { return sender == &foreignGraph; });
  system->start(false);
  session.setCurrentWorkspaceID(std::string(kMail));
  // Mail leaves the catalogue before either post, so the two posts below differ in nothing but
  // their sender.
  environment->actions = {workspace(kDesk, "Desk")};
  settle();
  // Proves that neither the start nor the choice of a workspace refreshed the picker, so the
  // single refresh counted below belongs to the accepted post.
  ASSERT_TRUE(pickerRefreshes.empty());

  postCatalogChange(&foreignGraph);
  // Mail is still known although the catalogue no longer lists it: the ids are a copy taken at the
  // last accepted change.
  EXPECT_EQ(system->knownWorkspaceIDs(), (std::set<std::string>{kDesk, kMail}));
  EXPECT_EQ(session.currentWorkspaceID().peek(), std::optional<std::string>(kMail));
  EXPECT_TRUE(pickerRefreshes.empty());

  postCatalogChange(nullptr);
  EXPECT_EQ(system->knownWorkspaceIDs(), (std::set<std::string>{kDesk}));
  EXPECT_EQ(session.currentWorkspaceID().peek(), std::nullopt) << "the deleted workspace in use is forgotten";
  EXPECT_EQ(pickerRefreshes.size(), 1u);

  // The delete undone: back in the catalogue under its id, it is in use again.
  environment->actions = {workspace(kDesk, "Desk"), workspace(kMail, "Mail")};
  // Nobody sets the session's workspace again here, so the id that returns is one kept aside when
  // the workspace was deleted.
  postCatalogChange(nullptr);
  EXPECT_EQ(session.currentWorkspaceID().peek(), std::optional<std::string>(kMail));
}

TEST_F(TriggerSystemTest, ADisplayChangeBringsTheSessionUpToDateBeforeTheCoordinatorSeesIt) {
  // Taken while there is one display. Once the second is added, the arrangement saved with Desk no
  // longer matches, and that makes the workspace in use dormant.
  const DisplayTopology saved{environment->displays};
  environment->actions = {workspace(kDesk, "Desk", editorContent({}, saved))};
  system->start(false);
  session.setCurrentWorkspaceID(std::string(kDesk));
  // Compared as a difference, because the start may already have made passes of its own.
  const int passes = system->coordinator().passCount();

  // The scripted displays change before the simulated desktop does. The desktop only supplies the
  // notification; the system reads the topology from the environment, which must already list both
  // displays when it arrives.
  environment->displays.push_back(DisplayInfo{Rect(1440, 0, 1920, 1080), false, std::string("B"), std::nullopt, std::nullopt});
  desktop.addDisplay({1920, 1080});
  settle();
  ASSERT_EQ(pickerRefreshes.size(), 1u);
  EXPECT_EQ(pickerRefreshes.front(), WorkspaceDisplaySignature(environment->displays)) << "the signature first";
  EXPECT_EQ(dormancyAtRefresh, (std::vector<bool>{true})) << "and the dormancy of the workspace in use";
  // Just past the 1.0 s trailing debounce, so one pass has run and a second has had no cause.
  advance(1.1);
  EXPECT_EQ(system->coordinator().passCount(), passes + 1) << "then the coordinator's debounced pass";
}

TEST_F(TriggerSystemTest, LaunchesReachTheCoordinatorOnlyWithTheirApplication) {
  environment->actions = {workspace(kDesk, "Desk", editorContent({WorkspaceTrigger::appLaunch}))};
  environment->inUse = kDesk;
  system->start(false);

  // Posted by hand without user info, so there is no application to match against the slots.
  sim.workspace().notificationCenter().post(platform::Notification(platform::Workspace::kDidLaunchApplication));
  settle();
  EXPECT_EQ(system->coordinator().pendingLaunchPollCount(), 0u) << "a launch without its application is ignored";

  // The launched application matches Desk's slot and opens no window, so the wait stays open until
  // the application quits.
  const pid_t editor = launch(kEditor);
  EXPECT_EQ(system->coordinator().pendingLaunchPollCount(), 1u) << "the launched application's window is awaited";
  desktop.quitApplication(editor);
  settle();
  EXPECT_EQ(system->coordinator().pendingLaunchPollCount(), 0u) << "its end drops the wait";
}

TEST_F(TriggerSystemTest, TheWindowObserverFollowsTheWorkspaceInUse) {
  // Started before the system, so the observer has to find it among the running applications and
  // cannot rely on a launch notification.
  const pid_t editor = launch(kEditor);
  environment->actions = {workspace(kDesk, "Desk", editorContent({WorkspaceTrigger::windowOpens})),
                          workspace(kMail, "Mail")};
  system->start(false);
  ASSERT_TRUE(system->windowObserver());
  // The editor is running and a workspace lists it, yet no workspace is in use, so no process is
  // wanted.
  EXPECT_TRUE(system->windowObserver()->wantedPIDs().empty());

  // The environment's answer is set before the session changes, so whatever the session's change
  // sets off already finds the new workspace.
  environment->inUse = kDesk;
  session.setCurrentWorkspaceID(std::string(kDesk));
  settle();
  EXPECT_EQ(system->windowObserver()->wantedPIDs(), (std::set<pid_t>{editor}));

  // Mail has no triggers, so the set must empty. A tracking that fired just once would leave the
  // editor's process in it.
  environment->inUse = kMail;
  session.setCurrentWorkspaceID(std::string(kMail));
  settle();
  EXPECT_TRUE(system->windowObserver()->wantedPIDs().empty()) << "the tracking re-armed after the first change";

  system->stop();
  // A change of the session after the stop must not bring an observer back.
  session.setCurrentWorkspaceID(std::string(kDesk));
  settle();
  EXPECT_FALSE(system->windowObserver());
}

// ---- The live environment

TEST(LiveTriggerEnvironment, TheUnavailableReasonsInTheirOrder) {
  using Env = LiveWorkspaceTriggerEnvironment;
  // Each false argument adds its own text, in argument order: false, false, true gives the first
  // two texts, while true, true, false gives the third alone.
  EXPECT_EQ(Env::reasons(false, false, true), (std::vector<std::string>{"global switch off", "Accessibility not trusted"}));
  EXPECT_EQ(Env::reasons(true, true, false), (std::vector<std::string>{"workspaces unavailable"}));
  EXPECT_TRUE(Env::reasons(true, true, true).empty());
}

class LiveEnvironmentTest : public SimDesktopTest {
 protected:
  LiveWorkspaceTriggerEnvironment environment;
};

// One standard window or dialog is enough, whatever else the application has open. Floating
// windows do not count, and an application without windows answers false.
TEST_F(LiveEnvironmentTest, AUsableWindowIsAStandardWindowOrADialog) {
  const pid_t dialogOnly = launch("com.example.dialog");
  open(dialogOnly, "AXDialog");
  const pid_t panelOnly = launch("com.example.panel");
  open(panelOnly, "AXFloatingWindow");
  const pid_t none = launch("com.example.none");
  const pid_t both = launch("com.example.both");
  open(both, "AXFloatingWindow");
  open(both, "AXStandardWindow");
  EXPECT_TRUE(environment.hasStandardWindow(dialogOnly));
  EXPECT_FALSE(environment.hasStandardWindow(panelOnly));
  EXPECT_FALSE(environment.hasStandardWindow(none));
  EXPECT_TRUE(environment.hasStandardWindow(both));
}

TEST_F(LiveEnvironmentTest, AReadThatTimesOutEndsTheLookAndTheNextLookTriesAgain) {
  const pid_t slow = launch("com.example.slow");
  open(slow, "AXStandardWindow");
  std::vector<uint32_t> panels;  // in front of it, so read before it
  for (int i = 0; i < 4; ++i) panels.push_back(open(slow, "AXFloatingWindow"));
  // Measures one look on the virtual clock, which moves on while a read waits. It also expects the
  // answer false, since a look cut short has found no usable window.
  auto stalledFor = [&] {
    const double before = platform::toSeconds(loop.uptime());
    EXPECT_FALSE(environment.hasStandardWindow(slow));
    return platform::toSeconds(loop.uptime()) - before;
  };

  // The whole application is slow: its window list times out.
  sim::AppFaults stalled;
  // Two seconds is far beyond the read's time-out, so the bound below measures the time-out and
  // not the latency. The 1e-6 allows for rounding in the subtraction.
  stalled.latency = platform::seconds(2);
  desktop.setApplicationFaults(slow, stalled);
  EXPECT_LE(stalledFor(), 0.25 + 1e-6);
  // Clears the fault of the whole application, so that the second look gets its window list and
  // stalls on a panel instead.
  desktop.setApplicationFaults(slow, sim::AppFaults{});

  // Its panels do not answer: the first one's time-out ends the look, rather than one per window.
  for (uint32_t panel : panels) desktop.setWindowLatency(panel, platform::seconds(2));
  // With a time-out for each of the four panels the look would take about 1.0 s, four times the
  // bound.
  EXPECT_LE(stalledFor(), 0.25 + 1e-6) << "one read's time-out, not one per window";

  for (uint32_t panel : panels) desktop.setWindowLatency(panel, platform::Duration{0});
  // The earlier failures are not remembered against the process; each look reads again.
  EXPECT_TRUE(environment.hasStandardWindow(slow)) << "the next look, answered, finds the window";
}

}  // namespace
}  // namespace quillmere
