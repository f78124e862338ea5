/*
 * Checks how a focus command chooses a window and brings it forward. The accessibility route runs
 * on the simulated desktop and is judged by the frontmost process and the recorded writes; the
 * System Events route reads an injected window list and raises through an injected operation. Both
 * start from a source window, look for a target in the given direction and report failure when
 * either is missing. The choice from a list is also tested alone, without any focusing.
 */
#include "kit/windows/WindowFocusNavigator.h"

#include <gtest/gtest.h>

#include "WindowsFixture.h"

namespace quillmere::testing {
namespace {

using platform::Task;

// Entries differ only in id, process and frame, so the choice between them can rest on nothing
// else.
WindowInfo info(uint32_t id, pid_t pid, Rect frame) {
  return WindowInfo(id, pid, frame, 0, "App", std::nullopt, std::nullopt, 1.0, true);
}

class FocusNavigatorTest : public WindowsTest {
 protected:
  WindowFocusNavigator navigator = WindowFocusNavigator::makeDefault();
  std::optional<WindowWriteResult> focus(FocusAction direction, WindowRef source) {
    return run(navigator.focus(direction, std::move(source)));
  }
};

// Stack actions have no spatial direction, so a caller must handle the empty result before
// searching by direction.
TEST(FocusActionTest, RawValuesAndDirections) {
  for (auto v : FocusAction::allCases) EXPECT_EQ(FocusAction::fromRawValue(FocusAction(v).rawValue()), FocusAction(v));
  EXPECT_EQ(FocusAction::fromRawValue("NextInStack"), std::nullopt);
  EXPECT_EQ(FocusAction(FocusAction::left).spatialDirection(), std::optional<SpatialDirection>(SpatialDirection::left));
  EXPECT_EQ(FocusAction(FocusAction::nextInStack).spatialDirection(), std::nullopt);
}

// The program's own process is in front, so it cannot supply a source either. A null source and
// one of its own windows end the same way, hence two log lines.
TEST_F(FocusNavigatorTest, WithoutAnExternalSourceNothingIsFocused) {
  desktop.activateApplication(sim::Desktop::kOwnPid);
  EXPECT_EQ(focus(FocusAction::left, nullptr), std::optional<WindowWriteResult>(WindowWriteResult::failed));
  EXPECT_EQ(focus(FocusAction::left, Window::make(sim::Desktop::kOwnPid, 3)),
            std::optional<WindowWriteResult>(WindowWriteResult::failed));
  EXPECT_EQ(loggedCount("[ActionEngine] Focus action skipped: no source window"), 2);
}

TEST_F(FocusNavigatorTest, AccessibilityFocusMovesToTheNeighbourAndWraps) {
  pid_t left = launch("com.example.left", {spec("Left", {0, 30, 600, 800})});
  pid_t right = launch("com.example.right", {spec("Right", {800, 30, 600, 800})});
  auto source = window(firstWindow(right));
  EXPECT_EQ(focus(FocusAction::left, source), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_EQ(desktop.frontmostPid(), left);
  // The process being frontmost is not enough; its window must also lead the desktop's
  // front-to-back order.
  EXPECT_EQ(desktop.windows().front()->number, firstWindow(left));

  // Nothing lies to the right of the right window: the aligned window farthest left is chosen.
  desktop.activateApplication(right);
  EXPECT_EQ(focus(FocusAction::right, source), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_EQ(desktop.frontmostPid(), left);
}

TEST_F(FocusNavigatorTest, ASingleWindowHasNoTarget) {
  pid_t only = launch("com.example.only", {spec("Only", {0, 30, 600, 800})});
  EXPECT_EQ(focus(FocusAction::up, window(firstWindow(only))), std::optional<WindowWriteResult>(WindowWriteResult::failed));
  EXPECT_TRUE(logged("no available target window"));
}

// The raise and the main-window write come before the activation, so they have already happened
// when the activation is refused, and the result is still a failure.
TEST_F(FocusNavigatorTest, ARefusedActivationFailsAfterTheRaiseAndMainWrites) {
  pid_t target = launch("com.example.target", {spec("Target", {0, 30, 600, 800})});
  pid_t source = launch("com.example.source", {spec("Source", {800, 30, 600, 800})});
  desktop.setActivationPolicy(target, sim::ActivationPolicy::prohibited);
  // Discards what the set-up recorded, so the single action counted below belongs to the focus
  // call.
  recorder.clear();
  EXPECT_EQ(focus(FocusAction::left, window(firstWindow(source))),
            std::optional<WindowWriteResult>(WindowWriteResult::failed));
  ASSERT_EQ(recorder.actions.size(), 1u);
  EXPECT_EQ(recorder.actions[0].name, "AXRaise");
  EXPECT_EQ(recorder.writes.back().name, "AXMain");
}

// Lists run front to back. From a in {a, b, c} the rearmost, c, is chosen; with c now in front,
// {c, a, b} gives b, so repeating the command visits the whole stack instead of swapping two
// windows.
TEST_F(FocusNavigatorTest, TheListTargetFollowsDirectionsAndStacks) {
  const WindowInfo a = info(1, 11, {100, 100, 500, 500});
  const WindowInfo b = info(2, 12, {150, 150, 500, 500});
  const WindowInfo c = info(3, 13, {200, 200, 500, 500});
  EXPECT_EQ(navigator.listTarget(FocusAction::nextInStack, a, {a, b, c}), std::optional<WindowInfo>(c))
      << "the rearmost stacked window";
  EXPECT_EQ(navigator.listTarget(FocusAction::nextInStack, c, {c, a, b}), std::optional<WindowInfo>(b));
  EXPECT_EQ(navigator.listTarget(FocusAction::up, a, {a}), std::nullopt) << "the source is excluded";
  const WindowInfo own = info(4, sim::Desktop::kOwnPid, {700, 100, 300, 300});
  const WindowInfo zero = info(5, 14, {});
  // Both entries are excluded as targets: one belongs to the program itself, though it lies to the
  // right, and the other has an empty frame.
  EXPECT_EQ(navigator.listTarget(FocusAction::right, a, {a, own, zero}), std::nullopt);
}

// A free coroutine keeps its parameters in its own frame, whereas a coroutine lambda would depend
// on its closure staying alive. The log is passed by pointer and must outlive the task. A missing
// id is logged as 0.
Task<WindowWriteResult> raised(std::vector<SystemEventsWindowTarget>* log, pid_t p, std::optional<uint32_t> id) {
  log->push_back({p, id.value_or(0)});
  co_return WindowWriteResult::success;
}

TEST_F(FocusNavigatorTest, ThroughTheWindowServerTheTargetIsRaisedByTheBridge) {
  ScopedWindowControlBackend systemEvents(WindowControlBackend::systemEvents);
  std::vector<SystemEventsWindowTarget> raisedWindows;
  // Starts with every operation unavailable and replaces just the raise, the one this route is
  // expected to need.
  auto ops = SystemEventsWindowOperations::unavailable();
  ops.raiseWindowConfirmed = [&](pid_t p, std::optional<uint32_t> id) { return raised(&raisedWindows, p, id); };
  ScopedSystemEventsWindowOperations installedOps(ops);

  std::vector<WindowInfo> list{info(1, 11, {800, 30, 600, 800}), info(2, 12, {0, 30, 600, 800}),
                               info(3, 13, {0, 0, 0, 0})};
  // Captures the list by reference, so assigning to it further down changes what the navigator
  // sees on its next call.
  navigator.windowList = [&] { return list; };
  EXPECT_EQ(focus(FocusAction::left, Window::make(11, 1)), std::optional<WindowWriteResult>(WindowWriteResult::success));
  ASSERT_EQ(raisedWindows.size(), 1u);
  EXPECT_EQ(raisedWindows[0], (SystemEventsWindowTarget{12, 2}));

  // A source without an id cannot be found in the list, and a source with an empty frame gives no
  // place to search from; both end in the same log message.
  EXPECT_EQ(focus(FocusAction::left, Window::make(11, std::nullopt)),
            std::optional<WindowWriteResult>(WindowWriteResult::failed));
  EXPECT_EQ(focus(FocusAction::left, Window::make(13, 3)), std::optional<WindowWriteResult>(WindowWriteResult::failed))
      << "a zero-size entry";
  EXPECT_EQ(loggedCount("no source window frame"), 2);
  // With only the source left, its frame is found but no target is, which gives a different
  // message from the two failures above.
  list = {info(1, 11, {800, 30, 600, 800})};
  EXPECT_EQ(focus(FocusAction::left, Window::make(11, 1)), std::optional<WindowWriteResult>(WindowWriteResult::failed));
  EXPECT_TRUE(logged("no directional target"));
}

}  // namespace
}  // namespace quillmere::testing
