/*
 * Runs a click-toggled popover as a small state machine fed by three sources: clicks on the
 * anchor, writes to the presentation binding, and Escape. Each handler copies the state, applies
 * one transition with the current uptime and writes it back. The change of the presented flag then
 * starts or stops the key monitor, so the monitor follows the state whichever source changed it.
 */
#include "kit/ui/BadgePopover.h"

#include "kit/ui/PopoverPresentation.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

void BadgePopoverState::anchorClicked(double now) {
  if (isPresented) {
    isPresented = false;
    // Closing by the anchor leaves no dismissal time, so the next click opens the popover without
    // waiting out the guard.
    dismissedAt.reset();
    return;
  }
  // After a dismissal at 10.0, a click at 10.2 is within 0.3 and only clears the time; another at
  // 10.25 then opens the popover.
  if (dismissedAt && now - *dismissedAt < reopenGuard) {
    dismissedAt.reset();
    return;
  }
  isPresented = true;
}

void BadgePopoverState::presentationWritten(bool presented, double now) {
  // A false written after the anchor or Escape has already closed the popover stops here, so it
  // cannot record a second dismissal.
  if (presented || !isPresented) return;
  isPresented = false;
  dismissedAt = now;
}

bool BadgePopoverState::escapePressed(double now) {
  if (!isPresented) return false;
  isPresented = false;
  dismissedAt = now;
  return true;
}

void BadgeKeyMonitor::start(KeyDownHandler onKeyDown) {
  stop();
  handler_ = std::make_shared<KeyDownHandler>(std::move(onKeyDown));
  // The closure holds the handler weakly, so resetting the member in stop() is enough to silence
  // it.
  std::weak_ptr<KeyDownHandler> weak = handler_;
  monitor_.emplace(ui::LocalEventMonitors::shared().addKeyMonitor(
      ui::kKeyDownMask, [weak](const ui::KeyEvent& event) -> std::optional<ui::KeyEvent> {
        const auto handler = weak.lock();
        // Returning nothing consumes the key; an unhandled one is passed on unchanged.
        if (handler && *handler && (*handler)(event.keyCode)) return std::nullopt;
        return event;
      }));
}

void BadgeKeyMonitor::stop() {
  monitor_.reset();
  handler_.reset();
}

namespace {

double uptimeOf(platform::MainLoop* loop) { return loop ? platform::toSeconds(loop->clock().uptime()) : 0; }

}  // namespace

ui::View clickPopover(ui::BodyContext& ctx, const std::function<ui::View(std::function<void()> onClick)>& anchor,
                      std::function<ui::View()> content) {
  auto popover = ctx.state(BadgePopoverState{});
  auto keyMonitor = ctx.stateObject<BadgeKeyMonitor>([] { return std::make_shared<BadgeKeyMonitor>(); });
  platform::MainLoop* loop = ctx.loop();
  ui::View button = anchor([popover, loop] {
    BadgePopoverState s = popover.peek();
    s.anchorClicked(uptimeOf(loop));
    popover.set(s);
  });
  // Only the click opens the popover; the system closing it records when.
  ui::Binding<bool> presented([popover] { return popover.get().isPresented; },
                              [popover, loop](bool shown) {
                                BadgePopoverState s = popover.peek();
                                s.presentationWritten(shown, uptimeOf(loop));
                                popover.set(s);
                              });
  return compatiblePopover(std::move(button), presented, ui::Edge::bottom, std::move(content))
      .onChange<bool>(popover.get().isPresented,
                      [popover, keyMonitor, loop](const bool&, const bool& now) {
                        if (!now) {
                          keyMonitor->stop();
                          return;
                        }
                        keyMonitor->start([popover, loop](std::uint16_t key) {
                          if (key != BadgeKeyMonitor::escapeKeyCode) return false;
                          BadgePopoverState s = popover.peek();
                          if (!s.escapePressed(uptimeOf(loop))) return false;
                          // Written only when Escape really closed the popover; otherwise the key
                          // goes on to the rest of the program.
                          popover.set(s);
                          return true;
                        });
                      })
      .onDisappear([keyMonitor] { keyMonitor->stop(); });
}

}  // namespace quillmere
