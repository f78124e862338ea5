// DockPreviewService, its gestures: the cards as explicit gesture targets and the actions their gestures
// run, the pointer and mouse monitors while the panel is up, and the pin a Dock-icon gesture holds.
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockPreviewServiceParts.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <unistd.h>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/AppEnvironment.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureExecutor.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/EventMonitor.h"

namespace quillmere {

using namespace dockpreview;

// ---- Explicit targets and card gestures ---------------------------------------------------------------

Rect DockPreviewService::cardRect(std::size_t index, const Rect& container, const DockPreviewGrid& grid) {
  // Lays cards out row by row from the container's top-left inset. The returned rectangle is the
  // whole grid cell, spacing included, so neighbouring cards meet edge to edge and a pointer
  // between two thumbnails still falls on a card. Hit testing, the target list and the icon
  // gesture's anchor all rely on this one formula.
  const double header = DockPreviewStyle::titleBand();
  const double cellWidth = grid.thumbnailSlot.width + DockPreviewStyle::cellSpacing;
  const double cellHeight = grid.thumbnailSlot.height + header + DockPreviewStyle::cellSpacing;
  // A column count below one is raised to one, because the remainder and division by it would
  // otherwise be undefined.
  const std::size_t columns = static_cast<std::size_t>(std::max(grid.columns, 1));
  // With three columns, index 4 gives column 1 and row 1: one cell across, one cell down.
  const double column = static_cast<double>(index % columns), row = static_cast<double>(index / columns);
  return Rect{container.minX() + DockPreviewStyle::contentInset + column * cellWidth,
              container.minY() + DockPreviewStyle::contentInset + row * cellHeight, cellWidth, cellHeight};
}

// The thumbnail sits below the caption: one padding above the text, one line of it, one padding
// beneath. With a line height of 14 and a padding of 4, it would start 22 points below the card's
// top. The result has the bare slot size, without spacing.
Rect DockPreviewService::thumbnailRect(const Rect& card, const DockPreviewGrid& grid) {
  const double line = DesignTokens::Typography::captionRegular.lineHeight.value_or(14);
  return Rect{card.minX() + DockPreviewStyle::cardPadding, card.minY() + line + 2 * DockPreviewStyle::cardPadding,
              grid.thumbnailSlot.width, grid.thumbnailSlot.height};
}

// Returns one rectangle for each card, in card order, computed as in explicitTarget so that the
// two agree. The list is empty while card gestures are off or the panel has no frame.
std::vector<Rect> DockPreviewService::explicitTargetRects() const {
  std::vector<Rect> rects;
  if (!areCardGesturesActive_ || !isPanelUp() || !panel_ || !panel_->containerFrame()) return rects;
  const auto& cards = model_->cards.peek();
  for (std::size_t i = 0; i < cards.size(); ++i) rects.push_back(cardRect(i, *panel_->containerFrame(), model_->grid.peek()));
  return rects;
}

// Unlike the target list, this doesn't depend on card gestures being active: the frame is reported
// whenever the panel is up.
std::optional<Rect> DockPreviewService::explicitSurfaceFrame() const {
  if (!isPanelUp() || !panel_) return std::nullopt;
  return panel_->containerFrame();
}

// Finds the card under the point, then resolves it to a live window through the catalog. The
// target carries the full cell as its hit area and the thumbnail alone as the frame its feedback
// is drawn against.
std::optional<ExplicitGestureTarget> DockPreviewService::explicitTarget(Point point) {
  if (!areCardGesturesActive_ || !isPanelUp()) return std::nullopt;
  if (!shownTarget_ || !shownTarget_->processIdentifier || !panel_ || !panel_->containerFrame()) return std::nullopt;
  const pid_t pid = *shownTarget_->processIdentifier;
  const auto& cards = model_->cards.peek();
  const DockPreviewGrid grid = model_->grid.peek();
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Rect rect = cardRect(i, *panel_->containerFrame(), grid);
    if (!rect.contains(point)) continue;
    if (WindowRef window = deps_.catalog->window(cards[i].window, pid)) {
      return ExplicitGestureTarget{window, rect, thumbnailRect(rect, grid)};
    }
    // The search ends at the card that contains the point even when it has no window, so the
    // gesture is declined and can't fall to another card.
    info("[DockPreviews] card " + std::to_string(i) + " of pid=" + std::to_string(pid) + " has no listed window; gesture not taken",
         "explicitTarget(at:)");
    return std::nullopt;
  }
  return std::nullopt;
}

bool DockPreviewService::hasAssignedAction(const ExplicitGesture& gesture) const {
  if (!areCardGesturesActive_ || !deps_.cardAction) return false;
  return deps_.cardAction(gesture).has_value();
}

// Goes the opposite way from explicitTarget: each card is resolved to its window again and
// compared with the one given. A null window is refused first, since a card that fails to resolve
// would otherwise compare equal to it.
std::optional<DockPreviewWindow> DockPreviewService::card(const WindowRef& window) {
  if (!shownTarget_ || !shownTarget_->processIdentifier || !window) return std::nullopt;
  for (const auto& c : model_->cards.peek()) {
    if (deps_.catalog->window(c.window, *shownTarget_->processIdentifier) == window) return c.window;
  }
  return std::nullopt;
}

std::shared_ptr<DockCardGestureFeedback> DockPreviewService::makeCardFeedback(const DockPreviewWindow& card,
                                                                              const WindowRef& window) {
  // The callbacks below hold a weak pointer and the card's id, never a card pointer. Cards can be
  // replaced while a gesture runs, so each call looks its card up again, and feedback that
  // outlives the service finds nothing.
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  const std::int64_t id = card.id;
  auto place = [weak, id]() -> std::optional<DockCardWindowPlace> {
    auto self = weak.lock();
    const DockPreviewCard* c = self ? self->model_->card(id) : nullptr;
    return c ? c->place : std::nullopt;
  };
  auto slot = [weak, id]() -> std::optional<platform::Size> {
    auto self = weak.lock();
    const DockPreviewCard* c = self ? self->model_->card(id) : nullptr;
    // Without a miniature there is nothing to draw a preview over, so no slot size is reported.
    if (!c || !c->miniature) return std::nullopt;
    return self->model_->grid.peek().thumbnailSlot;
  };
  auto update = [weak, id](const std::optional<DockCardGesturePreview>& preview) {
    if (auto self = weak.lock()) self->model_->gesturePreviews.update([&](auto& p) { p.setPreview(preview, id); });
  };
  auto covered = [weak, id](bool on) {
    if (auto self = weak.lock()) self->model_->setCovered(on, id);
  };
  return std::make_shared<DockCardGestureFeedback>(window, place, deps_.cardGesturePlanner, slot, update, covered);
}

// Starts tracking a card gesture and pins the panel so that it stays up meanwhile. If the target
// can't be tied to a card of the shown application, the session is cancelled before any state is
// stored.
void DockPreviewService::explicitGestureSessionDidStart(const ExplicitGestureTarget& target) {
  if (!shownTarget_ || !shownTarget_->processIdentifier) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    return;
  }
  auto found = card(target.window);
  if (!found) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    return;
  }
  // Feedback from a gesture still recorded is dismissed before the record is overwritten;
  // afterwards its session number would be lost.
  if (cardGesture_ && deps_.gestureFeedback) deps_.gestureFeedback->dismiss(cardGesture_->feedbackSession);
  const std::int64_t session =
      deps_.gestureFeedback ? deps_.gestureFeedback->begin(target.feedbackFrame, makeCardFeedback(*found, target.window)) : 0;
  // The session number is 0 when there is no feedback controller. The selected action starts
  // empty, so the first assigned selection counts as a change.
  cardGesture_ = CardGesture{*found, *shownTarget_->processIdentifier, target.window, session, std::nullopt};
  if (isPanelUp()) {
    session_.phase = Phase::visible(session_.phase.pid);
    session_.isPinned = true;
  }
  apply({}, false);
}

// Follows the selection as the fingers move. Calls for a window other than the recorded gesture's
// are ignored.
void DockPreviewService::explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>& gesture,
                                                           const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  std::optional<ActionID> action = gesture && deps_.cardAction ? deps_.cardAction(*gesture) : std::nullopt;
  if (deps_.gestureFeedback) deps_.gestureFeedback->update(action);
  // Haptics play only when an action is selected and differs from the last one. For the selections
  // A, A, none, A they play on the first and the fourth: the empty selection is stored too, so
  // returning to A counts as new.
  if (action && (!cardGesture_ || cardGesture_->selectedAction != action)) {
    deps_.hapticPerformer().perform(HapticPlace::dockGesture);
  }
  if (cardGesture_) cardGesture_->selectedAction = action;
}

// Hands the gesture over to an asynchronous action. The record is taken out first, so an
// end-of-session call for the same target finds nothing and leaves the feedback to that action.
void DockPreviewService::commitExplicitGesture(const ExplicitGesture& gesture, const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  CardGesture g = std::move(*cardGesture_);
  cardGesture_.reset();
  std::optional<ActionID> action = deps_.cardAction ? deps_.cardAction(gesture) : std::nullopt;
  // With nothing to run, the feedback and the pin must be released here, as no task will follow to
  // do it.
  if (!action || !deps_.loop) {
    endCardFeedback(g);
    return;
  }
  // Earlier actions are cancelled before the generation is read and the new pid and session are
  // stored, so the task starts from the state that cancelling leaves behind.
  cancelCardActions();
  const std::uint64_t generation = actionGeneration_;
  const WindowControlBackend backend = WindowControlBackend::current();
  actionPID_ = g.pid;
  pendingCardFeedbackSession_ = g.feedbackSession;
  cardActionTask_ = platform::spawn(*deps_.loop, runCardGestureAction(weak_from_this(), g, *action, generation, backend));
}

// Runs in stages: check for windows, resolve the card, hide the panel, bring the window forward,
// apply the action, settle the feedback. Each await may let the user start something else, so
// cancellation and the generation are checked again after it. The exits that end early go through
// finish, which does nothing once a newer generation has taken over.
platform::Task<void> DockPreviewService::runCardGestureAction(std::weak_ptr<DockPreviewService> weak, CardGesture g,
                                                              ActionID action, std::uint64_t generation,
                                                              WindowControlBackend backend) {
  // An action is current only for the generation and the window control backend captured at
  // commit; a change of either stops it at the next check.
  auto current = [weak, generation, backend] {
    auto s = weak.lock();
    return s && s->isCardActionCurrent(generation, backend);
  };
  auto finish = [weak, generation, g] {
    if (auto s = weak.lock()) s->finishCardGesture(generation, g);
  };
  auto self = weak.lock();
  if (!self) co_return;
  // The dependencies are copied out and the strong pointer is dropped before the first wait, so a
  // suspended action doesn't keep the service alive.
  auto hasWindows = self->deps_.hasWindows;
  auto catalog = self->deps_.catalog;
  auto applier = self->deps_.applyAction;
  auto activate = self->deps_.activateWindow;
  const bool needsWindow = self->deps_.isAppWindowAction && self->deps_.isAppWindowAction(action.rawValue());
  // Focus actions and those that dismiss the window skip both activation steps. Searching
  // backwards from position 0 matches only at the start, so "core.focus." elsewhere in a name
  // doesn't count.
  const bool activates = !(action.rawValue().rfind("core.focus.", 0) == 0 ||
                           (self->deps_.isWindowDismissingAction && self->deps_.isWindowDismissingAction(action.rawValue())));
  self.reset();
  if (needsWindow && hasWindows) {
    std::optional<bool> has;
    try {
      has = co_await hasWindows(g.pid);
    } catch (...) {
      // A failed read ends the feedback as one that finds no windows.
    }
    const bool cancelled = co_await platform::isCancelled();
    // An empty result, left by a failed read, counts as false here.
    if (!has.value_or(false)) {
      if (auto s = weak.lock(); s && !cancelled && current()) s->endCardFeedback(g);
      finish();
      co_return;
    }
    if (cancelled || !current()) {
      finish();
      co_return;
    }
  } else {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled || !current()) {
      finish();
      co_return;
    }
  }
  const bool closes = action.rawValue() == kCloseWindowAction;
  // The window is looked up only now, since it may have gone while the check above was waiting.
  WindowRef window = catalog->window(g.card, g.pid, current);
  if (!window) {
    if (auto s = weak.lock()) s->endCardFeedback(g);
    finish();
    co_return;
  }
  // Closing keeps the panel up, because the check for the closed card at the end works on cards
  // still on show. For other actions the panel goes away before the window is touched.
  if (!closes) {
    if (auto s = weak.lock()) s->hidePanelNow(true);
  }
  // The window is brought forward before the action is applied, and if that fails the action isn't
  // attempted.
  if (activates) {
    const WindowWriteResult r = co_await catalog->perform(std::nullopt, g.card, g.pid, current);
    const bool cancelledNow = co_await platform::isCancelled();
    if (cancelledNow || !current()) {
      finish();
      co_return;
    }
    if (r != WindowWriteResult::success) {
      if (auto s = weak.lock()) s->endCardFeedback(g);
      finish();
      co_return;
    }
  }
  bool cancelledNow = co_await platform::isCancelled();
  if (cancelledNow || !current() || !applier) {
    finish();
    co_return;
  }
  // From here the action may already have taken effect, so a cancellation skips only the follow-up
  // steps and undoes nothing.
  const bool applied = co_await applier(action, window);
  cancelledNow = co_await platform::isCancelled();
  if (cancelledNow || !current()) {
    finish();
    co_return;
  }
  {
    auto s = weak.lock();
    if (!s) co_return;
    if (!applied) {
      s->endCardFeedback(g);
      s->finishCardGesture(generation, g);
      co_return;
    }
    // Clearing the pending session keeps finishCardGesture from dismissing this feedback. A
    // successful action hides it instead, while failures go through endCardFeedback.
    s->pendingCardFeedbackSession_.reset();
    if (s->deps_.gestureFeedback) s->deps_.gestureFeedback->hide(g.feedbackSession);
  }
  // Activation is requested again once the action has been applied. The closing branch is reached
  // only when activation is off, so it depends on the close action being counted as one that
  // dismisses its window.
  if (activates) {
    const bool cancelledFirst = co_await platform::isCancelled();
    if (!cancelledFirst && activate) (void)co_await activate(window);
  } else if (closes) {
    if (auto s = weak.lock()) {
      // The panel was left pinned for the gesture; it is released before the check that deals with
      // the closed card.
      s->unpin();
      s->scheduleClosedCardCheck({g.card}, g.pid);
    }
  }
  finish();
}

// Common end of a card action. A stale generation returns at once, so an old task can't clear the
// pid or feedback of the action that replaced it.
void DockPreviewService::finishCardGesture(std::uint64_t generation, const CardGesture& gesture) {
  if (generation != actionGeneration_) return;
  // An empty pending session never equals a number, so feedback that was already ended or hidden
  // isn't dismissed a second time.
  if (pendingCardFeedbackSession_ == gesture.feedbackSession) endCardFeedback(gesture);
  actionPID_.reset();
  deps_.catalog->prune(pidsInUse(false));
}

void DockPreviewService::unpin() { apply(session_.unpin(deps_.clock()), false); }

// Handles a gesture that ends without a commit. After a commit the record is already empty and
// this returns early.
void DockPreviewService::explicitGestureSessionDidEnd(const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  CardGesture g = std::move(*cardGesture_);
  cardGesture_.reset();
  model_->clearGesturePreview(g.card.id);
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g.feedbackSession);
  // While cancelCardGesture is running, the pin is left for its caller to deal with.
  if (!isEndingCardGesture_) unpin();
}

// Ends a gesture whose action didn't run or failed: drops the pending session, clears the preview
// on the card, dismisses the feedback and lets the panel go. The pending session is cleared only
// if it is this gesture's, so a later one keeps its own.
void DockPreviewService::endCardFeedback(const CardGesture& g) {
  if (pendingCardFeedbackSession_ == g.feedbackSession) pendingCardFeedbackSession_.reset();
  model_->clearGesturePreview(g.card.id);
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g.feedbackSession);
  unpin();
}

void DockPreviewService::cancelCardGesture() {
  if (!cardGesture_ || isEndingCardGesture_) return;
  // Cancelling the session can call back into explicitGestureSessionDidEnd. The flag keeps that
  // call from unpinning and keeps this method from being entered again.
  isEndingCardGesture_ = true;
  if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
  // If the callback already took the record, the exchange yields nothing and the feedback isn't
  // dismissed twice.
  if (auto g = std::exchange(cardGesture_, std::nullopt); g && deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g->feedbackSession);
  isEndingCardGesture_ = false;
}

// Gives up the cards as gesture targets until reclaimExplicitTargets is called. Repeated calls
// have no effect. The flag is set even when the service isn't running.
void DockPreviewService::lendExplicitTargets() {
  if (isLentToSwitcher_) return;
  if (isRunning_) {
    cancelCardActions();
    hidePanelNow(true);
    setExplicitTargetProvider(false);
  }
  // Hover is ignored while lent: forget the hovered application, so that the hover the reclaim re-reads
  // counts as new and an icon still under the pointer brings its panel back.
  session_.hoveredPID.reset();
  isLentToSwitcher_ = true;
}

void DockPreviewService::reclaimExplicitTargets() {
  if (!isLentToSwitcher_) return;
  // The flag is cleared before the hover is replayed, because hover changes are ignored while it
  // is set.
  isLentToSwitcher_ = false;
  if (isRunning_) {
    setExplicitTargetProvider(true);
    hoverDidChange(deps_.hoverMonitor ? deps_.hoverMonitor->hoveredTarget() : std::nullopt);
  }
}

// ---- Input monitors -----------------------------------------------------------------------------------

bool DockPreviewService::wantsPointerMonitor() const {
  // The pointer tap runs only while something needs it: a panel that isn't hidden, a hovered icon
  // or a pointer near the Dock. It also runs whenever hover isn't being observed, since
  // pointerDidMove then has to work out the hover itself.
  if (!isRunning_) return false;
  const bool observing = deps_.hoverMonitor && deps_.hoverMonitor->isObserving();
  const bool hovering = deps_.hoverMonitor && deps_.hoverMonitor->hoveredTarget();
  return session_.phase.kind != Kind::hidden || hovering || isPointerInDockBand_ || !observing;
}

void DockPreviewService::updatePointerMonitor() {
  // Can be called at any time: it acts only when the wanted state differs from the present one.
  const bool wanted = wantsPointerMonitor() && deps_.rendersWindows;
  if (wanted && !pointerMonitor_) {
    std::weak_ptr<DockPreviewService> weak = weak_from_this();
    // Moves arrive on the event tap's thread, while the service's state belongs to the main queue.
    // The hand-off carries each location across, and its filter accepts every point.
    pointerHandOff_ = TapEventHandOff<Point>::make([](const Point&) { return true; }, TapEventHandOff<Point>::mainQueueEnqueue(),
                                                   [weak](Point p) {
                                                     if (auto self = weak.lock()) self->pointerDidMove(p);
                                                   });
    auto handOff = pointerHandOff_;
    pointerMonitor_ = std::make_unique<ListeningInputTap>(EventTapThread::shared(), platform::TapLocation::session,
                                                          platform::TapPlacement::tailAppend, kPointerMask,
                                                          [handOff](const platform::Event& e) { handOff->submit(e.location); });
    pointerMonitor_->start();
  } else if (!wanted && pointerMonitor_) {
    // The hand-off is cancelled before the tap is stopped, so a move arriving in between meets one
    // that is already cancelled.
    pointerHandOff_->cancel();
    pointerHandOff_.reset();
    pointerMonitor_->stop();
    pointerMonitor_.reset();
  }
}

// Each move updates the Dock band state, revalidates the hover, tells the session whether the
// pointer is in the panel and, without hover observation, derives the hover from the position.
void DockPreviewService::pointerDidMove(Point point) {
  if (!isRunning_) return;
  const bool wasInBand = isPointerInDockBand_;
  isPointerInDockBand_ = false;
  for (const Rect& band : DockLayout::current().nearDockBands) {
    if (band.contains(point)) isPointerInDockBand_ = true;
  }
  // Entering or leaving a band can change whether the tap is wanted at all.
  if (wasInBand != isPointerInDockBand_) updatePointerMonitor();
  const bool hovering = deps_.hoverMonitor && deps_.hoverMonitor->hoveredTarget();
  // The earlier band state counts too, so the very move that leaves the band still revalidates and
  // a hover can't linger because the pointer left.
  if ((session_.phase.kind != Kind::hidden || hovering || wasInBand || isPointerInDockBand_) && deps_.hoverMonitor) {
    deps_.hoverMonitor->revalidate(point);
  }
  if (panel_ && panel_->containerFrame()) {
    apply(session_.pointerInPanelChanged(panel_->containerFrame()->contains(point), deps_.clock()), false);
  }
  // Fallback when hover isn't observed. Inside a band the known layout is tried first, and a
  // lookup is made only if it can't answer; if it needs none and finds no target, the hover stays
  // as it was. Outside the bands there is no hover.
  if (deps_.hoverMonitor && !deps_.hoverMonitor->isObserving()) {
    if (isPointerInDockBand_) {
      DockHoverState state = deps_.hoverMonitor->currentState();
      auto resolution = state.resolveTarget(point);
      if (resolution.needsLookup) {
        deps_.hoverMonitor->lookUpHover(point);
      } else if (resolution.target) {
        hoverDidChange(*resolution.target);
      }
    } else {
      hoverDidChange(std::nullopt);
    }
  }
}

// Keeps the click and Escape monitors only while the panel is in use. Each is created only if
// absent, so repeated calls don't stack up duplicates that would handle one click several times.
void DockPreviewService::updateEventMonitors() {
  if (!isRunning_ || session_.phase.kind == Kind::hidden || !deps_.rendersWindows) {
    mouseDownMonitors_.clear();
    globalMouseDownMonitors_.clear();
    if (escapeMonitor_) escapeMonitor_->stop();
    escapeMonitor_.reset();
    return;
  }
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  if (mouseDownMonitors_.empty()) {
    if (platform::Platform::installed() && platform::Platform::current().events) {
      // Clicks seen by the global monitor carry no window of ours, so they are passed on with
      // window number 0 and close the panel.
      globalMouseDownMonitors_.push_back(platform::Platform::current().events->addGlobalMonitor(
          kMouseDownMask, [weak](const platform::Event&) {
            if (auto self = weak.lock()) self->handleMouseDown(false, 0);
          }));
    }
    const std::uint64_t localMask = platform::ui::kLeftMouseDownMask | platform::ui::kRightMouseDownMask | (1ull << 25);
    mouseDownMonitors_.push_back(platform::ui::LocalEventMonitors::shared().addMouseMonitor(
        localMask, [weak](const platform::ui::MouseEvent& e, std::uint32_t windowNumber) -> std::optional<platform::ui::MouseEvent> {
          if (auto self = weak.lock()) self->handleMouseDown(true, windowNumber);
          return e;  // the click always reaches its window
        }));
  }
  if (!escapeMonitor_) {
    escapeMonitor_ = std::make_unique<RuntimeEscapeKeyMonitor>();
    // The first callback reports whether a card gesture is in progress; the second acts on the
    // key.
    escapeMonitor_->start({}, [weak](std::uint64_t) {
      auto self = weak.lock();
      return self && self->cardGesture_.has_value();
    }, [weak] {
      if (auto self = weak.lock()) self->handleEscape();
    });
  }
}

void DockPreviewService::handleMouseDown(bool inOwnWindow, std::uint32_t windowNumber) {
  // A click in the panel itself is left to the cards. If the panel's window is number 7, a click
  // in our window 12 closes it, and 0 never matches.
  if (inOwnWindow && panel_ && windowNumber != 0 && windowNumber == panel().panel().windowNumber()) return;
  cancelCardActions();
  hidePanelNow(true, true);
}

void DockPreviewService::handleEscape() {
  // While a Dock-icon gesture holds the panel, Escape does nothing here.
  if (isPinnedForDockGesture_) return;
  // The first press ends only the gesture and leaves the panel to its normal timing; another press
  // can then hide it. The record may already be empty after the session is cancelled, in which
  // case that path has done the unpinning.
  if (cardGesture_) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    if (auto g = std::exchange(cardGesture_, std::nullopt)) {
      if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g->feedbackSession);
      unpin();
    }
    return;
  }
  cancelCardActions();
  hidePanelNow(true, true);
}

// ---- Pinning for Dock-icon gestures -------------------------------------------------------------------

platform::Task<std::optional<DockGestureBubbleAnchor>> DockPreviewService::prepareIconGesture(DockAppTarget target) {
  // Declined while card targets are lent, while a card gesture is running, and for this
  // application's own icon. Returning nothing leaves the panel untouched.
  if (!isRunning_ || isLentToSwitcher_ || cardGesture_ || !target.processIdentifier ||
      *target.processIdentifier == deps_.ownPID) {
    co_return std::nullopt;
  }
  const pid_t pid = *target.processIdentifier;
  // The newest preparation owns the state. An older one that wakes later sees a different number
  // and gives up without clearing the newer one's flag.
  const std::uint64_t generation = ++iconGestureGeneration_;
  isPreparingIconGesture_ = true;
  auto cancelled = std::make_shared<std::atomic<bool>>(co_await platform::isCancelled());
  iconPreparationCancelled_ = cancelled;
  hoveredTarget_ = target;
  apply(session_.showNow(pid), false);
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  auto giveUp = [weak, generation]() -> std::optional<DockGestureBubbleAnchor> {
    if (auto s = weak.lock(); s && s->iconGestureGeneration_ == generation) s->isPreparingIconGesture_ = false;
    return std::nullopt;
  };
  // Wait for the listing, hiding the panel at once if this preparation is cancelled meanwhile.
  while (true) {
    // The service is locked afresh on each pass and released before the wait. The loop repeats
    // because a new listing may have replaced the one awaited.
    auto s = weak.lock();
    if (!s) co_return std::nullopt;
    if (!s->listingTask_.valid() || s->listingTask_.done()) break;
    auto listing = s->listingTask_;
    s.reset();
    const bool waitCancelled = co_await platform::isCancelled();
    if (waitCancelled) {
      cancelled->store(true);
      break;
    }
    co_await listing.completion();
  }
  auto self = weak.lock();
  if (!self) co_return std::nullopt;
  const bool nowCancelled = co_await platform::isCancelled();
  if (nowCancelled) cancelled->store(true);
  if (cancelled->load()) {
    // The panel is hidden only if this preparation still owns it; a newer one, or an end that was
    // already handled, has settled it.
    if (self->iconGestureGeneration_ == generation && self->isPreparingIconGesture_) self->hidePanelNow(false);
    co_return giveUp();
  }
  // Much can change during the wait: the hover may have moved to another application, the panel
  // may have closed, or the listing may have come back empty. Pinning then would hold the wrong
  // panel or none.
  if (self->iconGestureGeneration_ != generation || !self->isRunning_ || !self->hoveredTarget_ ||
      self->hoveredTarget_->processIdentifier != pid || !self->isPanelUp() || self->session_.phase.pid != pid ||
      !self->panel_ || !self->panel_->containerFrame() || self->model_->cards.peek().empty()) {
    co_return giveUp();
  }
  // A highlighted card would compete with the gesture's own feedback, which is shown on the first
  // card.
  self->model_->hoveredCardID.set(std::nullopt);
  self->session_.isPinned = true;
  self->session_.phase = Phase::visible(pid);
  self->isPinnedForDockGesture_ = true;
  self->apply({}, false);
  const DockPreviewGrid grid = self->model_->grid.peek();
  // The bubble is anchored to the thumbnail of card 0, the top-left one.
  const Rect anchor = thumbnailRect(cardRect(0, *self->panel_->containerFrame(), grid), grid);
  std::shared_ptr<DockGestureCardFeedback> feedback;
  const DockPreviewWindow first = self->model_->cards.peek().front().window;
  // Without a window the feedback stays null, but the anchor is still returned.
  if (WindowRef window = self->deps_.catalog->window(first, pid)) feedback = self->makeCardFeedback(first, window);
  if (self->iconGestureGeneration_ == generation) self->isPreparingIconGesture_ = false;
  co_return DockGestureBubbleAnchor{anchor, feedback};
}

// Releases what prepareIconGesture set up, whether it finished or is still waiting.
void DockPreviewService::iconGestureDidEnd(bool applied, std::optional<ActionID> action) {
  if (isPreparingIconGesture_) {
    // The preparation is still suspended. Raising the generation makes it give up when it resumes,
    // so it can't pin a panel whose gesture is over.
    ++iconGestureGeneration_;
    isPreparingIconGesture_ = false;
    hidePanelNow(false);
    return;
  }
  if (!isPinnedForDockGesture_) return;
  isPinnedForDockGesture_ = false;
  // The pointer may have moved during the gesture, so the hover is read again before the panel's
  // fate is decided.
  if (deps_.hoverMonitor) deps_.hoverMonitor->revalidate(pointer());
  // Nothing happened to the windows, so the previews are wiped and the panel goes back to
  // following the pointer.
  if (!applied) {
    model_->gesturePreviews.set({});
    unpin();
    return;
  }
  // After a close the panel stays to show the remaining windows, and the check covers all the
  // cards that were shown. Other applied actions hide it.
  if (action && action->rawValue() == kCloseWindowAction) {
    unpin();
    scheduleClosedCardCheck(shownWindows_, isPanelUp() ? phasePID() : std::nullopt);
    return;
  }
  hidePanelNow(false);
}

}  // namespace quillmere
