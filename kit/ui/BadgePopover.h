// The state of a popover that a click on its anchor opens and closes (BadgePopoverState), with the rule
// that keeps a click from reopening a popover dismissed an instant before, and BadgeKeyMonitor, through
// which an open popover closes on Escape: an application-local key-down monitor that exists only while
// it is started. Releasing a key monitor removes its monitor, so an owner that goes away never leaves
// one behind. Times are seconds on the main loop clock's uptime. Main thread.
//
//   state.anchorClicked(now);                 // the button's action
//   keyMonitor->start([](uint16_t key) { return key == BadgeKeyMonitor::escapeKeyCode && close(); });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/runloop/Subscription.h"
#include "platform/ui/View.h"

namespace quillmere::platform::ui {
class BodyContext;
}

namespace quillmere {

struct BadgePopoverState {
  // A click within this long of a dismissal from outside leaves the popover closed.
  static constexpr double reopenGuard = 0.3;

  bool isPresented{false};
  // When the popover was last dismissed through its binding or by Escape.
  std::optional<double> dismissedAt;

  // A click on the anchor: closes an open popover; else opens it unless it was dismissed less than
  // 0.3 s ago, in which case only the dismissal is forgotten.
  void anchorClicked(double now);
  // The popover's binding written: false while open records the dismissal; anything else changes nothing.
  void presentationWritten(bool presented, double now);
  // Escape while open closes and records the dismissal; answers whether it closed the popover.
  bool escapePressed(double now);

  friend bool operator==(const BadgePopoverState&, const BadgePopoverState&) = default;
};

class BadgeKeyMonitor {
 public:
  static constexpr std::uint16_t escapeKeyCode = 53;
  // Given a key-down's key code; true consumes the event.
  using KeyDownHandler = std::function<bool(std::uint16_t keyCode)>;

  BadgeKeyMonitor() = default;
  ~BadgeKeyMonitor() { stop(); }
  BadgeKeyMonitor(const BadgeKeyMonitor&) = delete;
  BadgeKeyMonitor& operator=(const BadgeKeyMonitor&) = delete;

  // Replaces an installed monitor with one that hands every key-down of the program's windows to
  // `onKeyDown`.
  void start(KeyDownHandler onKeyDown);
  // Removes the installed monitor, if any, and drops the handler; harmless when nothing is installed.
  void stop();
  bool isInstalled() const { return monitor_.has_value(); }

 private:
  std::optional<platform::Subscription> monitor_;
  // Shared with the monitor, which reaches it weakly: a key dispatched after stop() finds nothing.
  std::shared_ptr<KeyDownHandler> handler_;
};

// An anchor with its click popover, in the state of the body that calls it: `anchor` makes the anchor
// view from the click action it is given; the click opens or closes the popover under the reopen guard,
// the system closing it records when, and Escape closes it while it is open. `content` builds the
// popover's content when shown.
platform::ui::View clickPopover(platform::ui::BodyContext& ctx,
                                const std::function<platform::ui::View(std::function<void()> onClick)>& anchor,
                                std::function<platform::ui::View()> content);

}  // namespace quillmere
