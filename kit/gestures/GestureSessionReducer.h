// GestureSessionReducer: the pure step function of one gesture session. For the current session state and
// one input it answers the next state and the effects to perform, in order; the state machine keeps the
// state and performs the effects. The only help it takes is the resolver of the action bound to a gesture
// in the current session.
//
//   auto r = GestureSessionReducer::reduce(state, Input::gesture(GestureType::swipeLeft), resolve);
//   state = r.nextState;  for (const auto& e : r.effects) perform(e);
//
// Values only; any thread.
#pragma once

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/execution/Action.h"
#include "kit/gestures/GestureRecognitionCore.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/windows/Window.h"

namespace quillmere {

// A namespace of types and one pure function.
namespace GestureSessionReducer {
  struct TrackingContext {
    WindowRef window;  // compared by identity
    TriggerSource source{TriggerSource::unknown};
    std::optional<Action> selectedAction;
    std::optional<GestureType> selectedGesture;
    friend bool operator==(const TrackingContext&, const TrackingContext&) = default;
  };

  enum class PendingNativeCommit { minimize, fullscreen };
  GestureType secondStageGesture(PendingNativeCommit kind);
  Action nativeAction(PendingNativeCommit kind);

  struct Tracking {
    TrackingContext context;
    friend bool operator==(const Tracking&, const Tracking&) = default;
  };
  struct Pending {
    PendingNativeCommit kind;
    TrackingContext context;
    friend bool operator==(const Pending&, const Pending&) = default;
  };
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  // tracking, pendingNativeCommit, idle (the initial state).
  struct SessionState {
    std::variant<Tracking, Pending, Idle> value{Idle{}};
    static SessionState tracking(TrackingContext c) { return {Tracking{std::move(c)}}; }
    static SessionState pendingNativeCommit(PendingNativeCommit k, TrackingContext c) { return {Pending{k, std::move(c)}}; }
    static SessionState idle() { return {Idle{}}; }
    bool isIdle() const { return std::holds_alternative<Idle>(value); }
    // The running session's context; null when idle.
    const TrackingContext* context() const;
    friend bool operator==(const SessionState&, const SessionState&) = default;
  };

  struct Input {
    enum class Kind { beginSession, gesture, zoom, finish, clearSelection, reset };
    Kind kind{Kind::reset};
    TrackingContext session;          // beginSession
    GestureType gestureType{GestureType::swipeLeft};  // gesture
    double magnification{0};          // gesture; not read
    ZoomSessionEvent zoomEvent;       // zoom
    bool cancelled{false};            // finish

    static Input beginSession(TrackingContext c);
    static Input gesture(GestureType g, double magnification = 0);
    static Input zoom(ZoomSessionEvent e);
    static Input finish(bool cancelled);
    static Input clearSelection();
    static Input reset();
  };

  struct Effect {
    enum class Kind {
      sessionStarted,
      preview,
      commit,
      cancel,
      end,
      resetMagnifyTracking,
      resetHotkeyMouseScrollMagnitude,
      suppressAutomaticMagnifyReset,
    };
    Kind kind{Kind::end};
    WindowRef window;                 // sessionStarted, preview, commit
    TriggerSource source{TriggerSource::unknown};
    std::optional<Action> layout;     // preview (none: no preview), commit (always set)

    static Effect sessionStarted(WindowRef w, TriggerSource s) { return {Kind::sessionStarted, std::move(w), s, std::nullopt}; }
    static Effect preview(std::optional<Action> a, WindowRef w, TriggerSource s) { return {Kind::preview, std::move(w), s, std::move(a)}; }
    static Effect commit(Action a, WindowRef w, TriggerSource s) { return {Kind::commit, std::move(w), s, std::move(a)}; }
    static Effect of(Kind k) { return {k, nullptr, TriggerSource::unknown, std::nullopt}; }
    friend bool operator==(const Effect&, const Effect&) = default;
  };

  struct Reduction {
    SessionState nextState;
    std::vector<Effect> effects;
  };

  using Resolver = std::function<std::optional<Action>(GestureType)>;

  Reduction reduce(const SessionState& state, const Input& input, const Resolver& resolveAction);
  bool isSwipe(GestureType g);
  bool isPinch(GestureType g);
}  // namespace GestureSessionReducer

}  // namespace quillmere
