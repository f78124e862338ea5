/*
 * Runs the permission guide against a simulated desktop on which Notes is in front and System
 * Settings can launch, open panes and quit. begin() remembers the frontmost application, shows the
 * guide panel and opens the pane. Advancing the clock then lets System Settings appear and the
 * flow's timers run, until a grant, the relaunch monitor, a quit or end() finishes it. The
 * dependencies from make() record toasts and requests in the fixture, and `panelClosings` counts
 * the guide-closed notifications.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/Logger.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/permissions/PermissionFlowController.h"
#include "kit/permissions/PermissionFlowPanelView.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ViewHarness.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

using platform::Rect;

// Keeps the callback so that a test can report the grant by hand. It is empty before start() and
// after stop(), and calling an empty std::function throws, so invoke it only while monitoring
// runs.
struct FakeMonitor final : RelaunchGrantMonitoring {
  void start(std::function<void()> granted) override { onGranted = std::move(granted); }
  void stop() override { onGranted = nullptr; }
  std::function<void()> onGranted;
};

class PermissionFlowControllerTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  PermissionFlowControllerTest() {
    sim::AppSpec notes;
    notes.bundleIdentifier = "com.example.notes";
    notes.windows.push_back(sim::WindowSpec{"Notes", Rect{100, 100, 600, 400}});
    notesPid = desktop.launchApplication(notes);
    // Lets the launch finish, so that Notes is the frontmost application by the time a test calls
    // begin().
    loop.runUntilIdle();
    closed = sim.notifications().addObserver(PermissionFlowController::guidePanelDidCloseNotification,
                                              [this](const platform::Notification&) { ++panelClosings; });
  }

  std::unique_ptr<PermissionFlowController> make() {
    PermissionFlowController::Dependencies d;
    d.makeRelaunchGrantMonitor = [this](PermissionCapability c) -> std::unique_ptr<RelaunchGrantMonitoring> {
      // Only Screen Recording gets a monitor; for other capabilities the null result leaves the
      // grant to be found through isGranted.
      if (c != PermissionCapability::screenRecording) return nullptr;
      auto m = std::make_unique<FakeMonitor>();
      // The controller takes ownership of the monitor. The fixture's pointer is for use during the
      // flow and must not be followed once the flow has dropped it.
      monitor = m.get();
      return m;
    };
    d.grantedPendingRelaunch = [this](PermissionCapability) { ++pendingRelaunch; };
    d.showGrantedToast = [this](std::optional<platform::Screen>) { toasts.push_back("granted"); };
    d.showRelaunchRequiredToast = [this](std::optional<platform::Screen>) { toasts.push_back("relaunch"); };
    d.productAnalytics = &analytics;
    d.requestAccess = [this](PermissionCapability) { ++requests; };
    // Read at each call, so setting `granted` in mid-flow is seen by the next check.
    d.isGranted = [this](PermissionCapability) { return granted; };
    d.shouldListBeforeOpeningPane = [this] { return listFirst; };
    return std::make_unique<PermissionFlowController>(std::move(d));
  }
  std::optional<pid_t> frontmost() const { return desktop.frontmostPid(); }
  static Logger::Options capturingOptions() {
    Logger::Options o;
    o.debuggerAttached = true;
    o.echoToStandardOutput = false;
    return o;
  }

  pid_t notesPid{0};
  ProductAnalytics analytics;
  FakeMonitor* monitor{nullptr};
  bool granted{false};
  bool listFirst{false};
  int requests{0};
  int pendingRelaunch{0};
  int panelClosings{0};
  std::vector<std::string> toasts;
  platform::ObserverToken closed;
};

TEST_F(PermissionFlowControllerTest, TheGuideFollowsSystemSettingsAndTheGrantRestoresThePreviousApplication) {
  auto flow = make();
  flow->begin(PermissionCapability::accessibility, "permission_window", std::nullopt);
  EXPECT_EQ(flow->previousApp()->pid, notesPid);
  EXPECT_EQ(PermissionFlowController::activeFlow(), flow.get());
  ASSERT_TRUE(flow->isPanelVisible());
  EXPECT_EQ(desktop.openedURLs().back(), std::string(SystemSettingsPane::accessibility));
  advance(1);  // System Settings has launched and opened its window
  // The frame is dereferenced on the next line, so the test has to stop here if the window was
  // never tracked.
  ASSERT_TRUE(flow->tracker().lastKnownFrame());
  // The panel's place is derived from the tracked System Settings window, so the expected frame is
  // computed with the panel's own guideFrame().
  EXPECT_EQ(flow->panel()->frame(), flow->panel()->guideFrame(*flow->tracker().lastKnownFrame()));
  EXPECT_TRUE(flow->isSystemSettingsFrontmost().get());

  granted = true;
  // Half a second is enough for the flow's timer to notice the grant and finish without a call to
  // checkForGrant().
  advance(0.5);
  EXPECT_FALSE(flow->panel());
  EXPECT_EQ(panelClosings, 1);
  EXPECT_EQ(toasts, std::vector<std::string>{"granted"});
  EXPECT_EQ(frontmost(), notesPid);
  EXPECT_EQ(PermissionFlowController::activeFlow(), nullptr);
  EXPECT_FALSE(flow->hasGrantTimer());
}

TEST_F(PermissionFlowControllerTest, ANewBeginReplacesTheRunningFlowSilently) {
  auto flow = make();
  flow->begin(PermissionCapability::accessibility, "settings", std::nullopt);
  const SettingsGuidePanel* first = flow->panel();
  ASSERT_NE(first, nullptr);
  // Copied now because `first` may point to a destroyed panel after the second begin(); from then
  // on the old panel is looked up by number.
  const std::uint32_t firstNumber = first->windowNumber();
  ASSERT_TRUE(first->isVisible());
  flow->begin(PermissionCapability::accessibility, "settings", std::nullopt);
  EXPECT_EQ(panelClosings, 0) << "replaced silently: no guide-closed notification";
  ASSERT_NE(flow->panel(), nullptr);
  EXPECT_NE(flow->panel()->windowNumber(), firstNumber) << "the new flow's panel is made anew";
  EXPECT_TRUE(flow->isPanelVisible());
  // Lets any queued closing work finish. Either outcome is accepted below: the old window is gone,
  // or it still exists but is hidden.
  loop.runUntilIdle();
  const auto* old = platform::ui::Window::withNumber(firstNumber);
  EXPECT_TRUE(!old || !old->isVisible()) << "the first flow's panel was closed";
}

TEST_F(PermissionFlowControllerTest, ScreenRecordingEndsOnlyThroughTheRelaunchMonitor) {
  auto flow = make();
  flow->begin(PermissionCapability::screenRecording, "settings", std::nullopt);
  ASSERT_NE(monitor, nullptr);
  // isGranted now answers true, but neither an explicit check nor two seconds of timers may end a
  // Screen Recording flow.
  granted = true;
  flow->checkForGrant();
  advance(2);
  EXPECT_TRUE(flow->isPanelVisible());

  monitor->onGranted();
  EXPECT_FALSE(flow->isPanelVisible());
  // The monitor's report takes the relaunch path: the pending-relaunch callback runs once and the
  // relaunch toast replaces the ordinary granted one.
  EXPECT_EQ(pendingRelaunch, 1);
  EXPECT_EQ(toasts, std::vector<std::string>{"relaunch"});
  EXPECT_FALSE(flow->hasRelaunchMonitor());
}

TEST_F(PermissionFlowControllerTest, SystemSettingsQuittingEndsTheFlowWithoutRestoring) {
  auto flow = make();
  flow->begin(PermissionCapability::accessibility, "settings", std::nullopt);
  // System Settings must be running before it can quit.
  advance(1);
  ASSERT_TRUE(desktop.systemSettings().quit());
  advance(0.5 + 10.0 / 30);  // the slow poll notices first, then ten fast ones
  EXPECT_FALSE(flow->panel());
  EXPECT_EQ(panelClosings, 1);
  // Restoring would have cleared this, as the end of the back button's flow shows; a value still
  // present means that Notes was not brought back.
  EXPECT_TRUE(flow->previousApp().has_value());
}

TEST_F(PermissionFlowControllerTest, TheBackButtonRestoresAndKeyboardOrVoiceOverListsFirst) {
  auto flow = make();
  // Has to be set before begin(), which is where the question is asked and the access request is
  // made.
  listFirst = true;
  flow->begin(PermissionCapability::accessibility, "settings", std::nullopt);
  EXPECT_EQ(requests, 1);
  advance(1);
  flow->end("closed", true, false);
  EXPECT_EQ(panelClosings, 1);
  EXPECT_EQ(frontmost(), notesPid);
  EXPECT_FALSE(flow->previousApp());
}

TEST_F(PermissionFlowControllerTest, ReopeningBeforeAnyFlowDoesNothing) {
  auto flow = make();
  // Compared with a count taken beforehand, so the test does not depend on what the desktop opened
  // earlier.
  const size_t opened = desktop.openedURLs().size();
  flow->reopenSystemSettings();
  EXPECT_EQ(desktop.openedURLs().size(), opened);
}

// A text that makes no URL is logged and opens nothing; a URL whose opening fails is not "not a URL", and
// System Settings, when it runs, still comes forward.
TEST_F(PermissionFlowControllerTest, OnlyATextThatIsNoURLIsLoggedAsOne) {
  // Declared before the scope that makes it the shared logger, so it is destroyed after that scope
  // has ended.
  Logger logger(capturingOptions());
  Logger::ScopedShared shared(logger);
  auto notAURL = [&] {
    int n = 0;
    // rfind with position 0 matches only at the start of the message, so this counts entries with
    // exactly that prefix and lets other log lines pass.
    for (const auto& e : logger.history()) n += e.message.rfind("[SystemSettingsNavigator] Not a System Settings URL: ", 0) == 0;
    return n;
  };
  PermissionFlowController::openSystemSettingsPane(SystemSettingsPane::screenRecording);
  advance(1);
  ASSERT_TRUE(desktop.systemSettings().pid());
  // Notes goes back in front, otherwise the activation checked below could not be told from System
  // Settings having stayed there.
  desktop.activateApplication(notesPid);
  loop.runUntilIdle();
  ASSERT_EQ(frontmost(), notesPid);

  // From here a well-formed URL also fails to open, which separates a failed opening from a text
  // that is no URL.
  desktop.setOpensURLs(false);
  PermissionFlowController::openSystemSettingsPane(SystemSettingsPane::accessibility);
  loop.runUntilIdle();
  EXPECT_EQ(notAURL(), 0);
  EXPECT_EQ(frontmost(), desktop.systemSettings().pid()) << "System Settings is activated all the same";

  PermissionFlowController::openSystemSettingsPane("not a url");
  EXPECT_EQ(notAURL(), 1);
}

// The guide's instruction wraps at the width its row leaves it in the 456-point panel, not at a share of
// the row it splits with the spacer.
TEST_F(PermissionFlowControllerTest, TheInstructionTakesTheRowsWidth) {
  auto flow = make();
  flow->begin(PermissionCapability::accessibility, "settings", std::nullopt);
  // Lays out the panel's content by itself at the panel's width; the flow has to be running
  // because the view reads its state.
  platform::ui::ViewHarness h(loop, platform::ui::View(PermissionFlowPanelView{flow.get()}),
                              platform::ui::HarnessOptions(platform::Size{456, 200}));
  const Rect instruction = h.find("permission.flow.instruction").frame();
  const Rect arrow = h.find("permission.flow.arrow").frame();
  ASSERT_FALSE(instruction.isEmpty()) << h.dumpTree();
  // The row's width beside the arrow (System Settings is in front: no reopen button); sharing it with the
  // spacer gave the text half of it.
  const double room = 456 - 2 * 10 - arrow.width();
  // With an arrow 36 points wide, for example, `room` is 400 and the text must exceed 260, while
  // an even split with the spacer would give it only 200.
  EXPECT_GT(instruction.width(), room / 2 + 60) << h.dumpTree();
  // The text also has to stay clear of the ten-point margin on the right, so it may reach 446 at
  // most.
  EXPECT_LE(instruction.maxX(), 456 - 10);
}

TEST_F(PermissionFlowControllerTest, ThePaneOpensAndActivatesSystemSettings) {
  PermissionFlowController::openSystemSettingsPane("not a url");
  // The rejected text must not launch System Settings either, so there is still no process.
  EXPECT_FALSE(desktop.systemSettings().pid());
  PermissionFlowController::openSystemSettingsPane(SystemSettingsPane::screenRecording);
  advance(1);
  ASSERT_TRUE(desktop.systemSettings().pid());
  EXPECT_EQ(desktop.systemSettings().privacyPane(), sim::PrivacyPane::screenRecording);
  // A window number of 0 would mean that the application runs without a window.
  EXPECT_NE(desktop.systemSettings().window(), 0u);
}

}  // namespace
}  // namespace quillmere
