// The executor's services: the task registry, the wait for an automatic restore, the window change
// observer and the screen safe frame.
#include <gtest/gtest.h>

#include "kit/execution/AXWindowChangeObserver.h"
#include "kit/execution/ActionTaskRegistry.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere::testing {
namespace {

platform::Task<void> nothing() { co_return; }

class RegistryTest : public ExecutionTest {};

// An entry is tied to both its key and the UUID handed out at registration, so a superseded task
// that ends late can't remove its successor's entry.
TEST_F(RegistryTest, SecondRegistrationCancelsTheFirstAndKeepsItsEntry) {
  ActionTaskRegistry registry;
  const auto key = ActionTaskKey::windowID(7);
  platform::TaskHandle first = platform::spawn(loop, nothing());
  platform::TaskHandle second = platform::spawn(loop, nothing());
  const UUID one = registry.registerTask(first, key, loop);
  const UUID two = registry.registerTask(second, key, loop);
  EXPECT_TRUE(first.isCancelled());
  EXPECT_FALSE(second.isCancelled());
  registry.finish(one, key);  // a late finish of the superseded task
  EXPECT_TRUE(registry.contains(key));
  // Here the key is right but the UUID is unknown; the next call has the right UUID under another
  // key. Neither may remove the entry.
  registry.finish(UUID::random(), key);
  registry.finish(two, ActionTaskKey::windowID(8));
  EXPECT_TRUE(registry.contains(key));
  // Different windows, and the same window known only by two objects, never cancel each other.
  int a = 0, b = 0;
  platform::TaskHandle third = platform::spawn(loop, nothing());
  platform::TaskHandle fourth = platform::spawn(loop, nothing());
  // The addresses of two locals serve as object identities, giving two distinct keys beside window
  // 7, hence the count of 3.
  registry.registerTask(third, ActionTaskKey::objectID(&a), loop);
  registry.registerTask(fourth, ActionTaskKey::objectID(&b), loop);
  EXPECT_FALSE(third.isCancelled());
  EXPECT_EQ(registry.count(), 3u);
  // UUID and key match this time, so the entry goes and the two object entries stay.
  registry.finish(two, key);
  EXPECT_FALSE(registry.contains(key));
  EXPECT_EQ(registry.count(), 2u);
  // Cancelling does not drop a task: the cancelled first one also runs to its end once the loop
  // turns.
  loop.runUntilIdle();
  EXPECT_TRUE(first.done() && second.done() && third.done() && fourth.done());
}

class YieldTest : public ExecutionTest {
 protected:
  // Builds a simulated running restore. Its clock is the virtual loop's, so the time limit passes
  // without real waiting. The closures hold the fixture, so a probe must not outlive the test.
  AutomaticApplyProbe probe(TriggerSource source) {
    AutomaticApplyProbe p;
    p.activeApplySource = [this, source]() -> std::optional<TriggerSource> {
      if (!active) return std::nullopt;
      return source;
    };
    p.cancelActiveApply = [this] { ++cancels; };
    p.now = [this] { return loop.uptime(); };
    return p;
  }
  bool active{true};
  // Cancelling only counts here and leaves active true, as if the restore ignored the request;
  // that is what forces the wait to run to its limit.
  int cancels{0};
};

TEST_F(YieldTest, CancelsAnAutomaticRestoreAndWaitsAtMostTwoSeconds) {
  const auto start = loop.uptime();
  ASSERT_TRUE(run(yieldAutomaticApply(probe(TriggerSource::displayTopologyChange))));
  EXPECT_EQ(cancels, 1);
  // The wait has to last the full two seconds, with 0.1 s allowed for the check that notices the
  // limit has passed.
  EXPECT_GE(loop.uptime() - start, platform::seconds(2.0));
  EXPECT_LT(loop.uptime() - start, platform::seconds(2.1));
  // An explicit restore running is left alone.
  ASSERT_TRUE(run(yieldAutomaticApply(probe(TriggerSource::keyboard))));
  // Still 1 from the first call: a restore started from the keyboard is not cancelled.
  EXPECT_EQ(cancels, 1);
  // The automatic one ending releases the wait at the next check.
  loop.after(platform::seconds(0.1), [this] { active = false; });
  const auto again = loop.uptime();
  ASSERT_TRUE(run(yieldAutomaticApply(probe(TriggerSource::workspaceAutomation))));
  // The restore ends 0.1 s in, so finishing before 0.15 s shows that the source is checked
  // repeatedly rather than once at the limit.
  EXPECT_LT(loop.uptime() - again, platform::seconds(0.15));
}

TEST_F(YieldTest, CancelledWaitEndsAtOnce) {
  platform::Promise<void> done;
  auto finished = done.future();
  platform::TaskHandle task = platform::spawn(loop, yieldAutomaticApply(probe(TriggerSource::displayTopologyChange)), done);
  loop.advance(platform::seconds(0.1));
  // Proves the task is really waiting before it is cancelled; otherwise the last expectation would
  // hold without the cancellation.
  EXPECT_FALSE(finished.ready());
  task.cancel();
  // The restore is still active and only about 0.12 s of the two seconds have gone, so nothing but
  // the cancellation can end the wait now.
  loop.advance(platform::seconds(0.021));
  EXPECT_TRUE(finished.ready());
}

class ChangeObserverTest : public ExecutionTest {};

TEST_F(ChangeObserverTest, RegistersOncePerProcessAndForgetsTerminatedOnes) {
  const pid_t pid = launch("com.example.editor", {spec("One", Rect{100, 100, 400, 300})});
  int registrations = 0;
  // Counts the calls but passes them on to the default registration, so change and termination
  // notices still arrive.
  AXWindowChangeObserver observer([&](pid_t p, void* refcon) {
    ++registrations;
    return AXWindowChangeObserver::defaultRegister(p, refcon);
  });
  observer.observe(pid);
  observer.observe(pid);
  EXPECT_EQ(registrations, 1);
  EXPECT_TRUE(observer.isObserving(pid));

  // A move of an observed window empties the cached list within the 1/30 s it would otherwise live.
  auto before = WindowUtil::onScreenWindowInfos();
  // The read just before this fills the cached list. If the move did not empty it, the second read
  // could return the old origin (100, 100).
  desktop.moveWindow(desktop.windowsOf(pid).front()->number, Point{300, 300});
  loop.runUntilIdle();
  auto after = WindowUtil::onScreenWindowInfos();
  EXPECT_EQ(after->front().frame.origin, (Point{300, 300}));

  desktop.quitApplication(pid);
  loop.runUntilIdle();
  // Process numbers can be reused; a leftover entry would keep a new process with this number from
  // being registered.
  EXPECT_FALSE(observer.isObserving(pid));
}

TEST_F(ChangeObserverTest, FailedRegistrationIsRetried) {
  int attempts = 0;
  // An empty result means the registration failed. No entry is kept for it, so the second observe
  // call tries again instead of taking the process as known.
  AXWindowChangeObserver observer([&](pid_t, void*) -> std::optional<AXWindowChangeObserver::Registration> {
    ++attempts;
    return std::nullopt;
  });
  observer.observe(42);
  observer.observe(42);
  EXPECT_EQ(attempts, 2);
  EXPECT_FALSE(observer.isObserving(42));
}

class SafeFrameTest : public ExecutionTest {};

TEST_F(SafeFrameTest, VisibleFrameInGlobalCoordinatesLessTheStageManagerBand) {
  const auto screen = platform::Platform::current().screens->screens().front();
  EXPECT_EQ(safeFrame(screen), kSafe);
  const Rect global = ScreenGeometry::globalFrame(screen);
  using P = SystemWindowManager::StageManager::Position;
  // The Stage Manager band is 150 wide. On the leading side it moves the origin and narrows the
  // frame (1440 - 150 = 1290); on the trailing side only the width shrinks.
  EXPECT_EQ(ScreenSafeFrame::safeFrame(screen, global, P::leading), (Rect{150, 24, 1290, 812}));
  EXPECT_EQ(ScreenSafeFrame::safeFrame(screen, global, P::trailing), (Rect{0, 24, 1290, 812}));
  // A screen above the primary one has a negative top.
  desktop.addDisplay(Size{1280, 800}, Point{0, -800}, 2.0);
  // The added screen is found by its negative top rather than by its place in the list. Its frame
  // starts at -800 + 24 = -776 and is 800 - 24 = 776 high, so only the menu bar is taken off.
  for (const auto& s : platform::Platform::current().screens->screens()) {
    if (ScreenGeometry::globalFrame(s).minY() < 0) {
      EXPECT_EQ(safeFrame(s), (Rect{0, -776, 1280, 776}));
    }
  }
  // Without a display number: the whole screen.
  platform::Screen bare = screen;
  // The copy keeps the rest of the screen's values, so the result shows that the passed rectangle
  // is returned whole, without taking off the menu bar, Dock or leading band.
  bare.displayID = 0;
  EXPECT_EQ(ScreenSafeFrame::safeFrame(bare, Rect{0, 0, 1440, 900}, P::leading), (Rect{0, 0, 1440, 900}));
}

}  // namespace
}  // namespace quillmere::testing
