// sim::Desktop's application windows: opening and closing them, their order, main and focused windows,
// minimising, full screen, zoom, frames moved by the user or asked for through Accessibility and clamped by
// the application's rules, and which windows the current desktops show.
#include "platform/sim/Desktop.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quillmere::sim {

// ---- Windows --------------------------------------------------------------------------------------------

uint32_t Desktop::openWindow(pid_t pid, WindowSpec spec) {
  // Returns 0 when no window can be opened, because the pid is unknown or its application has
  // terminated.
  Application* app = findApp(pid);
  if (!app || app->terminated) return 0;
  uint32_t number = nextWindowNumber();
  if (!app->finishedLaunching) {
    // While the application is still launching, the request waits under its pid. The number is
    // already final, but window() does not find it until createWindow has run.
    pendingWindows_[pid].push_back({number, std::move(spec)});
    return number;
  }
  return createWindow(pid, number, std::move(spec));
}

uint32_t Desktop::createWindow(pid_t pid, uint32_t number, WindowSpec spec) {
  Application& app = apps_.at(pid);
  AppWindow w;
  w.number = number;
  w.pid = pid;
  w.title = std::move(spec.title);
  w.role = std::move(spec.role);
  w.subrole = std::move(spec.subrole);
  // Rules in the spec replace the application's defaults as a whole; the two are not merged field
  // by field.
  w.rules = spec.rules ? *spec.rules : app.defaultRules;
  w.buttons = spec.buttons;
  // A window that cannot go full screen must not offer the button, because buttons decides which
  // button elements can be resolved and pressed. setWindowRules repeats this step.
  if (!w.rules.fullScreenCapable) w.buttons &= ~static_cast<uint32_t>(kFullScreenButton);
  w.layer = spec.layer;
  w.alpha = spec.alpha;
  w.identifier = std::move(spec.identifier);
  w.document = std::move(spec.document);
  Rect frame = spec.frame;
  // An empty frame is placed 40 points in from the visible area's corner, and only a missing
  // dimension is filled in. With a visible area starting at (0, 25), a 500 by 0 request becomes
  // (40, 65) with size 500 by 600. The requested origin is dropped in this case.
  if (frame.isEmpty()) {
    const Display* d = mainDisplay();
    Rect v = d ? visibleFrame(*d) : Rect{0, 0, 800, 600};
    frame = Rect{v.x() + 40, v.y() + 40, frame.width() > 0 ? frame.width() : 800, frame.height() > 0 ? frame.height() : 600};
  }
  // The application never makes a window smaller than it allows, or larger.
  Size s = frame.size;
  s.width = std::max(s.width, w.rules.minimumSize.width);
  s.height = std::max(s.height, w.rules.minimumSize.height);
  if (w.rules.maximumSize) {
    // The minimum is applied last and so wins over a smaller maximum: with minimum 300 and maximum
    // 200, a width of 250 becomes 200 and then 300.
    s.width = std::max(std::min(s.width, w.rules.maximumSize->width), w.rules.minimumSize.width);
    s.height = std::max(std::min(s.height, w.rules.maximumSize->height), w.rules.minimumSize.height);
  }
  w.frame = Rect{frame.origin, s};
  // w is moved from here, so the rest of the function works with number alone.
  windows_.emplace(number, std::move(w));
  zOrder_.insert(zOrder_.begin(), number);
  // The window is in both windows_ and zOrder_ before anyone is told, so a listener can look it
  // up.
  notify({DesktopEvent::windowCreated, pid, number});
  if (spec.activate) {
    // This picks the window within its application and does not bring the application to the
    // front; focusWindow does that.
    setMain(app, number);
    setFocused(app, number);
  }
  return number;
}

// Takes the window out of every table before sending windowDestroyed, so listeners already find it
// gone. With pickNewFocus false, main and focused are reset to 0 without an event; with true, a
// successor is chosen and announced.
void Desktop::destroyWindow(uint32_t number, bool pickNewFocus) {
  auto it = windows_.find(number);
  if (it == windows_.end()) return;
  // The pid is copied because the record it comes from is erased before the notification needs it.
  pid_t pid = it->second.pid;
  if (auto t = fullScreenTimers_.find(number); t != fullScreenTimers_.end()) {
    // A full-screen transition still waiting on its timer is called off along with the window.
    t->second.cancel();
    fullScreenTimers_.erase(t);
  }
  zoomRestore_.erase(number);
  std::erase(zOrder_, number);
  windows_.erase(it);
  notify({DesktopEvent::windowDestroyed, pid, number});
  Application& app = apps_.at(pid);
  if (pickNewFocus) {
    if (app.mainWindow == number || app.focusedWindow == number) pickNewMainAndFocus(app);
  } else {
    if (app.mainWindow == number) app.mainWindow = 0;
    if (app.focusedWindow == number) app.focusedWindow = 0;
  }
}

bool Desktop::closeWindow(uint32_t number) {
  if (!findWindow(number)) return false;
  destroyWindow(number, true);
  return true;
}

void Desktop::pickNewMainAndFocus(Application& app) {
  uint32_t next = 0;
  // windowsOf runs front to back, so the first window that is not minimised is the foremost
  // candidate. If there is none, next stays 0 and both fields are set to "no window".
  for (const AppWindow* w : windowsOf(app.pid))
    if (!w->minimized) {
      next = w->number;
      break;
    }
  setMain(app, next);
  setFocused(app, next);
}

void Desktop::setMain(Application& app, uint32_t number) {
  // Setting the same window again sends nothing, so callers can repeat the call freely. The number
  // 0 is valid and its event carries window 0.
  if (app.mainWindow == number) return;
  app.mainWindow = number;
  notify({DesktopEvent::mainWindowChanged, app.pid, number});
}

void Desktop::setFocused(Application& app, uint32_t number) {
  if (app.focusedWindow == number) return;
  app.focusedWindow = number;
  notify({DesktopEvent::focusedWindowChanged, app.pid, number});
}

void Desktop::orderFront(uint32_t number) {
  auto it = std::find(zOrder_.begin(), zOrder_.end(), number);
  // An unknown number and a window already in front both return without an event.
  if (it == zOrder_.end() || it == zOrder_.begin()) return;
  zOrder_.erase(it);
  zOrder_.insert(zOrder_.begin(), number);
  const AppWindow* w = window(number);
  // A number that is not an application window is reported under kOwnPid, since
  // orderOwnWindowFront comes through here too.
  notify({DesktopEvent::windowOrderChanged, w ? w->pid : kOwnPid, number});
}

// Showing the application and restoring the window come first, so that what gets focus is visible.
// After unminimizeWindow has run, the setMain, setFocused and orderFront calls below usually find
// nothing left to do. The application is made frontmost last, when its main and focused windows
// are already right.
bool Desktop::focusWindow(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  Application& app = apps_.at(w->pid);
  if (app.policy == ActivationPolicy::prohibited) return false;
  if (app.hidden) setApplicationHidden(w->pid, false);
  if (w->minimized) unminimizeWindow(number);
  setMain(app, number);
  setFocused(app, number);
  orderFront(number);
  setFrontmost(w->pid);
  return true;
}

// Changes the z-order alone: focus, minimised state and the frontmost application stay as they
// are.
bool Desktop::raiseWindow(uint32_t number) {
  if (!findWindow(number)) return false;
  orderFront(number);
  return true;
}

bool Desktop::setWindowMain(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  Application& app = apps_.at(w->pid);
  setMain(app, number);
  setFocused(app, number);
  return true;
}

bool Desktop::setWindowFocused(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  setFocused(apps_.at(w->pid), number);
  return true;
}

bool Desktop::minimizeWindow(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  if (w->minimized) return true;
  if (w->fullScreen || w->fullScreenPending) return false;  // the system does not minimise full-screen windows
  // The flag must be set before pickNewMainAndFocus, which passes over minimised windows and would
  // otherwise choose this one again.
  w->minimized = true;
  notify({DesktopEvent::windowMinimized, w->pid, number});
  Application& app = apps_.at(w->pid);
  if (app.mainWindow == number || app.focusedWindow == number) pickNewMainAndFocus(app);
  return true;
}

bool Desktop::unminimizeWindow(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  if (!w->minimized) return true;
  w->minimized = false;
  // Keeping the pid in a local means nothing after the notification reads through w.
  pid_t pid = w->pid;
  notify({DesktopEvent::windowDeminimized, pid, number});
  orderFront(number);
  Application& app = apps_.at(pid);
  setMain(app, number);
  setFocused(app, number);
  return true;
}

bool Desktop::setFullScreen(uint32_t number, bool on) {
  AppWindow* w = findWindow(number);
  if (!w || !w->rules.fullScreenCapable) return false;
  // While a transition is pending, asking for the same state succeeds without starting another,
  // and asking for the opposite fails.
  if (w->fullScreenPending) return *w->fullScreenPending == on;  // one transition at a time
  if (w->fullScreen == on) return true;
  if (w->minimized) return false;
  w->fullScreenPending = on;
  Duration delay = w->rules.fullScreenDelay;
  // With no delay the change is complete, events included, before this call returns; otherwise
  // true means only that the transition has started.
  if (delay <= Duration{0}) {
    endFullScreenTransition(number);
    return true;
  }
  std::weak_ptr<bool> alive = alive_;
  // The callback holds the window's number and not a pointer, and endFullScreenTransition looks it
  // up again. The weak alive token is tested before any member is touched, in case the Desktop
  // went away first.
  fullScreenTimers_[number] = loop_.after(delay, [this, alive, number] {
    if (alive.expired()) return;
    fullScreenTimers_.erase(number);
    endFullScreenTransition(number);
  });
  return true;
}

void Desktop::endFullScreenTransition(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w || !w->fullScreenPending) return;
  bool on = *w->fullScreenPending;
  w->fullScreenPending.reset();
  if (on) {
    // The frame is saved when the transition ends, so a move made during the delay is what leaving
    // full screen restores.
    w->frameBeforeFullScreen = w->frame;
    const Display* d = displayFor(w->frame);
    w->fullScreen = true;
    // The display's full frame is set directly, without constrainedFrame, so size limits and steps
    // do not apply to full screen.
    if (d) setFrame(*w, d->frame);
    orderFront(number);
    notify({DesktopEvent::windowFullScreenEntered, w->pid, number});
  } else {
    w->fullScreen = false;
    setFrame(*w, w->frameBeforeFullScreen);
    notify({DesktopEvent::windowFullScreenExited, w->pid, number});
  }
}

bool Desktop::zoomWindow(uint32_t number) {
  AppWindow* w = findWindow(number);
  if (!w || w->fullScreen) return false;
  const Display* d = displayFor(w->frame);
  if (!d) return false;
  Rect target = visibleFrame(*d);
  auto saved = zoomRestore_.find(number);
  // Zoom works as a toggle: a window with a saved frame that stands exactly at the target goes
  // back to that frame. In other cases the current frame is saved and the window is fitted to the
  // target under its rules.
  if (saved != zoomRestore_.end() && w->frame == target) {
    // Copied out before the erase, which invalidates saved.
    Rect back = saved->second;
    zoomRestore_.erase(saved);
    setFrame(*w, back);
  } else {
    zoomRestore_[number] = w->frame;
    setFrame(*w, constrainedFrame(*w, target));
  }
  return true;
}

// The comparisons are made before the assignment and the events sent after it, so listeners read
// the new frame. A change of both origin and size sends a move and then a resize; an identical
// frame sends nothing.
void Desktop::setFrame(AppWindow& w, Rect frame) {
  bool moved = w.frame.origin != frame.origin;
  bool resized = w.frame.size != frame.size;
  w.frame = frame;
  if (moved) notify({DesktopEvent::windowMoved, w.pid, w.number});
  if (resized) notify({DesktopEvent::windowResized, w.pid, w.number});
}

// Sets the frame as given, as moveWindow and resizeWindow do for their parts. The application's
// limits apply through requestWindowPosition and requestWindowSize.
bool Desktop::setWindowFrame(uint32_t number, Rect frame) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  setFrame(*w, frame);
  return true;
}

bool Desktop::moveWindow(uint32_t number, Point origin) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  setFrame(*w, Rect{origin, w->frame.size});
  return true;
}

bool Desktop::resizeWindow(uint32_t number, Size size) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  setFrame(*w, Rect{w->frame.origin, size});
  return true;
}

Rect Desktop::constrainedFrame(const AppWindow& window, Rect requested) const {
  const WindowRules& r = window.rules;
  auto clampLength = [](double value, double minimum, std::optional<double> maximum, std::optional<double> room,
                        double step) {
    // A NaN or infinite length falls back to the minimum.
    double v = std::isfinite(value) ? value : minimum;
    if (maximum) v = std::min(v, *maximum);
    if (room) v = std::min(v, *room);
    // Coming after both upper limits, the minimum wins when they conflict.
    v = std::max(v, minimum);
    // Lengths grow from the minimum in whole steps, rounded down so they stay within the limits:
    // minimum 200, step 10 and request 457 give 200 + 25 * 10 = 450. The 1e-9 saves an exact
    // multiple that division leaves just short: 0.3 / 0.1 comes out slightly below 3 and would
    // lose a step.
    if (step > 0) v = minimum + std::floor((v - minimum) / step + 1e-9) * step;
    return std::max(v, 0.0);
  };
  std::optional<double> maxW, maxH, roomW, roomH;
  if (r.maximumSize) {
    maxW = r.maximumSize->width;
    maxH = r.maximumSize->height;
  }
  if (r.maxFrame) {
    roomW = r.maxFrame->width();
    roomH = r.maxFrame->height();
  }
  Size s{clampLength(requested.width(), r.minimumSize.width, maxW, roomW, r.sizeStep.width),
         clampLength(requested.height(), r.minimumSize.height, maxH, roomH, r.sizeStep.height)};
  Point o = requested.origin;
  // A coordinate that is not finite keeps the window's present value, separately for each axis.
  if (!std::isfinite(o.x)) o.x = window.frame.x();
  if (!std::isfinite(o.y)) o.y = window.frame.y();
  if (r.maxFrame) {
    const Rect& m = *r.maxFrame;
    // The size is settled first because the right and bottom limits depend on it. If the window is
    // larger than the area, the left or top edge wins: in 0 to 800 a width of 1000 gives a limit
    // of -200, and the outer max returns 0.
    o.x = std::max(m.minX(), std::min(o.x, m.maxX() - s.width));
    o.y = std::max(m.minY(), std::min(o.y, m.maxY() - s.height));
  }
  return Rect{o, s};
}

bool Desktop::requestWindowPosition(uint32_t number, Point origin) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  if (w->fullScreen) return true;  // a full-screen window keeps its place and says nothing
  setFrame(*w, constrainedFrame(*w, Rect{origin, w->frame.size}));
  return true;
}

bool Desktop::requestWindowSize(uint32_t number, Size size) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  // As for a position request, full screen swallows the change and still reports success.
  if (w->fullScreen) return true;
  setFrame(*w, constrainedFrame(*w, Rect{w->frame.origin, size}));
  return true;
}

bool Desktop::setWindowTitle(uint32_t number, std::string title) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  if (w->title == title) return true;
  w->title = std::move(title);
  notify({DesktopEvent::windowTitleChanged, w->pid, number});
  return true;
}

bool Desktop::setWindowRules(uint32_t number, WindowRules rules) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  // The present frame is not fitted to the new rules; they take hold at the next request that goes
  // through constrainedFrame.
  w->rules = rules;
  if (!w->rules.fullScreenCapable) w->buttons &= ~static_cast<uint32_t>(kFullScreenButton);
  return true;
}

// Answers null for the program's own windows as well, which is how mixed walks of zOrder_ tell the
// two apart. The pointer must not be kept past the window's destruction.
const AppWindow* Desktop::window(uint32_t number) const {
  auto it = windows_.find(number);
  return it == windows_.end() ? nullptr : &it->second;
}

AppWindow* Desktop::findWindow(uint32_t number) {
  auto it = windows_.find(number);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<const AppWindow*> Desktop::windows() const {
  std::vector<const AppWindow*> out;
  out.reserve(windows_.size());
  for (uint32_t number : zOrder_)
    if (const AppWindow* w = window(number)) out.push_back(w);
  // The list starts in z-order and the stable sort only regroups it by layer, so windows within a
  // layer stay front to back.
  std::stable_sort(out.begin(), out.end(), [](const AppWindow* a, const AppWindow* b) { return a->layer > b->layer; });
  return out;
}

std::vector<const AppWindow*> Desktop::windowsOf(pid_t pid) const {
  std::vector<const AppWindow*> out;
  for (const AppWindow* w : windows())
    if (w->pid == pid) out.push_back(w);
  return out;
}

// Empty when nothing is frontmost, when that application has no focused window, or when the
// focused window is not on screen, for example because it is minimised.
std::optional<uint32_t> Desktop::keyWindow() const {
  if (!frontmost_) return std::nullopt;
  const Application* app = application(*frontmost_);
  if (!app || !app->focusedWindow) return std::nullopt;
  const AppWindow* w = window(app->focusedWindow);
  if (!w || !isOnScreen(*w)) return std::nullopt;
  return w->number;
}

// Alpha is not considered, so a fully transparent window still counts as on screen; windowAt tests
// alpha itself.
bool Desktop::isOnScreen(const AppWindow& w) const {
  const Application* app = application(w.pid);
  return !w.minimized && app && !app->hidden && !app->terminated && isOnCurrentDesktop(w);
}

void Desktop::setWindowsOffCurrentDesktop(std::set<uint32_t> numbers) {
  if (numbers == offCurrentDesktop_) return;
  std::set<uint32_t> changed;
  // The symmetric difference holds the windows whose state flips: from {3, 5} to {5, 8} it is {3,
  // 8}. It has to be computed before numbers is moved into the member.
  std::set_symmetric_difference(numbers.begin(), numbers.end(), offCurrentDesktop_.begin(), offCurrentDesktop_.end(),
                                std::inserter(changed, changed.end()));
  offCurrentDesktop_ = std::move(numbers);
  // Sent after the new set is in place, so a listener asking isOnCurrentDesktop gets the new
  // answer. Numbers with no window are passed over.
  for (uint32_t number : changed)
    if (const AppWindow* w = window(number)) notify({DesktopEvent::windowDesktopChanged, w->pid, number});
}

}  // namespace quillmere::sim
