// The session reducer's transitions: starting, selecting through gestures and zoom steps, unbound
// gestures, the pending native commits, finishing, clearing and resetting.
#include <gtest/gtest.h>

#include <map>

#include "kit/gestures/GestureSessionReducer.h"

namespace quillmere {
namespace {

namespace R = GestureSessionReducer;
using EK = R::Effect::Kind;
using G = GestureType;

// The reducer is a plain function from a state, an input and a resolver to the next state and a
// list of effects, so the tests need no machine or events: they pass nextState on by hand and
// compare the effects in order. What a gesture means comes from the bound table.
class GestureSessionReducerTest : public ::testing::Test {
 protected:
  // Repeated calls build equal contexts around the same window, which lets states made at
  // different points compare equal.
  R::TrackingContext context() const { return {window, TriggerSource::trackpadGesture, std::nullopt, std::nullopt}; }
  R::Resolver resolver() const {
    // Looks the table up at call time, so a binding added in the middle of a test counts from the
    // next step.
    return [this](GestureType g) -> std::optional<Action> {
      auto it = bound.find(g);
      if (it == bound.end()) return std::nullopt;
      return it->second;
    };
  }
  // Drops the payloads but keeps the order, which the comparisons check too.
  static std::vector<EK> kinds(const R::Reduction& r) {
    std::vector<EK> out;
    for (const auto& e : r.effects) out.push_back(e.kind);
    return out;
  }
  R::Reduction step(const R::SessionState& s, const R::Input& i) const { return R::reduce(s, i, resolver()); }

  WindowRef window = Window::make(std::optional<pid_t>(42), std::optional<std::uint32_t>(7));
  // Gestures left out, such as swipeUp, forceClick and the second stages, serve as the unbound
  // ones.
  std::map<GestureType, Action> bound{{G::swipeLeft, Action(PresetLayout::leftHalf)},
                                      {G::magnifyIn, Action(WindowControlAction::fullScreen)},
                                      {G::magnifyOut, Action(WindowControlAction::closeWindow)}};
};

TEST_F(GestureSessionReducerTest, BeginSelectAndCommit) {
  auto begun = step(R::SessionState::idle(), R::Input::beginSession(context()));
  EXPECT_EQ(begun.nextState, R::SessionState::tracking(context()));
  EXPECT_EQ(kinds(begun), (std::vector<EK>{EK::resetHotkeyMouseScrollMagnitude, EK::sessionStarted}));
  EXPECT_EQ(begun.effects[1].window, window);
  // A second begin changes nothing.
  auto again = step(begun.nextState, R::Input::beginSession(context()));
  EXPECT_EQ(again.nextState, begun.nextState);
  EXPECT_TRUE(again.effects.empty());

  auto left = step(begun.nextState, R::Input::gesture(G::swipeLeft));
  // A swipe drops the pinch tracked so far; the pinch test below expects the opposite.
  EXPECT_EQ(kinds(left), (std::vector<EK>{EK::resetMagnifyTracking, EK::resetHotkeyMouseScrollMagnitude, EK::preview}));
  EXPECT_EQ(left.effects[2].layout, Action(PresetLayout::leftHalf));
  // An unbound swipe hides the preview but keeps the selection for the commit.
  auto up = step(left.nextState, R::Input::gesture(G::swipeUp));
  EXPECT_EQ(kinds(up), (std::vector<EK>{EK::preview}));
  EXPECT_FALSE(up.effects[0].layout);
  // The flag says whether to cancel: false commits the selection, true would discard it.
  auto done = step(up.nextState, R::Input::finish(false));
  EXPECT_TRUE(done.nextState.isIdle());
  ASSERT_EQ(kinds(done), (std::vector<EK>{EK::commit}));
  EXPECT_EQ(done.effects[0].layout, Action(PresetLayout::leftHalf));
  // Clearing the selection instead makes the finish an end.
  auto cleared = step(up.nextState, R::Input::clearSelection());
  EXPECT_EQ(kinds(cleared), (std::vector<EK>{EK::preview}));
  // Branches from the same state as the finish above, which works because a reduction leaves its
  // input state as it was.
  EXPECT_EQ(kinds(step(cleared.nextState, R::Input::finish(false))), (std::vector<EK>{EK::end}));
}

TEST_F(GestureSessionReducerTest, PinchesKeepTheirRecognitionAndZoomStepsSelect) {
  auto s = step(R::SessionState::idle(), R::Input::beginSession(context())).nextState;
  auto in = step(s, R::Input::gesture(G::magnifyIn));
  // Where a swipe resets the pinch tracking, a pinch suppresses the automatic reset; losing the
  // tracking would lose the travel towards the second stage.
  EXPECT_EQ(kinds(in), (std::vector<EK>{EK::suppressAutomaticMagnifyReset, EK::resetHotkeyMouseScrollMagnitude, EK::preview}));
  // An outward wheel step resolves through the pinch binding for magnifyOut.
  auto out = step(in.nextState, R::Input::zoom({ZoomDirection::zoomOut, ZoomStage::primary, 0.2, ZoomInputModality::mouseWheel}));
  EXPECT_EQ(out.effects.back().layout, Action(WindowControlAction::closeWindow));
  // An unbound second stage leaves the first stage's selection in place.
  auto second = step(out.nextState, R::Input::zoom({ZoomDirection::zoomOut, ZoomStage::secondary, 0.4, ZoomInputModality::trackpadMagnify}));
  EXPECT_TRUE(second.effects.empty());
  EXPECT_EQ(second.nextState, out.nextState);
  // A rotation that resolves to nothing changes nothing.
  EXPECT_TRUE(step(out.nextState, R::Input::gesture(G::rotateClockwise)).effects.empty());
}

TEST_F(GestureSessionReducerTest, PendingNativeCommits) {
  const auto pendingFull = R::SessionState::pendingNativeCommit(R::PendingNativeCommit::fullscreen, context());
  auto full = step(pendingFull, R::Input::finish(false));
  ASSERT_EQ(kinds(full), (std::vector<EK>{EK::commit}));
  EXPECT_EQ(full.effects[0].layout, Action(WindowControlAction::fullScreen));
  const auto pendingMin = R::SessionState::pendingNativeCommit(R::PendingNativeCommit::minimize, context());
  // magnifyOut is bound to closeWindow, yet minimize is committed: the first-stage binding plays
  // no part in finishing a pending minimise.
  EXPECT_EQ(step(pendingMin, R::Input::finish(false)).effects[0].layout, Action(WindowControlAction::minimize));
  bound.emplace(G::magnifyOutSecondStage, Action(QuickAction::quitApp));
  // Once the outward second stage is bound, its action takes the place of the native one.
  EXPECT_EQ(step(pendingMin, R::Input::finish(false)).effects[0].layout, Action(QuickAction::quitApp));
  // A force click that resolves to nothing previews the native action; other unbound gestures do nothing.
  auto force = step(pendingMin, R::Input::gesture(G::forceClick));
  EXPECT_EQ(force.nextState, pendingMin);
  ASSERT_EQ(kinds(force), (std::vector<EK>{EK::preview}));
  EXPECT_EQ(force.effects[0].layout, Action(WindowControlAction::minimize));
  EXPECT_TRUE(step(pendingMin, R::Input::gesture(G::swipeUp)).effects.empty());
  // A bound gesture drops the pending kind; clearing answers tracking.
  EXPECT_TRUE(std::holds_alternative<R::Tracking>(step(pendingMin, R::Input::gesture(G::swipeLeft)).nextState.value));
  EXPECT_EQ(step(pendingMin, R::Input::clearSelection()).nextState, R::SessionState::tracking(context()));
}

TEST_F(GestureSessionReducerTest, FinishAndResetFromAnyState) {
  // Finishing without a session still answers with an effect, end or cancel depending on the flag.
  EXPECT_EQ(kinds(step(R::SessionState::idle(), R::Input::finish(false))), (std::vector<EK>{EK::end}));
  EXPECT_EQ(kinds(step(R::SessionState::idle(), R::Input::finish(true))), (std::vector<EK>{EK::cancel}));
  // swipeLeft is bound, so it is the idle state that makes the gesture count for nothing.
  EXPECT_TRUE(step(R::SessionState::idle(), R::Input::gesture(G::swipeLeft)).effects.empty());
  auto selected = step(R::SessionState::tracking(context()), R::Input::gesture(G::swipeLeft)).nextState;
  // Unlike a cancel, a reset is silent: it drops the selection and returns to idle without an
  // effect.
  auto reset = step(selected, R::Input::reset());
  EXPECT_TRUE(reset.nextState.isIdle());
  EXPECT_TRUE(reset.effects.empty());
  EXPECT_EQ(kinds(step(selected, R::Input::finish(true))), (std::vector<EK>{EK::cancel}));
}

}  // namespace
}  // namespace quillmere
