// Explicit gesture targets: the contract between the gesture engine and the program's own surfaces that
// show other applications' windows as cards (the Dock previews, the window switcher). A gesture made over
// a card acts on the window the card stands for, and the surface shows the feedback and decides what the
// gesture does; the engine holds the surface weakly and asks it for targets at the pointer.
//
// Main thread; every requirement answers at once, a hidden surface with nil, empty, false and no flags.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

class ExplicitGesture {
 public:
  static ExplicitGesture gesture(GestureType g) { return ExplicitGesture(g); }
  static ExplicitGesture middleClick() { return ExplicitGesture(std::nullopt); }
  // A force click from the hot-key mouse button is the middle click; every other pair is the gesture.
  static ExplicitGesture make(GestureType gesture, TriggerSource source);

  bool isMiddleClick() const { return !gesture_; }
  std::optional<GestureType> gestureType() const { return gesture_; }
  friend bool operator==(const ExplicitGesture& a, const ExplicitGesture& b) { return a.gesture_ == b.gesture_; }
  // 0 and the gesture's stored name for a gesture, 1 for the middle click.
  std::size_t hash() const;

 private:
  explicit ExplicitGesture(std::optional<GestureType> g) : gesture_(g) {}
  std::optional<GestureType> gesture_;
};

struct ExplicitGestureTarget {
  WindowRef window;             // the window the card stands for
  platform::Rect anchorFrame;   // the card, global top-left
  platform::Rect feedbackFrame; // where the surface draws the feedback
  friend bool operator==(const ExplicitGestureTarget&, const ExplicitGestureTarget&) = default;
};

struct ExplicitGestureHit {
  enum class Kind { target, none, region };
  Kind kind{Kind::none};
  std::optional<ExplicitGestureTarget> target;  // for `target`
  static ExplicitGestureHit none() { return {}; }
  static ExplicitGestureHit region() { return {Kind::region, std::nullopt}; }
  static ExplicitGestureHit of(ExplicitGestureTarget t) { return {Kind::target, std::move(t)}; }
  friend bool operator==(const ExplicitGestureHit&, const ExplicitGestureHit&) = default;
};

class ExplicitGestureTargetProviding {
 public:
  virtual ~ExplicitGestureTargetProviding() = default;
  virtual std::optional<ExplicitGestureTarget> explicitTarget(platform::Point point) = 0;
  virtual std::vector<platform::Rect> explicitTargetRects() const = 0;
  virtual std::optional<platform::Rect> explicitSurfaceFrame() const = 0;
  virtual bool hasAssignedAction(const ExplicitGesture& gesture) const = 0;
  virtual void explicitGestureSessionDidStart(const ExplicitGestureTarget& target) = 0;
  virtual void explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>& gesture,
                                                 const ExplicitGestureTarget& target) = 0;
  virtual void commitExplicitGesture(const ExplicitGesture& gesture, const ExplicitGestureTarget& target) = 0;
  // Also after a commit without selection, a cancel, a stop of monitoring or a take-over, and possibly
  // without a preceding start.
  virtual void explicitGestureSessionDidEnd(const ExplicitGestureTarget& target) = 0;
  // Flags the surface holds for itself (the switcher's modifier); none by default.
  virtual std::uint64_t explicitHeldModifiers() const { return 0; }
  // While true, gestures that begin off the targets are refused.
  virtual bool explicitTargetsExclusive() const { return false; }
};

// The two answers any surface gives, for an optional (weakly held) surface.
struct ExplicitGestureTargets {
  static ExplicitGestureHit hit(ExplicitGestureTargetProviding* surface, platform::Point point);
  static bool containsExplicitSurface(const ExplicitGestureTargetProviding* surface, platform::Point point);
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::ExplicitGesture> {
  std::size_t operator()(const quillmere::ExplicitGesture& g) const noexcept { return g.hash(); }
};
