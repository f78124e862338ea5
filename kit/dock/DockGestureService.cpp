/*
 * Runs gestures made on Dock icons, from the event tap to the performed action. Settings and
 * permission changes lead to refresh, which installs or removes the tap. While it is in, its
 * handler asks the decider about the events it receives, and the decider sends batches of effects
 * to the main queue, where handle drives the presenter, the haptics and the executor. An executor
 * run may wait for an application; a click, another application coming to the front or a new
 * gesture cancels that wait. After a batch, updateSessionMonitors matches the deadline timer and
 * Escape monitors to the decider's state.
 */
#include "kit/dock/DockGestureService.h"

#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/HapticFeedback.h"
#include "core/services/Logger.h"
#include "core/appearance/MotionPreference.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/gestures/TapEventHandOff.h"
#include "kit/library/store/SnapshotSenders.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

using platform::Platform;
using EffectKind = DockGestureTapEffect::Kind;

namespace {

// The moves, drags, scrolls and gestures that the tap filters. Clicks and key presses are not
// among them; they are watched by separate monitors, and only while a wait or a gesture needs
// them.
constexpr platform::EventType kTapEvents[] = {
    platform::EventType::mouseMoved,        platform::EventType::leftMouseDragged,
    platform::EventType::rightMouseDragged, platform::EventType::flagsChanged,
    platform::EventType::rotate,            platform::EventType::scrollWheel,
    platform::EventType::otherMouseDragged, platform::EventType::gesture,
    platform::EventType::magnify};
constexpr platform::EventMask kClickMask = 0x0A;  // left and right mouse-down
constexpr platform::EventMask kKeyDownMask = platform::EventMask{1} << 10;
constexpr std::uint16_t kEscapeKeyCode = 53;
constexpr const char* kLibrarySnapshotDidChange = "librarySnapshotDidChange";

std::shared_ptr<DockGestureService>& sharedSlot() {
  static std::shared_ptr<DockGestureService> slot;
  // A function-local static, so the reset is registered once, at the first use of the slot,
  // however often it is fetched.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("DockGestureService", [] { DockGestureService::resetShared(); });
  return slot;
}

platform::MainLoop* mainLoop() { return OverlayPlatform::mainLoop(); }
double uptime() { return OverlayPlatform::uptime(); }

// Each line names where it was written, not this helper.
void log(const std::string& line, const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
         int at = __builtin_LINE()) {
  Logger::info(line, file, function, at);
}

std::string ownBundleIdentifier() {
  return Platform::installed() && Platform::current().bundle ? Platform::current().bundle->identifier() : std::string();
}

}  // namespace

platform::Task<void> DockGestureService::runAction(std::weak_ptr<DockGestureService> weak,
                                                   std::shared_ptr<DockGestureExecutor> executor,
                                                   std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                                                   std::optional<ActionID> action, DockAppTarget target,
                                                   std::int64_t session, std::string gesture) {
  // The coroutine shares ownership of the executor and presenter and holds the service weakly, so
  // a run that outlives the service can still close its feedback. The action is not moved like the
  // target, because it is reported again after the wait.
  const DockGestureOutcome outcome = co_await executor->run(action, std::move(target));
  using Kind = DockGestureOutcome::Kind;
  // A cancelled outcome closes nothing here: cancelWait and tearDown dismiss the feedback
  // themselves right after they cancel the run.
  if (outcome.kind == Kind::applied) {
    presenter->hide(session);
  } else if (outcome.kind != Kind::cancelled) {
    presenter->dismiss(session);
  }
  log("[DockGestures] " + gesture + " outcome=" + outcome.description());
  auto self = weak.lock();
  if (!self) co_return;
  if (self->previewGestureEnded) self->previewGestureEnded(outcome.kind == Kind::applied, action);
  self->lastOutcome_ = outcome;
}

// ---- Making ------------------------------------------------------------------------------------------------

DockGestureService::Environment DockGestureService::Environment::live() {
  Environment e;
  e.isFeatureAvailable = [] { return FeatureGate::isAvailable(Feature::dockGestures); };
  e.isUserEnabled = [] { return ExecutionAvailabilityController::shared().isUserEnabled(); };
  // Two separate questions: refresh asks this one before it installs the tap, while healthCheck
  // and probeAccessibility ask the next one to notice a permission that was withdrawn.
  e.isAccessibilityTrusted = [] {
    return ExecutionAvailabilityController::shared().currentEventTapAccess().canListen;
  };
  e.isAccessibilityGranted = [] { return PermissionCapability(PermissionCapability::accessibility).isGranted(); };
  e.makeTap = [](InputTapContext::Handler handler) -> std::unique_ptr<InputTapLifecycle> {
    return std::make_unique<FilteringInputTap>(EventTapThread::shared(), platform::TapLocation::session,
                                               platform::TapPlacement::headInsert, InputTap::eventMask(kTapEvents),
                                               std::move(handler));
  };
  e.makeExecutor = [](std::shared_ptr<DockGestureFeedbackPresenting> presenter) {
    return DockGestureExecutor::make(std::make_shared<LiveDockAppEnvironment>(),
                                     std::make_shared<LiveDockActionApplier>(), std::move(presenter),
                                     [] { return ExecutionAvailabilityController::shared().isUserEnabled(); });
  };
  return e;
}

DockGestureService& DockGestureService::shared() {
  auto& slot = sharedSlot();
  if (!slot)
    slot = make(DockHoverMonitor::shared(),
                LiveDockGestureFeedbackPresenter::make(!RuntimeSurfaces::suppressed(), [] { return MotionPreference::reduceMotion(); }),
                Environment::live());
  return *slot;
}

bool DockGestureService::hasShared() { return static_cast<bool>(sharedSlot()); }

void DockGestureService::resetShared() {
  auto& slot = sharedSlot();
  // Stopped before the slot lets go, because another holder of the pointer could keep the service,
  // and with it the tap, alive.
  if (slot) slot->stop();
  slot.reset();
}

std::shared_ptr<DockGestureService> DockGestureService::make(DockHoverMonitor& hoverMonitor,
                                                             std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                                                             Environment environment) {
  std::shared_ptr<DockGestureService> service(
      new DockGestureService(hoverMonitor, std::move(presenter), std::move(environment)));
  // The decider comes after the service because its send callback needs a weak pointer to it. A
  // strong one would form a cycle, as the service owns the decider.
  std::weak_ptr<DockGestureService> weak = service;
  DockGestureTapDecider::Environment deciderEnvironment;
  deciderEnvironment.now = [] { return uptime(); };
  deciderEnvironment.warpCursor = [](platform::Point p) {
    if (Platform::installed() && Platform::current().events) Platform::current().events->warpPointer(p);
  };
  deciderEnvironment.send = [weak](DockGestureTapBatch batch) {
    // The batch leaves the tap's handler here and is handled on the main queue; if the service is
    // gone by then, it is dropped.
    deliverOnMainQueue<DockGestureTapBatch>(std::move(batch), [weak](DockGestureTapBatch b) {
      if (auto self = weak.lock()) self->handle(b);
    });
  };
  service->tapDecider_ = std::make_shared<DockGestureTapDecider>(std::move(deciderEnvironment));
  return service;
}

DockGestureService::DockGestureService(DockHoverMonitor& hoverMonitor,
                                       std::shared_ptr<DockGestureFeedbackPresenting> presenter, Environment environment)
    : hoverMonitor_(hoverMonitor), presenter_(std::move(presenter)), environment_(std::move(environment)) {}

DockGestureService::~DockGestureService() {
  *alive_ = false;
  for (auto& run : runs_) run.cancel();
  if (tap_) {
    tap_->stop();
    hoverMonitor_.onStateChange = nullptr;
    hoverMonitor_.release();
  }
}

DockGestureExecutor& DockGestureService::executor() {
  if (!executor_) {
    executor_ = environment_.makeExecutor ? environment_.makeExecutor(presenter_) : nullptr;
    // Made on first use, when weak_from_this already works; inside the constructor it would still
    // be empty. Places that only want to know about a wait test executor_ instead and so do not
    // make one.
    std::weak_ptr<DockGestureService> weak = weak_from_this();
    executor_->onWaitingChanged = [weak] {
      if (auto self = weak.lock()) self->updateCancellationMonitor();
    };
  }
  return *executor_;
}

// ---- Lifecycle ------------------------------------------------------------------------------------------------

void DockGestureService::start() {
  if (isStarted_) return;
  isStarted_ = true;
  std::weak_ptr<DockGestureService> weak = weak_from_this();
  if (Platform::installed()) {
    Platform& p = Platform::current();
    if (p.notifications) {
      observers_.push_back(p.notifications->addObserver(kLibrarySnapshotDidChange, [weak](const platform::Notification& n) {
        // A change of another library graph says nothing about ours.
        if (SnapshotSenders::isForeign(n.object)) return;
        if (auto self = weak.lock()) self->refresh();
      }));
      observers_.push_back(p.notifications->addObserver(ExecutionAvailabilityController::didChangeNotification,
                                                        [weak](const platform::Notification&) {
                                                          if (auto self = weak.lock()) self->refresh();
                                                        }));
      observers_.push_back(p.notifications->addObserver(platform::Screens::kDidChangeScreenParametersNotification,
                                                        [weak](const platform::Notification&) {
                                                          auto self = weak.lock();
                                                          if (!self) return;
                                                          // Inputs are changed as a copy and handed to
                                                          // updateTapInputs, which compares them with
                                                          // tapInputs_; changing the member directly would
                                                          // make the two equal, and the decider would miss the
                                                          // change.
                                                          DockGestureTapInputs inputs = self->tapInputs_;
                                                          inputs.layout = DockLayout::measure();
                                                          self->updateTapInputs(inputs);
                                                        }));
    }
    if (p.workspace)
      workspaceObservers_.push_back(p.workspace->notificationCenter().addObserver(
          platform::Workspace::kDidActivateApplication, [weak](const platform::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            std::optional<pid_t> pid;
            std::optional<std::string> bundle;
            if (const auto* app = n.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
                app && *app) {
              pid = (*app)->processIdentifier();
              bundle = (*app)->bundleIdentifier();
            }
            self->applicationDidActivate(pid, bundle);
          }));
  }
  refresh();
}

void DockGestureService::stop() {
  // Observers go first so that none can call refresh and install the tap again. The health timer
  // is cancelled separately since tearDown leaves it running, and its check could do the same.
  observers_.clear();
  workspaceObservers_.clear();
  isStarted_ = false;
  tearDown();
  healthTimer_.cancel();
}

bool DockGestureService::isLive() const {
  // Leaves out the user's switch and the permission. The health timer depends on this alone, so it
  // goes on while the permission is missing and can bring the tap back once it is granted.
  const auto snapshot = LibraryRuntimeSnapshot::current();
  return environment_.isFeatureAvailable && environment_.isFeatureAvailable() && snapshot &&
         snapshot->behavior.dockGesturesEnabled;
}

void DockGestureService::refresh() {
  const auto snapshot = LibraryRuntimeSnapshot::current();
  const bool live = isLive();
  DockGestureTapInputs inputs = tapInputs_;
  // Without a snapshot the last triggers stay in place, but isLive is then false and the tap is
  // removed below.
  if (snapshot) {
    const auto& t = snapshot->triggerSettings;
    inputs.triggers.isTrackpadGestureEnabled = t.triggerTrackpadGestureEnabled;
    inputs.triggers.isHotkeyEnabled = t.triggerHotkeyEnabled;
    inputs.triggers.isMouseGestureEnabled = t.triggerMouseGestureEnabled;
    inputs.triggers.trigger = t.gestureTriggerModifier;
    inputs.triggers.levels = snapshot->gestureLevels;
    inputs.activeGestures = activeGestures(snapshot->gestureLevels, snapshot->gestureMappings);
  }
  updateTapInputs(inputs);
  if (!live) {
    healthTimer_.cancel();
  } else if (!healthTimer_.isActive()) {
    if (platform::MainLoop* loop = mainLoop()) {
      std::weak_ptr<DockGestureService> weak = weak_from_this();
      healthTimer_ = loop->every(platform::seconds(5.0), [weak] {
        if (auto self = weak.lock()) self->healthCheck();
      });
    }
  }
  const bool enabled = environment_.isUserEnabled && environment_.isUserEnabled();
  const bool trusted = environment_.isAccessibilityTrusted && environment_.isAccessibilityTrusted();
  if (live && enabled && trusted) {
    install();
  } else {
    tearDown();
  }
}

void DockGestureService::updateTapInputs(const DockGestureTapInputs& inputs) {
  if (inputs == tapInputs_) return;
  tapInputs_ = inputs;
  tapDecider_->updateInputs(tapInputs_);
}

void DockGestureService::setExplicitTargetRegion(std::optional<platform::Rect> region) {
  DockGestureTapInputs inputs = tapInputs_;
  inputs.explicitTargetRegion = region;
  updateTapInputs(inputs);
}

void DockGestureService::install() {
  if (tap_) return;
  DockGestureTapInputs inputs = tapInputs_;
  // The layout is measured and the decider reset before the tap starts, so the first event is
  // judged by current inputs and with no gesture left over.
  inputs.layout = DockLayout::measure();
  updateTapInputs(inputs);
  tapDecider_->reset();
  // The handler captures the decider, not the service, so events can be judged on the tap's thread
  // without touching the service's main-thread state.
  std::shared_ptr<DockGestureTapDecider> decider = tapDecider_;
  std::unique_ptr<InputTapLifecycle> tap =
      environment_.makeTap ? environment_.makeTap([decider](platform::Event& event) {
        return decider->decide(event) ? InputTapVerdict::drop : InputTapVerdict::pass;
      })
                           : nullptr;
  if (tap) tap->start();
  // A tap that exists but is not enabled counts as a failure. The hover monitor has not been
  // acquired yet, so there is nothing to undo but the tap; healthCheck finds tap_ empty at its
  // next run and tries again through refresh.
  if (!tap || !tap->isEnabled()) {
    if (tap) tap->stop();
    Logger::warning("[DockGestures] event tap could not be created; retrying on the next health check");
    return;
  }
  hoverMonitor_.onStateChange = [decider](const DockHoverState& state) { decider->updateHover(state); };
  hoverMonitor_.acquire();
  tapDecider_->updateHover(hoverMonitor_.currentState());
  // Stored last: from here a set tap_ means the tap runs and the hover monitor is held once, which
  // tearDown, the destructor and the lookUpHover effect rely on.
  tap_ = std::move(tap);
  if (platform::MainLoop* loop = mainLoop()) {
    std::weak_ptr<DockGestureService> weak = weak_from_this();
    accessibilityProbeTimer_ = loop->every(platform::seconds(1.0), [weak] {
      if (auto self = weak.lock()) self->probeAccessibility();
    });
  }
  log(std::string("[DockGestures] tap installed (observer=") + (hoverMonitor_.isObserving() ? "true" : "false") + ")");
}

void DockGestureService::tearDown() {
  if (!tap_) return;
  accessibilityProbeTimer_.cancel();
  // The tap stops before the decider is reset, so that no further event can begin a gesture in the
  // cleared state.
  tap_->stop();
  tap_.reset();
  hoverMonitor_.release();
  hoverMonitor_.onStateChange = nullptr;
  tapDecider_->cancelGesture();
  tapDecider_->reset();
  if (executor_ && executor_->isWaiting()) {
    executor_->cancelPendingRun();
    presenter_->dismiss(feedbackSession_);
    updateCancellationMonitor();
  }
  updateSessionMonitors();
  log("[DockGestures] tap removed");
}

void DockGestureService::healthCheck() {
  const bool granted = environment_.isAccessibilityGranted && environment_.isAccessibilityGranted();
  if (!granted) {
    if (tap_) log("[DockGestures] Accessibility lost; removing the tap");
    tearDown();
    return;
  }
  // Covers both a failed install and a permission granted since: refresh weighs all conditions
  // again and installs when they hold.
  if (!tap_) {
    refresh();
    return;
  }
  DockGestureTapInputs inputs = tapInputs_;
  // Picks up a Dock that moved or changed size without a notification; updateTapInputs drops the
  // measurement when nothing differs.
  inputs.layout = DockLayout::measure();
  updateTapInputs(inputs);
  hoverMonitor_.healthCheck();
}

void DockGestureService::probeAccessibility() {
  if (!tap_) return;
  if (environment_.isAccessibilityGranted && environment_.isAccessibilityGranted()) return;
  log("[DockGestures] Accessibility lost; removing the tap");
  tearDown();
}

// ---- Resolving gestures ------------------------------------------------------------------------------------------

DockActiveGestures DockGestureService::activeGestures(const GestureLevels& levels,
                                                      const LibraryRuntimeSnapshot::GestureMappings& mappings) {
  DockActiveGestures out;
  const ActionRegistry* registry = ActionRegistry::current();
  const std::int64_t count = static_cast<std::int64_t>(levels.allLevels().size());
  for (std::int64_t index = 0; index < count; ++index) {
    // Set index holds the gestures that lead to an action at that level. Three levels give sets 0,
    // 1 and 2; a gesture mapped nowhere is in none of them, and forceClick is left out at all
    // levels.
    auto& set = out[index];
    for (GestureType::Value value : GestureType::allCases) {
      const GestureType gesture(value);
      if (value == GestureType::forceClick) continue;
      if (resolvedGestureAction(gesture, GestureLevel{index}, mappings, registry)) set.insert(value);
    }
  }
  return out;
}

std::optional<ActionID> DockGestureService::resolvedAction(const DockGestureSelection& selection) {
  // Reads the snapshot at each call. The recognized and commit effects resolve separately, so a
  // mapping changed in between is followed when the action runs.
  const auto snapshot = LibraryRuntimeSnapshot::current();
  if (!snapshot) return std::nullopt;
  auto action = resolvedGestureAction(selection.gesture, GestureLevel{selection.level}, snapshot->gestureMappings,
                                      ActionRegistry::current());
  if (!action) return std::nullopt;
  return action->actionID();
}

// ---- Effects ------------------------------------------------------------------------------------------------------

void DockGestureService::cancelWait() {
  executor().cancelPendingRun();
  presenter_->dismiss(feedbackSession_);
  updateCancellationMonitor();
}

void DockGestureService::handle(const DockGestureTapBatch& batch) {
  // Effects are filtered by the decider's present generation, so those sent before a change of
  // generation and still queued are left out.
  const std::uint64_t generation = tapDecider_->generation();
  for (const DockGestureTapEffect& effect : batch.effectsFor(generation)) {
    switch (effect.kind) {
      case EffectKind::began: {
        // Done before presenter_->begin, while feedbackSession_ still holds the number of the
        // waiting run; afterwards the dismiss would close the new session.
        if (executor().isWaiting()) cancelWait();
        if (effect.target) {
          std::weak_ptr<DockGestureService> weak = weak_from_this();
          const DockAppTarget target = *effect.target;
          DockGestureBubblePlacement placement = [weak, target]() -> platform::Task<std::optional<DockGestureBubbleAnchor>> {
            auto self = weak.lock();
            // The provider has to return a task in either case, so a coroutine that answers none
            // at once stands in. It captures nothing, because its closure is destroyed as soon as
            // this statement ends.
            if (!self || !self->previewAnchor) return [] () -> platform::Task<std::optional<DockGestureBubbleAnchor>> {
              co_return std::nullopt;
            }();
            return self->previewAnchor(target);
          };
          feedbackSession_ = presenter_->begin(effect.target->iconFrame, std::move(placement));
        }
        break;
      }
      case EffectKind::recognized:
        HapticFeedback::performer().perform(HapticPlace::dockGesture);
        presenter_->update(resolvedAction(effect.selection));
        break;
      case EffectKind::commit:
        // The number is passed by value: if this run has session 7 and a new gesture opens 8, the
        // run's hide(7) leaves the feedback of 8 alone.
        if (effect.target) run(effect.selection, *effect.target, feedbackSession_);
        break;
      case EffectKind::lookUpHover:
        if (tap_) hoverMonitor_.lookUpHover(effect.point);
        break;
      case EffectKind::cancel: {
        presenter_->dismiss(feedbackSession_);
        // Posted, so the preview hears of the end after this whole batch is handled, not in the
        // middle of the loop.
        std::weak_ptr<DockGestureService> weak = weak_from_this();
        if (platform::MainLoop* loop = mainLoop())
          loop->post([weak] {
            if (auto self = weak.lock(); self && self->previewGestureEnded) self->previewGestureEnded(false, std::nullopt);
          });
        break;
      }
    }
  }
  updateSessionMonitors();
}

void DockGestureService::run(const DockGestureSelection& selection, const DockAppTarget& target,
                             std::int64_t feedbackSession) {
  const std::optional<ActionID> action = resolvedAction(selection);
  const std::string gesture(selection.gesture.rawValue());
  const std::string on = target.bundleIdentifier ? *target.bundleIdentifier : target.name ? *target.name : "?";
  log("[DockGestures] " + gesture + " level=" + std::to_string(selection.level) + " on " + on + " \u2192 " +
      (action ? action->rawValue() : std::string("none")));
  platform::MainLoop* loop = mainLoop();
  if (!loop) return;
  // Drops finished handles before adding one, so runs_ does not grow with each gesture ever made.
  std::erase_if(runs_, [](const platform::TaskHandle& t) { return t.done(); });
  executor();
  runs_.push_back(
      platform::spawn(*loop, runAction(weak_from_this(), executor_, presenter_, action, target, feedbackSession, gesture)));
}

void DockGestureService::applicationDidActivate(std::optional<pid_t> pid, std::optional<std::string> bundleIdentifier) {
  if (!executor_) return;
  const std::optional<DockAppTarget>& waiting = executor_->waitingTarget();
  if (!waiting) return;
  // The awaited application or this program coming to the front does not end the wait.
  if (bundleIdentifier && (bundleIdentifier == waiting->bundleIdentifier || *bundleIdentifier == ownBundleIdentifier()))
    return;
  if (!bundleIdentifier && !pid) return;
  // Waiting for pid 500: an activation of 500 keeps the wait and one of 612 cancels it. Another
  // bundle without a pid cancels, and so does a target whose pid is unknown, as nothing then shows
  // it is the same application.
  const bool cancels = (bundleIdentifier && !pid) || !waiting->processIdentifier || waiting->processIdentifier != pid;
  if (!cancels) return;
  log("[DockGestures] another app activated; cancelling the wait");
  if (executor_->isWaiting()) cancelWait();
}

void DockGestureService::updateCancellationMonitor() {
  const bool waiting = executor_ && executor_->isWaiting();
  if (!waiting) {
    cancellationMonitor_.reset();
    return;
  }
  if (cancellationMonitor_.isActive()) return;
  if (!Platform::installed() || !Platform::current().events) return;
  std::weak_ptr<DockGestureService> weak = weak_from_this();
  cancellationMonitor_ = Platform::current().events->addGlobalMonitor(kClickMask, [weak](const platform::Event&) {
    auto self = weak.lock();
    if (!self) return;
    log("[DockGestures] click; cancelling the wait");
    if (self->executor_ && self->executor_->isWaiting()) self->cancelWait();
  });
}

void DockGestureService::updateSessionMonitors() {
  const DockGestureTapDecider::SessionFacts facts = tapDecider_->sessionFacts();
  if (!facts.deadline) {
    deadlineTimer_.cancel();
  } else if (platform::MainLoop* loop = mainLoop()) {
    // A deadline already past becomes a delay of 0: with a deadline of 100.0 at uptime 100.2 the
    // timer is due at once instead of at -0.2.
    const double delay = std::max(0.0, *facts.deadline - uptime());
    if (deadlineTimer_.isActive()) {
      deadlineTimer_.rescheduleAfter(platform::seconds(delay));
    } else {
      std::weak_ptr<DockGestureService> weak = weak_from_this();
      deadlineTimer_ = loop->after(platform::seconds(delay), [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Expiring may leave another deadline or none, so the timer is matched to the decider
        // again.
        self->tapDecider_->expireGesture(uptime());
        self->updateSessionMonitors();
      });
    }
  }
  // Escape is watched while the decider reports a source. If the monitors exist they are kept,
  // since adding them after every batch would report one key press several times.
  if (!facts.source) {
    escapeMonitors_.clear();
  } else if (escapeMonitors_.empty() && Platform::installed() && Platform::current().events) {
    std::weak_ptr<DockGestureService> weak = weak_from_this();
    auto onKey = [weak](const platform::Event& event) {
      if (event.keyCode() != kEscapeKeyCode) return;
      if (auto self = weak.lock()) self->escapePressed();
    };
    // The global monitor sees keys sent to other applications and the local one those sent to this
    // program, so both are needed.
    escapeMonitors_.push_back(Platform::current().events->addGlobalMonitor(kKeyDownMask, onKey));
    escapeMonitors_.push_back(Platform::current().events->addLocalMonitor(kKeyDownMask, onKey));
  }
}

void DockGestureService::escapePressed() {
  log("[DockGestures] Escape; cancelling the gesture");
  // The gesture is cancelled first, because updateSessionMonitors reads the decider's facts and
  // drops the timer and monitors according to them.
  tapDecider_->cancelGesture();
  updateSessionMonitors();
}

}  // namespace quillmere
