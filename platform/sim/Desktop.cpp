#include "platform/sim/Desktop.h"

#include <sstream>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/FileURL.h"
#include "platform/sim/SimPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>

namespace quillmere::sim {

// ---- Listeners ------------------------------------------------------------------------------------------

class DesktopListeners {
 public:
  uint64_t add(std::function<void(const DesktopChange&)> listener) {
    uint64_t id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
  }
  void remove(uint64_t id) { listeners_.erase(id); }
  void notify(const DesktopChange& change) {
    // A listener may drop itself or others while being told; walk ids, look each one up afresh.
    std::vector<uint64_t> ids;
    ids.reserve(listeners_.size());
    for (const auto& [id, listener] : listeners_) ids.push_back(id);
    for (uint64_t id : ids) {
      auto it = listeners_.find(id);
      if (it == listeners_.end()) continue;
      auto listener = it->second;  // a copy: the entry may go while it runs
      listener(change);
    }
  }

 private:
  uint64_t nextId_{1};
  std::map<uint64_t, std::function<void(const DesktopChange&)>> listeners_;
};

DesktopSubscription::DesktopSubscription(std::weak_ptr<DesktopListeners> listeners, uint64_t id)
    : listeners_(std::move(listeners)), id_(id) {}

DesktopSubscription::DesktopSubscription(DesktopSubscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(other.id_) {
  other.id_ = 0;
}

DesktopSubscription& DesktopSubscription::operator=(DesktopSubscription&& other) noexcept {
  if (this != &other) {
    reset();
    listeners_ = std::move(other.listeners_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

DesktopSubscription::~DesktopSubscription() { reset(); }

void DesktopSubscription::reset() {
  if (auto l = listeners_.lock(); l && id_) l->remove(id_);
  listeners_.reset();
  id_ = 0;
}

// ---- Construction ---------------------------------------------------------------------------------------

namespace {

std::string defaultName(const std::string& bundleIdentifier) {
  auto dot = bundleIdentifier.rfind('.');
  std::string name = dot == std::string::npos ? bundleIdentifier : bundleIdentifier.substr(dot + 1);
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// As the system writes a bundle's URL: percent-encoded ("Text Edit" is "Text%20Edit.app/").
std::string applicationURL(const std::string& name) { return platform::fileURL("/Applications/" + name + ".app", true); }

double distanceToRect(Point p, const Rect& r) {
  double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
  double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
  return std::hypot(dx, dy);
}

}  // namespace

Desktop::Desktop(platform::VirtualMainLoop& loop)
    : loop_(loop), listeners_(std::make_shared<DesktopListeners>()), alive_(std::make_shared<bool>(true)) {
  AppSpec dockSpec;
  dockSpec.bundleIdentifier = kDockBundleIdentifier;
  dockSpec.name = "Dock";
  dockSpec.policy = ActivationPolicy::accessory;
  makeApplication(dockSpec, kDockPid);
  AppSpec ownSpec;
  ownSpec.bundleIdentifier = kOwnBundleIdentifier;
  ownSpec.name = "Quillmere";
  ownSpec.policy = ActivationPolicy::accessory;
  makeApplication(ownSpec, kOwnPid);
  for (pid_t pid : {kDockPid, kOwnPid}) apps_[pid].finishedLaunching = true;
  dockStripNumber_ = nextSystemWindowNumber_++;
}

Desktop::~Desktop() {
  for (auto& [pid, timer] : launchTimers_) timer.cancel();
  for (auto& [number, timer] : fullScreenTimers_) timer.cancel();
  for (auto& timer : requestTimers_) timer.cancel();
}

DesktopSubscription Desktop::subscribe(std::function<void(const DesktopChange&)> listener) {
  return DesktopSubscription(listeners_, listeners_->add(std::move(listener)));
}

void Desktop::notify(DesktopChange change) {
  // Every change is told after it is made, so moving the generation on here keeps the window server's
  // list current, also for listeners that read it while being told.
  if (changesServerList(change.event)) ++serverGeneration_;
  listeners_->notify(change);
}

bool Desktop::changesServerList(DesktopEvent event) const {
  switch (event) {
    case DesktopEvent::modifiersChanged: return false;
    // The pointer only matters to a Dock that shows while the pointer is over its place.
    case DesktopEvent::pointerMoved: return dock_.autoHide;
    default: return true;
  }
}

// ---- Displays -------------------------------------------------------------------------------------------

uint32_t Desktop::addDisplay(Size size, std::optional<Point> at, double scale, bool makeMain,
                             std::optional<std::string> uuid) {
  Display d;
  d.id = nextDisplayId_++;
  d.uuid = std::move(uuid);
  Point origin{0, 0};
  if (at) {
    origin = *at;
  } else if (!displays_.empty()) {
    // Placed to the right of the rightmost display, top-aligned with the primary.
    double right = 0;
    for (const auto& other : displays_) right = std::max(right, other.frame.maxX());
    origin = {right, 0};
  }
  d.frame = Rect{origin, size};
  d.scale = scale;
  d.main = makeMain || displays_.empty();
  uint32_t previousMain = 0;
  if (makeMain)
    for (auto& other : displays_) {
      if (other.main) previousMain = other.id;
      other.main = false;
    }
  displays_.push_back(d);
  systemWindows_.push_back({d.id, nextSystemWindowNumber_++, nextSystemWindowNumber_++});
  if (!pointerPlaced_ || !displayAt(pointer_)) {
    pointerPlaced_ = true;
    pointer_ = mainDisplay()->frame.center();
  }
  notify({DesktopEvent::displayAdded, 0, 0, d.id, kDisplayAddFlag | (d.main && displays_.size() > 1 ? kDisplaySetMainFlag : 0)});
  if (previousMain) notify({DesktopEvent::displayChanged, 0, 0, previousMain, kDisplaySetMainFlag});
  return d.id;
}

bool Desktop::removeDisplay(uint32_t id) {
  auto it = std::find_if(displays_.begin(), displays_.end(), [&](const Display& d) { return d.id == id; });
  if (it == displays_.end()) return false;
  bool wasMain = it->main;
  displays_.erase(it);
  std::erase_if(systemWindows_, [&](const SystemWindows& s) { return s.display == id; });
  if (dock_.displayId == id) dock_.displayId = 0;
  if (wasMain && !displays_.empty()) displays_.front().main = true;
  notify({DesktopEvent::displayRemoved, 0, 0, id, kDisplayRemoveFlag});
  if (wasMain && !displays_.empty())
    notify({DesktopEvent::displayChanged, 0, 0, displays_.front().id, kDisplaySetMainFlag});
  rehomeWindows();
  return true;
}

bool Desktop::setDisplayDetails(uint32_t id, std::string name, std::optional<uint32_t> mirrors, bool hasUUID) {
  for (auto& d : displays_) {
    if (d.id != id) continue;
    d.name = std::move(name);
    d.mirrors = mirrors;
    d.hasUUID = hasUUID;
    return true;
  }
  return false;
}

bool Desktop::moveDisplay(uint32_t id, Point origin) {
  // The primary display's top-left is the origin of the global space; it cannot move.
  if (displays_.empty() || displays_.front().id == id) return false;
  for (auto& d : displays_) {
    if (d.id != id) continue;
    d.frame.origin = origin;
    notify({DesktopEvent::displayChanged, 0, 0, id, kDisplayMovedFlag});
    rehomeWindows();
    return true;
  }
  return false;
}

bool Desktop::setMainDisplay(uint32_t id) {
  if (!display(id)) return false;
  for (auto& d : displays_) {
    bool was = d.main;
    d.main = d.id == id;
    if (was != d.main) notify({DesktopEvent::displayChanged, 0, 0, d.id, kDisplaySetMainFlag});
  }
  return true;
}

bool Desktop::setRefreshRate(uint32_t id, double hertz) {
  for (auto& d : displays_) {
    if (d.id != id) continue;
    d.refreshRate = hertz;
    notify({DesktopEvent::displayChanged, 0, 0, id, kDisplaySetModeFlag});
    return true;
  }
  return false;
}

const Display* Desktop::display(uint32_t id) const {
  for (const auto& d : displays_)
    if (d.id == id) return &d;
  return nullptr;
}

std::optional<std::string> Desktop::displayUUID(uint32_t id) const {
  const Display* d = display(id);
  if (!d || !d->hasUUID) return std::nullopt;
  return d->uuid ? *d->uuid : SimPrivate::displayIdentifier(id);
}

const Display* Desktop::displayWithUUID(std::string_view uuid) const {
  for (const auto& d : displays_)
    if (displayUUID(d.id) == uuid) return &d;
  return nullptr;
}

const Display* Desktop::primaryDisplay() const { return displays_.empty() ? nullptr : &displays_.front(); }

const Display* Desktop::mainDisplay() const {
  for (const auto& d : displays_)
    if (d.main) return &d;
  return primaryDisplay();
}

const Display* Desktop::displayAt(Point p) const {
  for (const auto& d : displays_)
    if (d.frame.contains(p)) return &d;
  return nullptr;
}

const Display* Desktop::displayFor(const Rect& r) const {
  const Display* best = nullptr;
  double bestArea = 0;
  for (const auto& d : displays_) {
    Rect common = d.frame.intersection(r);
    double area = common.width() * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = &d;
    }
  }
  if (best) return best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& d : displays_) {
    double distance = distanceToRect(r.center(), d.frame);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &d;
    }
  }
  return best;
}

Rect Desktop::menuBarFrame(const Display& display) const {
  return Rect{display.frame.x(), display.frame.y(), display.frame.width(), kMenuBarHeight};
}

Rect Desktop::visibleFrame(const Display& display) const {
  Rect r = display.frame;
  Rect v{r.x(), r.y() + kMenuBarHeight, r.width(), r.height() - kMenuBarHeight};
  const Display* dockOn = dockDisplay();
  if (dockOn && dockOn->id == display.id && !dock_.autoHide) {
    double t = std::clamp(dock_.thickness, 0.0, dock_.side == DockSide::bottom ? v.height() : v.width());
    switch (dock_.side) {
      case DockSide::bottom: v.size.height -= t; break;
      case DockSide::left: v.origin.x += t; v.size.width -= t; break;
      case DockSide::right: v.size.width -= t; break;
    }
  }
  return v;
}

void Desktop::rehomeWindows() {
  const Display* main = mainDisplay();
  if (!main) return;
  Rect home = visibleFrame(*main);
  for (auto& entry : windows_) {
    AppWindow& w = entry.second;
    bool onSome = std::any_of(displays_.begin(), displays_.end(), [&](const Display& d) { return d.frame.intersects(w.frame); });
    if (onSome) continue;
    setFrame(w, Rect{home.origin, w.frame.size});
  }
  if (!displayAt(pointer_)) movePointer(main->frame.center());
}

// ---- The Dock -------------------------------------------------------------------------------------------

void Desktop::setDock(DockConfig config) {
  dock_ = config;
  if (dock_.displayId && !display(dock_.displayId)) dock_.displayId = 0;
  notify({DesktopEvent::dockChanged});
}

void Desktop::setDockPinned(std::vector<std::string> bundleIdentifiers) {
  dockPinned_ = std::move(bundleIdentifiers);
  notify({DesktopEvent::dockChanged});
}

void Desktop::setDockExtraItems(std::vector<DockItem> items) {
  dockExtras_ = std::move(items);
  notify({DesktopEvent::dockChanged});
}

void Desktop::setDockItemURLForm(const std::string& bundleIdentifier, DockItemURLForm form) {
  dockURLForms_[bundleIdentifier] = form;
  notify({DesktopEvent::dockChanged});
}

bool Desktop::dockRunning() const {
  auto it = apps_.find(dockPid_);
  return it != apps_.end() && !it->second.terminated;
}

void Desktop::quitDock() {
  if (!dockRunning()) return;
  apps_[dockPid_].terminated = true;
  notify({DesktopEvent::applicationTerminated, dockPid_});
  notify({DesktopEvent::dockChanged});
}

pid_t Desktop::restartDock() {
  if (dockRunning()) {
    apps_[dockPid_].terminated = true;
    notify({DesktopEvent::applicationTerminated, dockPid_});
  }
  AppSpec dockSpec;
  dockSpec.bundleIdentifier = kDockBundleIdentifier;
  dockSpec.name = "Dock";
  dockSpec.policy = ActivationPolicy::accessory;
  dockPid_ = makeApplication(dockSpec, nextPid_++);
  apps_[dockPid_].finishedLaunching = true;
  notify({DesktopEvent::applicationLaunched, dockPid_});
  notify({DesktopEvent::applicationFinishedLaunching, dockPid_});
  notify({DesktopEvent::dockChanged});
  return dockPid_;
}

const Display* Desktop::dockDisplay() const {
  if (dock_.displayId)
    if (const Display* d = display(dock_.displayId)) return d;
  return mainDisplay();
}

uint32_t Desktop::dockItemId(const std::string& bundleIdentifier) const {
  auto [it, inserted] = dockItemIds_.emplace(bundleIdentifier, static_cast<uint32_t>(dockItemIds_.size() + 1));
  return it->second;
}

namespace {
constexpr double kDockPadding = 8;
constexpr double kDockGap = 4;

double dockItemSide(double thickness) { return std::max(16.0, thickness - 2 * kDockPadding); }

// The strip of the Dock on `display` for `count` items, in global coordinates.
Rect dockStrip(const Display& display, const DockConfig& dock, size_t count) {
  double side = dockItemSide(dock.thickness);
  double length = 2 * kDockPadding + static_cast<double>(count) * side +
                  (count > 1 ? static_cast<double>(count - 1) * kDockGap : 0);
  length = std::max(length, dock.thickness);
  const Rect& f = display.frame;
  switch (dock.side) {
    case DockSide::bottom:
      length = std::min(length, f.width());
      return Rect{f.midX() - length / 2, f.maxY() - dock.thickness, length, dock.thickness};
    case DockSide::left:
      length = std::min(length, f.height());
      return Rect{f.minX(), f.midY() - length / 2, dock.thickness, length};
    case DockSide::right:
      length = std::min(length, f.height());
      return Rect{f.maxX() - dock.thickness, f.midY() - length / 2, dock.thickness, length};
  }
  return Rect{};
}
}  // namespace

std::vector<DockItem> Desktop::dockItems() const {
  std::vector<DockItem> items;
  auto titleOf = [&](const std::string& bundleIdentifier) {
    if (const Application* app = runningApplication(bundleIdentifier)) return app->name;
    if (const AppSpec* spec = installedApplication(bundleIdentifier))
      if (!spec->name.empty()) return spec->name;
    return defaultName(bundleIdentifier);
  };
  for (const auto& id : dockPinned_) {
    if (std::any_of(items.begin(), items.end(), [&](const DockItem& i) { return i.bundleIdentifier == id; })) continue;
    DockItem item;
    item.id = dockItemId(id);
    item.bundleIdentifier = id;
    item.title = titleOf(id);
    item.running = runningApplication(id) != nullptr;
    items.push_back(item);
  }
  for (pid_t pid : launchOrder_) {
    const Application& app = apps_.at(pid);
    if (app.terminated || app.policy != ActivationPolicy::regular) continue;
    if (std::any_of(items.begin(), items.end(), [&](const DockItem& i) { return i.bundleIdentifier == app.bundleIdentifier; }))
      continue;
    DockItem item;
    item.id = dockItemId(app.bundleIdentifier);
    item.bundleIdentifier = app.bundleIdentifier;
    item.title = app.name;
    item.running = true;
    items.push_back(item);
  }
  for (auto& item : items) {
    if (const Application* app = runningApplication(item.bundleIdentifier)) {
      item.url = app->bundleURL;
    } else if (const AppSpec* spec = installedApplication(item.bundleIdentifier)) {
      item.url = bundleURL(*spec);
    } else {
      item.url = applicationURL(item.title);
    }
    if (auto form = dockURLForms_.find(item.bundleIdentifier); form != dockURLForms_.end()) item.urlForm = form->second;
  }
  for (DockItem extra : dockExtras_) {
    extra.id = dockItemId("\x01" + extra.title);
    items.push_back(extra);
  }
  if (!dockRunning()) return {};
  const Display* d = dockDisplay();
  if (!d) return items;
  Rect strip = dockStrip(*d, dock_, items.size());
  double side = dockItemSide(dock_.thickness);
  double offset = kDockPadding;
  for (auto& item : items) {
    if (dock_.side == DockSide::bottom)
      item.frame = Rect{strip.x() + offset, strip.y() + (strip.height() - side) / 2, side, side};
    else
      item.frame = Rect{strip.x() + (strip.width() - side) / 2, strip.y() + offset, side, side};
    offset += side + kDockGap;
  }
  return items;
}

// dockItems().size() without building the items: the same pinned-then-running walk, identifiers only.
size_t Desktop::dockItemCount() const {
  std::vector<const std::string*> seen;
  auto add = [&](const std::string& id) {
    if (std::none_of(seen.begin(), seen.end(), [&](const std::string* s) { return *s == id; })) seen.push_back(&id);
  };
  for (const auto& id : dockPinned_) add(id);
  for (pid_t pid : launchOrder_) {
    const Application& app = apps_.at(pid);
    if (!app.terminated && app.policy == ActivationPolicy::regular) add(app.bundleIdentifier);
  }
  return seen.size();
}

std::optional<Rect> Desktop::dockStripFrame() const {
  if (!dockRunning()) return std::nullopt;
  const Display* d = dockDisplay();
  if (!d) return std::nullopt;
  Rect strip = dockStrip(*d, dock_, dockItemCount());
  // An auto-hidden Dock shows while the pointer is in its strip's place.
  if (dock_.autoHide && !strip.contains(pointer_)) return std::nullopt;
  return strip;
}

// ---- Applications ---------------------------------------------------------------------------------------

void Desktop::installApplication(AppSpec spec) {
  for (auto& installed : installed_)
    if (installed.bundleIdentifier == spec.bundleIdentifier) {
      installed = std::move(spec);
      return;
    }
  installed_.push_back(std::move(spec));
}

const AppSpec* Desktop::installedApplication(std::string_view bundleIdentifier) const {
  for (const auto& installed : installed_)
    if (installed.bundleIdentifier == bundleIdentifier) return &installed;
  return nullptr;
}

std::string Desktop::bundleURL(const AppSpec& spec) {
  if (!spec.bundleURL.empty()) return spec.bundleURL;
  return applicationURL(spec.name.empty() ? defaultName(spec.bundleIdentifier) : spec.name);
}

std::vector<const AppSpec*> Desktop::installedApplications() const {
  std::vector<const AppSpec*> out;
  for (const auto& installed : installed_) out.push_back(&installed);
  return out;
}

pid_t Desktop::makeApplication(const AppSpec& spec, pid_t pid) {
  Application app;
  app.pid = pid;
  app.bundleIdentifier = spec.bundleIdentifier;
  app.name = spec.name.empty() ? defaultName(spec.bundleIdentifier) : spec.name;
  app.bundleURL = bundleURL(spec);
  app.displayName = spec.displayName;
  app.policy = spec.policy;
  app.launchDate = loop_.now();
  app.faults = spec.faults;
  app.defaultRules = spec.defaultRules;
  apps_[pid] = std::move(app);
  launchOrder_.push_back(pid);
  return pid;
}

pid_t Desktop::launchApplication(AppSpec spec) {
  installApplication(spec);
  pid_t pid = makeApplication(spec, nextPid_++);
  auto& pending = pendingWindows_[pid];
  for (auto& w : spec.windows) pending.push_back({nextWindowNumber(), std::move(w)});
  activateOnLaunch_[pid] = spec.activateOnLaunch;
  notify({DesktopEvent::applicationLaunched, pid});
  if (spec.launchDelay <= Duration{0}) {
    finishLaunch(pid);
  } else {
    std::weak_ptr<bool> alive = alive_;
    launchTimers_[pid] = loop_.after(spec.launchDelay, [this, alive, pid] {
      if (alive.expired()) return;
      launchTimers_.erase(pid);
      finishLaunch(pid);
    });
  }
  return pid;
}

pid_t Desktop::launchApplication(std::string_view bundleIdentifier) {
  const AppSpec* spec = installedApplication(bundleIdentifier);
  if (!spec) return 0;
  return launchApplication(AppSpec(*spec));
}

void Desktop::finishLaunch(pid_t pid) {
  Application* app = findApp(pid);
  if (!app || app->terminated || app->finishedLaunching) return;
  app->finishedLaunching = true;
  notify({DesktopEvent::applicationFinishedLaunching, pid});
  auto pending = std::move(pendingWindows_[pid]);
  pendingWindows_.erase(pid);
  for (auto& p : pending) createWindow(pid, p.number, std::move(p.spec));
  bool activate = activateOnLaunch_[pid];
  activateOnLaunch_.erase(pid);
  if (activate && app->policy == ActivationPolicy::regular) activateApplication(pid);
}

bool Desktop::quitApplication(pid_t pid) {
  Application* app = findApp(pid);
  if (!app || app->terminated || pid == dockPid_ || pid == kOwnPid) return false;
  if (auto t = launchTimers_.find(pid); t != launchTimers_.end()) {
    t->second.cancel();
    launchTimers_.erase(t);
  }
  pendingWindows_.erase(pid);
  activateOnLaunch_.erase(pid);
  // Numbers first: a listener told of one window's end may close others.
  std::vector<uint32_t> numbers;
  for (const AppWindow* w : windowsOf(pid)) numbers.push_back(w->number);
  for (uint32_t number : numbers) destroyWindow(number, false);
  app->mainWindow = 0;
  app->focusedWindow = 0;
  app->terminated = true;
  notify({DesktopEvent::applicationTerminated, pid});
  if (frontmost_ == pid) pickNewFrontmost();
  notify({DesktopEvent::dockChanged});
  return true;
}

bool Desktop::activateApplication(pid_t pid) {
  Application* app = findApp(pid);
  if (!app || app->terminated || app->policy == ActivationPolicy::prohibited) return false;
  if (app->hidden) setApplicationHidden(pid, false);
  // As the system does by default, only the main window (else the front one) comes forward.
  uint32_t forward = app->mainWindow;
  if (!forward)
    for (const AppWindow* w : windowsOf(pid))
      if (!w->minimized) {
        forward = w->number;
        break;
      }
  if (forward) orderFront(forward);
  setFrontmost(pid);
  return true;
}

bool Desktop::setApplicationHidden(pid_t pid, bool hidden) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return false;
  if (app->hidden == hidden) return true;
  app->hidden = hidden;
  notify({hidden ? DesktopEvent::applicationHidden : DesktopEvent::applicationShown, pid});
  if (hidden && frontmost_ == pid) pickNewFrontmost();
  return true;
}

void Desktop::afterDelay(Duration delay, std::function<void()> work) {
  if (delay <= Duration{0}) {
    work();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  requestTimers_.push_back(loop_.after(delay, [alive, work = std::move(work)] {
    if (!alive.expired()) work();
  }));
}

bool Desktop::requestApplicationHidden(pid_t pid, bool hidden) {
  const Application* app = application(pid);
  if (!app || app->terminated) return false;
  afterDelay(hidden ? app->faults.hideDelay : app->faults.unhideDelay,
             [this, pid, hidden] { setApplicationHidden(pid, hidden); });
  return true;
}

bool Desktop::requestQuit(pid_t pid) {
  const Application* app = application(pid);
  if (!app || app->terminated || pid == kDockPid || pid == kOwnPid) return false;
  afterDelay(app->faults.quitDelay, [this, pid] { quitApplication(pid); });
  return true;
}

bool Desktop::requestMinimized(uint32_t number, bool minimized) {
  const AppWindow* w = window(number);
  if (!w) return false;
  if (minimized && (w->fullScreen || w->fullScreenPending)) return false;
  afterDelay(w->rules.minimizeDelay, [this, number, minimized] {
    if (minimized) minimizeWindow(number);
    else unminimizeWindow(number);
  });
  return true;
}

void Desktop::setWindowsOffCurrentDesktop(std::set<uint32_t> numbers) {
  if (numbers == offCurrentDesktop_) return;
  std::set<uint32_t> changed;
  std::set_symmetric_difference(numbers.begin(), numbers.end(), offCurrentDesktop_.begin(), offCurrentDesktop_.end(),
                                std::inserter(changed, changed.end()));
  offCurrentDesktop_ = std::move(numbers);
  for (uint32_t number : changed)
    if (const AppWindow* w = window(number)) notify({DesktopEvent::windowDesktopChanged, w->pid, number});
}

bool Desktop::setApplicationFaults(pid_t pid, AppFaults faults) {
  Application* app = findApp(pid);
  if (!app) return false;
  app->faults = faults;
  return true;
}

bool Desktop::setDefaultWindowRules(pid_t pid, WindowRules rules) {
  Application* app = findApp(pid);
  if (!app) return false;
  app->defaultRules = rules;
  return true;
}

bool Desktop::setEnhancedUserInterface(pid_t pid, bool on) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return false;
  app->enhancedUserInterface = on;
  return true;
}

const Application* Desktop::application(pid_t pid) const {
  auto it = apps_.find(pid);
  return it == apps_.end() ? nullptr : &it->second;
}

Application* Desktop::findApp(pid_t pid) {
  auto it = apps_.find(pid);
  return it == apps_.end() ? nullptr : &it->second;
}

const Application* Desktop::runningApplication(std::string_view bundleIdentifier) const {
  for (pid_t pid : launchOrder_) {
    const Application& app = apps_.at(pid);
    if (!app.terminated && app.bundleIdentifier == bundleIdentifier) return &app;
  }
  return nullptr;
}

std::vector<const Application*> Desktop::runningApplications() const {
  std::vector<const Application*> out;
  for (pid_t pid : launchOrder_) {
    const Application& app = apps_.at(pid);
    if (!app.terminated) out.push_back(&app);
  }
  return out;
}

void Desktop::setFrontmost(std::optional<pid_t> pid) {
  if (frontmost_ == pid) return;
  std::optional<pid_t> old = frontmost_;
  frontmost_ = pid;
  if (old) notify({DesktopEvent::applicationDeactivated, *old});
  if (pid) notify({DesktopEvent::applicationActivated, *pid});
}

void Desktop::pickNewFrontmost() {
  for (const AppWindow* w : windows()) {
    const Application& app = apps_.at(w->pid);
    if (isOnScreen(*w) && app.policy == ActivationPolicy::regular && w->pid != frontmost_) {
      setFrontmost(w->pid);
      return;
    }
  }
  setFrontmost(std::nullopt);
}

// ---- Windows --------------------------------------------------------------------------------------------

uint32_t Desktop::openWindow(pid_t pid, WindowSpec spec) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return 0;
  uint32_t number = nextWindowNumber();
  if (!app->finishedLaunching) {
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
  w.rules = spec.rules ? *spec.rules : app.defaultRules;
  w.buttons = spec.buttons;
  if (!w.rules.fullScreenCapable) w.buttons &= ~static_cast<uint32_t>(kFullScreenButton);
  w.layer = spec.layer;
  w.alpha = spec.alpha;
  w.identifier = std::move(spec.identifier);
  w.document = std::move(spec.document);
  Rect frame = spec.frame;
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
    s.width = std::max(std::min(s.width, w.rules.maximumSize->width), w.rules.minimumSize.width);
    s.height = std::max(std::min(s.height, w.rules.maximumSize->height), w.rules.minimumSize.height);
  }
  w.frame = Rect{frame.origin, s};
  windows_.emplace(number, std::move(w));
  zOrder_.insert(zOrder_.begin(), number);
  notify({DesktopEvent::windowCreated, pid, number});
  if (spec.activate) {
    setMain(app, number);
    setFocused(app, number);
  }
  return number;
}

void Desktop::destroyWindow(uint32_t number, bool pickNewFocus) {
  auto it = windows_.find(number);
  if (it == windows_.end()) return;
  pid_t pid = it->second.pid;
  if (auto t = fullScreenTimers_.find(number); t != fullScreenTimers_.end()) {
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
  for (const AppWindow* w : windowsOf(app.pid))
    if (!w->minimized) {
      next = w->number;
      break;
    }
  setMain(app, next);
  setFocused(app, next);
}

void Desktop::setMain(Application& app, uint32_t number) {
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
  if (it == zOrder_.end() || it == zOrder_.begin()) return;
  zOrder_.erase(it);
  zOrder_.insert(zOrder_.begin(), number);
  const AppWindow* w = window(number);
  notify({DesktopEvent::windowOrderChanged, w ? w->pid : kOwnPid, number});
}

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
  if (w->fullScreenPending) return *w->fullScreenPending == on;  // one transition at a time
  if (w->fullScreen == on) return true;
  if (w->minimized) return false;
  w->fullScreenPending = on;
  Duration delay = w->rules.fullScreenDelay;
  if (delay <= Duration{0}) {
    endFullScreenTransition(number);
    return true;
  }
  std::weak_ptr<bool> alive = alive_;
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
    w->frameBeforeFullScreen = w->frame;
    const Display* d = displayFor(w->frame);
    w->fullScreen = true;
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
  if (saved != zoomRestore_.end() && w->frame == target) {
    Rect back = saved->second;
    zoomRestore_.erase(saved);
    setFrame(*w, back);
  } else {
    zoomRestore_[number] = w->frame;
    setFrame(*w, constrainedFrame(*w, target));
  }
  return true;
}

void Desktop::setFrame(AppWindow& w, Rect frame) {
  bool moved = w.frame.origin != frame.origin;
  bool resized = w.frame.size != frame.size;
  w.frame = frame;
  if (moved) notify({DesktopEvent::windowMoved, w.pid, w.number});
  if (resized) notify({DesktopEvent::windowResized, w.pid, w.number});
}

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
    double v = std::isfinite(value) ? value : minimum;
    if (maximum) v = std::min(v, *maximum);
    if (room) v = std::min(v, *room);
    v = std::max(v, minimum);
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
  if (!std::isfinite(o.x)) o.x = window.frame.x();
  if (!std::isfinite(o.y)) o.y = window.frame.y();
  if (r.maxFrame) {
    const Rect& m = *r.maxFrame;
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
  w->rules = rules;
  if (!w->rules.fullScreenCapable) w->buttons &= ~static_cast<uint32_t>(kFullScreenButton);
  return true;
}

uint32_t Desktop::addWindowElement(uint32_t number, UIElement element) {
  AppWindow* w = findWindow(number);
  if (!w) return 0;
  if (element.parent &&
      std::none_of(w->elements.begin(), w->elements.end(), [&](const UIElement& e) { return e.id == element.parent; }))
    return 0;
  element.id = nextElementId_++;
  w->elements.push_back(std::move(element));
  return w->elements.back().id;
}

const UIElement* Desktop::windowElement(uint32_t number, uint32_t id) const {
  const AppWindow* w = window(number);
  if (!w || !id) return nullptr;
  auto it = std::find_if(w->elements.begin(), w->elements.end(), [&](const UIElement& e) { return e.id == id; });
  return it == w->elements.end() ? nullptr : &*it;
}

bool Desktop::removeWindowElement(uint32_t number, uint32_t id) {
  AppWindow* w = findWindow(number);
  const UIElement* found = windowElement(number, id);
  if (!w || !found) return false;
  const UIElement closed = *found;
  // The ids given and everything inside them.
  auto withInsides = [w](std::vector<uint32_t> ids) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      for (const auto& e : w->elements)
        if (e.parent == ids[i]) ids.push_back(e.id);
    return ids;
  };
  const std::vector<uint32_t> gone = withInsides({id});
  auto isGone = [&](uint32_t x) { return std::find(gone.begin(), gone.end(), x) != gone.end(); };
  std::erase_if(w->elements, [&](const UIElement& e) { return isGone(e.id); });
  for (auto& e : w->elements)
    if (isGone(e.closeButton)) e.closeButton = 0;
  const UIElement* group = windowElement(number, closed.parent);
  if (group && group->role == "AXTabGroup") {
    // The tabs after it move into its place, with what is inside them.
    const double shift = closed.frame.width();
    std::vector<uint32_t> later;
    for (const auto& e : w->elements)
      if (e.parent == closed.parent && e.frame.x() > closed.frame.x()) later.push_back(e.id);
    const std::vector<uint32_t> moved = withInsides(later);
    for (auto& e : w->elements)
      if (std::find(moved.begin(), moved.end(), e.id) != moved.end()) e.frame.origin.x -= shift;
    if (closed.selected) {
      UIElement* next = nullptr;
      UIElement* before = nullptr;
      for (auto& e : w->elements) {
        if (e.parent != closed.parent) continue;
        if (e.frame.x() == closed.frame.x()) next = &e;
        if (e.frame.x() < closed.frame.x() && (!before || e.frame.x() > before->frame.x())) before = &e;
      }
      if (UIElement* chosen = next ? next : before) chosen->selected = true;
    }
  }
  notify({DesktopEvent::windowElementsChanged, w->pid, number});
  return true;
}

bool Desktop::pressWindowElement(uint32_t number, uint32_t id) {
  const UIElement* e = windowElement(number, id);
  if (!e || e->role != "AXButton" || (e->enabled && !*e->enabled)) return false;
  if (e->closes) return removeWindowElement(number, e->closes);
  return true;
}

bool Desktop::setWindowElementLatency(uint32_t number, uint32_t id, Duration latency) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  for (auto& e : w->elements)
    if (e.id == id) {
      e.latency = latency;
      return true;
    }
  return false;
}

bool Desktop::setWindowLatency(uint32_t number, Duration latency) {
  AppWindow* w = findWindow(number);
  if (!w) return false;
  w->latency = latency;
  return true;
}

uint32_t Desktop::addTabGroup(uint32_t number, const std::vector<std::string>& titles) {
  const AppWindow* w = window(number);
  if (!w) return 0;
  const Rect f = w->frame;
  UIElement group;
  group.role = "AXTabGroup";
  group.frame = Rect{f.x(), f.y() + kTitleBarHeight, f.width(), kTabStripHeight};
  const uint32_t groupId = addWindowElement(number, group);
  const double count = static_cast<double>(std::max<std::size_t>(titles.size(), 1));
  const double width = std::floor(std::min(180.0, f.width() / count));
  for (std::size_t i = 0; i < titles.size(); ++i) {
    UIElement tab;
    tab.parent = groupId;
    tab.role = "AXRadioButton";
    tab.subrole = "AXTabButton";
    tab.title = titles[i];
    tab.frame = Rect{f.x() + width * static_cast<double>(i), group.frame.y(), width, kTabStripHeight};
    tab.selected = i == 0;
    const uint32_t tabId = addWindowElement(number, tab);
    UIElement close;
    close.parent = tabId;
    close.role = "AXButton";
    close.title = "\u00d7";
    close.description = "close tab";
    close.enabled = true;
    close.frame = Rect{tab.frame.x() + 6, tab.frame.y() + 7, 14, 14};
    close.closes = tabId;
    addWindowElement(number, close);
  }
  notify({DesktopEvent::windowElementsChanged, w->pid, number});
  return groupId;
}

std::vector<const UIElement*> Desktop::tabs(uint32_t number) const {
  std::vector<const UIElement*> out;
  const AppWindow* w = window(number);
  if (!w) return out;
  auto group = std::find_if(w->elements.begin(), w->elements.end(), [](const UIElement& e) { return e.role == "AXTabGroup"; });
  if (group == w->elements.end()) return out;
  for (const auto& e : w->elements)
    if (e.parent == group->id) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](const UIElement* a, const UIElement* b) { return a->frame.x() < b->frame.x(); });
  return out;
}

uint32_t Desktop::addSheet(uint32_t number, std::string title) {
  const AppWindow* w = window(number);
  if (!w) return 0;
  const Rect f = w->frame;
  const double width = std::min(400.0, std::max(f.width() - 40, 120.0));
  const double height = std::min(240.0, std::max(f.height() - kTitleBarHeight - 20, 80.0));
  UIElement sheet;
  sheet.role = "AXSheet";
  sheet.title = std::move(title);
  sheet.frame = Rect{f.x() + std::floor((f.width() - width) / 2), f.y() + kTitleBarHeight, width, height};
  const uint32_t sheetId = addWindowElement(number, sheet);
  UIElement close;
  close.parent = sheetId;
  close.role = "AXButton";
  close.title = "Close";
  close.enabled = true;
  close.frame = Rect{sheet.frame.maxX() - 80, sheet.frame.maxY() - 36, 64, 24};
  close.closes = sheetId;
  const uint32_t closeId = addWindowElement(number, close);
  if (AppWindow* own = findWindow(number))
    for (auto& e : own->elements)
      if (e.id == sheetId) e.closeButton = closeId;
  notify({DesktopEvent::windowElementsChanged, w->pid, number});
  return sheetId;
}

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
  std::stable_sort(out.begin(), out.end(), [](const AppWindow* a, const AppWindow* b) { return a->layer > b->layer; });
  return out;
}

std::vector<const AppWindow*> Desktop::windowsOf(pid_t pid) const {
  std::vector<const AppWindow*> out;
  for (const AppWindow* w : windows())
    if (w->pid == pid) out.push_back(w);
  return out;
}

std::optional<uint32_t> Desktop::keyWindow() const {
  if (!frontmost_) return std::nullopt;
  const Application* app = application(*frontmost_);
  if (!app || !app->focusedWindow) return std::nullopt;
  const AppWindow* w = window(app->focusedWindow);
  if (!w || !isOnScreen(*w)) return std::nullopt;
  return w->number;
}

bool Desktop::isOnScreen(const AppWindow& w) const {
  const Application* app = application(w.pid);
  return !w.minimized && app && !app->hidden && !app->terminated && isOnCurrentDesktop(w);
}

// ---- The window server ----------------------------------------------------------------------------------

ServerWindow Desktop::serverEntry(const AppWindow& w) const {
  ServerWindow s;
  s.number = w.number;
  s.pid = w.pid;
  s.ownerName = apps_.at(w.pid).name;
  s.title = w.title;
  s.bounds = w.frame;
  s.layer = w.layer;
  s.alpha = w.alpha;
  s.onScreen = isOnScreen(w);
  return s;
}

ServerWindow Desktop::serverEntry(const OwnWindow& o) const {
  ServerWindow s;
  s.number = o.number;
  s.pid = kOwnPid;
  s.ownerName = apps_.at(kOwnPid).name;
  s.title = o.title;
  s.bounds = o.frame;
  s.layer = o.level;
  s.alpha = o.alpha;
  s.onScreen = o.visible;
  return s;
}

ServerWindow Desktop::menuBarEntry(const SystemWindows& sys, const Display& d) const {
  ServerWindow bar;
  bar.number = sys.menuBar;
  bar.pid = kWindowServerPid;
  bar.ownerName = "Window Server";
  bar.title = "Menubar";
  bar.bounds = menuBarFrame(d);
  bar.layer = kMainMenuWindowLayer;
  return bar;
}

ServerWindow Desktop::desktopPictureEntry(const SystemWindows& sys, const Display& d) const {
  ServerWindow picture;
  picture.number = sys.desktopPicture;
  picture.pid = dockPid_;
  picture.ownerName = "Dock";
  picture.title = "Desktop Picture";
  picture.bounds = d.frame;
  picture.layer = kDesktopWindowLayer;
  picture.desktopElement = true;
  return picture;
}

ServerWindow Desktop::dockStripEntry() const {
  ServerWindow strip;
  strip.number = dockStripNumber_;
  strip.pid = dockPid_;
  strip.ownerName = "Dock";
  strip.title = "Dock";
  auto stripFrame = dockStripFrame();
  strip.bounds = stripFrame.value_or(Rect{});
  strip.layer = kDockWindowLayer;
  strip.onScreen = stripFrame.has_value();
  return strip;
}

std::vector<ServerWindow> Desktop::buildWindowServerList() const {
  struct Entry {
    ServerWindow window;
    size_t order;
  };
  std::vector<Entry> entries;
  entries.reserve(zOrder_.size() + 2 * systemWindows_.size() + 1);
  constexpr size_t kBehind = std::numeric_limits<size_t>::max();
  for (size_t i = 0; i < zOrder_.size(); ++i) {
    uint32_t number = zOrder_[i];
    if (const AppWindow* w = window(number))
      entries.push_back({serverEntry(*w), i});
    else if (const OwnWindow* o = ownWindow(number))
      entries.push_back({serverEntry(*o), i});
  }
  for (const auto& sys : systemWindows_) {
    const Display* d = display(sys.display);
    if (!d) continue;
    entries.push_back({menuBarEntry(sys, *d), kBehind});
    entries.push_back({desktopPictureEntry(sys, *d), kBehind});
  }
  entries.push_back({dockStripEntry(), kBehind});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.window.layer != b.window.layer) return a.window.layer > b.window.layer;
    return a.order < b.order;
  });
  std::vector<ServerWindow> out;
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(std::move(e.window));
  return out;
}

std::shared_ptr<const std::vector<ServerWindow>> Desktop::windowServerSnapshot() const {
  if (!serverList_ || serverListGeneration_ != serverGeneration_) {
    serverList_ = std::make_shared<const std::vector<ServerWindow>>(buildWindowServerList());
    serverListGeneration_ = serverGeneration_;
  }
  return serverList_;
}

std::vector<ServerWindow> Desktop::windowServerList() const { return *windowServerSnapshot(); }

std::optional<ServerWindow> Desktop::windowAt(Point p) const {
  // The list's own order, without building the list: the highest layer wins, then the earliest in the
  // z-order; the system's surfaces follow every z-ordered window of their layer, in the list's order.
  std::optional<ServerWindow> hit;
  int hitLayer = 0;
  size_t hitOrder = 0;
  auto beats = [&](int layer, size_t order) {
    return !hit || layer > hitLayer || (layer == hitLayer && order < hitOrder);
  };
  auto take = [&](ServerWindow s, size_t order) {
    hitLayer = s.layer;
    hitOrder = order;
    hit = std::move(s);
  };
  for (size_t i = 0; i < zOrder_.size(); ++i) {
    uint32_t number = zOrder_[i];
    if (const AppWindow* w = window(number)) {
      if (!beats(w->layer, i) || !(w->alpha > 0) || !w->frame.contains(p) || !isOnScreen(*w)) continue;
      take(serverEntry(*w), i);
    } else if (const OwnWindow* o = ownWindow(number)) {
      // Click-through windows of the program are not hit.
      if (!beats(o->level, i) || !o->visible || !(o->alpha > 0) || !o->frame.contains(p) || o->ignoresMouse) continue;
      take(serverEntry(*o), i);
    }
  }
  size_t order = zOrder_.size();
  for (const auto& sys : systemWindows_) {
    const Display* d = display(sys.display);
    if (!d) continue;
    if (beats(kMainMenuWindowLayer, order) && menuBarFrame(*d).contains(p)) take(menuBarEntry(sys, *d), order);
    ++order;
    if (beats(kDesktopWindowLayer, order) && d->frame.contains(p)) take(desktopPictureEntry(sys, *d), order);
    ++order;
  }
  if (beats(kDockWindowLayer, order))
    if (auto strip = dockStripFrame(); strip && strip->contains(p)) take(dockStripEntry(), order);
  return hit;
}

// ---- Own windows ----------------------------------------------------------------------------------------

uint32_t Desktop::addOwnWindow(OwnWindow window) {
  window.number = nextWindowNumber();
  ownWindows_.push_back(window);
  zOrder_.insert(zOrder_.begin(), window.number);
  notify({DesktopEvent::ownWindowsChanged, kOwnPid, window.number});
  return window.number;
}

bool Desktop::updateOwnWindow(const OwnWindow& window) {
  for (auto& o : ownWindows_) {
    if (o.number != window.number) continue;
    o = window;
    notify({DesktopEvent::ownWindowsChanged, kOwnPid, window.number});
    return true;
  }
  return false;
}

bool Desktop::removeOwnWindow(uint32_t number) {
  auto it = std::find_if(ownWindows_.begin(), ownWindows_.end(), [&](const OwnWindow& o) { return o.number == number; });
  if (it == ownWindows_.end()) return false;
  ownWindows_.erase(it);
  std::erase(zOrder_, number);
  notify({DesktopEvent::ownWindowsChanged, kOwnPid, number});
  return true;
}

bool Desktop::orderOwnWindowFront(uint32_t number) {
  if (!ownWindow(number)) return false;
  orderFront(number);
  return true;
}

bool Desktop::orderOwnWindowBelow(uint32_t number, uint32_t relativeTo) {
  if (!ownWindow(number) || number == relativeTo) return false;
  if (std::find(zOrder_.begin(), zOrder_.end(), relativeTo) == zOrder_.end()) return false;
  std::erase(zOrder_, number);
  zOrder_.insert(std::find(zOrder_.begin(), zOrder_.end(), relativeTo) + 1, number);
  notify({DesktopEvent::ownWindowsChanged, kOwnPid, number});
  return true;
}

const OwnWindow* Desktop::ownWindow(uint32_t number) const {
  for (const auto& o : ownWindows_)
    if (o.number == number) return &o;
  return nullptr;
}

std::vector<const OwnWindow*> Desktop::ownWindowsFrontToBack() const {
  struct Placed {
    const OwnWindow* window;
    size_t order;
  };
  std::vector<Placed> placed;
  placed.reserve(ownWindows_.size());
  for (const auto& o : ownWindows_)
    placed.push_back({&o, static_cast<size_t>(std::find(zOrder_.begin(), zOrder_.end(), o.number) - zOrder_.begin())});
  // The window server's order restricted to the program's windows: level, then z-order.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.window->level != b.window->level) return a.window->level > b.window->level;
    return a.order < b.order;
  });
  std::vector<const OwnWindow*> out;
  out.reserve(placed.size());
  for (const auto& p : placed) out.push_back(p.window);
  return out;
}

// ---- Pointer, keyboard, grants --------------------------------------------------------------------------

void Desktop::movePointer(Point p) {
  pointerPlaced_ = true;
  if (pointer_ == p) return;
  pointer_ = p;
  notify({DesktopEvent::pointerMoved});
}

void Desktop::setModifierFlags(uint64_t flags) {
  if (modifierFlags_ == flags) return;
  modifierFlags_ = flags;
  notify({DesktopEvent::modifiersChanged});
}

void Desktop::setAccessibilityTrusted(bool trusted) {
  if (accessibilityTrusted_ == trusted) return;
  accessibilityTrusted_ = trusted;
  savePermissionStore();
  notify({DesktopEvent::grantsChanged});
}

void Desktop::setScreenCaptureGranted(bool granted) {
  if (screenCaptureGranted_ == granted) return;
  screenCaptureGranted_ = granted;
  savePermissionStore();
  notify({DesktopEvent::grantsChanged});
}

void Desktop::setPostEventGranted(bool granted) {
  if (postEventGranted_ == granted) return;
  postEventGranted_ = granted;
  savePermissionStore();
  notify({DesktopEvent::grantsChanged});
}

void Desktop::openURL(std::string url) {
  openedURLs_.push_back(url);
  systemSettings_->open(url);
}

// ---- The permission store: one "key 0|1" line per grant and listing -----------------------------------

void Desktop::attachPermissionStore(std::filesystem::path file) {
  permissionStore_ = std::move(file);
  auto contents = platform::readWholeFile(*permissionStore_);
  if (!contents) {
    savePermissionStore();
    return;
  }
  std::istringstream lines(contents.value());
  std::string key;
  int value = 0;
  while (lines >> key >> value) {
    const bool on = value != 0;
    if (key == "accessibility") accessibilityTrusted_ = on;
    else if (key == "screenRecording") screenCaptureGranted_ = on;
    else if (key == "postEvent") postEventGranted_ = on;
    else if (key == "listed.accessibility") systemSettings_->setOwnListed(PrivacyPane::accessibility, on);
    else if (key == "listed.screenRecording") systemSettings_->setOwnListed(PrivacyPane::screenRecording, on);
  }
}

void Desktop::savePermissionStore() const {
  if (!permissionStore_) return;
  std::ostringstream out;
  out << "accessibility " << accessibilityTrusted_ << "\nscreenRecording " << screenCaptureGranted_ << "\npostEvent "
      << postEventGranted_ << "\nlisted.accessibility " << systemSettings_->isOwnListed(PrivacyPane::accessibility)
      << "\nlisted.screenRecording " << systemSettings_->isOwnListed(PrivacyPane::screenRecording) << '\n';
  // Private whatever the umask: the folder is ROOT, which holds the registry of the program's processes.
  (void)platform::FileLocations::createDirectories(permissionStore_->parent_path());
  // A store that cannot be written leaves the grants of this desktop as they are.
  (void)platform::writeFileAtomically(*permissionStore_, out.str());
}

// ---- For the simulated platform (SimOwnApplication, SimWorkspace) ----------------------------------------

bool Desktop::setActivationPolicy(pid_t pid, ActivationPolicy policy) {
  Application* app = findApp(pid);
  if (!app || app->terminated) return false;
  if (app->policy == policy) return true;
  app->policy = policy;
  if (policy == ActivationPolicy::prohibited && frontmost_ == pid) pickNewFrontmost();
  notify({DesktopEvent::dockChanged});
  return true;
}

// ---- end ------------------------------------------------------------------------------------------------

}  // namespace quillmere::sim
