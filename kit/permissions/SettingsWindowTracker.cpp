/*
 * Follows one process's window by polling and hands each new frame to a callback. poll() finds the
 * process, reports the window server's frame and then, with Accessibility trust, subscribes to the
 * application and its main window and reports the frame read there. A notification only triggers
 * another poll() through the shared relay, so timer and observers take the same path. While a
 * window subscription exists the timer runs slowly, otherwise fast. Callbacks may call stop() or
 * start() in the middle of a poll, which is why state is set before they run and checked again
 * afterwards.
 */
#include "kit/permissions/SettingsWindowTracker.h"

#include "core/services/AXAccess.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/WindowServer.h"

namespace quillmere {

using platform::Rect;

// ---- AXSubscription -------------------------------------------------------------------------------------

std::unique_ptr<AXSubscription> AXSubscription::make(pid_t pid, const platform::AXElement& element,
                                                     const std::vector<std::string>& notifications,
                                                     std::shared_ptr<AXCallbackRelay> relay) {
  auto& accessibility = *platform::Platform::current().accessibility;
  // The callback holds the relay weakly, and the relay's pointer is cleared when the tracker dies,
  // so a late notification finds either no relay or no tracker.
  std::weak_ptr<AXCallbackRelay> weakRelay = relay;
  auto observer = accessibility.createObserver(
      pid, [weakRelay](platform::AXObserver&, const platform::AXElement&, const std::string&, void*) {
        // Any notification of System Settings means: look again now.
        if (auto relay = weakRelay.lock(); relay && relay->tracker()) relay->tracker()->poll();
      });
  if (!observer || !observer.value().valid()) return nullptr;
  std::unique_ptr<AXSubscription> subscription(new AXSubscription());
  subscription->observer_ = observer.value();
  for (const std::string& name : notifications) {
    // The relay goes along as a raw pointer; the subscription keeps a shared reference to it
    // below, which holds it alive until the notifications are removed.
    const AXError result = accessibility.addNotification(subscription->observer_, element, name, relay.get());
    if (result == AXError::success || result == AXError::notificationAlreadyRegistered)
      subscription->notifications_.push_back(name);
  }
  // Returning null lets the tracker see that nothing is observed and keep polling fast. The
  // half-built subscription has no names, so its destructor removes nothing.
  if (subscription->notifications_.empty()) return nullptr;
  subscription->pid_ = pid;
  subscription->element_ = element;
  subscription->relay_ = std::move(relay);
  return subscription;
}

AXSubscription::~AXSubscription() {
  // A subscription may be destroyed after the platform has been taken down; there is then nothing
  // to unregister with.
  if (!platform::Platform::installed() || !observer_.valid()) return;
  auto* accessibility = platform::Platform::current().accessibility;
  if (!accessibility) return;
  for (const std::string& name : notifications_) accessibility->removeNotification(observer_, element_, name);
}

// ---- Environment ----------------------------------------------------------------------------------------

SettingsWindowTracker::Environment SettingsWindowTracker::Environment::live() {
  Environment environment;
  environment.settingsProcess = []() -> std::optional<pid_t> {
    auto apps = platform::Platform::current().workspace->runningApplications(settingsBundleIdentifier);
    if (apps.empty()) return std::nullopt;
    // Prefers an instance that may show an interface; if all are prohibited from it, the first one
    // still counts as running.
    for (const auto& app : apps)
      if (app->activationPolicy() != platform::ActivationPolicy::prohibited) return app->processIdentifier();
    return apps.front()->processIdentifier();
  };
  environment.windowServerFrame = [](pid_t pid) -> std::optional<Rect> {
    auto list = platform::Platform::current().windowServer->copyWindowList(
        platform::WindowListOption::onScreenOnly | platform::WindowListOption::excludeDesktopElements,
        platform::kNullWindowID);
    if (!list) return std::nullopt;
    return SettingsWindowTracker::windowServerFrame(*list, pid, SettingsWindowTracker::currentDisplays());
  };
  environment.isAccessibilityTrusted = [] { return platform::Platform::current().accessibility->isProcessTrusted(false); };
  return environment;
}

// ---- Tracking -------------------------------------------------------------------------------------------

SettingsWindowTracker::SettingsWindowTracker(Environment environment) : environment_(std::move(environment)) {}

// Clears both ways back into the tracker: the cell that timer callbacks read and the pointer that
// Accessibility callbacks read.
SettingsWindowTracker::~SettingsWindowTracker() {
  *self_ = nullptr;
  if (relay_) relay_->detach();
}

void SettingsWindowTracker::start() {
  stop();
  isTracking_ = true;
  // The timer must be set before the first poll. That poll may already choose the slow interval,
  // or a callback may stop tracking, and scheduling afterwards would undo either.
  schedule(fastPollInterval);
  poll();
}

// Calls no callback. The relay is kept, so a later start() uses it again.
void SettingsWindowTracker::stop() {
  isTracking_ = false;
  timer_.cancel();
  timerInterval_.reset();
  windowSubscription_.reset();
  applicationSubscription_.reset();
  lastKnownFrame_.reset();
  missedPolls_ = 0;
  hasSeenTarget_ = false;
}

void SettingsWindowTracker::schedule(double interval) {
  // Setting the same interval again keeps the running timer. Every trusted poll passes here, and a
  // new timer each time would keep restarting the wait.
  if (timerInterval_ == interval) return;
  std::weak_ptr<SettingsWindowTracker*> weak = self_;
  // The system coalesces wake-ups within a quarter of the interval; the loop fires on time.
  timer_ = platform::Platform::current().mainLoop->every(platform::seconds(interval), [weak] {
    if (auto self = weak.lock(); self && *self) (*self)->poll();
  });
  timerInterval_ = interval;
}

void SettingsWindowTracker::report(const std::optional<Rect>& frame) {
  // No frame means no news: a window that is briefly off the list leaves the last frame standing.
  if (!frame || lastKnownFrame_ == frame) return;
  // Stored before the callback, so that a poll made from inside it does not report the same frame
  // again.
  lastKnownFrame_ = frame;
  if (frameDidChange) frameDidChange(*frame);
}

void SettingsWindowTracker::poll() {
  if (!isTracking_) return;
  const std::optional<pid_t> pid = environment_.settingsProcess ? environment_.settingsProcess() : std::nullopt;
  if (!pid) {
    recordMissedPoll();
    return;
  }
  // Only a missing process counts as a miss; a running one without a usable window resets the
  // count.
  missedPolls_ = 0;
  hasSeenTarget_ = true;
  report(environment_.windowServerFrame ? environment_.windowServerFrame(*pid) : std::nullopt);
  // The report above may have led its receiver to call stop(). Going on would create subscriptions
  // and a timer for a tracker that is no longer tracking.
  if (!isTracking_ || !environment_.isAccessibilityTrusted || !environment_.isAccessibilityTrusted()) return;
  const std::optional<Rect> accessibilityFrame = refreshAccessibility(*pid);
  // Without a window subscription no move is announced, so only fast polling can follow the
  // window.
  schedule(windowSubscription_ ? observedPollInterval : fastPollInterval);
  report(accessibilityFrame);
}

// At 1/30 s a poll, 300 misses give System Settings about 10 s to appear, and 10 misses declare it
// gone after about a third of a second.
void SettingsWindowTracker::recordMissedPoll() {
  ++missedPolls_;
  if (hasSeenTarget_ || lastKnownFrame_) {
    // A tracker polling every 0.5 s would otherwise need about 5 s to count ten misses.
    schedule(fastPollInterval);
    if (missedPolls_ < maximumMissedPolls) return;
  } else if (missedPolls_ < maximumMissedPollsBeforeFirstSighting) {
    return;
  }
  // Stopping first makes this the only finish call of the run and lets the receiver call start()
  // again.
  stop();
  if (trackingDidFinish) trackingDidFinish();
}

namespace {

// Tries the main window, then the focused one, then the first in the window list.
std::optional<AXUIElement> mainWindowElement(const AXUIElement& app) {
  for (const char* name : {"AXMainWindow", "AXFocusedWindow"}) {
    auto window = app.attribute<AXUIElement>(name);
    if (window && *window) return **window;
  }
  auto windows = app.attribute<std::vector<AXUIElement>>("AXWindows");
  if (windows && *windows && !(*windows)->empty()) return (*windows)->front();
  return std::nullopt;
}

std::optional<Rect> accessibilityFrame(const AXUIElement& window) {
  auto position = window.attribute<platform::Point>("AXPosition");
  auto size = window.attribute<platform::Size>("AXSize");
  if (!position || !*position || !size || !*size) return std::nullopt;
  return SettingsWindowTracker::appKitFrame(Rect{**position, **size}, SettingsWindowTracker::currentDisplays());
}

}  // namespace

std::optional<Rect> SettingsWindowTracker::refreshAccessibility(pid_t pid) {
  if (!relay_) relay_ = std::make_shared<AXCallbackRelay>(this);
  const AXUIElement app(platform::AXElement::application(pid));
  if (!applicationSubscription_ || applicationSubscription_->pid() != pid) {
    // Another pid means the program was started anew, so the old window's subscription goes as
    // well.
    windowSubscription_.reset();
    applicationSubscription_ =
        AXSubscription::make(pid, app.element(), {"AXMainWindowChanged", "AXFocusedWindowChanged"}, relay_);
  }
  const std::optional<AXUIElement> window = mainWindowElement(app);
  if (!window) {
    // Dropping the subscription also sends poll() back to the fast interval until a window
    // returns.
    windowSubscription_.reset();
    return std::nullopt;
  }
  // Subscribes again only when the window element has changed or the last attempt failed.
  if (!windowSubscription_ || windowSubscription_->element() != window->element())
    windowSubscription_ = AXSubscription::make(pid, window->element(), {"AXMoved", "AXResized"}, relay_);
  return accessibilityFrame(*window);
}

// ---- Geometry -------------------------------------------------------------------------------------------

std::vector<SettingsWindowTracker::Display> SettingsWindowTracker::currentDisplays() {
  std::vector<Display> displays;
  const auto& record = platform::Platform::current();
  for (const platform::Screen& screen : record.screens->screens()) {
    // Without a display number the window server cannot be asked for the screen's bounds.
    if (screen.displayID == 0) continue;
    displays.push_back({screen.frame, record.windowServer->displayBounds(screen.displayID)});
  }
  return displays;
}

// The flip uses the chosen display's own two rectangles, so displays of different heights work. If
// both are 1440 x 900 at the origin, a 700 x 500 window at (100, 50) from the top left gets x 100
// and y = 900 - 50 - 500 - 2 = 348.
Rect SettingsWindowTracker::appKitFrame(const Rect& topLeft, const std::vector<Display>& displays) {
  const Display* best = nullptr;
  double bestArea = 0;
  for (const Display& display : displays) {
    if (!display.windowServerBounds.intersects(topLeft)) continue;
    const Rect common = display.windowServerBounds.intersection(topLeft);
    const double area = common.width() * common.height();
    // Strictly greater: on a tie the display listed first wins, and one that merely touches the
    // window never does.
    if (area > bestArea) {
      bestArea = area;
      best = &display;
    }
  }
  if (!best) return topLeft;
  const double dx = topLeft.minX() - best->windowServerBounds.minX();
  const double dy = topLeft.minY() - best->windowServerBounds.minY();
  return {best->appKitFrame.minX() + dx, best->appKitFrame.maxY() - dy - topLeft.height() - 2, topLeft.width(),
          topLeft.height()};
}

std::optional<Rect> SettingsWindowTracker::candidateFrame(const platform::WindowDict& window, pid_t pid,
                                                          const std::vector<Display>& displays) {
  auto value = [&](const char* key) -> const platform::WindowValue* {
    auto it = window.find(key);
    return it == window.end() ? nullptr : &it->second;
  };
  const auto* owner = value(platform::WindowKey::ownerPID);
  if (!owner || owner->integer() != pid) return std::nullopt;
  // A window with no layer entry passes; only a known layer other than 0 is refused. Opacity below
  // is treated the same way.
  if (const auto* layer = value(platform::WindowKey::layer); layer && layer->integer() && *layer->integer() != 0)
    return std::nullopt;
  if (const auto* alpha = value(platform::WindowKey::alpha); alpha && alpha->number() && !(*alpha->number() > 0))
    return std::nullopt;
  const auto* bounds = value(platform::WindowKey::bounds);
  const auto* dictionary = bounds ? bounds->dictionary() : nullptr;
  if (!dictionary) return std::nullopt;
  auto field = [&](const char* key) -> std::optional<double> {
    auto it = dictionary->find(key);
    return it == dictionary->end() ? std::nullopt : std::optional<double>(it->second);
  };
  auto x = field("X"), y = field("Y"), w = field("Width"), h = field("Height");
  if (!x || !y || !w || !h) return std::nullopt;
  // The limits themselves pass: 360 x 240 qualifies, 359 x 240 does not.
  if (*w < minimumWindowWidth || *h < minimumWindowHeight) return std::nullopt;
  return appKitFrame(Rect{*x, *y, *w, *h}, displays);
}

std::optional<Rect> SettingsWindowTracker::windowServerFrame(const std::vector<platform::WindowDict>& windows, pid_t pid,
                                                             const std::vector<Display>& displays) {
  std::optional<Rect> best;
  for (const auto& window : windows) {
    auto frame = candidateFrame(window, pid, displays);
    // Of two windows with equal area the earlier in the list stays.
    if (frame && (!best || frame->width() * frame->height() > best->width() * best->height())) best = frame;
  }
  return best;
}

}  // namespace quillmere
