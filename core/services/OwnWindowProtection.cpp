/*
 * Decides whether a point belongs to one of the application's own windows, to another
 * application's window, or to neither. Geometry collects the frames and numbers of the own
 * windows, and a hit first tests those frames before it asks for the on-screen window list.
 * PointerSnapshot fixes both for a series of hits, and SnapshotScope installs one as current. The
 * event functions reuse a snapshot when the same event is seen again. All caches are unlocked
 * statics that rely on use from the main thread.
 */
#include "core/services/OwnWindowProtection.h"

#include <unistd.h>

#include <cassert>
#include <limits>

#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/cg/WindowServer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::OwnWindow;
using platform::Platform;
using platform::Point;
using platform::Rect;
using Hit = OwnWindowProtection::Hit;

namespace {

// Passes when no platform or main loop is installed, since there is no main thread to compare with
// then. Builds with NDEBUG check nothing.
void assertMainThread() {
  assert((!Platform::installed() || !Platform::current().mainLoop || Platform::current().mainLoop->onMainThread()) &&
         "own-window protection runs on the main thread");
}

pid_t ownProcessID() {
  if (Platform::installed() && Platform::current().ownApplication) {
    return Platform::current().ownApplication->processIdentifier();
  }
  return ::getpid();
}

std::vector<OwnWindow> visibleOwnWindows() {
  std::vector<OwnWindow> visible;
  if (!Platform::installed() || !Platform::current().ownApplication) return visible;
  for (auto& window : Platform::current().ownApplication->windows()) {
    if (window.visible) visible.push_back(std::move(window));
  }
  return visible;
}

// Zero isn't a usable number and must not enter the id sets, where it would stand for no
// particular window.
bool isUsableWindowNumber(std::uint32_t number) { return number >= 1; }

// State of the main thread.
struct ProtectionState {
  std::shared_ptr<OwnWindowProtection::PointerSnapshot> currentSnapshot;
  struct CachedList {
    OwnWindowProtection::WindowList list;
    double time{0};
  };
  std::optional<CachedList> windowListCache;
};

// The reset is registered together with the first use, so a state that was never created needs no
// reset.
ProtectionState& state() {
  static ProtectionState s;
  static const bool registered =
      platform::SharedStateResets::add("OwnWindowProtection.windowList", [] { OwnWindowProtection::resetWindowListCache(); });
  (void)registered;
  return s;
}

// The first window that passes the filters decides, so the list's order matters. A null list means
// the windows are unknown and counts as protected; an empty list is a real answer and gives no
// hit.
Hit hitWith(Point point, const OwnWindowProtection::Geometry& geometry, OwnWindowProtection::WindowList windows) {
  if (!windows) return Hit::protectedWindow();
  if (windows->empty()) return Hit::none();
  for (const WindowInfo& window : *windows) {
    // Written as a negated comparison so that a NaN alpha is skipped too; the size tests below
    // work the same way.
    if (!window.isOnScreen || !(window.alpha > 0.01)) continue;
    if (!(window.frame.width() > 1) || !(window.frame.height() > 1)) continue;
    if (!window.frame.contains(point)) continue;
    // Tested before ownership: click-through windows of this process share ownPID and would
    // otherwise count as protected instead of letting the window beneath decide.
    if (geometry.ignoredWindowIDs.count(window.id)) continue;
    if (window.pid == geometry.ownPID || geometry.protectedWindowIDs.count(window.id)) return Hit::protectedWindow();
    // A foreign window lies over the protected frame at this point, so the hit belongs to it.
    return Hit::externalWindow(window.id, window.pid);
  }
  return Hit::none();
}

bool insideProtectedFrame(Point point, const OwnWindowProtection::Geometry& geometry) {
  for (const Rect& rect : geometry.protectedRects) {
    if (rect.contains(point)) return true;
  }
  return false;
}

double absoluteNow() {
  if (Platform::installed() && Platform::current().clock) return Platform::current().clock->absoluteTime();
  return platform::SystemClock().absoluteTime();
}

}  // namespace

// An absent ownPID is replaced by this process's id; passing one lets a caller judge windows as
// another process would.
OwnWindowProtection::Geometry::Geometry(std::vector<Rect> protectedRects, std::optional<pid_t> ownPID,
                                        std::set<std::uint32_t> ignoredWindowIDs,
                                        std::set<std::uint32_t> protectedWindowIDs)
    : protectedRects(std::move(protectedRects)),
      ownPID(ownPID ? *ownPID : ownProcessID()),
      ignoredWindowIDs(std::move(ignoredWindowIDs)),
      protectedWindowIDs(std::move(protectedWindowIDs)) {}

OwnWindowProtection::Geometry OwnWindowProtection::Geometry::current() {
  assertMainThread();
  std::vector<OwnWindow> windows = visibleOwnWindows();
  std::vector<const OwnWindow*> protectedWindows;
  for (const auto& window : windows) {
    if (protects(window)) protectedWindows.push_back(&window);
  }
  if (protectedWindows.empty()) return Geometry();

  // The windows' frames are global, as the protected rectangles are.
  Geometry geometry;
  for (const OwnWindow* window : protectedWindows) {
    geometry.protectedRects.push_back(window->frame);
    if (isUsableWindowNumber(window->number)) geometry.protectedWindowIDs.insert(window->number);
  }
  // Own windows that aren't protected are listed as ignored, so that hitWith() looks through them.
  // This pass is needed only when some window is protected.
  for (const auto& window : windows) {
    if (!protects(window) && isUsableWindowNumber(window.number)) geometry.ignoredWindowIDs.insert(window.number);
  }
  return geometry;
}

Hit OwnWindowProtection::PointerSnapshot::hit(Point point) {
  if (!insideProtectedFrame(point, geometry_)) return Hit::none();
  // A separate flag, not a null check, marks the load as done. A provider that answered null isn't
  // asked again, and every later hit in this snapshot sees the same list.
  if (!didLoadWindows_) {
    didLoadWindows_ = true;
    windows_ = windowsProvider_ ? windowsProvider_() : nullptr;
  }
  return hitWith(point, geometry_, windows_);
}

// The one-off form: the provider runs at most once, and only for a point inside a protected frame,
// which keeps the costly window list out of most calls. Without a provider such a point counts as
// protected.
Hit OwnWindowProtection::hit(Point point, const Geometry& geometry, const WindowsProvider& windowsProvider) {
  if (!insideProtectedFrame(point, geometry)) return Hit::none();
  return hitWith(point, geometry, windowsProvider ? windowsProvider() : nullptr);
}

Hit OwnWindowProtection::hit(Point point) {
  assertMainThread();
  // An installed snapshot wins, so that all hits within its scope agree even if windows move
  // meanwhile.
  if (auto snapshot = currentSnapshot()) return snapshot->hit(point);
  return makeDefaultSnapshot()->hit(point);
}

std::shared_ptr<OwnWindowProtection::PointerSnapshot> OwnWindowProtection::makeDefaultSnapshot() {
  // The geometry is taken now, but the window list is fetched only at the first hit that needs it.
  return std::make_shared<PointerSnapshot>(Geometry::current(), [] { return cachedOnScreenWindows(); });
}

std::shared_ptr<OwnWindowProtection::PointerSnapshot> OwnWindowProtection::currentSnapshot() {
  return state().currentSnapshot;
}

OwnWindowProtection::SnapshotScope::SnapshotScope(std::shared_ptr<PointerSnapshot> snapshot)
    : previous_(std::exchange(state().currentSnapshot, std::move(snapshot))) {}

// Puts the outer snapshot back, so scopes can nest but must end in reverse order.
OwnWindowProtection::SnapshotScope::~SnapshotScope() { state().currentSnapshot = std::move(previous_); }

namespace {

// A ring of recent events with their snapshots, plus the key of the event being handled. The key
// fields mean something only while hasCurrentKey is true.
struct EventCache {
  struct Slot {
    bool filled{false};
    std::uint64_t timestamp{0};
    platform::EventType type{platform::EventType::null};
    Point location;
    std::shared_ptr<OwnWindowProtection::PointerSnapshot> snapshot;
  };
  std::array<Slot, OwnWindowProtection::eventCacheSize> slots;
  std::size_t writeIndex{0};
  // The key of the event whose body runs now.
  bool hasCurrentKey{false};
  std::uint64_t currentTimestamp{0};
  platform::EventType currentType{platform::EventType::null};
  Point currentLocation;
};

EventCache& eventCache() {
  static EventCache cache;
  static const bool registered =
      platform::SharedStateResets::add("OwnWindowProtection.events", [] { OwnWindowProtection::resetEventSnapshotCache(); });
  (void)registered;
  return cache;
}

}  // namespace

// Picks one of three ways to handle an event: run directly under the snapshot already installed,
// reuse a remembered one, or make a new one. A key is returned only in the last two cases, and
// only for an event with a timestamp.
OwnWindowProtection::EventSnapshotChoice OwnWindowProtection::chooseEventSnapshot(const platform::Event* event,
                                                                                  const SnapshotFactory& makeSnapshot) {
  assertMainThread();
  EventSnapshotChoice choice;
  // Events without a timestamp can't be told apart, so they are neither looked up nor remembered.
  if (!event || event->timestamp == 0) {
    choice.snapshot = currentSnapshot() ? currentSnapshot() : makeSnapshot();
    return choice;
  }
  EventKey key{event->timestamp, event->type, event->location};
  EventCache& cache = eventCache();
  // A nested call for the event already being handled: its snapshot is current, so no new scope is
  // needed. Time, type and location must all match.
  if (cache.hasCurrentKey && currentSnapshot() &&
      EventKey{cache.currentTimestamp, cache.currentType, cache.currentLocation} == key) {
    choice.runDirectly = true;
    return choice;
  }
  for (const auto& slot : cache.slots) {
    if (slot.filled && EventKey{slot.timestamp, slot.type, slot.location} == key) {
      choice.snapshot = slot.snapshot;
      break;
    }
  }
  if (!choice.snapshot) {
    choice.snapshot = makeSnapshot();
    // Overwrites the oldest slot once the ring is full. After the last index, eventCacheSize - 1,
    // the write position returns to 0.
    auto& slot = cache.slots[cache.writeIndex];
    slot = {true, key.timestamp, key.type, key.location, choice.snapshot};
    cache.writeIndex = (cache.writeIndex + 1) % eventCacheSize;
  }
  choice.key = key;
  return choice;
}

// Without a key the scope does nothing, and active_ stays unset so that the destructor leaves the
// cache alone.
OwnWindowProtection::EventKeyScope::EventKeyScope(std::optional<EventKey> key) {
  if (!key) return;
  EventCache& cache = eventCache();
  active_ = true;
  // The outer event's key is kept, since handling one event may run another inside it.
  if (cache.hasCurrentKey) previous_ = EventKey{cache.currentTimestamp, cache.currentType, cache.currentLocation};
  cache.hasCurrentKey = true;
  cache.currentTimestamp = key->timestamp;
  cache.currentType = key->type;
  cache.currentLocation = key->location;
}

OwnWindowProtection::EventKeyScope::~EventKeyScope() {
  if (!active_) return;
  EventCache& cache = eventCache();
  // With no outer key only the flag is cleared; the old key fields stay but are not read.
  cache.hasCurrentKey = previous_.has_value();
  if (previous_) {
    cache.currentTimestamp = previous_->timestamp;
    cache.currentType = previous_->type;
    cache.currentLocation = previous_->location;
  }
}

// Clears the remembered snapshots and leaves the current key alone, because a running
// EventKeyScope still has to restore it.
void OwnWindowProtection::resetEventSnapshotCache() {
  EventCache& cache = eventCache();
  for (auto& slot : cache.slots) slot = {};
  cache.writeIndex = 0;
}

// An unknown process is not external. A foreign process without a window id is, and with one it
// must not match a protected window's number.
bool OwnWindowProtection::isExternal(std::optional<pid_t> pid, std::optional<std::uint32_t> windowID) {
  if (!pid || *pid == ownProcessID()) return false;
  if (!windowID) return true;
  return protectedWindowIDs().count(*windowID) == 0;
}

bool OwnWindowProtection::protects(const OwnWindow& window) {
  // Windows that let the mouse through and runtime surfaces don't protect what lies beneath them.
  return !window.ignoresMouse && !window.runtimeSurface;
}

bool OwnWindowProtection::protects(const OwnWindow* window, bool appIsActive) {
  if (!window || !appIsActive) return false;
  return protects(*window);
}

// Read from the live windows on each call, not from a snapshot.
std::set<std::uint32_t> OwnWindowProtection::protectedWindowIDs() {
  std::set<std::uint32_t> ids;
  for (const auto& window : visibleOwnWindows()) {
    if (protects(window) && isUsableWindowNumber(window.number)) ids.insert(window.number);
  }
  return ids;
}

std::set<std::uint32_t> OwnWindowProtection::ignoredWindowIDs() {
  std::set<std::uint32_t> ids;
  for (const auto& window : visibleOwnWindows()) {
    if (!protects(window) && isUsableWindowNumber(window.number)) ids.insert(window.number);
  }
  return ids;
}

// Null means the list couldn't be read, which hitWith() treats as protected. Entries that can't be
// understood are skipped one by one, so one bad entry doesn't lose the rest.
OwnWindowProtection::WindowList OwnWindowProtection::onScreenWindows() {
  if (!Platform::installed() || !Platform::current().windowServer) return nullptr;
  using platform::WindowKey;
  using platform::WindowListOption;
  auto list = Platform::current().windowServer->copyWindowList(
      WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements, platform::kNullWindowID);
  if (!list) return nullptr;
  auto windows = std::make_shared<std::vector<WindowInfo>>();
  windows->reserve(list->size());
  for (const platform::WindowDict& entry : *list) {
    auto number = entry.find(WindowKey::number);
    auto owner = entry.find(WindowKey::ownerPID);
    auto bounds = entry.find(WindowKey::bounds);
    if (number == entry.end() || owner == entry.end() || bounds == entry.end()) continue;
    auto id = number->second.integer();
    auto pid = owner->second.integer();
    const auto* box = bounds->second.dictionary();
    // The ranges are checked before the casts below. An id of 4294967296 would otherwise wrap to 0
    // and name the wrong window.
    if (!id || !pid || !box || *id < 0 || *id > std::numeric_limits<std::uint32_t>::max() ||
        *pid < std::numeric_limits<pid_t>::min() || *pid > std::numeric_limits<pid_t>::max()) {
      continue;
    }
    auto x = box->find("X"), y = box->find("Y"), width = box->find("Width"), height = box->find("Height");
    if (x == box->end() || y == box->end() || width == box->end() || height == box->end()) continue;
    WindowInfo info;
    info.id = static_cast<std::uint32_t>(*id);
    info.pid = static_cast<pid_t>(*pid);
    info.frame = Rect{x->second, y->second, width->second, height->second};
    if (auto layer = entry.find(WindowKey::layer); layer != entry.end()) {
      // A layer that is missing or doesn't fit an int leaves the default level; the window itself
      // is kept.
      if (auto value = layer->second.integer(); value && std::in_range<int>(*value)) info.level = static_cast<int>(*value);
    }
    if (auto alpha = entry.find(WindowKey::alpha); alpha != entry.end()) {
      if (auto value = alpha->second.number()) info.alpha = *value;
    }
    windows->push_back(std::move(info));
  }
  return windows;
}

// Shares one window list among snapshots made within windowListCacheLifetime, as reading it from
// the window server for each would be wasteful.
OwnWindowProtection::WindowList OwnWindowProtection::cachedOnScreenWindows() {
  assertMainThread();
  double now = absoluteNow();
  auto& cache = state().windowListCache;
  // A cached time later than now means the clock went back; the entry is then dropped instead of
  // living on for an unknown time.
  if (cache && cache->time <= now && now - cache->time <= windowListCacheLifetime) return cache->list;
  auto list = onScreenWindows();
  // A null list is stored as well, so a failed read is also repeated only after the lifetime has
  // passed.
  cache = ProtectionState::CachedList{list, now};
  return list;
}

void OwnWindowProtection::resetWindowListCache() { state().windowListCache.reset(); }

}  // namespace quillmere
