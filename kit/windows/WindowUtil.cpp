/*
 * Reads the window server's list and turns its loosely typed entries into WindowInfo values,
 * leaving out those it cannot use. Queries without ids share one cached list that holds only
 * ordinary windows, while queries by id go straight to windowList and so see the current state.
 * Owner names are compared in a normalized form, so the ignored names and the tested name must
 * pass through the same function. The cache is static state without a lock, which is why reads
 * stay on the main thread. It is replaced as a whole, never edited, so a list already handed out
 * does not change.
 */
#include "kit/windows/WindowUtil.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <utility>

#include "kit/vocabulary/LibraryNames.h"
#include "kit/windows/SaneGeometry.h"
#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::Platform;
using platform::WindowDict;
using platform::WindowKey;
using platform::WindowListOption;

namespace {

void assertMainThread() {
  // Passes when the platform has no main loop, and like any assert it disappears when NDEBUG is
  // defined.
  assert((!Platform::current().mainLoop || Platform::current().mainLoop->onMainThread()) &&
         "the window list is read on the main thread");
}

// The cache of the list without ids; `filledAt` absent means empty (invalidated or never filled).
struct Cache {
  // Starts as an empty list and not as a null pointer, so callers may dereference the result
  // without a test.
  WindowUtil::WindowInfoList list{std::make_shared<const std::vector<WindowInfo>>()};
  std::optional<platform::Duration> filledAt;
};

Cache& cache() {
  static Cache c;
  // Its age is read on the run's clock, which starts again with each run.
  static const bool registered = platform::SharedStateResets::add("WindowUtil.windowInfos", [] { WindowUtil::invalidateCache(); });
  (void)registered;
  return c;
}

platform::Duration uptimeNow() {
  const platform::Platform& p = Platform::current();
  // A platform clock takes precedence, so that the cache ages by the same clock the rest of the
  // run uses.
  if (p.clock) return p.clock->uptime();
  return platform::SystemClock().uptime();
}

std::optional<platform::Rect> bounds(const WindowDict& entry) {
  auto it = entry.find(WindowKey::bounds);
  if (it == entry.end()) return std::nullopt;
  const auto* d = it->second.dictionary();
  if (!d) return std::nullopt;
  auto x = d->find("X"), y = d->find("Y"), w = d->find("Width"), h = d->find("Height");
  // All four numbers are required. A frame with an invented zero in one of them would pass for a
  // real window in the wrong place.
  if (x == d->end() || y == d->end() || w == d->end() || h == d->end()) return std::nullopt;
  platform::Rect frame{x->second, y->second, w->second, h->second};
  if (!isSaneFrame(frame)) return std::nullopt;
  return frame;
}

template <typename T>
std::optional<T> integerIn(const WindowDict& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return std::nullopt;
  auto value = it->second.integer();
  // A value that does not fit counts as missing and is not wrapped. Window number 4294967296 is
  // one too large for 32 bits and would otherwise turn into window 0.
  if (!value || !std::in_range<T>(*value)) return std::nullopt;
  return static_cast<T>(*value);
}

std::optional<WindowInfo> convert(const WindowDict& entry,
                                  std::map<pid_t, std::optional<std::string>>& bundleIdentifiers) {
  // The fields an entry cannot do without are read first, so a useless entry is dropped before its
  // texts are touched or its owner is looked up.
  auto frame = bounds(entry);
  if (!frame) return std::nullopt;
  auto id = integerIn<std::uint32_t>(entry, WindowKey::number);
  auto pid = integerIn<pid_t>(entry, WindowKey::ownerPID);
  if (!id || !pid) return std::nullopt;

  WindowInfo info;
  info.id = *id;
  info.pid = *pid;
  info.frame = *frame;
  // An entry without a layer is taken to be on level 0 and can therefore still count as an
  // ordinary window.
  info.level = integerIn<int>(entry, WindowKey::layer).value_or(0);
  if (auto it = entry.find(WindowKey::ownerName); it != entry.end() && it->second.text()) {
    info.processName = *it->second.text();
  }
  // Cut as a title read from the window is, so that the two still compare and a huge one costs little.
  if (auto it = entry.find(WindowKey::name); it != entry.end() && it->second.text()) {
    const std::string& name = *it->second.text();
    info.title = name.size() > LibraryNames::maximumSlotTextCharacters ? LibraryNames::cutSlotText(name) : name;
  }
  if (auto it = entry.find(WindowKey::alpha); it != entry.end()) {
    auto alpha = it->second.number();
    // A NaN alpha would pass no test consistently; it counts as invisible.
    if (alpha) info.alpha = std::isfinite(*alpha) ? *alpha : 0.0;
  }
  if (auto it = entry.find(WindowKey::isOnscreen); it != entry.end()) {
    if (auto on = it->second.boolean()) info.isOnScreen = *on;
  }

  // The map lives for one windowList call and saves a lookup for each further window of the same
  // process. A process without an identifier is remembered as well, as an empty optional, so it is
  // not asked again.
  auto known = bundleIdentifiers.find(info.pid);
  if (known == bundleIdentifiers.end()) {
    std::optional<std::string> identifier;
    if (auto* workspace = Platform::current().workspace) {
      if (auto app = workspace->runningApplication(info.pid)) identifier = app->bundleIdentifier();
    }
    known = bundleIdentifiers.emplace(info.pid, std::move(identifier)).first;
  }
  info.bundleIdentifier = known->second;
  return info;
}

}  // namespace

const std::set<std::string>& WindowIdentity::ignoredOwnerNames() {
  static const std::set<std::string> names{"Dock", "Window Server", "ControlCenter", "Control Center", "windowEngine"};
  return names;
}

const std::set<std::string>& WindowIdentity::normalizedIgnoredOwnerNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    // Built from ignoredOwnerNames on first use, so a name added there is picked up here without a
    // second edit.
    for (const auto& name : ignoredOwnerNames()) out.insert(normalizedOwnerName(name));
    return out;
  }();
  return names;
}

const std::set<std::string>& WindowIdentity::ignoredFrontmostBundleIdentifiers() {
  static const std::set<std::string> identifiers{"com.apple.controlcenter"};
  return identifiers;
}

std::string WindowIdentity::normalizedOwnerName(std::string_view name) {
  std::string spaceless;
  spaceless.reserve(name.size());
  for (char c : name) {
    // Only the space character is dropped; tabs and other blanks stay. "Window Server" becomes
    // "windowserver" and "Control Center" becomes "controlcenter".
    if (c != ' ') spaceless.push_back(c);
  }
  return platform::UnicodeText::lowercased(spaceless);
}

bool WindowIdentity::isIgnoredOwner(std::string_view ownerName) {
  return normalizedIgnoredOwnerNames().count(normalizedOwnerName(ownerName)) > 0;
}

std::vector<WindowInfo> WindowUtil::windowList(std::uint32_t options, std::uint32_t relativeTo) {
  assertMainThread();
  std::vector<WindowInfo> out;
  auto* server = Platform::current().windowServer;
  // A missing server and a failed read both give an empty result, so a caller cannot tell them
  // from a screen without windows.
  if (!server) return out;
  // Only read: an entry's texts (a window's name may be of megabytes) are not copied whole.
  const auto list = server->sharedWindowList(options, relativeTo);
  if (!list) return out;
  std::map<pid_t, std::optional<std::string>> bundleIdentifiers;
  out.reserve(list->size());
  for (const WindowDict& entry : *list) {
    if (auto info = convert(entry, bundleIdentifiers)) out.push_back(std::move(*info));
  }
  return out;
}

std::vector<platform::Rect> WindowUtil::windowFramesOf(std::span<const pid_t> pids, std::uint32_t options, std::uint32_t relativeTo) {
  assertMainThread();
  std::vector<platform::Rect> out;
  auto* server = Platform::current().windowServer;
  // With no pids nothing could match, so the window server is not asked.
  if (!server || pids.empty()) return out;
  // Only read: the entries are not copied out of the list.
  const auto list = server->sharedWindowList(options, relativeTo);
  if (!list) return out;
  for (const WindowDict& entry : *list) {
    const auto pid = integerIn<pid_t>(entry, WindowKey::ownerPID);
    // The pid is tested first because it rejects most entries cheaply when few processes are asked
    // for. The search is linear, which suits a short list of pids.
    if (!pid || std::find(pids.begin(), pids.end(), *pid) == pids.end()) continue;
    // The entries windowList keeps: a number and usable bounds beside the pid.
    const auto frame = bounds(entry);
    if (frame && integerIn<std::uint32_t>(entry, WindowKey::number)) out.push_back(*frame);
  }
  return out;
}

bool WindowUtil::isOrdinaryWindow(const WindowInfo& info) {
  // An unusual level is enough to exclude a window: one on level 500 is kept and one on 501 is
  // dropped, whatever its size.
  return info.isOnScreen && info.alpha > 0.01 && info.frame.width() > 1 && info.frame.height() > 1 &&
         info.level <= 500 && !WindowIdentity::isIgnoredOwner(info.processName);
}

WindowUtil::WindowInfoList WindowUtil::onScreenWindowInfos() {
  assertMainThread();
  Cache& c = cache();
  const platform::Duration now = uptimeNow();
  // A list filled at 10.000 s is served at 10.030 and read again at 10.040, as the lifetime is
  // about 0.033 s. The last test matters after the clock has gone back: the age would be negative
  // and pass as young.
  if (c.filledAt && platform::toSeconds(now - *c.filledAt) <= cacheLifetime && now >= *c.filledAt) return c.list;

  auto all = windowList(WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements,
                        platform::kNullWindowID);
  auto filtered = std::make_shared<std::vector<WindowInfo>>();
  filtered->reserve(all.size());
  for (auto& info : all) {
    if (isOrdinaryWindow(info)) filtered->push_back(std::move(info));
  }
  // The pointer is exchanged and the old vector left alone, so a caller still iterating over an
  // earlier list is not disturbed. The time stored is the one taken before the read, so the read
  // itself counts toward the age.
  c.list = std::move(filtered);
  c.filledAt = now;
  return c.list;
}

std::vector<WindowInfo> WindowUtil::windowInfos() { return *onScreenWindowInfos(); }

std::vector<WindowInfo> WindowUtil::windowInfos(std::span<const std::uint32_t> ids) {
  if (ids.empty()) return {};
  if (ids.size() == 1) {
    auto entries = windowList(WindowListOption::includingWindow, ids.front());
    // Keeps the entry with the requested number and drops whatever else the server returned, so
    // callers may take the first element. An unknown id gives an empty vector.
    std::erase_if(entries, [id = ids.front()](const WindowInfo& info) { return info.id != id; });
    return entries;
  }
  auto entries = windowList(WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements,
                            platform::kNullWindowID);
  // Starting from the on-screen list means that a requested window that is off screen is missing
  // from the answer, unlike in the single-id query above.
  std::erase_if(entries, [ids](const WindowInfo& info) {
    return std::find(ids.begin(), ids.end(), info.id) == ids.end();
  });
  return entries;
}

std::vector<WindowInfo> WindowUtil::windowInfos(const std::optional<std::vector<std::uint32_t>>& ids) {
  // An absent list and an empty one differ: absent asks for all ordinary windows, while empty asks
  // for none and gets none.
  if (!ids) return windowInfos();
  return windowInfos(std::span<const std::uint32_t>(*ids));
}

void WindowUtil::invalidateCache() {
  Cache& c = cache();
  c.list = std::make_shared<const std::vector<WindowInfo>>();
  // Clearing the time is what forces the next read. The empty list above only releases the old
  // one, which lives on while a caller holds it.
  c.filledAt.reset();
}

}  // namespace quillmere
