/*
 * Presents the desktop's displays as screens, converting their rectangles with a flip about the
 * primary display's height. Screens are built anew on every query; only the last list is kept, to
 * decide whether a desktop change deserves a notification. Links and posted checks hold alive_
 * weakly, so they can outlast this object and then do nothing.
 */
#include "platform/sim/SimScreens.h"

#include <cmath>

#include "platform/foundation/NotificationCenter.h"

namespace quillmere::sim {

using platform::DisplayLinkFrame;
using platform::Screen;

// Ticks on the desktop's loop. Each frame re-reads the display's refresh rate, so a mode change takes
// effect from the next frame; a display that went away keeps the rate it had.
class SimScreens::Link final : public platform::DisplayLink {
 public:
  Link(Desktop& desktop, std::weak_ptr<bool> alive, uint32_t display, std::function<void(const DisplayLinkFrame&)> cb)
      : desktop_(desktop), alive_(std::move(alive)), display_(display), callback_(std::move(cb)) {
    // A display that is not found leaves the 60 Hz default in place.
    if (const Display* d = desktop_.display(display_)) rate_ = d->refreshRate;
  }
  ~Link() override { stop(); }

  void start() override {
    // A second start() must not begin a second chain of timers. Once the SimScreens is gone the
    // link stays stopped.
    if (running_ || alive_.expired()) return;
    running_ = true;
    schedule();
  }
  void stop() override {
    running_ = false;
    timer_.cancel();
  }
  bool isRunning() const override { return running_; }
  uint32_t displayID() const override { return display_; }

 private:
  // Gives the time to the next frame, about 16.7 ms at 60 Hz. A rate of zero or less read here is
  // ignored and the previous one kept, as it could not be divided by.
  Duration period() {
    if (!alive_.expired())
      if (const Display* d = desktop_.display(display_); d && d->refreshRate > 0) rate_ = d->refreshRate;
    return platform::seconds(1.0 / rate_);
  }
  void schedule() {
    Duration p = period();
    timer_ = desktop_.loop().after(p, [this] {
      if (!running_ || alive_.expired()) return;
      Duration now = desktop_.loop().uptime();
      Duration next = period();
      // Holds this tick's time and the expected next one: at uptime 1 s and 50 Hz, 1.00 s and 1.02
      // s.
      DisplayLinkFrame frame{now, now + next};
      // Rearmed before the callback runs, so that a stop() inside it cancels the new timer;
      // rearming afterwards would undo the stop.
      schedule();
      // The callback may stop or even destroy the link; nothing here touches it afterwards.
      auto cb = callback_;
      if (cb) cb(frame);
    });
  }

  Desktop& desktop_;
  std::weak_ptr<bool> alive_;
  const uint32_t display_;
  std::function<void(const DisplayLinkFrame&)> callback_;
  double rate_{60.0};
  bool running_{false};
  platform::TimerHandle timer_;
};

SimScreens::SimScreens(Desktop& desktop, platform::NotificationCenter* notifications)
    : desktop_(desktop), notifications_(notifications) {
  // Filled before subscribing, so the first change is compared with the screens as they were at
  // construction.
  last_ = screens();
  subscription_ = desktop_.subscribe([this](const DesktopChange& change) { onDesktopChange(change); });
}

SimScreens::~SimScreens() = default;

// primaryHeight must come from the primary display even when another one is converted, since all
// screens share one flipped coordinate space. The refresh rate is rounded, so 59.94 becomes 60.
Screen SimScreens::makeScreen(const Display& display, double primaryHeight) const {
  Screen s;
  s.displayID = display.id;
  s.frame = platform::flipRect(display.frame, primaryHeight);
  s.visibleFrame = platform::flipRect(desktop_.visibleFrame(display), primaryHeight);
  s.backingScaleFactor = display.scale;
  s.maximumFramesPerSecond = static_cast<int>(std::lround(display.refreshRate));
  s.localizedName = display.name.empty() ? "Display " + std::to_string(display.id) : display.name;
  return s;
}

// The primary display always comes first, whatever its place in the desktop's list; without one
// the list is empty.
std::vector<Screen> SimScreens::screens() {
  std::vector<Screen> out;
  const Display* primary = desktop_.primaryDisplay();
  if (!primary) return out;
  const double height = primary->frame.maxY();
  out.push_back(makeScreen(*primary, height));
  for (const auto& d : desktop_.displays())
    if (d.id != primary->id) out.push_back(makeScreen(d, height));
  return out;
}

// Tries the display of a visible key window, then the desktop's main display, then the primary. A
// key window that is on no display falls through to the next choice; the result is empty only when
// there is no primary.
std::optional<Screen> SimScreens::mainScreen() {
  const Display* primary = desktop_.primaryDisplay();
  if (!primary) return std::nullopt;
  const double height = primary->frame.maxY();
  // The screen of the program's key window, when it has one.
  for (const auto& w : desktop_.ownWindows())
    if (w.key && w.visible)
      if (const Display* d = desktop_.displayFor(w.frame)) return makeScreen(*d, height);
  if (const Display* main = desktop_.mainDisplay()) return makeScreen(*main, height);
  return makeScreen(*primary, height);
}

std::optional<Screen> SimScreens::screen(uint32_t displayID) {
  for (auto& s : screens())
    if (s.displayID == displayID) return s;
  return std::nullopt;
}

std::unique_ptr<platform::DisplayLink> SimScreens::makeDisplayLink(uint32_t displayID,
                                                                   std::function<void(const DisplayLinkFrame&)> callback) {
  return std::make_unique<Link>(desktop_, alive_, displayID, std::move(callback));
}

void SimScreens::onDesktopChange(const DesktopChange& change) {
  switch (change.event) {
    case DesktopEvent::displayAdded:
    case DesktopEvent::displayRemoved:
    case DesktopEvent::displayChanged:
    case DesktopEvent::dockChanged:
      break;
    default:
      return;
  }
  // One notification for all the changes of a turn, and none when the screens came out the same.
  if (checkPosted_) return;
  checkPosted_ = true;
  std::weak_ptr<bool> alive = alive_;
  desktop_.loop().post([this, alive] {
    if (alive.expired()) return;
    // Cleared before the notification goes out, so a change made while it is handled queues
    // another check instead of being lost.
    checkPosted_ = false;
    auto now = screens();
    if (now == last_) return;
    last_ = std::move(now);
    if (notifications_) notifications_->post(kDidChangeScreenParametersNotification);
  });
}

}  // namespace quillmere::sim
