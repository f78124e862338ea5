/*
 * Opens and closes a popover from hover reports, with a delay on either side. The anchor and the
 * content report the pointer to HoverPopoverModel, which keeps at most one pending show and one
 * pending hide and flips the observed isPresented_. That flag drives compatiblePopover through a
 * binding, and its changes start and stop the Escape key monitor. Delayed actions and the key
 * handler hold the model weakly, so neither keeps it alive.
 */
#include "kit/ui/HoverPopover.h"

#include "kit/ui/BadgePopover.h"
#include "kit/ui/PopoverPresentation.h"
#include "platform/Platform.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

HoverPopoverScheduler::Cancel MainQueueHoverPopoverScheduler::schedule(double delay, std::function<void()> action) const {
  // The loop is looked up at each call, so a platform installed after the scheduler was made is
  // still found. Without a loop the action is dropped, but the closure returned is not empty, so
  // the model counts the action as pending until it is cancelled.
  platform::MainLoop* loop = loop_;
  if (!loop && platform::Platform::installed()) loop = platform::Platform::current().mainLoop;
  if (!loop) return [] {};
  platform::TimerHandle timer = loop->after(platform::seconds(delay), std::move(action));
  return [timer]() mutable { timer.cancel(); };
}

std::shared_ptr<HoverPopoverModel> HoverPopoverModel::make(std::shared_ptr<const HoverPopoverScheduler> scheduler) {
  return std::make_shared<HoverPopoverModel>(std::move(scheduler));
}

std::shared_ptr<HoverPopoverModel> HoverPopoverModel::make(platform::MainLoop* loop) {
  return make(std::make_shared<MainQueueHoverPopoverScheduler>(loop));
}

// A null scheduler is replaced by one on the installed platform's main loop, so scheduler_ is
// never null after construction.
HoverPopoverModel::HoverPopoverModel(std::shared_ptr<const HoverPopoverScheduler> scheduler)
    : scheduler_(scheduler ? std::move(scheduler) : std::make_shared<MainQueueHoverPopoverScheduler>()) {}

void HoverPopoverModel::cancelShow() {
  // The member is emptied before the closure runs, so showPending() is already false by then and a
  // second call does nothing.
  if (auto cancel = std::exchange(cancelShow_, nullptr)) cancel();
}

void HoverPopoverModel::cancelHide() {
  if (auto cancel = std::exchange(cancelHide_, nullptr)) cancel();
}

void HoverPopoverModel::badgeHoverChanged(bool inside) {
  if (inside) {
    isOverBadge_ = true;
    cancelHide();
    // A repeated enter does not restart the delay: entering at 0 s and again at 0.1 s still opens
    // at 0.15 s.
    if (isPresented_.peek() || cancelShow_) return;
    std::weak_ptr<HoverPopoverModel> weak = weak_from_this();
    cancelShow_ = scheduler_->schedule(showDelay, [weak] {
      auto self = weak.lock();
      if (!self) return;
      // Cleared before presenting, so that observers of isPresented_ never see a show pending on
      // an open popover.
      self->cancelShow_ = nullptr;
      self->isPresented_.set(true);
    });
    return;
  }
  isOverBadge_ = false;
  cancelShow();
  // A popover that is already open does not close here; it gets the hide delay, which leaves time
  // to move the pointer onto it.
  hideCheck();
}

void HoverPopoverModel::popoverHoverChanged(bool inside) {
  if (inside) {
    isOverPopover_ = true;
    cancelHide();
    return;
  }
  isOverPopover_ = false;
  hideCheck();
}

// Schedules a close only if the popover is open, the pointer is over neither part and no close is
// pending. Leaving the anchor at 1.00 s plans a close for 1.15 s; entering the popover at 1.10 s
// cancels it through cancelHide().
void HoverPopoverModel::hideCheck() {
  if (!isPresented_.peek() || isOverBadge_ || isOverPopover_ || cancelHide_) return;
  std::weak_ptr<HoverPopoverModel> weak = weak_from_this();
  cancelHide_ = scheduler_->schedule(hideDelay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->cancelHide_ = nullptr;
    // The popover is gone and reports no exit.
    self->isOverPopover_ = false;
    self->isPresented_.set(false);
  });
}

// Leaves the hover flags alone. If the pointer is nowhere near, no close is planned until a leave
// is reported or dismissNow() runs.
void HoverPopoverModel::presentNow() {
  cancelShow();
  cancelHide();
  isPresented_.set(true);
}

// isOverBadge_ is kept, since the pointer may still rest on the anchor. The popover does not
// reopen for that reason alone: a show is scheduled only by a new enter report.
void HoverPopoverModel::dismissNow() {
  cancelShow();
  cancelHide();
  isOverPopover_ = false;
  isPresented_.set(false);
}

namespace {

struct HoverPopoverModifier {
  ui::View anchor;
  std::shared_ptr<HoverPopoverModel> model;
  std::optional<ui::Edge> arrowEdge;
  bool isEnabled{true};
  std::function<ui::View()> popoverContent;

  ui::View body(ui::BodyContext& ctx) const {
    auto keyMonitor = ctx.stateObject<BadgeKeyMonitor>([] { return std::make_shared<BadgeKeyMonitor>(); });
    const auto m = model;
    const bool enabled = isEnabled;
    const bool presented = m->isPresented();
    // The setter acts on closing alone; opening stays with the model and its delay.
    ui::Binding<bool> binding([m] { return m->isPresented(); },
                              [m](bool shown) {
                                if (!shown) m->dismissNow();
                              });
    const auto build = popoverContent;
    // Leaving is passed on even when disabled; otherwise isOverBadge_ would stay set if hover were
    // disabled under the pointer, and hideCheck() would then refuse to close.
    ui::View tracked = anchor.onHover([m, enabled](bool inside) {
      if (!inside || enabled) m->badgeHoverChanged(inside);
    });
    return compatiblePopover(tracked, binding, arrowEdge,
                             [build, m] {
                               ui::View content = build ? build() : ui::View();
                               return content.onHover([m](bool inside) { m->popoverHoverChanged(inside); });
                             })
        .onChange<bool>(presented,
                        [m, keyMonitor](const bool&, const bool& now) {
                          if (!now) {
                            keyMonitor->stop();
                            return;
                          }
                          std::weak_ptr<HoverPopoverModel> weak = m;
                          keyMonitor->start([weak](std::uint16_t key) {
                            auto model = weak.lock();
                            // Returns true only for the Escape that closes the popover; other
                            // keys, or a model that is gone or closed, give false.
                            if (key != BadgeKeyMonitor::escapeKeyCode || !model || !model->isPresented()) return false;
                            model->dismissNow();
                            return true;
                          });
                        })
        .onChange<bool>(enabled,
                        [m](const bool&, const bool& now) {
                          // Disabling closes an open popover and cancels a pending show, without
                          // the hide delay.
                          if (!now) m->dismissNow();
                        })
        .onDisappear([keyMonitor] { keyMonitor->stop(); });
  }
};

}  // namespace

ui::View hoverPopover(ui::View anchor, std::shared_ptr<HoverPopoverModel> model, std::optional<ui::Edge> arrowEdge,
                      bool isEnabled, std::function<ui::View()> content) {
  return HoverPopoverModifier{std::move(anchor), std::move(model), arrowEdge, isEnabled, std::move(content)};
}

}  // namespace quillmere
