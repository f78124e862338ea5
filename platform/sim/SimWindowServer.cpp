/*
 * Presents the simulated desktop through the window server interface: window lists, displays and
 * permissions. A list request takes the desktop's current snapshot, picks the windows asked for
 * and turns them into dictionaries, reusing earlier ones through a per-window cache and the last
 * shared list. Display events are merged per display and delivered to the callbacks on a later
 * loop turn. Screen capture depends on both the current grant and the one noted at program start,
 * so a new grant may not take effect at once.
 */
#include "platform/sim/SimWindowServer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace quillmere::sim {

using platform::DisplayChange;
using platform::WindowDict;
using platform::WindowKey;
using platform::WindowListOption;

// Kept behind a shared pointer so that observer tokens and a running flush can hold it weakly and
// outlive the server. Ids grow and the map is ordered, so callbacks run in the order they were
// registered.
struct SimWindowServer::Callbacks {
  uint64_t nextId{1};
  std::map<uint64_t, std::shared_ptr<platform::DisplayReconfigurationCallback>> byId;
};

SimWindowServer::SimWindowServer(Desktop& desktop)
    : desktop_(desktop),
      callbacks_(std::make_shared<Callbacks>()),
      screenCaptureAtLaunch_(desktop.screenCaptureGranted()) {
  subscription_ = desktop_.subscribe([this](const DesktopChange& change) { onDesktopChange(change); });
}

SimWindowServer::~SimWindowServer() = default;

// ---- Window list ----------------------------------------------------------------------------------------

WindowDict SimWindowServer::entry(const ServerWindow& w, double scale) {
  WindowDict d;
  d[WindowKey::number] = w.number;
  d[WindowKey::ownerPID] = static_cast<int64_t>(w.pid);
  d[WindowKey::bounds] = platform::WindowValue::Dictionary{
      {"X", w.bounds.x()}, {"Y", w.bounds.y()}, {"Width", w.bounds.width()}, {"Height", w.bounds.height()}};
  d[WindowKey::layer] = static_cast<int64_t>(w.layer);
  d[WindowKey::ownerName] = w.ownerName;
  // An untitled window has no name key at all, so readers must allow for its absence.
  if (!w.title.empty()) d[WindowKey::name] = w.title;
  d[WindowKey::alpha] = w.alpha;
  d[WindowKey::isOnscreen] = w.onScreen;
  d[WindowKey::storeType] = platform::WindowStoreType::nonretained;
  d[WindowKey::sharingState] = platform::WindowSharingState::readOnly;
  // The backing store: four bytes a pixel at the display's scale.
  double pixels = std::max(0.0, w.bounds.width() * scale) * std::max(0.0, w.bounds.height() * scale);
  // An 800 by 600 window at scale 2 has 1600 * 1200 = 1,920,000 pixels, which gives 7,680,000 +
  // 1024 = 7,681,024 bytes. Negative sizes count as zero and leave the 1024.
  d[WindowKey::memoryUsage] = static_cast<int64_t>(std::llround(pixels * 4)) + 1024;
  return d;
}

// Returns pointers into `all`, so the caller must keep that snapshot alive while using them.
std::vector<const ServerWindow*> SimWindowServer::pick(const std::vector<ServerWindow>& all, uint32_t options,
                                                      uint32_t relativeTo) {
  const bool onScreenOnly = options & WindowListOption::onScreenOnly;
  const bool above = options & WindowListOption::onScreenAboveWindow;
  const bool below = options & WindowListOption::onScreenBelowWindow;
  const bool including = options & WindowListOption::includingWindow;
  const bool excludeDesktop = options & WindowListOption::excludeDesktopElements;

  std::vector<const ServerWindow*> picked;
  auto reference = std::find_if(all.begin(), all.end(), [&](const ServerWindow& w) { return w.number == relativeTo; });
  // Above means earlier in the list and below means later. With windows 5, 8, 3 on screen and 8 as
  // the reference, above gives 5, above with including gives 5 and 8, and below gives 3. Without a
  // reference window all on-screen windows are taken; an unknown one gives an empty list.
  if (above || below) {
    if (relativeTo == platform::kNullWindowID) {
      for (const auto& w : all)
        if (w.onScreen) picked.push_back(&w);
    } else if (reference != all.end()) {
      for (auto it = all.begin(); it != all.end(); ++it) {
        bool isReference = it == reference;
        bool wanted = isReference ? including : ((above && it < reference) || (below && it > reference));
        // The reference itself is listed even when it is off screen, unlike its neighbours.
        if (wanted && (it->onScreen || isReference)) picked.push_back(&*it);
      }
    }
  } else if (including) {
    // The one window, whatever its state.
    if (reference != all.end() && (!onScreenOnly || reference->onScreen)) picked.push_back(&*reference);
  } else {
    for (const auto& w : all)
      if (!onScreenOnly || w.onScreen) picked.push_back(&w);
  }
  // Applied last, so it can also remove the reference window.
  if (excludeDesktop) std::erase_if(picked, [](const ServerWindow* w) { return w->desktopElement; });
  return picked;
}

void SimWindowServer::pruneFor(const std::shared_ptr<const std::vector<ServerWindow>>& snapshot) {
  // Comparing pointers is enough because prunedFor_ keeps the old snapshot alive, so a new one
  // cannot reuse its address.
  if (prunedFor_ == snapshot) return;
  pruneEntries(*snapshot);
  prunedFor_ = snapshot;
}

std::optional<std::vector<WindowDict>> SimWindowServer::copyWindowList(uint32_t options, uint32_t relativeTo) {
  if (windowListUnreadable_) return std::nullopt;
  // Held until the end of the call because `picked` points into it.
  const auto snapshot = desktop_.windowServerSnapshot();
  const std::vector<const ServerWindow*> picked = pick(*snapshot, options, relativeTo);
  pruneFor(snapshot);
  std::vector<WindowDict> out;
  out.reserve(picked.size());
  for (const ServerWindow* w : picked) out.push_back(cachedEntry(*w));
  return out;
}

std::shared_ptr<const std::vector<WindowDict>> SimWindowServer::sharedWindowList(uint32_t options, uint32_t relativeTo) {
  if (windowListUnreadable_) return nullptr;
  // The answer depends on the question, the server's list and the displays (each entry's scale) only.
  auto snapshot = desktop_.windowServerSnapshot();
  auto displays = displayLayout();
  // Snapshots are compared by identity, so a new snapshot object leads to a new list even if its
  // contents are equal. Displays are compared by value.
  if (shared_.list && shared_.options == options && shared_.relativeTo == relativeTo && shared_.snapshot == snapshot &&
      shared_.displays == displays)
    return shared_.list;
  const std::vector<const ServerWindow*> picked = pick(*snapshot, options, relativeTo);
  pruneFor(snapshot);
  // The last list, where no reader holds it any more, gives its dictionaries of windows listed as they
  // were at the same scale: a change to one window (the switcher's own panel) then neither copies the
  // other windows' dictionaries into the new list nor frees them with the old one.
  std::unordered_map<uint32_t, std::size_t> last;
  std::shared_ptr<std::vector<WindowDict>> previous;
  // A count of 1 means that no reader shares the list, so its dictionaries may be moved out.
  // Otherwise `last` stays empty and all entries come from the per-window cache.
  if (shared_.list && shared_.list.use_count() == 1) {
    previous = std::move(shared_.list);
    last.reserve(shared_.made.size());
    // `made` and the list run in parallel, so one index finds both a window and its dictionary.
    for (std::size_t i = 0; i < shared_.made.size(); ++i) last.emplace(shared_.made[i].first->number, i);
  }
  auto list = std::make_shared<std::vector<WindowDict>>();
  list->reserve(picked.size());
  std::vector<std::pair<const ServerWindow*, double>> made;
  made.reserve(picked.size());
  for (const ServerWindow* w : picked) {
    const double scale = scaleOf(*w);
    made.emplace_back(w, scale);
    if (auto found = last.find(w->number); found != last.end()) {
      // `before` points into the old snapshot, which shared_ must go on holding until this loop is
      // done; shared_ is therefore replaced only afterwards.
      auto& [before, beforeScale] = shared_.made[found->second];
      WindowDict& kept = (*previous)[found->second];
      // If the last list held 10, 11 and 12 and just 11 changed, 10 and 12 are moved over and 11
      // goes through cachedEntry. An empty dictionary has already been taken, so a repeated number
      // falls through too.
      if (beforeScale == scale && *before == *w && !kept.empty()) {
        list->push_back(std::move(kept));
        // A moved-from dictionary has no guaranteed contents; clearing it makes the empty test
        // above reliable.
        kept.clear();
        continue;
      }
    }
    list->push_back(cachedEntry(*w));
  }
  shared_ = SharedList{options, relativeTo, std::move(snapshot), std::move(displays), std::move(list), std::move(made)};
  return shared_.list;
}

std::vector<std::pair<Rect, double>> SimWindowServer::displayLayout() const {
  std::vector<std::pair<Rect, double>> displays;
  displays.reserve(desktop_.displays().size());
  for (const auto& d : desktop_.displays()) displays.emplace_back(d.frame, d.scale);
  return displays;
}

double SimWindowServer::scaleOf(const ServerWindow& w) const {
  const Display* d = desktop_.displayFor(w.bounds);
  return d ? d->scale : 1.0;
}

// The returned reference points into entries_ and holds until this window's entry is rebuilt or
// pruned, so callers copy it into their lists.
const WindowDict& SimWindowServer::cachedEntry(const ServerWindow& w) {
  const double scale = scaleOf(w);
  auto found = entries_.find(w.number);
  if (found != entries_.end() && found->second.scale == scale && found->second.window == w) return found->second.entry;
  auto& kept = entries_[w.number];
  kept = KeptEntry{w, scale, entry(w, scale)};
  return kept.entry;
}

void SimWindowServer::pruneEntries(const std::vector<ServerWindow>& all) {
  std::set<uint32_t> listed;
  for (const auto& w : all) listed.insert(w.number);
  std::erase_if(entries_, [&](const auto& kept) { return !listed.contains(kept.first); });
}

// ---- Displays -------------------------------------------------------------------------------------------

platform::Expected<std::vector<uint32_t>, int> SimWindowServer::activeDisplays() {
  if (displayListError_ != 0) return platform::unexpected(displayListError_);
  std::vector<uint32_t> ids;
  // The main display comes first whatever its place on the desktop: with 1, 2 (main) and 3 the
  // answer is 2, 1, 3.
  if (const Display* main = desktop_.mainDisplay()) ids.push_back(main->id);
  for (const auto& d : desktop_.displays())
    if (!d.main) ids.push_back(d.id);
  return ids;
}

Rect SimWindowServer::displayBounds(uint32_t display) {
  const Display* d = desktop_.display(display);
  return d ? d->frame : Rect{};
}

uint32_t SimWindowServer::mainDisplay() {
  const Display* d = desktop_.mainDisplay();
  return d ? d->id : 0;
}

std::optional<double> SimWindowServer::refreshRate(uint32_t display) {
  const Display* d = desktop_.display(display);
  if (!d) return std::nullopt;
  return d->refreshRate;
}

std::optional<std::string> SimWindowServer::displayUUID(uint32_t display) {
  return desktop_.displayUUID(display);
}

std::optional<uint32_t> SimWindowServer::mirrorSource(uint32_t display) {
  const Display* d = desktop_.display(display);
  // An unknown display and one that mirrors nothing both give nullopt.
  return d ? d->mirrors : std::nullopt;
}

platform::ObserverToken SimWindowServer::onDisplayReconfiguration(platform::DisplayReconfigurationCallback callback) {
  uint64_t id = callbacks_->nextId++;
  callbacks_->byId[id] = std::make_shared<platform::DisplayReconfigurationCallback>(std::move(callback));
  // The token holds the registry weakly, so releasing it after the server is gone does nothing.
  std::weak_ptr<Callbacks> weak = callbacks_;
  return platform::ObserverToken([weak, id] {
    if (auto c = weak.lock()) c->byId.erase(id);
  });
}

void SimWindowServer::onDesktopChange(const DesktopChange& change) {
  uint32_t flags = 0;
  switch (change.event) {
    case DesktopEvent::displayAdded:
      flags = change.flags | DisplayChange::added | DisplayChange::enabled | DisplayChange::desktopShapeChanged;
      break;
    case DesktopEvent::displayRemoved:
      flags = change.flags | DisplayChange::removed | DisplayChange::disabled | DisplayChange::desktopShapeChanged;
      break;
    case DesktopEvent::displayChanged:
      flags = change.flags;
      // A move changes the desktop's shape, so that flag is added here; other changes pass with
      // the flags they came with.
      if (flags & DisplayChange::moved) flags |= DisplayChange::desktopShapeChanged;
      break;
    default:
      return;
  }
  // Several events for one display in a turn become one entry with their flags combined, at the
  // place of the first. A display added and then moved is reported once, as both added and moved.
  auto it = std::find_if(pendingChanges_.begin(), pendingChanges_.end(),
                         [&](const auto& p) { return p.first == change.display; });
  if (it == pendingChanges_.end()) {
    pendingChanges_.emplace_back(change.display, flags);
  } else {
    it->second |= flags;
  }
  if (flushPosted_) return;
  flushPosted_ = true;
  // The posted task can run after the server's destruction, so it tests this before touching any
  // member.
  std::weak_ptr<bool> alive = alive_;
  desktop_.loop().post([this, alive] {
    if (alive.expired()) return;
    flushReconfiguration();
  });
}

void SimWindowServer::flushReconfiguration() {
  // Cleared before the callbacks run, so a display change made by one of them posts a flush of its
  // own.
  flushPosted_ = false;
  auto changes = std::move(pendingChanges_);
  pendingChanges_.clear();
  // A callback may destroy the server, so from here on just locals are used, and the calls stop
  // once the registry is gone.
  std::weak_ptr<Callbacks> weak = callbacks_;
  // Every callback hears of every display's beginning first, then of what changed; a callback removed
  // on the way is not called again.
  auto callAll = [&](uint32_t display, uint32_t flags) {
    std::vector<uint64_t> ids;
    if (auto c = weak.lock())
      for (const auto& [id, cb] : c->byId) ids.push_back(id);
    // The ids are copied first because a callback may add or remove others, which would disturb a
    // walk over the map itself.
    for (uint64_t id : ids) {
      auto c = weak.lock();
      if (!c) return;
      auto found = c->byId.find(id);
      if (found == c->byId.end()) continue;
      // This copy keeps the function alive while it runs, even if it removes its own registration.
      auto cb = found->second;
      (*cb)(display, flags);
    }
  };
  for (const auto& [display, flags] : changes) callAll(display, DisplayChange::beginConfiguration);
  for (const auto& [display, flags] : changes) callAll(display, flags);
}

// ---- Permissions ----------------------------------------------------------------------------------------

void SimWindowServer::setUserAnswer(Permission permission, bool grants) { answers_[permission] = grants; }

int SimWindowServer::prompts(Permission permission) const {
  auto it = prompts_.find(permission);
  return it == prompts_.end() ? 0 : it->second;
}

bool SimWindowServer::preflightPostEvent() { return desktop_.postEventGranted(); }

bool SimWindowServer::requestPostEvent() {
  if (desktop_.postEventGranted()) return true;
  // The user is asked once; after a refusal, later requests return false without another prompt.
  // With no answer set, the map lookup yields false, a refusal.
  if (prompts(Permission::postEvent) == 0) {
    ++prompts_[Permission::postEvent];
    if (answers_[Permission::postEvent]) desktop_.setPostEventGranted(true);
  }
  return desktop_.postEventGranted();
}

void SimWindowServer::programDidStart() { screenCaptureAtLaunch_ = desktop_.screenCaptureGranted(); }

void SimWindowServer::grantReachesRunningProgram() { screenCaptureAtLaunch_ = true; }

// With a grant given while the program runs, the noted start value is still false and so is the
// answer, until programDidStart or grantReachesRunningProgram is called.
bool SimWindowServer::preflightScreenCapture() {
  // A revoked grant counts at once; a new one only from the next launch.
  return screenCaptureAtLaunch_ && desktop_.screenCaptureGranted();
}

bool SimWindowServer::requestScreenCapture() {
  if (preflightScreenCapture()) return true;
  // The application is entered in the settings pane even when no prompt follows, because it was
  // shown before or the grant only awaits a relaunch.
  desktop_.systemSettings().list(PrivacyPane::screenRecording, SystemSettings::ownApplicationName);
  if (!desktop_.screenCaptureGranted() && prompts(Permission::screenCapture) == 0) {
    ++prompts_[Permission::screenCapture];
    if (answers_[Permission::screenCapture]) desktop_.setScreenCaptureGranted(true);
  }
  // Can be false right after the user agreed: a program started without the grant sets it here but
  // still has to be restarted. If it had the grant at start and lost it, agreeing restores access
  // at once.
  return preflightScreenCapture();
}

}  // namespace quillmere::sim
