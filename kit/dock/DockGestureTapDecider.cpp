/*
 * Turns tapped events into a swallow answer plus effects for the main thread. decide() filters an
 * event by place and keys, decodes it, resolves the icon under the pointer from the last hover
 * state and runs the session; map() then translates the session's effects. A target is locked when
 * a gesture begins and let go by commit, cancel or reset, and without one map() drops
 * recognitions, commits and cancels. cancelGesture() and expireGesture() end a gesture through the
 * same map().
 */
#include "kit/dock/DockGestureTapDecider.h"

#include <cmath>

namespace quillmere {

using platform::EventType;
using platform::Point;
using platform::Rect;
using Kind = DockGestureTapEffect::Kind;

namespace {

bool inAny(const std::vector<Rect>& rects, Point p) {
  for (const Rect& r : rects)
    if (r.contains(p)) return true;
  return false;
}

bool isDrag(EventType type) {
  return type == EventType::leftMouseDragged || type == EventType::rightMouseDragged ||
         type == EventType::otherMouseDragged;
}

DockGestureTapEffect tapEffect(Kind kind) {
  DockGestureTapEffect e;
  e.kind = kind;
  return e;
}

}  // namespace

// While observing, the monitor's target is final: a point outside its grown frame has no target
// and asks for no lookup, and a target without a frame serves any point. An icon at x 100 with
// width 64 is accepted from 84 to 180.
DockHoverState::Resolution DockHoverState::resolveTarget(Point at) const {
  if (isObserving) {
    if (!target) return {};
    if (!target->iconFrame) return {target, false};
    const Rect& f = *target->iconFrame;
    const Rect grown{f.minX() - kIconSlop, f.minY() - kIconSlop, f.width() + 2 * kIconSlop, f.height() + 2 * kIconSlop};
    if (grown.contains(at)) return {target, false};
    return {};
  }
  // A lookup that found nothing counts as an answer too, so target may be empty here. Offsets of 9
  // and 12 give a distance of 15 and pass; 12 and 12 give about 17 and need a new lookup.
  if (fallbackLookupPoint && std::hypot(fallbackLookupPoint->x - at.x, fallbackLookupPoint->y - at.y) <= kLookupDistance)
    return {target, false};
  return {std::nullopt, true};
}

// Cancels outlive a reset, so a receiver that has already acted on the gesture's start still
// learns that it ended.
std::vector<DockGestureTapEffect> DockGestureTapBatch::effectsFor(std::uint64_t currentGeneration) const {
  if (generation == currentGeneration) return effects;
  std::vector<DockGestureTapEffect> cancels;
  for (const auto& e : effects)
    if (e.kind == Kind::cancel) cancels.push_back(e);
  return cancels;
}

DockGestureTapDecider::DockGestureTapDecider(Environment environment) : environment_(std::move(environment)) {
  state_.sessionEffects.reserve(8);
  warps_.reserve(4);
  tapEffects_.reserve(8);
}

std::optional<std::int64_t> DockGestureTapDecider::auxLevel(const State& s, std::uint64_t flags) {
  return GestureLevels::levelIndexForAuxFlags(flags, s.inputs.triggers.trigger, s.inputs.triggers.levels);
}

// The hotkey levels win when enabled; the auxiliary reading applies either way, so a level can
// exist with the hotkey switched off.
std::optional<std::int64_t> DockGestureTapDecider::level(const State& s, std::uint64_t flags) {
  const DockTriggerSettings& t = s.inputs.triggers;
  if (t.isHotkeyEnabled)
    if (auto hotkey = GestureLevels::levelIndex(flags, t.trigger, t.levels)) return hotkey;
  return auxLevel(s, flags);
}

bool DockGestureTapDecider::admits(const State& s, EventType type, const Point& location, std::uint64_t flags) const {
  const bool nearDock = inAny(s.inputs.layout.nearDockBands, location);
  const bool idle = s.session.isIdle();
  const bool running = s.session.source().has_value();
  if (running) return true;
  if (type == EventType::flagsChanged) return false;
  if (type == EventType::mouseMoved) return nearDock && level(s, flags).has_value();
  // A drag needs a level that comes from the hotkey alone: with the hotkey off, level() equals
  // auxLevel() and no drag can pass.
  if (isDrag(type)) return nearDock && level(s, flags).has_value() && !auxLevel(s, flags).has_value();
  // No gesture runs here, but touches or momentum are still to be swallowed, and their events must
  // reach the session even away from the Dock.
  if (!idle) return true;
  return nearDock || s.session.isScrollPending();
}

bool DockGestureTapDecider::decide(const platform::Event& event) {
  const Point location = event.location;
  const EventType type = event.type;
  const std::uint64_t flags = event.flags;
  {
    std::lock_guard lock(mutex_);
    if (!admits(state_, type, location, flags)) return false;
  }
  const auto decoded = DockGestureEvent::decode(event);
  if (!decoded) return false;
  const double now = environment_.now ? environment_.now() : 0;
  bool swallow = false;
  warps_.clear();
  {
    std::lock_guard lock(mutex_);
    State& s = state_;
    // The main thread may have reset the session or changed the inputs while the lock was free, so
    // the first answer no longer counts.
    if (!admits(s, type, location, flags)) return false;
    std::optional<DockAppTarget> target;
    bool queuedLookup = false;
    const bool nearDock = inAny(s.inputs.layout.nearDockBands, location);
    if (nearDock && !(s.inputs.explicitTargetRegion && s.inputs.explicitTargetRegion->contains(location))) {
      auto resolution = s.hover.resolveTarget(location);
      target = std::move(resolution.target);
      // One lookup at a time: the flag stays set until updateHover() or reset(), so events
      // arriving meanwhile do not queue more.
      if (resolution.needsLookup && !s.isHoverLookupPending) {
        s.isHoverLookupPending = true;
        queuedLookup = true;
      }
    }
    if (target) s.lastHoveredTarget = target;
    DockGestureContext context;
    context.hasTarget = target.has_value();
    context.level = level(s, flags);
    context.isTrackpadGestureEnabled = s.inputs.triggers.isTrackpadGestureEnabled;
    context.isMouseGestureEnabled = s.inputs.triggers.isMouseGestureEnabled;
    context.activeGestures = &s.inputs.activeGestures;
    context.now = now;
    s.sessionEffects.clear();
    swallow = s.session.reduce(*decoded, context, s.sessionEffects);
    tapEffects_.clear();
    if (queuedLookup) {
      DockGestureTapEffect lookup = tapEffect(Kind::lookUpHover);
      lookup.point = location;
      tapEffects_.push_back(lookup);
    }
    map(s, target, tapEffects_, &warps_);
    // Sent under the lock so that no reset can advance the generation between stamping and
    // sending. The batch copies tapEffects_, which keeps its storage for the next event.
    if (!tapEffects_.empty() && environment_.send) environment_.send(DockGestureTapBatch{tapEffects_, s.generation});
  }
  for (const Point& p : warps_)
    if (environment_.warpCursor) environment_.warpCursor(p);
  return swallow;
}

void DockGestureTapDecider::map(State& s, const std::optional<DockAppTarget>& target,
                                std::vector<DockGestureTapEffect>& out, std::vector<Point>* warps) {
  for (std::size_t i = 0; i < s.sessionEffects.size(); ++i) {
    const DockGestureSession::Effect e = s.sessionEffects[i];
    switch (e.kind) {
      case DockGestureSession::Effect::Kind::began: {
        // If the current event resolved no target, the last one seen near the Dock stands in.
        std::optional<DockAppTarget> gestureTarget = target ? target : s.lastHoveredTarget;
        DockGestureTapEffect began = tapEffect(Kind::began);
        if (gestureTarget) {
          s.lockedTarget = gestureTarget;
          began.target = gestureTarget;
        } else {
          s.lockedTarget.reset();
          if (s.session.source()) {
            // No target: the touch is swallowed to its end, and nothing more of it reaches the main thread.
            DockGestureSession::Effects discarded;
            s.session.finish(true, discarded);
          }
        }
        out.push_back(std::move(began));
        break;
      }
      case DockGestureSession::Effect::Kind::recognized:
        if (s.lockedTarget) {
          DockGestureTapEffect r = tapEffect(Kind::recognized);
          r.selection = e.selection;
          out.push_back(r);
        }
        break;
      case DockGestureSession::Effect::Kind::commit:
        if (s.lockedTarget) {
          DockGestureTapEffect c = tapEffect(Kind::commit);
          c.selection = e.selection;
          c.target = std::move(s.lockedTarget);
          // A moved-from optional still holds a value, so without this reset a later cancel would
          // be sent for a gesture already committed.
          s.lockedTarget.reset();
          out.push_back(std::move(c));
        }
        break;
      case DockGestureSession::Effect::Kind::warpCursor:
        // sendEnding() passes null: warps_ belongs to the tap thread, so warps from main-thread
        // endings are dropped.
        if (warps) warps->push_back(e.point);
        break;
      case DockGestureSession::Effect::Kind::cancel:
        if (s.lockedTarget) {
          s.lockedTarget.reset();
          out.push_back(tapEffect(Kind::cancel));
        }
        break;
    }
  }
}

void DockGestureTapDecider::updateHover(const DockHoverState& hover) {
  std::lock_guard lock(mutex_);
  state_.hover = hover;
  state_.isHoverLookupPending = false;
}

void DockGestureTapDecider::updateInputs(const DockGestureTapInputs& inputs) {
  std::lock_guard lock(mutex_);
  state_.inputs = inputs;
}

// Keeps inputs and hover state. The new generation reduces batches not yet handled to their
// cancels, and the fresh session forgets touches it was swallowing.
void DockGestureTapDecider::reset() {
  std::lock_guard lock(mutex_);
  ++state_.generation;
  state_.session = DockGestureSession();
  state_.lockedTarget.reset();
  state_.lastHoveredTarget.reset();
  state_.isHoverLookupPending = false;
}

void DockGestureTapDecider::sendEnding(State& s) {
  std::vector<DockGestureTapEffect> out;
  map(s, std::nullopt, out, nullptr);
  if (!out.empty() && environment_.send) environment_.send(DockGestureTapBatch{std::move(out), s.generation});
}

void DockGestureTapDecider::cancelGesture() {
  std::lock_guard lock(mutex_);
  // Without a running gesture the session is left alone, so touches being swallowed to their end
  // stay swallowed.
  if (!state_.session.source()) return;
  state_.sessionEffects.clear();
  state_.session.cancel(state_.sessionEffects);
  sendEnding(state_);
}

void DockGestureTapDecider::expireGesture(double now) {
  std::lock_guard lock(mutex_);
  state_.sessionEffects.clear();
  state_.session.expire(now, state_.sessionEffects);
  if (!state_.sessionEffects.empty()) sendEnding(state_);
}

DockGestureTapDecider::SessionFacts DockGestureTapDecider::sessionFacts() const {
  std::lock_guard lock(mutex_);
  return SessionFacts{state_.session.source(), state_.session.deadline(), state_.generation};
}

std::uint64_t DockGestureTapDecider::generation() const {
  std::lock_guard lock(mutex_);
  return state_.generation;
}

}  // namespace quillmere
