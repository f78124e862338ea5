// GestureTapDecider: every decision the gesture tap thread makes for one event, without waiting for the
// main thread: whether the hot-key blocker swallows it, whether a copy goes to the main thread, whether
// the input belongs to the program's own protected windows, and whether the blocker should be armed at
// all. It works from the inputs the main thread copied in (GestureTapInputs), the library snapshot and
// the event; it remembers the buttons pressed over protected windows, the middle press it swallowed, and
// per gesture type whether the running sequence has a target.
//
//   GestureTapDecider decider(GestureTapDecider::Environment::live());
//   decider.updateInputs(inputs);                       // main thread, after every delivered event
//   GestureTapDecision d = decider.decide(event);       // tap thread, for each blocker event
//
// Any thread: one lock guards the state, held only to copy or change fields; the one nested lock is the
// blocker's control, switched inside it when arming changes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/services/OwnWindowProtection.h"
#include "kit/gestures/InputTap.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// What the main thread knows that the tap thread needs; replaced as a whole.
struct GestureTapInputs {
  bool isExecutionAvailable{false};
  bool isMonitoringAvailable{false};
  std::set<GestureLevel> forceClickBoundLevels;       // levels where a force click runs an action
  std::vector<platform::Rect> dockReservedStrips;     // global top-left
  OwnWindowProtection::Geometry ownWindows;           // the program's protected windows
  bool isSessionTracking{false};
  std::vector<platform::Rect> explicitTargetRects;
  bool isExplicitMiddleClickAssigned{false};
  std::uint64_t explicitHeldModifiers{0};             // taken out of the flags over explicit targets
  bool explicitTargetsExclusive{false};

  // Over an explicit target, the modifiers its surface holds for itself do not count.
  std::uint64_t adjustedFlags(std::uint64_t flags, platform::Point location) const;
  bool isInExplicitTarget(platform::Point location) const;
  bool isInDockStrip(platform::Point location) const;

  friend bool operator==(const GestureTapInputs&, const GestureTapInputs&) = default;
};

struct GestureTapDecision {
  InputTapVerdict handling{InputTapVerdict::pass};
  bool notifiesProtectedInput{false};
  bool deliversEvent{false};

  static GestureTapDecision pass() { return {}; }
  friend bool operator==(const GestureTapDecision&, const GestureTapDecision&) = default;
};

struct HotkeyMouseButtonFilter {
  bool isSwallowingMiddlePress{false};
  friend bool operator==(const HotkeyMouseButtonFilter&, const HotkeyMouseButtonFilter&) = default;
};

// What the passive tap learns from a left or right button.
enum class ListenedMouseButton : std::uint8_t { notProtected = 0, protectedPress = 1, noButton = 2 };

class GestureTapDecider {
 public:
  using Snapshot = std::shared_ptr<const LibraryRuntimeSnapshot>;
  using SnapshotProvider = std::function<Snapshot()>;

  // Both run on the tap thread with a point (global, top-left) and the current inputs.
  struct Environment {
    std::function<bool(platform::Point, const GestureTapInputs&)> isPointerProtected;
    std::function<bool(platform::Point, const GestureTapInputs&)> hasGestureTarget;
    // Own-window protection over the inputs' geometry and the on-screen window list; a target is a
    // visible window of another process at level 0 under the point, outside the Dock strips.
    static Environment live();
  };

  // `snapshot` defaults to the published library snapshot.
  explicit GestureTapDecider(Environment environment, SnapshotProvider snapshot = nullptr);
  GestureTapDecider(const GestureTapDecider&) = delete;
  GestureTapDecider& operator=(const GestureTapDecider&) = delete;

  // -- Tap thread
  // For each event of the hot-key blocker (scroll, magnify, moves, drags, other buttons).
  GestureTapDecision decide(const platform::Event& event);
  // Arms (resumes) or pauses the blocker for the held flags; a location adjusts them for explicit targets.
  void updateArming(std::uint64_t eventFlags, std::optional<platform::Point> location);
  ListenedMouseButton trackListenedMouseButton(const platform::Event& event);
  bool shouldForwardListenedEvent(const platform::Event& event);
  GestureTapDecision decideOtherMouseButton(const platform::Event& event, bool isPointerProtected,
                                            const GestureTapInputs& inputs, const LibraryRuntimeSnapshot& snapshot);
  bool shouldSwallowMiddlePress(const platform::Event& event, const GestureTapInputs& inputs,
                                const LibraryRuntimeSnapshot& snapshot) const;
  // One answer per gesture type from a sequence's begin to its end.
  bool hasSequenceTarget(platform::EventType type, std::uint32_t phase, const GestureTapInputs& inputs,
                         platform::Point location);

  // -- Main thread
  void updateInputs(GestureTapInputs inputs);
  void setBlocker(std::shared_ptr<InputTapControl> blocker);
  void setMouseButton(std::int64_t button, bool isProtected);
  bool hasProtectedMouseButtons() const;
  // No protected buttons, no swallowed middle press, no cached targets, blocker disarmed and forgotten.
  void resetSequenceState();

  // -- Reads (tests, the event source)
  std::shared_ptr<const GestureTapInputs> inputs() const;
  bool isBlockerArmed() const;
  std::uint64_t explicitHeldModifiers() const;

 private:
  struct State {
    std::shared_ptr<const GestureTapInputs> inputs;
    std::set<std::int64_t> protectedMouseButtons;
    HotkeyMouseButtonFilter mouseButtonFilter;
    std::map<platform::EventType, bool> sequenceTargets;
    bool isBlockerArmed{false};
    std::shared_ptr<InputTapControl> blocker;
  };

  Snapshot snapshot() const;
  std::shared_ptr<const GestureTapInputs> copyInputs() const;

  const Environment environment_;
  const SnapshotProvider snapshotProvider_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace quillmere
