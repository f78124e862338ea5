/*
 * Turns the progress of a gesture into what the user sees: a bubble, or a card that shows the
 * action itself. The state only decides and returns effects; the presenter posts them to the main
 * queue and applies them there. A show effect starts a coroutine that waits for the anchor and
 * then presents the action current by that time, while later changes update what is already up.
 * The session number grows with every begin, and late work compares it before acting, so a client
 * calls begin first and hands the number back to hide or dismiss.
 */
#include "kit/dock/DockGestureFeedbackPresenter.h"

#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/overlays/OverlayServices.h"

namespace quillmere {

using platform::Rect;
using Effect = DockGestureFeedbackState::Effect;

// ---- State ----------------------------------------------------------------------------------------------

std::int64_t DockGestureFeedbackState::begin(std::optional<Rect> frame) {
  // The number grows before anything else is set and finish leaves it alone, so a closing effect
  // that is already posted still matches until the next begin.
  ++session;
  isOpen = true;
  iconFrame = frame;
  shown.reset();
  isLaunching = false;
  return session;
}

std::vector<Effect> DockGestureFeedbackState::update(const std::optional<ActionID>& actionID) {
  // While launching, shown keeps its last action, so finish can still return a closing effect for
  // it.
  if (!isOpen || isLaunching) return {};
  // With A shown, an absent or unknown action clears shown and hides; if B follows, it counts as a
  // fresh show with the icon frame, not as a change.
  if (!actionID || !actionViewDescriptor(*actionID)) {
    if (!shown) return {};
    shown.reset();
    return {Effect::hide()};
  }
  if (shown == actionID) return {};
  // Read before shown is overwritten: none to A gives show, A to B gives change, and A to A has
  // already returned nothing.
  const bool changing = shown.has_value();
  shown = actionID;
  return {changing ? Effect::change(*actionID) : Effect::show(*actionID, iconFrame)};
}

void DockGestureFeedbackState::markLaunching() {
  if (isOpen) isLaunching = true;
}

std::vector<Effect> DockGestureFeedbackState::finish(std::int64_t number, Effect::Kind closing) {
  // If begin returned 4 and then 5, finish(4) leaves session 5 open and returns nothing.
  if (!isOpen || number != session) return {};
  const bool wasShown = shown.has_value();
  isOpen = false;
  iconFrame.reset();
  shown.reset();
  isLaunching = false;
  if (!wasShown) return {};
  return {closing == Effect::Kind::dismiss ? Effect::dismiss() : Effect::hide()};
}

// ---- Presenter ------------------------------------------------------------------------------------------

std::shared_ptr<LiveDockGestureFeedbackPresenter> LiveDockGestureFeedbackPresenter::make(
    bool rendersWindows, std::function<bool()> isReduceMotionEnabled) {
  return std::shared_ptr<LiveDockGestureFeedbackPresenter>(
      new LiveDockGestureFeedbackPresenter(rendersWindows, std::move(isReduceMotionEnabled)));
}

LiveDockGestureFeedbackPresenter::LiveDockGestureFeedbackPresenter(bool rendersWindows,
                                                                   std::function<bool()> isReduceMotionEnabled)
    : rendersWindows_(rendersWindows), isReduceMotionEnabled_(std::move(isReduceMotionEnabled)) {}

LiveDockGestureFeedbackPresenter::~LiveDockGestureFeedbackPresenter() { cancelTasks(); }

DockGestureBubbleController& LiveDockGestureFeedbackPresenter::controller() {
  if (!bubble_) bubble_ = DockGestureBubbleController::make();
  return *bubble_;
}

void LiveDockGestureFeedbackPresenter::cancelTasks() {
  showTask_.cancel();
  placementTask_.cancel();
}

void LiveDockGestureFeedbackPresenter::dismissBubble(bool reduceMotion) {
  if (!rendersWindows_) return;
  const auto& bubble = Appearance::current().dockBubble;
  if (reduceMotion) {
    controller().dismiss(DockBubbleCurve::easeIn, 1, DesignTokens::Animation::reducedMotionDuration);
  } else {
    controller().dismiss(DockBubbleCurve::easeIn, bubble.dismissScale, bubble.dismissDuration);
  }
}

void LiveDockGestureFeedbackPresenter::beginSession(bool centresOnCard, std::shared_ptr<DockGestureCardFeedback> card) {
  // The state's begin returns no closing effect, and effects still posted from the old session
  // fail the session check, so old visuals are cleared here, before the flags and card_ are
  // overwritten.
  if (isBubbleShown_ && rendersWindows_) dismissBubble(isReduceMotionEnabled_ && isReduceMotionEnabled_());
  if (isCardHandedAction_ && card_) card_->showAction(std::nullopt);
  isCardShown_ = false;
  isCardHandedAction_ = false;
  cancelTasks();
  placementTask_ = {};
  placementResult_.reset();
  showTask_ = {};
  centresOnCard_ = centresOnCard;
  card_ = std::move(card);
  presentedTarget_.reset();
  isBubbleShown_ = false;
  placement_ = nullptr;
  resolvedPlacement_.reset();
}

std::int64_t LiveDockGestureFeedbackPresenter::begin(const Rect& anchorFrame,
                                                     std::shared_ptr<DockGestureCardFeedback> card) {
  beginSession(true, std::move(card));
  return state_.begin(anchorFrame);
}

std::int64_t LiveDockGestureFeedbackPresenter::begin(std::optional<Rect> iconFrame,
                                                     DockGestureBubblePlacement placement) {
  beginSession(false, nullptr);
  const std::int64_t number = state_.begin(iconFrame);
  placement_ = std::move(placement);
  return number;
}

void LiveDockGestureFeedbackPresenter::update(const std::optional<ActionID>& actionID) {
  deliver(state_.update(actionID));
}

void LiveDockGestureFeedbackPresenter::markLaunching() { state_.markLaunching(); }

void LiveDockGestureFeedbackPresenter::hide(std::int64_t session) { finish(session, Effect::Kind::hide); }

void LiveDockGestureFeedbackPresenter::dismiss(std::int64_t session) { finish(session, Effect::Kind::dismiss); }

void LiveDockGestureFeedbackPresenter::finish(std::int64_t session, Effect::Kind effect) {
  // Tested before cancelTasks, so that a late call with an old number cannot cancel the tasks of
  // the session now open.
  if (!state_.isOpen || state_.session != session) return;
  cancelTasks();
  deliver(state_.finish(session, effect));
}

void LiveDockGestureFeedbackPresenter::deliver(std::vector<Effect> effects) {
  if (effects.empty()) return;
  const std::int64_t session = state_.session;
  const bool centresOnCard = centresOnCard_;
  std::weak_ptr<LiveDockGestureFeedbackPresenter> weak = weak_from_this();
  auto block = [weak, session, centresOnCard, effects = std::move(effects)] {
    auto self = weak.lock();
    if (self && self->state_.session == session) self->apply(effects, centresOnCard);
  };
  OverlayPlatform::post(std::move(block));
}

void LiveDockGestureFeedbackPresenter::apply(const std::vector<Effect>& effects, bool centresOnCard) {
  const bool reduceMotion = isReduceMotionEnabled_ && isReduceMotionEnabled_();
  for (const Effect& effect : effects) {
    switch (effect.kind) {
      case Effect::Kind::show: {
        showTask_.cancel();
        platform::MainLoop* loop = OverlayPlatform::mainLoop();
        if (!loop) break;
        showTask_ = platform::spawn(*loop, runDockBubbleShow(weak_from_this(), state_.session, effect.iconFrame,
                                                             centresOnCard, reduceMotion));
        break;
      }
      case Effect::Kind::change:
        // Without a target the show task is still waiting. If A was to be shown and B comes now,
        // nothing is done here, because the task reads state_.shown at its end and presents B.
        if (presentedTarget_ && effect.actionID) present(*effect.actionID, reduceMotion);
        break;
      case Effect::Kind::hide:
        showTask_.cancel();
        // In an open session the placement goes on, so that a later show can use its answer; it is
        // cancelled once finish has closed the session.
        if (!state_.isOpen) placementTask_.cancel();
        presentedTarget_.reset();
        isBubbleShown_ = false;
        if (rendersWindows_) controller().hideImmediately();
        break;
      case Effect::Kind::dismiss:
        showTask_.cancel();
        if (!state_.isOpen) placementTask_.cancel();
        presentedTarget_.reset();
        isBubbleShown_ = false;
        isCardShown_ = false;
        isCardHandedAction_ = false;
        if (card_) card_->showAction(std::nullopt);
        dismissBubble(reduceMotion);
        break;
    }
  }
}

void LiveDockGestureFeedbackPresenter::present(const ActionID& action, bool reduceMotion) {
  isCardHandedAction_ = card_ != nullptr;
  if (card_) {
    isCardShown_ = card_->showAction(action);
    if (isCardShown_) {
      if (isBubbleShown_) dismissBubble(reduceMotion);
      isBubbleShown_ = false;
      return;
    }
  } else {
    isCardShown_ = false;
  }
  if (!presentedTarget_) return;
  if (isBubbleShown_) {
    if (rendersWindows_) controller().change(action, reduceMotion);
    return;
  }
  isBubbleShown_ = true;
  if (rendersWindows_)
    controller().show(action, presentedTarget_->frame, presentedTarget_->centresOnCard, DockLayout::current().orientation,
                      reduceMotion);
}

platform::Future<LiveDockGestureFeedbackPresenter::AnchorResult> LiveDockGestureFeedbackPresenter::placementFuture() {
  // The provider is asked at the first show, not at begin. The future is kept, so a hide followed
  // by another show waits for the same answer; with no provider or loop it resolves to none at
  // once.
  if (!placementResult_) {
    platform::Promise<AnchorResult> result;
    placementResult_ = result.future();
    platform::MainLoop* loop = OverlayPlatform::mainLoop();
    if (placement_ && loop) {
      placementTask_ = platform::spawn(*loop, placement_(), result);
    } else {
      result.set(AnchorResult{});
    }
  }
  return *placementResult_;
}

// The one presentation of a session's first action: waits for the placement, then shows the newest action.
platform::Task<void> runDockBubbleShow(std::weak_ptr<LiveDockGestureFeedbackPresenter> weak, std::int64_t session,
                                       std::optional<Rect> frame, bool centresOnCard, bool reduceMotion) {
  using Self = LiveDockGestureFeedbackPresenter;
  // Two layers of optional: an empty outer one means no answer yet, an empty inner one means there
  // is no separate anchor and the passed frame applies.
  std::optional<Self::AnchorResult> anchor;
  {
    auto self = weak.lock();
    if (!self) co_return;
    anchor = self->resolvedPlacement_;
  }
  if (!anchor) {
    platform::Future<Self::AnchorResult> future;
    platform::TaskHandle placementTask;
    {
      // The strong reference ends with this block, before the wait; held across co_await, it would
      // keep the presenter alive until the placement answers. The task handle is copied because
      // beginSession replaces the member.
      auto self = weak.lock();
      if (!self) co_return;
      future = self->placementFuture();
      placementTask = self->placementTask_;
    }
    Self::AnchorResult value;
    bool failed = false;
    try {
      value = co_await future;
    } catch (...) {
      failed = true;
    }
    const bool cancelled = co_await platform::isCancelled();
    auto self = weak.lock();
    if (!self) co_return;
    if (cancelled || failed || placementTask.isCancelled()) {
      anchor = Self::AnchorResult{};
    } else if (self->state_.session == session) {
      // Stored for this session only; an answer that arrives after a new begin would otherwise
      // place the next session's bubble at the old anchor.
      self->resolvedPlacement_ = value;
      anchor = value;
    } else {
      anchor = Self::AnchorResult{};
    }
  }
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return;
  auto self = weak.lock();
  // The session may have closed, been replaced or lost its action during the wait, so all of it is
  // tested again.
  if (!self || self->state_.session != session || !self->state_.isOpen || !self->state_.shown) co_return;
  if (*anchor) {
    self->presentedTarget_ = Self::Target{(*anchor)->anchorFrame, true};
    if ((*anchor)->card) self->card_ = (*anchor)->card;
  } else {
    self->presentedTarget_ = Self::Target{frame, centresOnCard};
  }
  self->present(*self->state_.shown, reduceMotion);
}

}  // namespace quillmere
