/*
 * Steps one gesture session through idle, tracking and pending native commit, touching nothing but
 * its arguments. reduce() reads the current state and one input, asks the resolver which action a
 * gesture is bound to, and answers a new state with an ordered list of effects. Each bound gesture
 * or zoom goes through select(), which stores the choice and asks for a preview of it. Only finish
 * turns a choice into a commit effect, and it leaves the session idle. Without a session, gesture,
 * zoom and clearSelection change nothing.
 */
#include "kit/gestures/GestureSessionReducer.h"

namespace quillmere {

namespace R = GestureSessionReducer;
using EffectKind = R::Effect::Kind;

// Names the gesture whose binding may replace the native action: finish resolves this gesture
// first and falls back on nativeAction.
GestureType R::secondStageGesture(PendingNativeCommit kind) {
  return kind == PendingNativeCommit::minimize ? GestureType::magnifyOutSecondStage : GestureType::magnifyInSecondStage;
}

Action R::nativeAction(PendingNativeCommit kind) {
  return kind == PendingNativeCommit::minimize ? Action(WindowControlAction::minimize) : Action(WindowControlAction::fullScreen);
}

// The pointer leads into this state's variant, so it is good only until the state is reassigned or
// destroyed.
const R::TrackingContext* R::SessionState::context() const {
  if (auto t = std::get_if<Tracking>(&value)) return &t->context;
  if (auto p = std::get_if<Pending>(&value)) return &p->context;
  return nullptr;
}

R::Input R::Input::beginSession(TrackingContext c) {
  Input i;
  i.kind = Kind::beginSession;
  i.session = std::move(c);
  return i;
}
R::Input R::Input::gesture(GestureType g, double magnification) {
  Input i;
  i.kind = Kind::gesture;
  i.gestureType = g;
  i.magnification = magnification;
  return i;
}
R::Input R::Input::zoom(ZoomSessionEvent e) {
  Input i;
  i.kind = Kind::zoom;
  i.zoomEvent = e;
  return i;
}
R::Input R::Input::finish(bool cancelled) {
  Input i;
  i.kind = Kind::finish;
  i.cancelled = cancelled;
  return i;
}
R::Input R::Input::clearSelection() {
  Input i;
  i.kind = Kind::clearSelection;
  return i;
}
// A default Input already has the kind reset.
R::Input R::Input::reset() { return Input{}; }

// Relies on the enumerators' order: everything up to swipeBottomRight counts as a swipe, so a new
// non-swipe gesture must come after it.
bool R::isSwipe(GestureType g) { return g <= GestureType::swipeBottomRight; }

bool R::isPinch(GestureType g) {
  return g == GestureType::magnifyOut || g == GestureType::magnifyIn || g == GestureType::magnifyOutSecondStage ||
         g == GestureType::magnifyInSecondStage;
}

namespace {

R::Reduction unchanged(const R::SessionState& state) { return {state, {}}; }

// The new state is tracking even when the context came from a pending native commit, so a bound
// gesture replaces the native action.
R::Reduction select(const R::TrackingContext& c, GestureType g, Action a) {
  R::TrackingContext next = c;
  next.selectedAction = a;
  next.selectedGesture = g;
  R::Reduction r{R::SessionState::tracking(next), {}};
  r.effects.reserve(3);
  // Pinches keep their recognition state across the selection; every other gesture starts the pinch over.
  r.effects.push_back(R::Effect::of(R::isPinch(g) ? EffectKind::suppressAutomaticMagnifyReset : EffectKind::resetMagnifyTracking));
  r.effects.push_back(R::Effect::of(EffectKind::resetHotkeyMouseScrollMagnitude));
  r.effects.push_back(R::Effect::preview(std::move(a), c.window, c.source));
  return r;
}

bool keepsNativePreview(GestureType g) {
  return g == GestureType::rotateClockwise || g == GestureType::rotateCounterClockwise || g == GestureType::forceClick;
}

}  // namespace

R::Reduction R::reduce(const SessionState& state, const Input& input, const Resolver& resolveAction) {
  const TrackingContext* c = state.context();
  const auto* pending = std::get_if<Pending>(&state.value);
  // An empty resolver makes every gesture unbound instead of throwing on the call.
  auto resolve = [&](GestureType g) { return resolveAction ? resolveAction(g) : std::nullopt; };
  switch (input.kind) {
    case Input::Kind::beginSession: {
      // A second begin keeps the running session with its window and selection.
      if (c) return unchanged(state);
      Reduction r{SessionState::tracking(input.session), {}};
      r.effects.push_back(Effect::of(EffectKind::resetHotkeyMouseScrollMagnitude));
      r.effects.push_back(Effect::sessionStarted(input.session.window, input.session.source));
      return r;
    }
    case Input::Kind::gesture: {
      if (!c) return unchanged(state);
      const GestureType g = input.gestureType;
      if (auto a = resolve(g)) return select(*c, g, std::move(*a));
      if (pending) {
        // While a native commit is pending, only rotations and force clicks without a binding show
        // its preview again.
        if (!keepsNativePreview(g)) return unchanged(state);
        return {state, {Effect::preview(nativeAction(pending->kind), c->window, c->source)}};
      }
      // An unbound swipe hides the preview but keeps the earlier selection for the commit.
      if (isSwipe(g)) return {state, {Effect::preview(std::nullopt, c->window, c->source)}};
      return unchanged(state);
    }
    case Input::Kind::zoom: {
      if (!c) return unchanged(state);
      const GestureType g = input.zoomEvent.gesture();
      if (auto a = resolve(g)) return select(*c, g, std::move(*a));
      return unchanged(state);
    }
    case Input::Kind::finish: {
      // Comes before the context test, so a cancelled finish reports cancel even from idle.
      if (input.cancelled) return {SessionState::idle(), {Effect::of(EffectKind::cancel)}};
      if (!c) return {SessionState::idle(), {Effect::of(EffectKind::end)}};
      if (pending) {
        // With minimize pending, a binding for magnifyOutSecondStage is committed if there is one,
        // otherwise the native minimize.
        auto a = resolve(secondStageGesture(pending->kind));
        Action committed = a ? std::move(*a) : nativeAction(pending->kind);
        return {SessionState::idle(), {Effect::commit(std::move(committed), c->window, c->source)}};
      }
      // Example: swipeLeft is bound and selected, then an unbound swipe hides the preview; finish
      // still commits the swipeLeft action.
      if (c->selectedAction) return {SessionState::idle(), {Effect::commit(*c->selectedAction, c->window, c->source)}};
      return {SessionState::idle(), {Effect::of(EffectKind::end)}};
    }
    case Input::Kind::clearSelection: {
      if (!c) return unchanged(state);
      // Window and source stay, so the session goes on. A pending native commit becomes plain
      // tracking, and a finish right after it ends without a commit.
      TrackingContext cleared = *c;
      cleared.selectedAction.reset();
      cleared.selectedGesture.reset();
      Effect preview = Effect::preview(std::nullopt, cleared.window, cleared.source);
      return {SessionState::tracking(std::move(cleared)), {std::move(preview)}};
    }
    // Silent: no cancel or end effect tells of the dropped session.
    case Input::Kind::reset: return {SessionState::idle(), {}};
  }
  return unchanged(state);
}

}  // namespace quillmere
