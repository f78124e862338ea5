// sim::Desktop's Dock: its configuration, the pinned and extra items, its process quitting and starting
// again, and where its strip and icons lie.
#include "platform/sim/Desktop.h"
#include "platform/sim/DesktopParts.h"

#include <algorithm>

namespace quillmere::sim {

// ---- The Dock -------------------------------------------------------------------------------------------

void Desktop::setDock(DockConfig config) {
  // The whole configuration is replaced, so a caller changing one setting must pass the others
  // along too.
  dock_ = config;
  // An id that matches no display becomes 0, which dockDisplay reads as "use the main display".
  if (dock_.displayId && !display(dock_.displayId)) dock_.displayId = 0;
  notify({DesktopEvent::dockChanged});
}

void Desktop::setDockPinned(std::vector<std::string> bundleIdentifiers) {
  dockPinned_ = std::move(bundleIdentifiers);
  notify({DesktopEvent::dockChanged});
}

// A process that has quit keeps its entry in apps_, so finding dockPid_ is not enough: the
// terminated flag decides.
bool Desktop::dockRunning() const {
  auto it = apps_.find(dockPid_);
  return it != apps_.end() && !it->second.terminated;
}

void Desktop::quitDock() {
  if (!dockRunning()) return;
  // The entry is marked and not erased, so dockPid_ goes on naming the ended process until
  // restartDock replaces it.
  apps_[dockPid_].terminated = true;
  notify({DesktopEvent::applicationTerminated, dockPid_});
  notify({DesktopEvent::dockChanged});
}

pid_t Desktop::restartDock() {
  // A Dock still running is ended first, so listeners get the termination of the old pid before
  // the launch of the new one.
  if (dockRunning()) {
    apps_[dockPid_].terminated = true;
    notify({DesktopEvent::applicationTerminated, dockPid_});
  }
  AppSpec dockSpec;
  dockSpec.bundleIdentifier = kDockBundleIdentifier;
  dockSpec.name = "Dock";
  dockSpec.policy = ActivationPolicy::accessory;
  // Each restart takes a fresh pid. dockPid_ is set before the events go out, so a listener that
  // asks for the Dock's pid gets the new one.
  dockPid_ = makeApplication(dockSpec, nextPid_++);
  apps_[dockPid_].finishedLaunching = true;
  notify({DesktopEvent::applicationLaunched, dockPid_});
  notify({DesktopEvent::applicationFinishedLaunching, dockPid_});
  notify({DesktopEvent::dockChanged});
  return dockPid_;
}

const Display* Desktop::dockDisplay() const {
  // The id was checked when it was set, but it is looked up again here so that one which no longer
  // matches a display still falls back to the main display.
  if (dock_.displayId)
    if (const Display* d = display(dock_.displayId)) return d;
  return mainDisplay();
}

uint32_t Desktop::dockItemId(const std::string& bundleIdentifier) const {
  // emplace leaves an existing entry alone, so an identifier keeps its first number: the first one
  // asked for gets 1, the second 2, and asking for the first again still gives 1.
  auto [it, inserted] = dockItemIds_.emplace(bundleIdentifier, static_cast<uint32_t>(dockItemIds_.size() + 1));
  return it->second;
}

namespace {
constexpr double kDockPadding = 8;
constexpr double kDockGap = 4;

// The icon's side is the thickness less padding on both edges, but at least 16: a thickness of 64
// gives 48, and one of 20 gives 16 instead of 4.
double dockItemSide(double thickness) { return std::max(16.0, thickness - 2 * kDockPadding); }

// The strip of the Dock on `display` for `count` items, in global coordinates.
Rect dockStrip(const Display& display, const DockConfig& dock, size_t count) {
  double side = dockItemSide(dock.thickness);
  // Three items at thickness 64 need 16 of padding, 3 * 48 of icons and 2 * 4 of gaps, 168 in all.
  double length = 2 * kDockPadding + static_cast<double>(count) * side +
                  (count > 1 ? static_cast<double>(count - 1) * kDockGap : 0);
  // An empty Dock would be only its padding long, so the strip is kept at least square.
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

// Works in two stages: first the list, with pinned items in their order and then running regular
// applications in launch order, then the frames. With no Dock process the result is empty; with no
// display the items come back without frames being set.
std::vector<DockItem> Desktop::dockItems() const {
  std::vector<DockItem> items;
  auto titleOf = [&](const std::string& bundleIdentifier) {
    if (const Application* app = runningApplication(bundleIdentifier)) return app->name;
    if (const AppSpec* spec = installedApplication(bundleIdentifier))
      if (!spec->name.empty()) return spec->name;
    return defaultName(bundleIdentifier);
  };
  for (const auto& id : dockPinned_) {
    // A bundle identifier gets one item, however often it is pinned and whether or not it also
    // runs.
    if (std::any_of(items.begin(), items.end(), [&](const DockItem& i) { return i.bundleIdentifier == id; })) continue;
    DockItem item;
    item.id = dockItemId(id);
    item.bundleIdentifier = id;
    item.title = titleOf(id);
    item.running = runningApplication(id) != nullptr;
    items.push_back(item);
  }
  for (pid_t pid : launchOrder_) {
    // at() throws for an unknown pid, so launchOrder_ may hold only pids that are in apps_.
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
  }
  if (!dockRunning()) return {};
  const Display* d = dockDisplay();
  if (!d) return items;
  Rect strip = dockStrip(*d, dock_, items.size());
  double side = dockItemSide(dock_.thickness);
  // Icons advance along the strip's long side. At a thickness of 64 the offsets are 8, 60 and 112,
  // each step being 48 of icon and 4 of gap.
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
  // Holds pointers to strings owned by dockPinned_ and apps_, which this walk does not change. Its
  // filters must stay the same as those in dockItems, or the strip's length would no longer fit
  // the icons.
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

}  // namespace quillmere::sim
