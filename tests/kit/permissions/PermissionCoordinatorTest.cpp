/*
 * Drives the coordinator with a fake window and a scripted permission state, under a clock the
 * tests advance by hand. The provider built in make() hands out the fixture's `state` and counts
 * each read, so a test changes `state`, lets the next poll or notification pick it up, and then
 * looks at the presenter's shows and closes. The poll interval depends on the last reading: five
 * seconds while the setup is complete, one second while it is not.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/analytics/ProductAnalytics.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

using Script = PermissionLaunchState::ScriptInstallState;

// The window as the coordinator drives it: counts shows and closes, and can be hidden or set aside.
struct FakePresenter final : PermissionWindowPresenting {
  bool isSetAsideForGuide() const override { return setAside; }
  // A visible guide counts as presenting even when the window itself is hidden.
  bool isPresenting() const override { return visible || guideVisible; }
  bool isGuidePanelVisible() const override { return guideVisible; }
  void checkGuideForGrant() override { ++guideChecks; }
  void show() override {
    // Counted before the guide check, so a show() that has no effect still appears in `shows`.
    ++shows;
    if (guideVisible) return;  // the real window does nothing while the guide is up
    visible = true;
    setAside = false;
  }
  void close(const std::string& reason) override {
    closes.push_back(reason);
    visible = false;
    setAside = false;
  }
  // Tests also write these flags directly to imitate the user or the status menu, which leaves
  // `shows` and `closes` untouched.
  bool visible{false};
  bool setAside{false};
  bool guideVisible{false};
  int shows{0};
  int guideChecks{0};
  std::vector<std::string> closes;
};

class PermissionCoordinatorTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  std::unique_ptr<PermissionCoordinator> make(std::vector<PermissionCapability> capabilities = PermissionCapability::required()) {
    PermissionCoordinator::Dependencies d;
    d.capabilities = std::move(capabilities);
    // Ignores the capabilities passed in and returns whatever `state` holds at the time of the
    // call, so edits made after start() take effect at the next read.
    d.launchStateProvider = [this](const std::vector<PermissionCapability>&) {
      ++reads;
      return state;
    };
    d.didReadPermissions = [this] { ++didRead; };
    d.productAnalytics = &analytics;
    return std::make_unique<PermissionCoordinator>(presenter, std::move(d));
  }
  void revokeAccessibility() { state.missingRequired = {PermissionCapability::accessibility}; }

  FakePresenter presenter;
  PermissionLaunchState state;
  ProductAnalytics analytics;
  int reads{0};
  int didRead{0};
};

TEST_F(PermissionCoordinatorTest, ACompleteSetupShowsNothingAndPollsEveryFiveSeconds) {
  auto coordinator = make();
  coordinator->start();
  EXPECT_EQ(presenter.shows, 0);
  EXPECT_EQ(coordinator->isSetupIncomplete(), false);
  EXPECT_EQ(didRead, 1);
  EXPECT_TRUE(coordinator->isPolling());

  advance(4.9);
  // The single read so far is the one made by start() itself; the second falls at 4.9 + 0.1 = 5
  // seconds.
  EXPECT_EQ(reads, 1);
  advance(0.1);
  EXPECT_EQ(reads, 2);
}

TEST_F(PermissionCoordinatorTest, AnIncompleteScriptOrAMissingGrantShowsTheWindowOnce) {
  struct Case {
    const char* name;
    std::vector<PermissionCapability> missing;
    // Empty when no script state is reported, leaving the decision to the missing capabilities
    // alone.
    std::optional<Script> script;
    bool incomplete;
  };
  const Case cases[] = {
      {"script outdated", {}, Script::outdated, true},
      {"script missing", {}, Script::missing, true},
      {"script installed", {}, Script::installed, false},
      {"accessibility missing", {PermissionCapability::accessibility}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters must start from zero in each round. The previous round's coordinator is already
    // gone, so its poll cannot touch the new presenter.
    presenter = FakePresenter{};
    state = PermissionLaunchState{c.missing, {}, c.script};
    auto coordinator = make();
    coordinator->start();
    EXPECT_EQ(presenter.shows, c.incomplete ? 1 : 0);
    EXPECT_EQ(coordinator->windowControlScriptState(), c.script);
    // The user closes it: it is not shown again while the setup stays incomplete, polling at 1 s.
    presenter.visible = false;
    // Three seconds cover three polls of an incomplete setup, none of which may call show() again.
    advance(3);
    EXPECT_EQ(presenter.shows, c.incomplete ? 1 : 0);
  }
}

TEST_F(PermissionCoordinatorTest, ARevocationBringsTheWindowBackWithinFiveSecondsAndAGrantClosesIt) {
  auto coordinator = make();
  coordinator->start();
  revokeAccessibility();
  // The setup was complete at the last read, so the slow interval applies and the revocation can
  // take the full five seconds to be seen.
  advance(5);
  EXPECT_EQ(presenter.shows, 1);
  EXPECT_EQ(coordinator->isSetupIncomplete(), true);

  // Incomplete: the poll runs every second; the grant closes the window at the next one.
  state.missingRequired.clear();
  advance(1);
  EXPECT_EQ(presenter.closes, std::vector<std::string>{"permission_granted"});
  // The grant resets this flag, which is what lets a later revocation show the window again.
  EXPECT_FALSE(coordinator->hasPresentedPermissionCenter());

  // A second revocation shows it again.
  revokeAccessibility();
  // Back to five seconds, because the grant returned the poll to its slow interval.
  advance(5);
  EXPECT_EQ(presenter.shows, 2);
}

TEST_F(PermissionCoordinatorTest, AWindowOpenedByTheMenuClosesWhenTheSetupCompletes) {
  revokeAccessibility();
  auto coordinator = make();
  coordinator->start();
  presenter.visible = false;  // the user closed it
  presenter.visible = true;   // then the status menu opened it again
  state.missingRequired.clear();
  // The coordinator was told neither about the closing nor the reopening, yet the poll that sees
  // the grant must close whatever is on screen.
  advance(1);
  EXPECT_EQ(presenter.closes.size(), 1u);
  EXPECT_FALSE(presenter.visible);
}

TEST_F(PermissionCoordinatorTest, TheSetAsideWindowComesBackWhenTheGuideClosesWithoutTheGrant) {
  revokeAccessibility();
  presenter.guideVisible = true;
  auto coordinator = make();
  coordinator->start();
  // The guide is up: show() does nothing, but the coordinator counts the window as presented.
  EXPECT_EQ(presenter.shows, 1);
  EXPECT_FALSE(presenter.visible);
  EXPECT_TRUE(coordinator->hasPresentedPermissionCenter());

  // Closed without the window having been set aside: nothing comes back.
  presenter.guideVisible = false;
  sim.notifications().post(PermissionCoordinator::guidePanelDidCloseNotification);
  EXPECT_EQ(presenter.shows, 1);

  // Only a window that was set aside for the guide returns when the guide closes. With the guide
  // already hidden, this show() takes effect and clears the flag.
  presenter.setAside = true;
  sim.notifications().post(PermissionCoordinator::guidePanelDidCloseNotification);
  EXPECT_EQ(presenter.shows, 2);
  EXPECT_TRUE(presenter.visible);
}

TEST_F(PermissionCoordinatorTest, TheGrantFinishesARunningGuideBeforeTheWindowCloses) {
  revokeAccessibility();
  auto coordinator = make();
  coordinator->start();
  presenter.guideVisible = true;
  state.missingRequired.clear();
  // Refreshes directly, without waiting for the poll; the guide's check and the window's closing
  // both come from this one call.
  coordinator->refreshPermissionPresentationIfNeeded();
  EXPECT_EQ(presenter.guideChecks, 1);
  EXPECT_EQ(presenter.closes, std::vector<std::string>{"permission_granted"});
}

TEST_F(PermissionCoordinatorTest, EachAccessibilityNotificationRefreshesOnceAQuarterSecondLater) {
  auto coordinator = make();
  coordinator->start();
  // Drops the read made by start(), so that only reads caused by notifications are counted. The
  // whole test advances 0.5 seconds, too little for a five-second poll to add one.
  reads = 0;
  for (int i = 0; i < 3; ++i) sim.distributedNotifications().post(PermissionCoordinator::accessibilityChangeNotification);
  // Delivers the posted notifications first, so the quarter-second delay is measured from here:
  // 0.24 is too early, 0.25 is due.
  loop.runUntilIdle();
  advance(0.24);
  EXPECT_EQ(reads, 0);
  advance(0.01);
  // The notifications are not merged: three posts give three reads.
  EXPECT_EQ(reads, 3);
  // Installing again keeps one observer.
  coordinator->installAccessibilityChangeObserver();
  sim.distributedNotifications().post(PermissionCoordinator::accessibilityChangeNotification);
  loop.runUntilIdle();
  advance(0.25);
  EXPECT_EQ(reads, 4);
}

TEST_F(PermissionCoordinatorTest, MissingOptionalCapabilitiesAreLoggedOncePerChange) {
  auto coordinator = make({PermissionCapability::accessibility, PermissionCapability::screenRecording});
  state.missingOptional = {PermissionCapability::screenRecording};
  // start() is not needed here, as a direct refresh updates the signature too.
  coordinator->refreshPermissionPresentationIfNeeded();
  EXPECT_EQ(coordinator->lastOptionalCapabilitySignature(), std::optional<std::string>("screenRecording"));
  state.missingOptional.clear();
  coordinator->refreshPermissionPresentationIfNeeded();
  // With nothing optional missing the signature is removed, not kept as the last one seen.
  EXPECT_EQ(coordinator->lastOptionalCapabilitySignature(), std::nullopt);
}

TEST_F(PermissionCoordinatorTest, AReleasedCoordinatorEndsItsPollAndIgnoresNotifications) {
  auto coordinator = make();
  coordinator->start();
  coordinator.reset();
  sim.notifications().post(PermissionCoordinator::guidePanelDidCloseNotification);
  sim.distributedNotifications().post(PermissionCoordinator::accessibilityChangeNotification);
  // Long enough for two polls at the slow interval; the count stays at the one read from start().
  advance(10);
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace quillmere
