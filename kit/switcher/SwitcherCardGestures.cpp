// The switcher's card gestures: while the panel is shown the service is the gesture engine's explicit
// target provider for its visible cells. A gesture begun on a cell selects it and previews the bound action
// on the cell (a miniature on a window card, the action on an icon cell); a commit applies the action to
// the cell's window (closing the switcher first, except for closing a window, which keeps it open); a
// gesture that never ends after the modifiers were released is given up after a second.
#include <algorithm>

#include "core/services/Logger.h"
#include "kit/dock/DockGestureExecutor.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/switcher/SwitcherView.h"

namespace quillmere {

using platform::Point;
using platform::Rect;

namespace {

// Compared with the bound action at commit: this one action leaves the panel open and is counted
// in pendingActions_ until it finishes.
constexpr const char* kCloseWindowAction = "core.window.closeWindow";
constexpr double kIconFeedbackSide = SwitcherIconCell::kIconSide;
constexpr double kIconFeedbackTop = 10;  // the icon cell's top padding

// Where a cell's feedback is drawn: a card's thumbnail area under its title row, an icon cell's icon.
Rect feedbackFrame(const Rect& cell, const SwitcherGeometry& geometry) {
  if (geometry.presentation == SwitcherPresentation::windowCards) {
    // The 6 points are half of the geometry's kCardPadding, which is spread over both sides of a
    // card. With a title row of 20, a cell at (100, 200) gets its feedback at (106, 226).
    return Rect{cell.minX() + 6, cell.minY() + 6 + SwitcherGeometry::cardTitleRowHeight(), geometry.grid.thumbnailSlot.width,
                geometry.grid.thumbnailSlot.height};
  }
  return Rect{cell.midX() - kIconFeedbackSide / 2, cell.minY() + kIconFeedbackTop, kIconFeedbackSide, kIconFeedbackSide};
}

// Actions that act on the window as it is: no unminimising or unhiding first, no raising afterwards.
bool needsPreparation(const ActionID& action) {
  const std::string& id = action.rawValue();
  // A match at position 0 only, so this tests for the prefix and not for the text somewhere inside
  // the id.
  if (id.rfind("core.focus.", 0) == 0) return false;
  return windowDismissingActionIDs().count(id) == 0;
}

}  // namespace

// The one source of gesture targets: the hit test, the reported rectangles and the start of a
// gesture all go through it, so they agree on which cells count. It is empty until the panel is
// revealed with a session, and while card gestures are off or have no setting to ask. Application
// entries are left out.
std::vector<std::pair<SwitcherItem, Rect>> SwitcherService::targetCells() const {
  std::vector<std::pair<SwitcherItem, Rect>> cells;
  if (!panel_ || !panel_->isRevealed() || !session_) return cells;
  if (!deps_.cardGesturesEnabled || !deps_.cardGesturesEnabled()) return cells;
  for (auto& cell : model_->geometry.peek().visibleCells(session_->items, model_->scrollOffset.peek())) {
    if (!cell.first.isAppEntry) cells.push_back(std::move(cell));
  }
  return cells;
}

std::optional<ExplicitGestureTarget> SwitcherService::explicitTarget(Point point) {
  for (const auto& [item, rect] : targetCells()) {
    if (!rect.contains(point)) continue;
    // The window is looked up at the moment of the hit. A cell whose window is not found ends the
    // search with no target.
    WindowRef window = deps_.source->window(item);
    if (!window) return std::nullopt;
    return ExplicitGestureTarget{window, rect, feedbackFrame(rect, model_->geometry.peek())};
  }
  return std::nullopt;
}

std::vector<Rect> SwitcherService::explicitTargetRects() const {
  std::vector<Rect> rects;
  for (const auto& cell : targetCells()) rects.push_back(cell.second);
  return rects;
}

// Unlike the target cells, the frame does not depend on the card-gestures setting: it is the
// rounded box, without the panel margin, whenever a session is revealed.
std::optional<Rect> SwitcherService::explicitSurfaceFrame() const {
  if (!panel_ || !panel_->isRevealed() || !session_) return std::nullopt;
  return model_->geometry.peek().container;
}

bool SwitcherService::hasAssignedAction(const ExplicitGesture& gesture) const {
  return deps_.cardAction && deps_.cardAction(gesture).has_value();
}

std::uint64_t SwitcherService::explicitHeldModifiers() const {
  if (!panel_ || !panel_->isRevealed() || !session_) return 0;
  return heldModifiers_;
}

// Already true while the switcher is opening, when targetCells() may still be empty because the
// panel is not revealed.
bool SwitcherService::explicitTargetsExclusive() const {
  return phase_.kind == PhaseKind::opening || phase_.kind == PhaseKind::open;
}

// Ties the engine's gesture to an item, opens the feedback for it and selects its cell. The item
// is found by comparing the target's frame exactly with the current cells, so a cell that scrolled
// or was laid out anew since the hit test no longer matches.
void SwitcherService::explicitGestureSessionDidStart(const ExplicitGestureTarget& target) {
  std::optional<SwitcherItem> found;
  if (session_) {
    for (const auto& [item, rect] : targetCells()) {
      if (rect == target.anchorFrame) {
        found = item;
        break;
      }
    }
  }
  // No cell stands for this target any more, so the engine's session is cancelled and cardGesture_
  // is left as it was.
  if (!found) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    return;
  }
  // A gesture that starts before the previous one was taken down replaces it; its feedback is
  // dismissed here, because the overwritten number would be lost.
  if (cardGesture_ && deps_.gestureFeedback) deps_.gestureFeedback->dismiss(cardGesture_->feedbackSession);

  // The feedback's callbacks hold the item's id and a weak reference. Items may move or vanish
  // during the gesture, which makes an index unreliable, and the feedback must not keep the
  // service alive.
  const SwitcherItem::ID id = found->id();
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  std::shared_ptr<DockGestureCardFeedback> feedback;
  if (model_->geometry.peek().presentation == SwitcherPresentation::windowCards) {
    // Looks the item up anew at each call, so the place follows changes in the session and is none
    // once the item has gone.
    auto place = [weak, id]() -> std::optional<DockCardWindowPlace> {
      auto self = weak.lock();
      if (!self || !self->session_) return std::nullopt;
      for (const SwitcherItem& item : self->session_->items) {
        if (item.id() == id) return DockCardWindowPlace::find(item.window, self->model_->places.peek());
      }
      return std::nullopt;
    };
    // None as well if the presentation has changed since the gesture began or the window has no
    // place, since a miniature needs both a thumbnail slot and a place.
    auto slot = [weak, place]() -> std::optional<platform::Size> {
      auto self = weak.lock();
      if (!self) return std::nullopt;
      const SwitcherGeometry& geometry = self->model_->geometry.peek();
      if (geometry.presentation != SwitcherPresentation::windowCards || !place()) return std::nullopt;
      return geometry.grid.thumbnailSlot;
    };
    auto update = [weak, id](const std::optional<DockCardGesturePreview>& preview) {
      if (auto self = weak.lock()) self->model_->setGesturePreview(preview, id);
    };
    auto covered = [weak, id](bool on) {
      if (auto self = weak.lock()) self->model_->setCovered(on, id);
    };
    feedback = std::make_shared<DockCardGestureFeedback>(target.window, place, deps_.cardGesturePlanner, slot, update, covered);
  } else {
    feedback = std::make_shared<SwitcherIconCellGestureFeedback>([weak, id](const std::optional<ActionID>& action) {
      if (auto self = weak.lock()) self->model_->setIconCellGesture(action, id);
    });
  }
  const std::int64_t number = deps_.gestureFeedback ? deps_.gestureFeedback->begin(target.feedbackFrame, feedback) : 0;
  cardGesture_ = CardGesture{*found, target.window, number};

  // If the item is not in the list, the selection stays where it was; otherwise the same mode and
  // items are set again with the gesture's cell selected.
  std::int64_t index = session_->selectedIndex;
  for (std::size_t i = 0; i < session_->items.size(); ++i) {
    if (session_->items[i].id() == id) {
      index = static_cast<std::int64_t>(i);
      break;
    }
  }
  setSession(session_->mode, session_->items, index);
}

void SwitcherService::explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>& gesture,
                                                        const ExplicitGestureTarget& target) {
  // Events for another window than the current gesture's are ignored here, at commit and at the
  // end.
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  // No gesture, or one without a bound action, passes none on, which replaces the action shown
  // before.
  const std::optional<ActionID> action = gesture && deps_.cardAction ? deps_.cardAction(*gesture) : std::nullopt;
  if (deps_.gestureFeedback) deps_.gestureFeedback->update(action);
}

void SwitcherService::commitExplicitGesture(const ExplicitGesture& gesture, const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  // The gesture is taken out before anything else runs. A later end event for the same target then
  // returns at its guard and cannot dismiss the feedback that the running commit still uses; the
  // timeout likewise finds nothing to give up.
  CardGesture taken = std::move(*cardGesture_);
  cardGesture_.reset();
  const std::optional<ActionID> action = deps_.cardAction ? deps_.cardAction(gesture) : std::nullopt;
  if (!action) {
    if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(taken.feedbackSession);
    finishPendingRelease();
    return;
  }
  const bool prepares = needsPreparation(*action);
  const bool keepsOpen = action->rawValue() == kCloseWindowAction;
  if (keepsOpen) {
    // Balanced by finishKeptOpenAction(), which the commit's coroutine calls on success and on
    // failure.
    ++pendingActions_;
  } else {
    close();
  }
  // Read after close(). Only the kept-open path compares it, to tell whether the session it
  // counted itself in is still the current one.
  const std::uint64_t generation = sessionGeneration_;
  if (!deps_.loop) return;
  actionTask_ = platform::spawn(*deps_.loop, runCardCommit(weak_from_this(), std::move(taken), *action, prepares, keepsOpen, generation));
}

// Does its work only for a gesture that ended without a commit, since a commit has already emptied
// cardGesture_.
void SwitcherService::explicitGestureSessionDidEnd(const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  CardGesture taken = std::move(*cardGesture_);
  cardGesture_.reset();
  const SwitcherItem::ID id = taken.item.id();
  // Each id is compared first, so a preview or cover that has passed to another card is left
  // alone.
  model_->gesturePreviews.update([&](auto& previews) {
    if (previews.cardID == id) {
      previews.cardID.reset();
      previews.preview.reset();
    }
    if (previews.coveredID == id) previews.coveredID.reset();
  });
  model_->setIconCellGesture(std::nullopt, id);
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(taken.feedbackSession);
  finishPendingRelease();
}

void SwitcherService::finishKeptOpenAction(std::uint64_t generation) {
  // An action left over from an earlier session must not lower the count of the present one.
  if (sessionGeneration_ != generation) return;
  pendingActions_ = std::max<std::int64_t>(0, pendingActions_ - 1);
  finishPendingRelease();
}

// Runs the commit in order: prepare the window, apply the action, hide the feedback, raise the
// window, and for a kept-open switcher record the closed item. A failure in preparing or applying
// ends it through giveUp().
platform::Task<void> SwitcherService::runCardCommit(std::weak_ptr<SwitcherService> weak, CardGesture gesture, ActionID action,
                                                    bool needsPreparation, bool keepsOpen, std::uint64_t generation) {
  // A capture-less lambda keeps the member's access and compiles as a coroutine under every sanitizer.
  auto body = [](std::weak_ptr<SwitcherService> weak, CardGesture gesture, ActionID action, bool needsPreparation,
                 bool keepsOpen, std::uint64_t generation) -> platform::Task<void> {
    std::shared_ptr<SwitcherWindowSource> source;
    std::shared_ptr<DockGestureFeedbackPresenting> feedback;
    std::function<platform::Task<bool>(ActionID, WindowRef)> apply;
    std::function<void(const WindowRef&)> activate;
    {
      // The strong reference ends with this block. What the later steps need is copied out, so the
      // awaits do not keep the service alive, and each later use locks the weak reference again.
      auto self = weak.lock();
      if (!self) co_return;
      source = self->deps_.source;
      feedback = self->deps_.gestureFeedback;
      apply = self->deps_.applyAction;
      activate = self->deps_.activateWindow;
    }
    auto stillRunning = [weak] {
      auto self = weak.lock();
      return self && self->isStillRunning();
    };
    // A failed or vanished step ends the feedback quietly; a kept-open switcher gets its release back.
    auto giveUp = [weak, feedback, keepsOpen, generation, session = gesture.feedbackSession] {
      if (feedback) feedback->dismiss(session);
      if (!keepsOpen) return;
      if (auto self = weak.lock()) self->finishKeptOpenAction(generation);
    };

    if (needsPreparation) {
      const WindowWriteResult prepared = co_await source->perform(std::nullopt, gesture.item, stillRunning);
      // The service can stop during the await, so a successful preparation alone is not enough to
      // go on.
      if (prepared != WindowWriteResult::success || !stillRunning()) {
        giveUp();
        co_return;
      }
    }
    bool applied = false;
    if (apply) {
      WindowRef window = gesture.window;
      applied = co_await apply(action, window);
    }
    // Also reached when no apply function was supplied, as applied then keeps its initial false.
    if (!applied) {
      giveUp();
      co_return;
    }
    if (feedback) feedback->hide(gesture.feedbackSession);
    if (needsPreparation && stillRunning()) {
      // The action has been applied by now, so cancellation only holds back the raising of the
      // window.
      const bool cancelled = co_await platform::isCancelled();
      if (!cancelled && activate) activate(gesture.window);
    }
    if (!keepsOpen) co_return;
    auto self = weak.lock();
    if (!self || self->sessionGeneration_ != generation) co_return;
    // Recorded before the action is counted off, because finishing it goes on to the pending
    // release, which should find the closed item already noted.
    self->recordClosed(gesture.item.id());
    self->finishKeptOpenAction(generation);
  };
  // The lambda object is gone once this returns, while the coroutine may still be suspended. That
  // works because it captures nothing and takes its arguments by value, which keeps them in the
  // coroutine's frame.
  return body(std::move(weak), std::move(gesture), std::move(action), needsPreparation, keepsOpen, generation);
}

void SwitcherService::startGestureEndTimeout() {
  if (!deps_.loop) return;
  gestureEndTimeoutTask_ = platform::spawn(*deps_.loop, runGestureEndTimeout(weak_from_this(), sessionGeneration_));
}

platform::Task<void> SwitcherService::runGestureEndTimeout(std::weak_ptr<SwitcherService> weak, std::uint64_t generation) {
  auto body = [](std::weak_ptr<SwitcherService> weak, std::uint64_t generation) -> platform::Task<void> {
    platform::MainLoop* loop = nullptr;
    {
      auto self = weak.lock();
      if (!self) co_return;
      // Only the loop pointer is kept across the sleep, so waiting does not prolong the service's
      // life.
      loop = self->deps_.loop;
    }
    const bool waited = co_await platform::sleep(*loop, platform::seconds(kGestureEndTimeout), platform::OnCancel::Return);
    if (!waited) co_return;
    auto self = weak.lock();
    // The wait counts only if the same session is still current and its gesture has neither ended
    // nor been committed.
    if (!self || self->sessionGeneration_ != generation || !self->cardGesture_) co_return;
    Logger::info("[Switcher] card gesture never ended after the release; switching");
    // Emptied before the engine's session is cancelled: should the cancel report an end,
    // explicitGestureSessionDidEnd() returns at its guard and the release is not finished twice.
    CardGesture taken = std::move(*self->cardGesture_);
    self->cardGesture_.reset();
    self->gestureEndTimeoutTask_ = {};
    if (self->deps_.gestureSessions) self->deps_.gestureSessions->cancelActiveSession();
    if (self->deps_.gestureFeedback) self->deps_.gestureFeedback->dismiss(taken.feedbackSession);
    self->finishPendingRelease();
  };
  return body(std::move(weak), generation);
}

}  // namespace quillmere
