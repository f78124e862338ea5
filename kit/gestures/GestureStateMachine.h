// GestureStateMachine: turns the stream of tapped input events into gesture sessions on one window and into
// intents for the gesture action executor. Per event it drops input over the program's own windows, keeps
// the hot-key trigger state, routes the event to its input handler (trackpad scroll, hot-key pointer move,
// pinch / rotation / force press, hot-key wheel step), starts a session on the window under the pointer,
// feeds recognised gestures and zoom steps to the pure session reducer with the action bound to each at
// the session's level, and emits the reducer's effects as intents.
//
//   GestureStateMachine machine(GestureStateMachine::Dependencies::live());
//   machine.onIntent = [&](const GestureStateMachineIntent& i) { executor.route(i); };
//   machine.handle(event);
//
// Main thread; no locks. Times are seconds of uptime (currentDateProvider) and event seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/execution/Action.h"
#include "kit/gestures/CursorLockController.h"
#include "kit/gestures/ExplicitGestureTarget.h"
#include "kit/gestures/GestureConfiguration.h"
#include "kit/gestures/GestureIdleTimeoutController.h"
#include "kit/gestures/GestureRecognitionCore.h"
#include "kit/gestures/GestureSessionReducer.h"
#include "kit/gestures/HotkeyStateTracker.h"
#include "kit/gestures/TrackingWindowResolver.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/windows/Window.h"
#include "platform/cg/Event.h"

namespace quillmere {

class ActionRegistry;

// What the state machine asks of the executor (or of an explicit surface).
struct GestureStateMachineIntent {
  enum class Kind { sessionStarted, preview, commit, hotkeyTriggerChanged, cancel, end };
  Kind kind{Kind::end};
  WindowRef window;
  TriggerSource source{TriggerSource::unknown};
  std::optional<Action> layout;  // preview (none: hide), commit (always set)
  bool isActive{false};          // hotkeyTriggerChanged
  bool centersPreview{false};    // hotkeyTriggerChanged

  static GestureStateMachineIntent sessionStarted(WindowRef w, TriggerSource s);
  static GestureStateMachineIntent preview(std::optional<Action> layout, WindowRef w, TriggerSource s);
  static GestureStateMachineIntent commit(Action layout, WindowRef w, TriggerSource s);
  static GestureStateMachineIntent hotkeyTriggerChanged(bool isActive, bool centersPreview);
  static GestureStateMachineIntent cancel();
  static GestureStateMachineIntent end();
};

// The action bound to a gesture at a level in a binding table: a disabled binding gives none, an unbound
// one the default in force, a bound id whose feature is unavailable none, and a bound id that is not
// registered the default. Null registry: none.
std::optional<Action> resolvedGestureAction(GestureType gesture, GestureLevel level, const GestureBindingTable& table,
                                            const ActionRegistry* registry);
// A double in log lines: the shortest text that reads back as the same value, with a fraction ("1.0").
std::string gestureLogNumber(double value);
// "gesture:" + the stored name + ":" + the level index.
std::string gestureBindingKey(GestureType gesture, GestureLevel level);

class GestureStateMachine {
 public:
  enum class TimeoutSessionGateState { open, waitingForNewGestureBeganAfterTimeout };

  struct HoveredWindowLookupCacheEntry {
    WindowRef window;
    platform::Point cursorPosition;
    double eventTimestamp{0};
  };
  struct PressurePress {
    bool startedOnDeepClickView{false};
    float peakPressure{0};
  };
  struct TrackingCandidate {
    WindowRef window;
    WindowRef hoveredWindow;
    std::optional<platform::Rect> hoveredWindowFrame;
    std::optional<ExplicitGestureTarget> explicitTarget;
  };
  struct ResolvedBinding {
    Action action;
    std::optional<std::string> key;
    GestureLevel level;
  };
  struct AnalyticsSelection {
    Action action;
    std::optional<GestureType> gesture;
    GestureLevel level;
    TriggerSource source;
    ProductAnalytics::ExecutionContext context;
  };

  using CandidateResolver = std::function<WindowRef(const WindowRef& current, const WindowRef& dragging, bool isDragging,
                                                    const WindowRef& hovered, bool allowsBodyHit,
                                                    bool pointerInsideHovered, bool titleBarHit)>;

  // Everything the machine asks of the world; each has a live default.
  struct Dependencies {
    GestureConfiguration configuration;
    std::unique_ptr<GestureRecognizer> recognizer;
    TrackingWindowResolver trackingWindowResolver;
    HotkeyStateTracker hotkeyStateTracker;
    CursorLockController cursorLockController;
    std::unique_ptr<GestureIdleTimeoutController> idleTimeoutController;
    std::function<WindowRef(platform::Point)> windowUnderCursorProvider;
    std::function<std::vector<TitleBarCandidateWindow>(platform::Point)> windowsUnderCursorProvider;
    std::function<WindowRef()> draggingWindowProvider;
    std::function<bool()> windowDraggingStateProvider;
    std::function<bool()> primaryMouseButtonPressedProvider;
    CandidateResolver trackingWindowCandidateResolver;
    std::function<bool(const Window&)> windowEligibilityChecker;
    // The window belongs to this program (its process, an unknown process, or one of its own windows).
    std::function<bool(const Window&)> isOwnWindowProvider;
    std::function<platform::Rect(const Window&)> windowFrameProvider;
    std::function<double()> currentDateProvider;
    std::function<bool()> mouseGestureEnabledProvider;
    std::function<bool(platform::Point)> isPointerProtectedProvider;
    std::function<bool(platform::Point)> isPointerOverDockProvider;
    std::function<void(platform::Point)> warpCursor;
    // The gesture bindings and the registry of the moment.
    std::function<GestureBindingTable()> gestureMappingsProvider;
    std::function<const ActionRegistry*()> registryProvider;
    ProductAnalytics* productAnalytics{nullptr};

    // Live defaults for every field left empty.
    void fillDefaults();
  };

  explicit GestureStateMachine(Dependencies dependencies);
  ~GestureStateMachine();
  GestureStateMachine(const GestureStateMachine&) = delete;
  GestureStateMachine& operator=(const GestureStateMachine&) = delete;

  // The event entry.
  void handle(const platform::Event& event);
  // Input over a protected surface, or a pinch taken by another feature.
  void cancelActiveInput();
  // Ends an explicit session and answers its target (the caller tells the surface); none without one.
  std::optional<ExplicitGestureTarget> resetSession();
  void reset(bool keepingTimeoutGate);
  std::uint64_t explicitHeldModifiers(platform::Point point) const;
  void handleIdleTimeout();
  bool shouldDeferIdleTimeout() const;

  // The default candidate choice: current target, else the dragged window while dragging, else the
  // hovered window when the pointer is inside it (body hits allowed) or on its title bar.
  static WindowRef chooseTrackingWindow(const WindowRef& current, const WindowRef& dragging, bool isDragging,
                                        const WindowRef& hovered, bool allowsBodyHit, bool pointerInsideHovered,
                                        bool titleBarHit);
  static std::optional<std::string> magnifyGuardBypassReason(GestureType gesture, bool hasAction,
                                                             const GestureSessionReducer::SessionState& state);

  // Selection (also reached from the handlers).
  void processGesture(GestureType gesture, double magnification);
  void processZoomEvent(const ZoomSessionEvent& event);
  std::optional<Action> resolveAction(GestureType gesture);
  ProductAnalytics::ExecutionContext analyticsContextFor(const Action& action, std::optional<GestureType> gesture,
                                                         TriggerSource source);

  std::function<void(const GestureStateMachineIntent&)> onIntent;
  std::weak_ptr<ExplicitGestureTargetProviding> explicitTargetProvider;

  // Read by the manager and tests.
  const GestureSessionReducer::SessionState& sessionState() const { return sessionState_; }
  const std::optional<ExplicitGestureTarget>& explicitTarget() const { return explicitTarget_; }
  const std::optional<ExplicitGesture>& explicitSelection() const { return explicitSelection_; }
  const std::optional<ProductAnalytics::ExecutionContext>& analyticsContext() const { return analyticsContext_; }
  const WindowRef& targetWindow() const { return targetWindow_; }
  std::optional<GestureType> currentGesture() const { return currentGesture_; }
  GestureLevel currentSessionLevel() const { return currentSessionLevel_; }
  TimeoutSessionGateState timeoutSessionGateState() const { return timeoutSessionGateState_; }
  const std::unordered_map<GestureType::Value, ResolvedBinding>& resolvedGestureBindings() const {
    return resolvedGestureBindings_;
  }
  HotkeyStateTracker& hotkeyStateTracker() { return deps_.hotkeyStateTracker; }
  GestureRecognizer& recognizer() { return *deps_.recognizer; }
  GestureIdleTimeoutController& idleTimeoutController() { return *deps_.idleTimeoutController; }
  const Dependencies& dependencies() const { return deps_; }

  static constexpr double commitCooldown = 0.25;
  static constexpr double hotkeyCursorLockThreshold = 0.5;
  static constexpr double hoveredWindowCacheTimeWindow = 1.0 / 90.0;
  static constexpr double hoveredWindowCacheMaxDriftSquared = 64;
  static constexpr double pinchPretrackingThreshold = 0.08;
  // Wheel steps taken from one event at most: the scroll count is outside input.
  static constexpr std::int64_t maximumWheelStepsPerEvent = 16;

 private:
  friend struct GestureStateMachineTestAccess;

  // Session start and end.
  void beginTrackingIfNeeded(const platform::Event& event);
  bool updateHotkeyState(const platform::Event& event);
  TriggerSource triggerSource(const platform::Event& event) const;
  bool apply(const GestureSessionReducer::Reduction& reduction);
  void setSessionState(const GestureSessionReducer::SessionState& state);
  void finishSession(bool cancelled);
  void endExplicitSession();
  void emit(const GestureStateMachineIntent& intent);
  void logDroppedForceClick(const std::string& reason, const platform::Event& event) const;
  bool isForceClick(const platform::Event& event) const;
  bool isRunning() const { return !sessionState_.isIdle(); }
  bool isPointerInTitleBarSafeZone(const platform::Event& event, platform::Point point);

  // Candidate.
  std::optional<TrackingCandidate> resolveTrackingCandidate(const platform::Event& event);
  std::optional<TrackingCandidate> resolveExplicitCandidate(const ExplicitGestureTarget& target,
                                                            const platform::Event& event);
  WindowRef hoveredWindow(const platform::Event& event, platform::Point point);
  bool isForeignEligible(const Window& window) const;

  // Input handlers.
  void updatePressurePress(const platform::Event& event, std::int64_t stage);
  void handleTrackpadScroll(const platform::Event& event);
  void handleHotkeyMouseMove(const platform::Event& event);
  void handleSpatial(const platform::Event& event, std::uint32_t phase, std::int64_t stage);
  void handlePinchPretracking(const platform::Event& event, std::uint32_t phase);
  void handleHotkeyMouseScroll(const platform::Event& event);
  void enforceCursorLock();
  bool keepsSelectionDuringMagnify(platform::EventType type);
  void clearSelection();
  void noteActivity();
  void shouldBlockMagnifyTransition(GestureType gesture, double magnification);
  GestureSessionReducer::Resolver resolver();

  Dependencies deps_;
  // Idle unless a session runs; only the reducer's answers change it (and the resets back to idle).
  GestureSessionReducer::SessionState sessionState_;
  // Set while a session runs; also kept across sessions while the hot key stays held (same hold, same window).
  WindowRef targetWindow_;
  // The type of the event that started the running session; none when idle.
  std::optional<platform::EventType> trackingSource_;
  // Set only while a session runs on a surface's card; the surface is told of its end exactly once.
  std::optional<ExplicitGestureTarget> explicitTarget_;
  bool isExplicitSessionEndEmitted_{false};
  std::optional<ExplicitGesture> explicitSelection_;
  std::optional<GestureType> currentGesture_;
  std::optional<ProductAnalytics::ExecutionContext> analyticsContext_;
  std::optional<AnalyticsSelection> analyticsSelection_;
  std::unordered_map<GestureType::Value, ResolvedBinding> resolvedGestureBindings_;
  // A finger sequence cancelled from outside: its later samples are dropped until it begins again or ends.
  std::optional<platform::EventType> externallyCancelledInput_;
  GestureLevel currentSessionLevel_{0};
  // Outlives sessions: no new session starts within commitCooldown of it (force and middle clicks excepted).
  std::optional<double> lastCommitAt_;
  std::optional<PressurePress> currentPressurePress_;
  std::optional<HoveredWindowLookupCacheEntry> hoveredWindowLookupCacheEntry_;
  TitleBarDecisionCache titleBarDecisionCache_;
  bool isScrollSequenceRejected_{false};
  TimeoutSessionGateState timeoutSessionGateState_{TimeoutSessionGateState::open};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
