#include "kit/gestures/GestureActionExecutor.h"

#include "core/appearance/AppearanceSettings.h"
#include "core/services/Geometry.h"
#include "core/services/HapticFeedback.h"
#include "core/services/Logger.h"
#include "core/services/ScreenUtility.h"
#include "kit/analytics/ActionAnalytics.h"
#include "kit/execution/CycleResolution.h"
#include "kit/execution/FramePlanner.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "kit/execution/WindowScreen.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using platform::Point;
using platform::Rect;

namespace {

std::uint32_t displayIDOf(const std::optional<platform::Screen>& screen) { return screen ? screen->displayID : 0; }

ActionID windowControlID(const WindowControlAction& action) {
  switch (static_cast<WindowControlAction::Value>(action)) {
    case WindowControlAction::fullScreen: return ActionID("core.fullscreen.entireScreen");
    case WindowControlAction::minimize: return ActionID("core.window.minimize");
    default: return ActionID("core.window.closeWindow");
  }
}

// Waits for the task a record depends on, then writes the gesture's one record.
platform::Task<void> recordGestureOperation(std::shared_ptr<GestureActionExecutor::AnalyticsOperation> operation,
                                            ProductAnalytics* analytics, bool cancelled) {
  if (operation->pendingTask.valid() && !operation->pendingTask.done()) {
    try {
      co_await operation->pendingTask.completion();
    } catch (...) {
      // The dispatch stored its own ending in the operation.
    }
  }
  if (!analytics) co_return;
  if (operation->result) {
    analytics->recordActionExecuted(analyticsOutcomeWord(*operation->result), operation->context,
                                    analyticsRefusalReasonWord(*operation->result));
  } else if (operation->failureCancelled) {
    analytics->recordActionExecuted(*operation->failureCancelled ? "cancelled" : "failed", operation->context);
  } else if (cancelled) {
    analytics->recordActionExecuted("cancelled", operation->context);
  }
}

}  // namespace

GestureActionExecutor::PreviewTargetIdentity GestureActionExecutor::PreviewTargetIdentity::of(const Window& window) {
  if (auto id = window.windowId()) return {*id};
  return {&window};
}

// --- Construction -----------------------------------------------------------------------------------------

void GestureActionExecutor::Dependencies::fillDefaults() {
  if (!executionSettingsProvider) executionSettingsProvider = [] { return TriggerExecutionSettings{}; };
  if (!discreteCommitOnlyProvider) discreteCommitOnlyProvider = [] { return false; };
  if (!isFullscreenProvider) isFullscreenProvider = [](const Window& w) { return w.isFullscreen(); };
  if (!linkedResizeActiveProvider) linkedResizeActiveProvider = [] { return false; };
  if (!screenProvider) {
    screenProvider = [](const WindowRef& w) {
      auto s = WindowScreen::screen(w, std::nullopt);
      return s ? s : WindowScreen::mainScreen();
    };
  }
  if (!windowFrameProvider) windowFrameProvider = [](const Window& w) { return w.frame(); };
  if (!mouseLocationProvider) {
    mouseLocationProvider = [] {
      auto* events = platform::Platform::installed() ? platform::Platform::current().events : nullptr;
      return events ? events->pointerLocation() : Point{};
    };
  }
  if (!warpCursor) {
    warpCursor = [](Point p) {
      if (platform::Platform::installed() && platform::Platform::current().events) platform::Platform::current().events->warpPointer(p);
    };
  }
  if (!haptic) haptic = [] { HapticFeedback::performer().perform(HapticPlace::windowGesture); };
  if (!previewCloseDelay) previewCloseDelay = [] { return Appearance::current().motion.previewCloseDelay; };
  if (!activateWindow) activateWindow = [](const WindowRef& w) {
    if (w) WindowActivator::shared().activate(*w, false);
  };
  if (!now) {
    now = [] {
      auto* clock = platform::Platform::installed() ? platform::Platform::current().clock : nullptr;
      return clock ? platform::toSeconds(clock->uptime()) : 0.0;
    };
  }
  if (!currentDate) {
    currentDate = [] {
      auto* clock = platform::Platform::installed() ? platform::Platform::current().clock : nullptr;
      return clock ? clock->now() : std::chrono::system_clock::now();
    };
  }
  if (!resultPresenter) resultPresenter = [](const ActionResult&, TriggerSource) {};
  if (!productAnalytics) productAnalytics = &ProductAnalytics::shared();
  if (!loop && platform::Platform::installed()) loop = platform::Platform::current().mainLoop;
}

std::shared_ptr<GestureActionExecutor> GestureActionExecutor::make(Dependencies dependencies) {
  return std::shared_ptr<GestureActionExecutor>(new GestureActionExecutor(std::move(dependencies)));
}

GestureActionExecutor::GestureActionExecutor(Dependencies dependencies) : deps_(std::move(dependencies)) {
  deps_.fillDefaults();
}

GestureActionExecutor::~GestureActionExecutor() = default;

CursorPreviewOverlay* GestureActionExecutor::label() {
  if (!cursorPreviewWindow_ && deps_.cursorPreviewWindowProvider) cursorPreviewWindow_ = deps_.cursorPreviewWindowProvider();
  return cursorPreviewWindow_.get();
}

TriggerPresentationPolicy GestureActionExecutor::policy(TriggerSource source) const {
  return deps_.executionSettingsProvider().presentationPolicy(source);
}

void GestureActionExecutor::clearLastPreview() {
  lastProposedAction_.reset();
  lastPreviewScreenDisplayID_.reset();
  lastPreviewTargetIdentity_.reset();
}

void GestureActionExecutor::closeAndClear() {
  if (deps_.previewController) deps_.previewController->close();
  if (auto* l = label()) l->dismiss(true, false, 0);
  clearLastPreview();
  pendingClose_.cancel();
}

// --- Session ----------------------------------------------------------------------------------------------

void GestureActionExecutor::sessionStarted(const WindowRef& window, TriggerSource source) {
  cancelFinalLink();
  finishAnalyticsOperation(true);
  pendingExecutionContext.reset();
  deps_.activateWindow(window);
  shouldHideCursorDuringCurrentSession_ = policy(source).hidesCursor;
  clearLastPreview();
  liveApplyStart_.reset();
  hasAppliedLiveDuringCurrentSession_ = false;
  if (auto* l = label()) l->beginSession(false);
}

void GestureActionExecutor::schedulePreviewClose() {
  pendingClose_.cancel();
  if (!deps_.loop) return;
  std::weak_ptr<GestureActionExecutor> weak = weak_from_this();
  pendingClose_ = deps_.loop->after(platform::seconds(deps_.previewCloseDelay()), [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->deps_.previewController) self->deps_.previewController->close();
    if (auto* l = self->label()) l->dismiss(false, false, 0);
  });
}

void GestureActionExecutor::preview(const std::optional<Action>& layout, const WindowRef& window, TriggerSource source) {
  pendingClose_.cancel();
  if (!layout || !window) {
    schedulePreviewClose();
    clearLastPreview();
    return;
  }
  const bool wasCycle = layout->kind() == Action::Kind::cycle;
  Action action = *layout;
  if (wasCycle) {
    auto member = CycleResolution::resolveAction(*layout, window, std::nullopt);
    if (!member) {
      schedulePreviewClose();
      clearLastPreview();
      return;
    }
    action = *member;
  }
  const auto flags = policy(source);
  const bool discreteOnly = deps_.discreteCommitOnlyProvider();
  // A source outside the presentation settings shows nothing and records nothing.
  if (!flags.isGestureSource && !flags.usesPresentation) return;
  operationFor(*layout, source, std::nullopt);

  const Point pointer = deps_.mouseLocationProvider();
  const auto screen = deps_.screenProvider(window);
  const std::optional<std::uint32_t> displayID = screen ? std::optional(displayIDOf(screen)) : std::nullopt;
  const auto identity = PreviewTargetIdentity::of(*window);
  if (lastProposedAction_ && *lastProposedAction_ == action && lastPreviewScreenDisplayID_ == displayID &&
      lastPreviewTargetIdentity_ == identity) {
    return;  // already on screen
  }
  lastProposedAction_ = action;
  lastPreviewScreenDisplayID_ = displayID;
  lastPreviewTargetIdentity_ = identity;

  if (shouldHideCursorDuringCurrentSession_ && !hasActivatedCursorHideInCurrentSession_) {
    hasActivatedCursorHideInCurrentSession_ = true;
    if (auto* l = label()) l->beginSession(true);
  }
  if (!screen) return;
  deps_.haptic();
  if (flags.previewsFirst) {
    if (deps_.previewController) deps_.previewController->open(*screen, window, action, std::nullopt);
    if (auto* l = label()) l->show(action, shouldHideCursorDuringCurrentSession_, pointer);
    return;
  }
  if (auto* l = label()) l->show(action, shouldHideCursorDuringCurrentSession_, pointer);
  if (deps_.previewController) deps_.previewController->close();
  if (action.kind() == Action::Kind::layout && !wasCycle && flags.appliesLive && !discreteOnly &&
      !deps_.isFullscreenProvider(*window)) {
    applyLive(action, window, source);
  }
}

void GestureActionExecutor::hotkeyTriggerChanged(bool isActive, bool centersPreview) {
  if (isActive == isHotkeyCursorHidden_) return;
  isHotkeyCursorHidden_ = isActive;
  auto* l = label();
  const bool centred = centersPreview && isActive;
  if (l) {
    const auto mode = centred ? CursorPreviewOverlay::OverlayMode::centered : CursorPreviewOverlay::OverlayMode::followMouse;
    if (l->activeMode != mode) {
      l->activeMode = mode;
      if (centred) l->updateFrame();
    }
  }
  if (isActive) {
    shouldHideCursorDuringCurrentSession_ = false;
    if (l) l->beginSession(false);
  } else if (l) {
    l->dismiss(true, false, 0);
  }
}

void GestureActionExecutor::commit(const Action& layout, const WindowRef& window, TriggerSource source) {
  if (shouldHideCursorDuringCurrentSession_ && !hasActivatedCursorHideInCurrentSession_) {
    hasActivatedCursorHideInCurrentSession_ = true;
    if (auto* l = label()) l->beginSession(true);
  }
  const double now = deps_.now();
  if (lastCommitTime_ && now - *lastCommitTime_ < rapidFireInterval) {
    ++rapidFireCount_;
  } else {
    rapidFireCount_ = 0;
  }
  lastCommitTime_ = now;

  switch (layout.kind()) {
    case Action::Kind::windowControl: commitWindowControlAction(*layout.windowControl(), window, source); return;
    case Action::Kind::layout: break;
    default: commitDispatchAction(layout, window, source); return;
  }

  const auto screen = deps_.screenProvider(window);
  if (isHotkeyCursorHidden_ && screen) {
    // The warp takes global top-left coordinates; the visible frame is AppKit's (y up from the bottom).
    const Rect v = screen->visibleFrame;
    const double top = ScreenGeometry::globalFrame(*screen).minY() + ScreenGeometry::topInset(*screen);
    deps_.warpCursor(Point{v.midX(), top + v.height() / 2});
  }
  const auto flags = policy(source);
  if (!deps_.discreteCommitOnlyProvider() && flags.appliesLive && hasAppliedLiveDuringCurrentSession_) {
    // Already on the window: the live session is finished instead of applying it again.
    scheduleFinalLink(window);
    hasAppliedLiveDuringCurrentSession_ = false;
    finishAnalyticsOperation(false);
    if (auto* l = label()) l->dismiss(true, false, 0);
    clearLastPreview();
    pendingClose_.cancel();
    return;
  }
  Logger::info("[ActionExecutor] Committing layout: " + layout.description());
  if (!window || !screen) {
    auto operation = operationFor(layout, source, std::nullopt);
    ActionResult failed = ActionResult::of(ActionResult::Outcome::failed);
    operation->result = failed;
    finishAnalyticsOperation(false);
    return;
  }
  // A layout that would leave the window where it is is not dispatched: it would only cost a write.
  const Rect current = deps_.windowFrameProvider(*window);
  const Rect target = FramePlanner().plan(*layout.layout(), window, *screen, current).targetFrame;
  if (framesMatch(target, current)) {
    Logger::info("[ActionExecutor] Skipped no-op commit: frames match " + describeRect(target));
    auto operation = operationFor(layout, source, std::nullopt);
    operation->result = ActionResult::of(ActionResult::Outcome::noOp);
    finishAnalyticsOperation(false);
    if (deps_.previewController) deps_.previewController->close();
    if (auto* l = label()) l->dismiss(true, false, 0);
    clearLastPreview();
    pendingClose_.cancel();
    return;
  }
  if (rapidFireCount_ >= 2) {
    if (deps_.previewController) deps_.previewController->close();
    if (auto* l = label()) l->dismiss(true, false, 0);
    dispatch(layout, layout.actionID(), window, source, std::nullopt, true);
    return;
  }
  if (deps_.previewController) deps_.previewController->close();
  dispatch(layout, layout.actionID(), window, source, std::nullopt, true);
  if (auto* l = label()) l->dismiss(true, false, 0);
  clearLastPreview();
  pendingClose_.cancel();
}

bool GestureActionExecutor::framesMatch(const Rect& a, const Rect& b) {
  return isApproximatelyEqual(a, b, 1.0);
}

void GestureActionExecutor::commitWindowControlAction(const WindowControlAction& action, const WindowRef& window,
                                                      TriggerSource source) {
  Logger::info("[ActionExecutor] Committing system action: " + std::string(action.name()));
  closeAndClear();
  dispatch(Action(action), windowControlID(action), window, source, std::nullopt, true);
}

void GestureActionExecutor::commitDispatchAction(const Action& action, const WindowRef& window, TriggerSource source) {
  Logger::info("[ActionExecutor] Committing dispatch action: " + action.description());
  closeAndClear();
  dispatch(action, action.actionID(), window, source, std::nullopt, true);
}

void GestureActionExecutor::applyLive(const Action& layout, const WindowRef& window, TriggerSource source) {
  ++resizeToken_;
  hasAppliedLiveDuringCurrentSession_ = true;
  const auto identity = PreviewTargetIdentity::of(*window);
  if ((!liveApplyStart_ || !(liveApplyStart_->identity == identity)) && deps_.linkedResizeActiveProvider()) {
    liveApplyStart_ = LiveApplyStart{identity, window, deps_.windowFrameProvider(*window), deps_.currentDate(), source};
  }
  lastResizeTask_ = dispatch(layout, layout.actionID(), window, source, resizeToken_, false);
}

void GestureActionExecutor::endSession(bool finishingLiveApply) {
  if (finishingLiveApply) {
    if (liveApplyStart_) scheduleFinalLink(liveApplyStart_->window);
  } else {
    cancelFinalLink();
  }
  finishAnalyticsOperation(true);
  pendingExecutionContext.reset();
  pendingClose_.cancel();
  rapidFireCount_ = 0;
  lastCommitTime_.reset();
  hasActivatedCursorHideInCurrentSession_ = false;
  hasAppliedLiveDuringCurrentSession_ = false;
  liveApplyStart_.reset();
  if (deps_.previewController) deps_.previewController->close();
  if (auto* l = label()) l->dismiss(true, true, 0);
  clearLastPreview();
}

// --- The final link ------------------------------------------------------------------------------------

namespace {

// Neighbours move once, after the last live write, and only when that write succeeded; the gesture's
// record waits for this and reports how the link ended.
platform::Task<void> runGestureFinalLink(platform::TaskHandle lastResize,
                                         std::shared_ptr<GestureActionExecutor::AnalyticsOperation> operation,
                                         GestureActionExecutor::LiveApplyLinker linker,
                                         GestureActionExecutor::LiveApplyStart start,
                                         std::function<void(const ActionResult&, TriggerSource)> presenter) {
  if (lastResize.valid() && !lastResize.done()) {
    try {
      co_await lastResize.completion();
    } catch (...) {
      // The live write stored its own ending in the operation.
    }
  }
  const bool cancelledBeforeLinking = co_await platform::isCancelled();
  if (cancelledBeforeLinking) co_return;
  if (!operation || !operation->result || operation->result->outcome != ActionResult::Outcome::success) co_return;
  std::optional<LinkedResizeCoordinator::Outcome> outcome;
  try {
    auto linking = linker(start.window, start.frame, start.startedAt);
    outcome = co_await std::move(linking);
  } catch (...) {
    // A link that could not run leaves the live result as the gesture's outcome.
    co_return;
  }
  // A new gesture may have started while the neighbours were being moved: its record is not ours to touch.
  const bool cancelled = co_await platform::isCancelled();
  if (!outcome || cancelled) co_return;
  if (outcome->writeResult == WindowWriteResult::success) {
    ActionResult& result = *operation->result;
    result.updatedFrame = outcome->leaderFrame;
    result.toastAlreadyShown = false;
    result.automationNotPermitted = false;
    result.accessibilityNotPermitted = false;
    operation->failureCancelled.reset();
    co_return;
  }
  ActionResult failure = ActionResult::fromWriteResult(outcome->writeResult, false);
  const bool partial =
      !outcome->linkedChanges.empty() || !isApproximatelyEqual(outcome->leaderFrame, start.frame, 2.0);
  if (partial) {
    failure.outcome = ActionResult::Outcome::partial;
    failure.analyticsOutcome = "partial";
  }
  failure.updatedFrame = outcome->leaderFrame;
  failure.analyticsContext = operation->result->analyticsContext;
  if (presenter) presenter(failure, start.source);
  operation->result = std::move(failure);
  operation->failureCancelled.reset();
}

}  // namespace

void GestureActionExecutor::cancelFinalLink() {
  finalLinkTask_.cancel();
  finalLinkTask_ = {};
}

void GestureActionExecutor::scheduleFinalLink(const WindowRef& window) {
  if (liveApplyStart_ && window && liveApplyStart_->identity == PreviewTargetIdentity::of(*window) &&
      deps_.liveApplyLinker && deps_.loop) {
    finalLinkTask_.cancel();
    finalLinkTask_ = platform::spawn(*deps_.loop, runGestureFinalLink(lastResizeTask_, analyticsOperation_,
                                                                      deps_.liveApplyLinker, *liveApplyStart_,
                                                                      deps_.resultPresenter));
    if (analyticsOperation_ && !analyticsOperation_->isFinished) analyticsOperation_->pendingTask = finalLinkTask_;
  }
  liveApplyStart_.reset();
}

// --- Dispatch and the usage record ------------------------------------------------------------------------

std::shared_ptr<GestureActionExecutor::AnalyticsOperation> GestureActionExecutor::operationFor(
    const Action& action, TriggerSource source, std::optional<ProductAnalytics::ExecutionContext> context) {
  if (!context) context = pendingExecutionContext;
  if (!context) context = deps_.productAnalytics->executionContext(analyticsAction(action), source);
  if (!analyticsOperation_) {
    analyticsOperation_ = std::make_shared<AnalyticsOperation>();
    analyticsOperation_->context = *context;
  } else if (analyticsOperation_->sequence == 0) {
    analyticsOperation_->context = *context;
  }
  return analyticsOperation_;
}

void GestureActionExecutor::finishAnalyticsOperation(bool cancelled) {
  if (!analyticsOperation_ || analyticsOperation_->isFinished) return;
  auto operation = std::move(analyticsOperation_);
  analyticsOperation_.reset();
  operation->isFinished = true;
  if (!deps_.loop) return;
  platform::spawn(*deps_.loop, recordGestureOperation(operation, deps_.productAnalytics, cancelled));
}

platform::Task<void> runGestureDispatch(std::weak_ptr<GestureActionExecutor> executor, GestureActionExecutor::Dispatch d) {
  auto& op = *d.operation;
  if (d.token) {
    auto self = executor.lock();
    if (!self || *d.token != self->resizeToken_) {
      // Superseded by a newer live apply before it ran.
      if (d.number == op.sequence) op.failureCancelled = true;
      co_return;
    }
  }
  std::optional<ActionResult> result;
  std::exception_ptr error;
  {
    auto self = executor.lock();
    if (!self || !self->deps_.actionApplyHandler) co_return;
    auto handler = self->deps_.actionApplyHandler;
    self.reset();
    try {
      auto task = handler(d.request);
      result = co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (result) {
    if (d.number == op.sequence) {
      op.result = *result;
      op.failureCancelled.reset();
      op.context = result->analyticsContext ? *result->analyticsContext : d.context;
    }
    if (d.isCommit || result->automationNotPermitted || result->accessibilityNotPermitted) {
      if (auto self = executor.lock()) self->deps_.resultPresenter(*result, d.source);
    }
    co_return;
  }
  if (d.number == op.sequence) {
    op.result.reset();
    const ActionExecutionFailure::Unwrapped unwrapped = ActionExecutionFailure::unwrap(error);
    op.failureCancelled = unwrapped.isCancellation();
    op.context = unwrapped.analyticsContext ? *unwrapped.analyticsContext : d.context;
  }
}

platform::TaskHandle GestureActionExecutor::dispatch(const Action& action, const ActionID& id, const WindowRef& window,
                                                     TriggerSource source, std::optional<int> token, bool isCommit) {
  ProductAnalytics::ExecutionContext context =
      pendingExecutionContext ? *pendingExecutionContext
                              : deps_.productAnalytics->executionContext(analyticsAction(action), source);
  auto operation = operationFor(action, source, context);
  operation->sequence += 1;
  operation->context = context;

  ActionExecutionRequest request;
  request.actionID = id;
  request.source = source;
  request.window = window;
  request.screen = deps_.screenProvider(window);
  request.analyticsContext = context;
  request.recordsAnalytics = false;

  platform::TaskHandle task;
  if (deps_.loop) {
    Dispatch d{operation, operation->sequence, std::move(request), context, source, token, isCommit};
    task = platform::spawn(*deps_.loop, runGestureDispatch(weak_from_this(), std::move(d)));
  }
  operation->pendingTask = task;
  if (isCommit) finishAnalyticsOperation(false);
  return task;
}

}  // namespace quillmere
