/*
 * Turns decoded input events into one gesture session at a time and appends its effects (began,
 * recognized, warpCursor, commit, cancel) to the caller's list. An event goes through decode, then
 * reduce, which hands it to the handler for its kind; the handler opens a session with begin,
 * feeds the recognizer core and passes candidates to recognize, and finish closes it. The returned
 * bool says whether the session claims the event. Claims are remembered per touch, so a touch
 * refused at its start stays refused until it ends. No clock is read here: times come in with the
 * context, and a deadline takes effect when expire is called.
 */
#include "kit/dock/DockGestureSession.h"

#include <cmath>

namespace quillmere {

using platform::EventField;
using platform::EventPhase;
using platform::EventType;
using Phase = DockGesturePhase;
using Source = DockGestureSession::Source;
using Effect = DockGestureSession::Effect;

namespace {

constexpr std::uint32_t kCGScrollPhaseBegan = 1, kCGScrollPhaseChanged = 2, kCGScrollPhaseEnded = 4,
                        kCGScrollPhaseCancelled = 8, kCGScrollPhaseMayBegin = 128;

// Bits are tested in a fixed order, so a mask holding both began and ended reads as began. Zero
// gives none.
Phase fromEventPhase(std::uint32_t bits) {
  if (bits & EventPhase::began) return Phase::began;
  if (bits & EventPhase::changed) return Phase::changed;
  if (bits & EventPhase::ended) return Phase::ended;
  if (bits & EventPhase::cancelled) return Phase::cancelled;
  if (bits & EventPhase::mayBegin) return Phase::mayBegin;
  return Phase::none;
}

// Compares the whole value instead of testing bits: 2 is changed, but a combination such as 3
// falls to none.
Phase fromScrollPhase(std::int64_t value) {
  switch (value) {
    case kCGScrollPhaseBegan: return Phase::began;
    case kCGScrollPhaseChanged: return Phase::changed;
    case kCGScrollPhaseEnded: return Phase::ended;
    case kCGScrollPhaseCancelled: return Phase::cancelled;
    case kCGScrollPhaseMayBegin: return Phase::mayBegin;
    default: return Phase::none;
  }
}

// The range tests depend on the enumerator order of GestureType: swipes first, then an unbroken
// run from magnifyOut to magnifyInSecondStage. Callers cast Family to int, so swipe must stay 0
// and magnify 1; other values mean rotation. Reordering either enum changes which gestures match.
bool inFamily(GestureType::Value g, int family) {
  switch (family) {
    case 0: return g <= GestureType::swipeBottomRight;
    case 1: return g >= GestureType::magnifyOut && g <= GestureType::magnifyInSecondStage;
    default: return g == GestureType::rotateClockwise || g == GestureType::rotateCounterClockwise;
  }
}

Effect effect(Effect::Kind kind) {
  Effect e;
  e.kind = kind;
  return e;
}

}  // namespace

// Returns nullopt for event types the session has no use for. Fields that don't belong to the
// decoded kind keep their defaults.
std::optional<DockGestureEvent> DockGestureEvent::decode(const platform::Event& event) {
  DockGestureEvent e;
  switch (event.type) {
    case EventType::mouseMoved:
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDragged:
      e.kind = Kind::pointerMove;
      e.deltaX = event.pointerDeltaX();
      e.deltaY = event.pointerDeltaY();
      e.location = event.location;
      e.isTouchSubtype = event.subtype() == platform::EventSubtype::touch;
      return e;
    case EventType::scrollWheel:
      e.kind = Kind::scroll;
      e.isContinuous = event.isContinuousScroll();
      // Continuous scrolling is measured in points, with axis 2 horizontal and axis 1 vertical. A
      // stepped wheel reports lines, and its fixed-point delta is kept too because mouseWheel
      // needs a sign when the line delta is zero.
      if (e.isContinuous) {
        e.deltaX = event.doubleField(EventField::scrollWheelEventPointDeltaAxis2);
        e.deltaY = event.doubleField(EventField::scrollWheelEventPointDeltaAxis1);
      } else {
        e.deltaX = static_cast<double>(event.lineDeltaX());
        e.deltaY = static_cast<double>(event.lineDeltaY());
        e.fixedPointDeltaY = event.fixedPointDeltaY();
      }
      // If the scroll phase field is present it wins, even when its value maps to none; the
      // event's own phase is read just when the field is absent.
      e.phase = event.hasField(EventField::scrollWheelEventScrollPhase)
                    ? fromScrollPhase(event.integerField(EventField::scrollWheelEventScrollPhase))
                    : fromEventPhase(event.phase);
      e.isMomentum = event.integerField(EventField::scrollWheelEventMomentumPhase) != 0 || event.momentumPhase != 0;
      e.isDirectionInverted = event.directionInvertedFromDevice;
      return e;
    case EventType::magnify:
      e.kind = Kind::magnify;
      e.magnification = event.magnification;
      e.phase = fromEventPhase(event.phase);
      return e;
    case EventType::rotate:
      e.kind = Kind::rotate;
      e.rotation = event.rotation;
      e.phase = fromEventPhase(event.phase);
      return e;
    case EventType::flagsChanged:
      e.kind = Kind::modifiersChanged;
      return e;
    default: return std::nullopt;
  }
}

DockGestureSession::DockGestureSession() : core_(GestureConfiguration{}) {}

// Null means either no map or no entry for the level, and callers treat both as no gestures. The
// pointer leads into the context's map, so it must not be kept beyond the call.
const std::set<GestureType::Value>* DockGestureSession::levelSet(std::int64_t level, const DockGestureContext& c) const {
  if (!c.activeGestures) return nullptr;
  auto it = c.activeGestures->find(level);
  return it == c.activeGestures->end() ? nullptr : &it->second;
}

// Looks at the level held now, with 0 standing for no level key. It decides whether a session may
// start; once one runs, recognize uses sessionLevel_ instead.
bool DockGestureSession::isActive(Family family, const DockGestureContext& c) const {
  const auto* set = levelSet(c.level.value_or(0), c);
  if (!set) return false;
  for (GestureType::Value g : *set)
    if (inFamily(g, static_cast<int>(family))) return true;
  return false;
}

void DockGestureSession::clearCore() { core_.reset(); }

// Fixes the level for the whole session: one begun without a level key stays on level 0 even if a
// key is pressed later. No deadline is set here, so callers that need one must set it afterwards.
void DockGestureSession::begin(Source source, const DockGestureContext& c, Effects& effects) {
  clearCore();
  source_ = source;
  sessionLevel_ = c.level.value_or(0);
  selection_.reset();
  deadline_.reset();
  isTouchDown_ = isTrackpadSource(source);
  Effect e = effect(Effect::Kind::began);
  e.source = source;
  effects.push_back(e);
}

// A candidate without an action at the session's level is dropped and the earlier selection
// stands. A second stage falls back to its first: if just magnifyIn is mapped,
// magnifyInSecondStage becomes magnifyIn, and if that is already selected no further effect is
// sent.
void DockGestureSession::recognize(std::optional<GestureType> candidate, const DockGestureContext& c, Effects& effects) {
  if (!candidate || *candidate == GestureType::forceClick) return;
  const auto* set = levelSet(sessionLevel_, c);
  GestureType result = *candidate;
  auto contains = [&](GestureType g) { return set && set->count(static_cast<GestureType::Value>(g)) > 0; };
  if (!contains(result)) {
    if (result == GestureType::magnifyInSecondStage && contains(GestureType::magnifyIn)) {
      result = GestureType::magnifyIn;
    } else if (result == GestureType::magnifyOutSecondStage && contains(GestureType::magnifyOut)) {
      result = GestureType::magnifyOut;
    } else {
      return;
    }
  }
  const DockGestureSelection selection{result, sessionLevel_};
  if (selection_ && *selection_ == selection) return;
  selection_ = selection;
  Effect e = effect(Effect::Kind::recognized);
  e.selection = selection;
  effects.push_back(e);
}

// Without a level key the session must see input again within kDeadline. While a key is held there
// is no deadline, because releasing the key ends the session.
void DockGestureSession::refreshDeadline(const DockGestureContext& c) {
  if (!c.level) {
    deadline_ = c.now + kDeadline;
  } else {
    deadline_.reset();
  }
}

// Ends the session with exactly one effect: commit if something was selected and the end is not a
// cancellation, otherwise cancel.
void DockGestureSession::finish(bool cancelling, Effects& effects) {
  if (cancelling || !selection_) {
    effects.push_back(effect(Effect::Kind::cancel));
  } else {
    Effect e = effect(Effect::Kind::commit);
    e.selection = *selection_;
    effects.push_back(e);
  }
  // If the fingers are still down, the rest of this touch is claimed up to its end, so its tail
  // neither leaks through nor starts a new session. This has to run before source_ is reset.
  if (isTouchDown_ && source_) swallowedTouches_ |= bit(*source_);
  source_.reset();
  selection_.reset();
  deadline_.reset();
  cursorAnchor_.reset();
  isTouchDown_ = false;
  ignoresNextMouseMove_ = false;
  clearCore();
}

// A wheel has no end event, so running out of time is its normal finish and commits. A trackpad
// session that times out is cancelled. Mouse-move sessions set no deadline and are not ended here.
void DockGestureSession::expire(double now, Effects& effects) {
  if (source_ && deadline_ && now >= *deadline_) finish(*source_ != Source::mouseWheel, effects);
}

void DockGestureSession::cancel(Effects& effects) {
  if (source_) finish(true, effects);
}

bool DockGestureSession::reduce(const DockGestureEvent& event, const DockGestureContext& c, Effects& effects) {
  // Releasing the level key finishes the session, whatever kind of event reveals it. This comes
  // before the dispatch, so the event itself is then handled with no session open.
  if (wasLevelKeyHeld_ && !c.level && source_) finish(false, effects);
  wasLevelKeyHeld_ = c.level.has_value();
  switch (event.kind) {
    case DockGestureEvent::Kind::scroll:
      return event.isContinuous ? trackpadScroll(event, c, effects) : mouseWheel(event, c, effects);
    case DockGestureEvent::Kind::magnify: return pinchOrRotate(Source::trackpadMagnify, event, c, effects);
    case DockGestureEvent::Kind::rotate: return pinchOrRotate(Source::trackpadRotate, event, c, effects);
    case DockGestureEvent::Kind::pointerMove: return mouseMove(event, c, effects);
    case DockGestureEvent::Kind::modifiersChanged:
      // Pressing a level key during a trackpad gesture lifts its deadline. A wheel session is left
      // out because it keeps its own deadline even while the key is held.
      if (source_ && isTrackpadSource(*source_)) refreshDeadline(c);
      return false;
  }
  return false;
}

bool DockGestureSession::trackpadScroll(const DockGestureEvent& e, const DockGestureContext& c, Effects& effects) {
  // Makes the sign follow the fingers whatever the scroll direction setting: a deltaY of 5 when
  // inverted and of -5 when not both give 5.
  const double sign = e.isDirectionInverted ? 1 : -1;
  const double dx = e.deltaX * sign, dy = e.deltaY * sign;
  const TouchSet me = bit(Source::trackpadScroll);
  auto feed = [&](std::uint32_t bits) {
    recognize(core_.scroll(dx, dy, c.now, bits), c, effects);
    refreshDeadline(c);
  };
  // Momentum follows the touch that caused it: claimed if that touch was claimed, otherwise let
  // through. It returns before the phase switch, so it changes no touch state.
  if (e.isMomentum) return consumesMomentum_ || source_ == Source::trackpadScroll;
  switch (e.phase) {
    case Phase::mayBegin:
    case Phase::began: {
      const std::uint32_t bits = e.phase == Phase::began ? EventPhase::began : EventPhase::mayBegin;
      // A session kept open by a held level key takes up a new touch here and keeps its selection.
      if (source_ == Source::trackpadScroll) {
        isTouchDown_ = true;
        feed(bits);
        return true;
      }
      // The conditions were checked when mayBegin reserved this touch and are not checked again.
      if (e.phase == Phase::began && isScrollPending_) {
        isScrollPending_ = false;
        begin(Source::trackpadScroll, c, effects);
        feed(EventPhase::began);
        return true;
      }
      // A new touch starts with no marks from the previous one, whose end may never have arrived.
      passthroughTouches_ &= static_cast<TouchSet>(~me);
      swallowedTouches_ &= static_cast<TouchSet>(~me);
      isScrollPending_ = false;
      consumesMomentum_ = false;
      if (!source_ && c.hasTarget && c.isTrackpadGestureEnabled && isActive(Family::swipe, c)) {
        if (e.phase == Phase::began) {
          begin(Source::trackpadScroll, c, effects);
          feed(EventPhase::began);
          return true;
        }
        // Resting fingers just reserve the touch. The began effect waits for real scrolling, so a
        // touch that never moves shows nothing.
        isScrollPending_ = true;
        return true;
      }
      passthroughTouches_ |= me;
      return false;
    }
    case Phase::none:
    case Phase::changed: {
      if (swallowedTouches_ & me) return true;
      if (passthroughTouches_ & me) return false;
      const std::uint32_t bits = e.phase == Phase::changed ? EventPhase::changed : EventPhase::none;
      // Changes can arrive with no session open, after mayBegin or with no start seen, so a
      // session may also begin in mid-touch. If the conditions fail now, the rest of the touch is
      // let through.
      if (!source_) {
        isScrollPending_ = false;
        if (c.hasTarget && c.isTrackpadGestureEnabled && isActive(Family::swipe, c)) {
          consumesMomentum_ = false;
          begin(Source::trackpadScroll, c, effects);
          feed(EventPhase::changed);
          return true;
        }
        passthroughTouches_ |= me;
        return false;
      }
      if (source_ == Source::trackpadScroll) {
        isTouchDown_ = true;
        feed(bits);
        return true;
      }
      return false;
    }
    case Phase::ended:
    case Phase::cancelled: {
      if (swallowedTouches_ & me) {
        swallowedTouches_ &= static_cast<TouchSet>(~me);
        consumesMomentum_ = true;
        return true;
      }
      if (passthroughTouches_ & me) {
        passthroughTouches_ &= static_cast<TouchSet>(~me);
        return false;
      }
      // The reserved touch ended without scrolling. It was claimed at its start, so its end is
      // claimed too, with no effect because begin never ran.
      if (isScrollPending_) {
        isScrollPending_ = false;
        return true;
      }
      if (source_ == Source::trackpadScroll && isTouchDown_) {
        // The core is told of the end but its result is not used; the last recognized selection is
        // what gets committed.
        core_.scroll(dx, dy, c.now, e.phase == Phase::ended ? EventPhase::ended : EventPhase::cancelled);
        consumesMomentum_ = true;
        // Cleared before finish, which would otherwise mark this finished touch as one whose tail
        // must still be claimed.
        isTouchDown_ = false;
        if (e.phase == Phase::cancelled) {
          finish(true, effects);
        } else if (!c.level) {
          finish(false, effects);
        } else {
          // With a level key held, lifting the fingers does not commit. The session waits, without
          // a deadline, for another touch or for the key's release.
          deadline_.reset();
        }
        return true;
      }
      return false;
    }
  }
  return false;
}

// Adds up rotation over the touch: began resets the sum, changed and ended add to it, and other
// phases just test it again. The sum must exceed the threshold, so two steps of 0.6 times the
// threshold are recognized at the second, and turning back far enough selects the opposite
// direction.
std::optional<GestureType> DockGestureSession::feedRotation(double rotation, std::uint32_t bits) {
  if (bits == EventPhase::began) {
    core_.accumulativeRotation = 0;
    return std::nullopt;
  }
  if (bits == EventPhase::changed || bits == EventPhase::ended) core_.accumulativeRotation += rotation;
  const double sum = core_.accumulativeRotation;
  if (std::abs(sum) > kRotationThreshold)
    return sum > 0 ? GestureType::rotateCounterClockwise : GestureType::rotateClockwise;
  return std::nullopt;
}

// Tracks touches like trackpadScroll but has no reserved state and no momentum, so mayBegin opens
// the session at once.
bool DockGestureSession::pinchOrRotate(Source s, const DockGestureEvent& e, const DockGestureContext& c, Effects& effects) {
  const Family family = s == Source::trackpadMagnify ? Family::magnify : Family::rotate;
  const TouchSet me = bit(s);
  auto feed = [&](std::uint32_t bits) {
    std::optional<GestureType> candidate = s == Source::trackpadMagnify ? core_.magnify(e.magnification, bits, c.now)
                                                                        : feedRotation(e.rotation, bits);
    recognize(candidate, c, effects);
    refreshDeadline(c);
  };
  switch (e.phase) {
    case Phase::mayBegin:
    case Phase::began:
      if (source_ == s) {
        isTouchDown_ = true;
        feed(EventPhase::began);
        return true;
      }
      passthroughTouches_ &= static_cast<TouchSet>(~me);
      swallowedTouches_ &= static_cast<TouchSet>(~me);
      if (!source_ && c.hasTarget && c.isTrackpadGestureEnabled && isActive(family, c)) {
        begin(s, c, effects);
        feed(EventPhase::began);
        return true;
      }
      passthroughTouches_ |= me;
      return false;
    case Phase::none:
    case Phase::changed: {
      if (swallowedTouches_ & me) return true;
      if (passthroughTouches_ & me) return false;
      const std::uint32_t bits = e.phase == Phase::changed ? EventPhase::changed : EventPhase::none;
      if (!source_) {
        if (c.hasTarget && c.isTrackpadGestureEnabled && isActive(family, c)) {
          begin(s, c, effects);
          feed(bits);
          return true;
        }
        passthroughTouches_ |= me;
        return false;
      }
      if (source_ == s) {
        isTouchDown_ = true;
        feed(bits);
        return true;
      }
      return false;
    }
    case Phase::ended:
    case Phase::cancelled:
      if (swallowedTouches_ & me) {
        swallowedTouches_ &= static_cast<TouchSet>(~me);
        return true;
      }
      if (passthroughTouches_ & me) {
        passthroughTouches_ &= static_cast<TouchSet>(~me);
        return false;
      }
      if (source_ == s && isTouchDown_) {
        if (e.phase == Phase::ended) {
          // Unlike a scroll, the closing event can still yield a candidate, so it is recognized
          // before finish picks commit or cancel.
          std::optional<GestureType> candidate = s == Source::trackpadMagnify
                                                     ? core_.magnify(e.magnification, EventPhase::ended, c.now)
                                                     : feedRotation(e.rotation, EventPhase::ended);
          recognize(candidate, c, effects);
          isTouchDown_ = false;
          if (!c.level) {
            finish(false, effects);
          } else {
            deadline_.reset();
          }
        } else {
          isTouchDown_ = false;
          finish(true, effects);
        }
        return true;
      }
      return false;
  }
  return false;
}

// Mouse movement begins a session just while a level key is held, since it has no touch or end of
// its own. The key's release commits it.
bool DockGestureSession::mouseMove(const DockGestureEvent& e, const DockGestureContext& c, Effects& effects) {
  if (e.isTouchSubtype) return false;
  if (!source_) {
    if ((e.deltaX != 0 || e.deltaY != 0) && c.level && c.isMouseGestureEnabled && c.hasTarget &&
        isActive(Family::swipe, c)) {
      begin(Source::mouseMove, c, effects);
      cursorAnchor_ = e.location;
      recognize(core_.pointerMove(e.deltaX, e.deltaY, c.now), c, effects);
      return true;
    }
    return false;
  }
  if (source_ != Source::mouseMove) return false;
  // The move after a warp is claimed but not fed to the core, so the jump back to the anchor is
  // not counted as motion.
  if (ignoresNextMouseMove_) {
    ignoresNextMouseMove_ = false;
    return true;
  }
  if (e.deltaX == 0 && e.deltaY == 0) return true;
  recognize(core_.pointerMove(e.deltaX, e.deltaY, c.now), c, effects);
  if (cursorAnchor_) {
    // Holds the cursor near where the gesture began: an offset of 3 by 4 is a distance of 5, and
    // beyond kWarpDistance a warp back is requested. The movement has already been fed to the
    // core, so none is lost.
    const double distance = std::hypot(e.location.x - cursorAnchor_->x, e.location.y - cursorAnchor_->y);
    if (distance > kWarpDistance) {
      Effect w = effect(Effect::Kind::warpCursor);
      w.point = *cursorAnchor_;
      effects.push_back(w);
      ignoresNextMouseMove_ = true;
    }
  }
  return true;
}

bool DockGestureSession::mouseWheel(const DockGestureEvent& e, const DockGestureContext& c, Effects& effects) {
  bool up = false;
  // Finds the direction before anything else. A deltaY of 0.4 truncates to 0, so the fixed-point
  // sign decides; if that is zero too, the event is let through and no session starts.
  const double truncated = std::trunc(e.deltaY);
  if (truncated != 0) {
    up = truncated > 0;
  } else if (e.fixedPointDeltaY != 0) {
    up = e.fixedPointDeltaY > 0;
  } else {
    return false;
  }
  if (!source_) {
    if (!(c.level && c.isMouseGestureEnabled && c.hasTarget && isActive(Family::magnify, c))) return false;
    begin(Source::mouseWheel, c, effects);
  }
  if (source_ != Source::mouseWheel) return false;
  const ZoomStage stage = core_.hotkeyScroll(up ? ZoomDirection::zoomIn : ZoomDirection::zoomOut, c.now);
  const bool second = stage == ZoomStage::secondary;
  recognize(up ? (second ? GestureType::magnifyInSecondStage : GestureType::magnifyIn)
               : (second ? GestureType::magnifyOutSecondStage : GestureType::magnifyOut),
            c, effects);
  // Each wheel step pushes the deadline on, so the gesture commits once the wheel rests or the
  // level key is released. refreshDeadline would not do here, as it clears the deadline while a
  // key is held.
  deadline_ = c.now + kWheelDeadline;
  return true;
}

}  // namespace quillmere
