// The hover popover: a popover attached to an anchor view that opens when the pointer has rested on the
// anchor for 0.15 s and closes 0.15 s after the pointer has left both the anchor and the popover.
// HoverPopoverModel runs it (one per anchor, held as that view's state); hoverPopover() attaches it to a
// view, closes it on Escape through a key monitor that exists only while it is open, and closes it at
// once when hover is disabled. Delays run on the main loop's clock (virtual in tests and quillmere-sim).
// Main thread.
//
//   auto model = ctx.stateObject<HoverPopoverModel>([&] { return HoverPopoverModel::make(ctx.loop()); });
//   return hoverPopover(label, model, ui::Edge::bottom, isTruncated, [text] { return Text(text); });
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/View.h"

namespace quillmere {

class HoverPopoverScheduler {
 public:
  using Cancel = std::function<void()>;
  virtual ~HoverPopoverScheduler() = default;
  // Runs `action` on the main thread `delay` seconds from now; the closure returned cancels it (an action
  // that has not started then never runs).
  virtual Cancel schedule(double delay, std::function<void()> action) const = 0;
};

// Timers on a main loop: the given one, else the installed platform's. Without any loop nothing runs.
class MainQueueHoverPopoverScheduler final : public HoverPopoverScheduler {
 public:
  explicit MainQueueHoverPopoverScheduler(platform::MainLoop* loop = nullptr) : loop_(loop) {}
  Cancel schedule(double delay, std::function<void()> action) const override;

 private:
  platform::MainLoop* loop_;
};

// States: closed (not presented, nothing pending), opening (show pending), open, closing (hide pending).
// Invariants: a show is pending only while not presented and a hide only while presented.
class HoverPopoverModel : public std::enable_shared_from_this<HoverPopoverModel> {
 public:
  static constexpr double showDelay = 0.15;
  static constexpr double hideDelay = 0.15;

  // The model must be held by a shared pointer: its delayed actions reach it weakly and do nothing once
  // it is gone.
  static std::shared_ptr<HoverPopoverModel> make(std::shared_ptr<const HoverPopoverScheduler> scheduler);
  static std::shared_ptr<HoverPopoverModel> make(platform::MainLoop* loop = nullptr);

  // Observed: a view that reads it is built again when it changes.
  bool isPresented() const { return isPresented_.get(); }

  void badgeHoverChanged(bool inside);
  void popoverHoverChanged(bool inside);
  void presentNow();
  void dismissNow();

  bool isOverBadge() const { return isOverBadge_; }
  bool isOverPopover() const { return isOverPopover_; }
  bool showPending() const { return static_cast<bool>(cancelShow_); }
  bool hidePending() const { return static_cast<bool>(cancelHide_); }

  explicit HoverPopoverModel(std::shared_ptr<const HoverPopoverScheduler> scheduler);

 private:
  void cancelShow();
  void cancelHide();
  void hideCheck();

  platform::Observable<bool> isPresented_{false};
  std::shared_ptr<const HoverPopoverScheduler> scheduler_;
  bool isOverBadge_{false};
  bool isOverPopover_{false};
  HoverPopoverScheduler::Cancel cancelShow_;
  HoverPopoverScheduler::Cancel cancelHide_;
};

// `anchor` with the hover popover of `model`: entering the anchor is reported only while `isEnabled`,
// leaving it always; the content reports the pointer entering and leaving it.
platform::ui::View hoverPopover(platform::ui::View anchor, std::shared_ptr<HoverPopoverModel> model,
                                std::optional<platform::ui::Edge> arrowEdge, bool isEnabled,
                                std::function<platform::ui::View()> content);

}  // namespace quillmere
