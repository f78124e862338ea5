// DockGestureTapDecider: the event-tap half of gestures on Dock icons. For every event the Dock gesture
// tap delivers it answers, inside the callback, whether the event is swallowed; in the same step it feeds
// the DockGestureSession, ties the running gesture to the Dock application it started on, and sends the
// effects the main thread must carry out as one DockGestureTapBatch. It never waits for the main thread
// and never calls Accessibility: hover facts come from the last published DockHoverState, and a missing
// position lookup is asked for as an effect.
//
// Threads: decide() on the event-tap thread; every other operation on the main thread. All share one
// state behind one lock; decide() drops it between the admission test and the decoding. Batches leave in
// decision order, stamped with the generation (advanced by every reset), and the main thread keeps only
// the cancel effects of a batch from an older generation. Cursor warps run after the lock is released.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/dock/DockGestureSession.h"
#include "kit/dock/DockItemResolver.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/windows/DockLayout.h"
#include "platform/cg/Event.h"

namespace quillmere {

struct DockHoverState {
  std::optional<DockAppTarget> target;
  bool isObserving{false};
  std::optional<platform::Point> fallbackLookupPoint;
  friend bool operator==(const DockHoverState&, const DockHoverState&) = default;

  static constexpr double kIconSlop = 16;       // an observed icon frame grown by this much
  static constexpr double kLookupDistance = 16;  // a looked-up target serves this far from its point
  struct Resolution {
    std::optional<DockAppTarget> target;
    bool needsLookup{false};
  };
  // The target at a point by what the monitor knows, and whether a position lookup is needed.
  Resolution resolveTarget(platform::Point at) const;
};

struct DockTriggerSettings {
  bool isTrackpadGestureEnabled{false};
  bool isHotkeyEnabled{false};
  bool isMouseGestureEnabled{false};
  GestureTriggerModifier trigger{GestureTriggerModifier::allCases[0]};
  GestureLevels levels{GestureLevels::normalized({})};
  friend bool operator==(const DockTriggerSettings& a, const DockTriggerSettings& b) {
    return a.isTrackpadGestureEnabled == b.isTrackpadGestureEnabled && a.isHotkeyEnabled == b.isHotkeyEnabled &&
           a.isMouseGestureEnabled == b.isMouseGestureEnabled &&
           static_cast<GestureTriggerModifier::Value>(a.trigger) == static_cast<GestureTriggerModifier::Value>(b.trigger) &&
           a.levels == b.levels;
  }
};

using DockActiveGestures = std::map<std::int64_t, std::set<GestureType::Value>>;

struct DockGestureTapInputs {
  DockLayout layout{DockLayout::empty()};
  DockTriggerSettings triggers;
  DockActiveGestures activeGestures;
  std::optional<platform::Rect> explicitTargetRegion;  // the visible preview panel: no Dock target inside
  friend bool operator==(const DockGestureTapInputs&, const DockGestureTapInputs&) = default;
};

struct DockGestureTapEffect {
  enum class Kind : std::uint8_t { began, recognized, commit, lookUpHover, cancel };
  Kind kind{Kind::cancel};
  std::optional<DockAppTarget> target;  // began (none: no target found), commit
  DockGestureSelection selection;        // recognized, commit
  platform::Point point;                 // lookUpHover
  friend bool operator==(const DockGestureTapEffect&, const DockGestureTapEffect&) = default;
};

struct DockGestureTapBatch {
  std::vector<DockGestureTapEffect> effects;
  std::uint64_t generation{0};
  // All effects for the current generation, else only the cancels.
  std::vector<DockGestureTapEffect> effectsFor(std::uint64_t currentGeneration) const;
  friend bool operator==(const DockGestureTapBatch&, const DockGestureTapBatch&) = default;
};

class DockGestureTapDecider {
 public:
  struct Environment {
    std::function<double()> now;                      // system uptime, seconds
    std::function<void(platform::Point)> warpCursor;  // tap thread
    std::function<void(DockGestureTapBatch)> send;    // to the main thread; never blocks
  };
  struct SessionFacts {
    std::optional<DockGestureSession::Source> source;
    std::optional<double> deadline;
    std::uint64_t generation{0};
  };

  explicit DockGestureTapDecider(Environment environment);

  // The tap handler: true to swallow.
  bool decide(const platform::Event& event);
  void updateHover(const DockHoverState& hover);
  void updateInputs(const DockGestureTapInputs& inputs);
  void reset();
  void cancelGesture();
  void expireGesture(double now);
  SessionFacts sessionFacts() const;
  std::uint64_t generation() const;

 private:
  struct State {
    DockGestureTapInputs inputs;
    DockHoverState hover;
    bool isHoverLookupPending{false};
    DockGestureSession session;
    std::optional<DockAppTarget> lockedTarget;
    std::optional<DockAppTarget> lastHoveredTarget;
    std::uint64_t generation{0};
    DockGestureSession::Effects sessionEffects;  // scratch, reused
  };
  bool admits(const State& s, platform::EventType type, const platform::Point& location, std::uint64_t flags) const;
  static std::optional<std::int64_t> level(const State& s, std::uint64_t flags);
  static std::optional<std::int64_t> auxLevel(const State& s, std::uint64_t flags);
  // Maps session effects into tap effects; cursor warps go to `warps` (none when null).
  static void map(State& s, const std::optional<DockAppTarget>& target, std::vector<DockGestureTapEffect>& out,
                  std::vector<platform::Point>* warps);
  void sendEnding(State& s);

  Environment environment_;
  mutable std::mutex mutex_;
  State state_;
  std::vector<platform::Point> warps_;  // tap thread only, reused
  std::vector<DockGestureTapEffect> tapEffects_;  // under the lock, reused
};

}  // namespace quillmere
