/*
 * Builds the gesture pipeline, connects its parts and sends events and intents between them.
 * Events enter handle() from the source's callback, where a pinch handler may claim magnify events
 * before the state machine sees them; the machine's intents come back through route() and go to an
 * explicit surface or the executor. Callbacks hold the manager weakly, so they neither keep it
 * alive nor act once it is gone. Stopping, and a refresh that reinstalls the taps, end the
 * surface's session first, then reset the machine, then end the executor's session.
 */
#include "kit/gestures/GestureManager.h"

#include <cmath>

#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "core/services/ScreenUtility.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WindowScreen.h"
#include "kit/gestures/WindowDragWatcher.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/library/store/SnapshotSenders.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

using platform::Rect;
using Outcome = LinkedResizeCoordinator::Outcome;

namespace {

// Taking the request by value puts it in the coroutine frame, so it is still there when the task
// runs after the caller has returned.
platform::Task<ActionResult> dispatchThroughService(ActionExecutionRequest request) {
  co_return co_await ActionDispatchService::shared().apply(std::move(request));
}

// Failures, partial results and missing permissions become a toast on the screen of the result's frame.
void presentGestureResult(const ActionResult& result, TriggerSource source) {
  if (result.outcome == ActionResult::Outcome::refusedOwnWindow || result.toastAlreadyShown) return;
  std::optional<platform::Screen> screen;
  if (result.updatedFrame) screen = ScreenUtility::screen(*result.updatedFrame);
  RuntimeToastPresenter::shared().presentActionResult(RuntimeToastContent::fromWindowActionResult(result), screen,
                                                      source);
}

// A missing snapshot counts as not allowed, so pinch to close stays off while no library settings
// are loaded.
bool snapshotPinchToCloseAllowed() {
  auto snapshot = LibraryRuntimeSnapshot::current();
  return FeatureGate::isAvailable(Feature::pinchToClose) && snapshot && snapshot->behavior.pinchToCloseEnabled &&
         ExecutionAvailabilityController::shared().isExecutionEnabled();
}

bool snapshotLinkedResizeActive() {
  auto snapshot = LibraryRuntimeSnapshot::current();
  return FeatureGate::isAvailable(Feature::linkedResize) && snapshot && snapshot->behavior.linkedResizeEnabled;
}

TriggerExecutionSettings snapshotExecutionSettings() {
  auto snapshot = LibraryRuntimeSnapshot::current();
  if (!snapshot) return TriggerExecutionSettings{};
  const auto& t = snapshot->triggerSettings;
  return TriggerExecutionSettings{t.gesturePresentation, t.keyboardPresentation, t.palettePresentation, false};
}

std::optional<std::uint32_t> displayOf(const std::optional<platform::Screen>& screen) {
  return screen ? ScreenGeometry::displayID(*screen) : std::nullopt;
}

// The live linked resize of a gesture, when it may run at all: a window that moved to another display
// keeps its new neighbours where they are.
platform::Task<std::optional<Outcome>> linkLiveAppliedWindow(LinkedResizeCoordinator* coordinator, WindowHistory* history,
                                                             std::function<bool()> active, WindowRef window, Rect start,
                                                             platform::WallTime startedAt) {
  if (!coordinator || !history || !window || !active || !active()) co_return std::nullopt;
  if (!window->windowId()) co_return std::nullopt;
  const Rect current = window->frame();
  // A default Rect counts as no frame, and without both ends of the change there is nothing to
  // link from.
  if (current == Rect{} || start == Rect{}) co_return std::nullopt;
  const std::optional<platform::Screen> screen = WindowScreen::screen(window, current);
  if (!screen) co_return std::nullopt;
  // Only the start and current displays are compared, so a gesture that changed displays on the
  // way and came back still links.
  if (displayOf(screen) != displayOf(ScreenUtility::screen(start))) co_return std::nullopt;
  const LinkedResizeCoordinator::Screen bounds{ScreenGeometry::globalFrame(*screen), safeFrame(*screen)};
  auto linking = coordinator->applyLive(std::move(window), start, current, bounds, *history, startedAt);
  co_return co_await std::move(linking);
}

}  // namespace

// --- Construction -----------------------------------------------------------------------------------------

std::shared_ptr<GestureManager> GestureManager::make(std::shared_ptr<WindowDragManager> windowDrags,
                                                     PinchToCloseFactory makePinchToClose) {
  Parts parts;
  parts.windowDragManager = std::move(windowDrags);
  parts.makePinchToClose = std::move(makePinchToClose);
  parts.executor.actionApplyHandler = [](ActionExecutionRequest r) { return dispatchThroughService(std::move(r)); };
  parts.executor.previewController = PreviewController::make();
  parts.executor.cursorPreviewWindowProvider = [] { return CursorPreviewOverlay::make(); };
  parts.executor.resultPresenter = presentGestureResult;
  return make(std::move(parts));
}

std::shared_ptr<GestureManager> GestureManager::make(Parts parts) {
  // The constructor cannot use weak_from_this(), so closures it creates capture this shared slot,
  // which is filled as soon as the manager exists; until then lock() gives null.
  auto self = std::make_shared<std::weak_ptr<GestureManager>>();
  auto manager = std::shared_ptr<GestureManager>(new GestureManager(std::move(parts), self));
  *self = manager;
  // wire() and observeAvailability() call weak_from_this(), which yields an empty pointer before a
  // shared_ptr owns the object, so they run here rather than in the constructor.
  manager->wire();
  manager->observeAvailability();
  return manager;
}

// Supplied parts win; empty ones get live defaults. The state machine and executor are built last
// in the body, after their dependencies have been completed, because building them moves those
// dependencies out of parts.
GestureManager::GestureManager(Parts parts, std::shared_ptr<std::weak_ptr<GestureManager>> self)
    : makeEventSource_(std::move(parts.makeEventSource)),
      linkedResizeActive_(parts.linkedResizeActive ? std::move(parts.linkedResizeActive) : snapshotLinkedResizeActive),
      dragToPaletteAvailable_(parts.dragToPaletteAvailable
                                  ? std::move(parts.dragToPaletteAvailable)
                                  : [] { return FeatureGate::isAvailable(Feature::dragToPalette); }),
      windowDragManager_(std::move(parts.windowDragManager)),
      coordinator_(parts.linkedResizeCoordinator ? parts.linkedResizeCoordinator : &LinkedResizeCoordinator::shared()),
      history_(parts.windowHistory ? parts.windowHistory : &WindowHistory::shared()),
      pinchToCloseAllowed_(parts.pinchToCloseAllowed ? std::move(parts.pinchToCloseAllowed) : snapshotPinchToCloseAllowed) {
  auto& e = parts.executor;
  if (!e.executionSettingsProvider) e.executionSettingsProvider = snapshotExecutionSettings;
  if (!e.discreteCommitOnlyProvider) e.discreteCommitOnlyProvider = [] { return !FeatureGate::isAvailable(Feature::realtimeDrag); };
  // Uses the stored predicate because parts.linkedResizeActive may already have been moved from.
  if (!e.linkedResizeActiveProvider) e.linkedResizeActiveProvider = linkedResizeActive_;
  if (!e.liveApplyLinker) {
    // The coordinator and history are captured as raw pointers, so an injected pair must outlive
    // the executor's use of this linker.
    e.liveApplyLinker = [coordinator = coordinator_, history = history_, active = linkedResizeActive_](
                            WindowRef window, Rect start, platform::WallTime startedAt) {
      return linkLiveAppliedWindow(coordinator, history, active, std::move(window), start, startedAt);
    };
  }
  if (e.cursorPreviewWindowProvider) {
    // Whatever label the executor makes tells the manager when it goes away on its own.
    e.cursorPreviewWindowProvider = [make = std::move(e.cursorPreviewWindowProvider), self] {
      std::shared_ptr<CursorPreviewOverlay> overlay = make();
      if (overlay) {
        overlay->onAutoDismiss = [self] {
          if (auto manager = self->lock()) manager->cursorPreviewDidDismiss();
        };
      }
      return overlay;
    };
  }
  // Providers already set are kept. The defaults hold the drag manager weakly and answer no window
  // and not dragging once it is gone.
  if (auto drags = windowDragManager_) {
    // The drag the watcher sees is the one the state machine asks about.
    std::weak_ptr<WindowDragManager> weak = drags;
    if (!parts.machine.draggingWindowProvider) {
      parts.machine.draggingWindowProvider = [weak] {
        auto d = weak.lock();
        return d ? d->draggingWindow() : WindowRef();
      };
    }
    if (!parts.machine.windowDraggingStateProvider) {
      parts.machine.windowDraggingStateProvider = [weak] {
        auto d = weak.lock();
        return d && d->press().isDragging;
      };
    }
  }
  auto& resolver = parts.machine.trackingWindowResolver;
  // One supplied provider is enough to keep the given resolver; only with neither is it replaced,
  // and its title bar height is carried over.
  if (!resolver.titleRowFramesProvider && !resolver.titleBarHitTestProvider) {
    // A window's title row from its controls, and the Accessibility veto of content under the pointer.
    resolver = TrackingWindowResolver::live(resolver.titleBarHeight);
  }
  // One configuration for the state machine's recogniser and pinch to close's own recognition.
  if (parts.makePinchToClose) pinchToClose_ = parts.makePinchToClose(parts.machine.configuration);
  // This moves parts.machine away, so the pinch handler has to read its configuration before this
  // line.
  machine_ = std::make_unique<GestureStateMachine>(std::move(parts.machine));
  executor_ = GestureActionExecutor::make(std::move(parts.executor));
}

GestureManager::~GestureManager() {
  // The source is shared and may outlive the manager, so its event callbacks are detached here.
  if (source_) {
    source_->onEvent = nullptr;
    source_->onProtectedInput = nullptr;
  }
}

void GestureManager::wire() {
  std::weak_ptr<GestureManager> weak = weak_from_this();
  machine_->onIntent = [weak](const GestureStateMachineIntent& intent) {
    if (auto self = weak.lock()) self->route(intent);
  };
}

void GestureManager::observeAvailability() {
  auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  if (!center) return;
  std::weak_ptr<GestureManager> weak = weak_from_this();
  availabilityObservers_.push_back(center->addObserver(kLibrarySnapshotDidChangeNotification,
                                                       [weak](const platform::Notification& n) {
                                                         // A graph that feeds another snapshot box (a test's or
                                                         // a preview's) says nothing about our settings.
                                                         if (SnapshotSenders::isForeign(n.object)) return;
                                                         if (auto self = weak.lock()) self->refreshAvailability();
                                                       }));
  availabilityObservers_.push_back(center->addObserver(ExecutionAvailabilityController::didChangeNotification,
                                                       [weak](const platform::Notification&) {
                                                         if (auto self = weak.lock()) self->refreshAvailability();
                                                       }));
}

// --- Monitoring -------------------------------------------------------------------------------------------

void GestureManager::startMonitoring() {
  // The source is made once and kept through stopMonitoring(), so a later start reuses it with its
  // callbacks in place. A factory that returned null is asked again on the next start.
  if (!source_) {
    source_ = makeEventSource_ ? makeEventSource_()
                               : GestureEventSource::make(OwnWindowProtection::isOverOwnWindow,
                                                          GestureTapDecider::Environment::live());
    if (source_) {
      std::weak_ptr<GestureManager> weak = weak_from_this();
      source_->onEvent = [weak](const platform::Event& e) {
        if (auto self = weak.lock()) self->handle(e);
      };
      source_->onProtectedInput = [weak] {
        // Protected input ends the pinch handler's sequence as well as the machine's, since either
        // may be following the current gesture.
        auto self = weak.lock();
        if (!self) return;
        if (self->pinchToClose_) self->pinchToClose_->endSequence();
        self->machine_->cancelActiveInput();
      };
      source_->gestureSessionTrackingProvider = [weak] {
        auto self = weak.lock();
        return self && !self->machine_->sessionState().isIdle();
      };
      // The surface is looked up on each call, so one set or replaced after this wiring is picked
      // up. Without a surface the providers below answer no rectangles, no middle click, no
      // modifiers and not exclusive.
      auto surfaceOf = [weak]() -> std::shared_ptr<ExplicitGestureTargetProviding> {
        auto self = weak.lock();
        return self ? self->machine_->explicitTargetProvider.lock() : nullptr;
      };
      source_->explicitTargetRectsProvider = [surfaceOf] {
        auto surface = surfaceOf();
        return surface ? surface->explicitTargetRects() : std::vector<Rect>{};
      };
      source_->explicitMiddleClickAssignedProvider = [surfaceOf] {
        auto surface = surfaceOf();
        return surface && surface->hasAssignedAction(ExplicitGesture::middleClick());
      };
      source_->explicitHeldModifiersProvider = [surfaceOf]() -> std::uint64_t {
        auto surface = surfaceOf();
        return surface ? surface->explicitHeldModifiers() : 0;
      };
      source_->explicitTargetsExclusiveProvider = [surfaceOf] {
        auto surface = surfaceOf();
        return surface && surface->explicitTargetsExclusive();
      };
    }
  }
  // A second start restarts the taps: the source's start stops any previous ones first.
  if (source_) source_->start();
  monitoring_ = true;
  if (windowDragManager_) windowDragManager_->updateObservers(monitoring_ && dragToPaletteAvailable_());
  Logger::info("[GestureManager] Started");
}

void GestureManager::stopMonitoring() {
  if (pinchToClose_) pinchToClose_->reset();
  pinchOwnsSequence_ = false;
  // Input is stopped before sessions are ended, so that no tap feeds the machine while it is being
  // reset.
  if (source_) source_->stop();
  monitoring_ = false;
  if (windowDragManager_) {
    windowDragManager_->setNeeds({});
    windowDragManager_->linkedTracker().stop();
    windowDragManager_->removeTaps();
  }
  // resetSession() hands back the explicit target of the session it ended, if there was one, so
  // that the surface can still be told about the end.
  endExplicitSession(machine_->resetSession());
  machine_->reset(false);
  executor_->endSession(false);
  Logger::info("[GestureManager] Stopped");
}

void GestureManager::refreshAvailability() {
  if (!monitoring_) return;
  // Losing permission ends a followed pinch even when the taps themselves need no change.
  if (pinchToClose_ && !pinchToCloseAllowed_()) pinchToClose_->endSequence();
  // The taps were reinstalled: input of a session in progress may never finish, so every session ends.
  if (source_ && source_->refresh()) {
    if (pinchToClose_) pinchToClose_->reset();
    endEverySession();
  }
  // monitoring_ is read again because ending a session calls out to the surface, which could have
  // stopped monitoring meanwhile; the watcher must not be switched on again then.
  if (monitoring_ && windowDragManager_) windowDragManager_->updateObservers(dragToPaletteAvailable_());
}

void GestureManager::endEverySession() {
  endExplicitSession(machine_->resetSession());
  machine_->reset(false);
  executor_->endSession(false);
}

void GestureManager::endExplicitSession(const std::optional<ExplicitGestureTarget>& target) {
  if (!target) return;
  if (auto surface = machine_->explicitTargetProvider.lock()) surface->explicitGestureSessionDidEnd(*target);
}

void GestureManager::cancelActiveSession() { endExplicitSession(machine_->resetSession()); }

void GestureManager::cursorPreviewDidDismiss() {
  executor_->endSession(true);
  machine_->reset(false);
}

// --- Events and intents -----------------------------------------------------------------------------------

void GestureManager::handle(const platform::Event& event) {
  if (event.type == platform::EventType::magnify && pinchToClose_) {
    handleMagnify(event);
    return;
  }
  machine_->handle(event);
}

void GestureManager::handleMagnify(const platform::Event& event) {
  using platform::EventPhase;
  // A new pinch drops a claim left over from one whose end never arrived.
  if (event.phase & EventPhase::began) pinchOwnsSequence_ = false;
  // Over a surface that takes gestures itself the pinch is the surface's.
  platform::Point location = event.location;
  // An event without a usable location falls back to the pointer's position. If that is not finite
  // either, the surface test is skipped and the pinch counts as free.
  if (!std::isfinite(location.x) || !std::isfinite(location.y)) {
    auto* events = platform::Platform::installed() ? platform::Platform::current().events : nullptr;
    if (events) location = events->pointerLocation();
  }
  bool surfaceFree = true;
  if (std::isfinite(location.x) && std::isfinite(location.y)) {
    auto surface = machine_->explicitTargetProvider.lock();
    surfaceFree = !ExplicitGestureTargets::containsExplicitSurface(surface.get(), location);
  }
  // The handler is told whether it may track: not while a machine session is running or over an
  // explicit surface.
  const bool mayTrack = machine_->sessionState().isIdle() && surfaceFree;
  // Suppose the began event is not claimed: the machine gets it. If a changed event is then
  // claimed, the machine cancels its input once and ownership starts. A later changed event the
  // handler does not claim is still withheld, because ownership holds until the pinch ends or is
  // cancelled.
  if (pinchToClose_->handleMagnify(event, mayTrack)) {
    // The state machine lets go of the pinch it may have started.
    if (!pinchOwnsSequence_) machine_->cancelActiveInput();
  } else if (!pinchOwnsSequence_) {
    machine_->handle(event);
    return;
  }
  // The closing event of an owned pinch releases the claim but is not passed on, since the machine
  // let go of that pinch already.
  if (event.phase & EventPhase::ended) {
    pinchOwnsSequence_ = false;
  } else {
    pinchOwnsSequence_ = !(event.phase & EventPhase::cancelled);
  }
}

void GestureManager::route(const GestureStateMachineIntent& intent) {
  using K = GestureStateMachineIntent::Kind;
  // Set before any dispatch so that the executor call made below runs with this session's context.
  executor_->pendingExecutionContext = machine_->analyticsContext();
  // Sessions on an explicit surface's card go to the surface, which owns their feedback and action.
  if (const auto& target = machine_->explicitTarget(); target && intent.kind != K::hotkeyTriggerChanged) {
    // When the surface is gone the intent is dropped; it must not fall through to the executor,
    // which handles window sessions.
    auto surface = machine_->explicitTargetProvider.lock();
    if (!surface) return;
    switch (intent.kind) {
      case K::sessionStarted: surface->explicitGestureSessionDidStart(*target); break;
      case K::preview:
        // A preview without a layout reports an empty selection, even if the machine still holds
        // one.
        surface->explicitGestureSelectionDidChange(intent.layout ? machine_->explicitSelection() : std::nullopt,
                                                   *target);
        break;
      case K::commit:
        // A commit with nothing selected still has to close the session, so the surface gets the
        // end call instead.
        if (const auto& selection = machine_->explicitSelection()) {
          surface->commitExplicitGesture(*selection, *target);
        } else {
          surface->explicitGestureSessionDidEnd(*target);
        }
        break;
      case K::cancel:
      case K::end: surface->explicitGestureSessionDidEnd(*target); break;
      case K::hotkeyTriggerChanged: break;
    }
    return;
  }
  switch (intent.kind) {
    case K::sessionStarted: executor_->sessionStarted(intent.window, intent.source); break;
    case K::preview: executor_->preview(intent.layout, intent.window, intent.source); break;
    case K::commit:
      if (intent.layout) executor_->commit(*intent.layout, intent.window, intent.source);
      break;
    case K::hotkeyTriggerChanged: executor_->hotkeyTriggerChanged(intent.isActive, intent.centersPreview); break;
    case K::cancel:
    case K::end: executor_->endSession(true); break;
  }
}

}  // namespace quillmere
