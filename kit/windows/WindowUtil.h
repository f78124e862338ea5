// WindowUtil: the one reader of the window server's window list. It turns each entry into a WindowInfo (or
// reads the frames of a few processes' entries alone), keeps the filtered list of ordinary on-screen
// windows for 1/30 s, and leaves the system's own surfaces (the Dock, the window server, Control Center)
// out of that list. WindowIdentity names those surfaces.
//
//   for (const WindowInfo& w : *WindowUtil::onScreenWindowInfos()) ...   // cached, shared, no copy
//   auto entries = WindowUtil::windowInfos({id});                          // that one window, unfiltered
//
// Main thread only (asserted). The cache's age is measured on the loop clock's uptime, so a change of the
// wall clock cannot keep a stale list alive. Queries by id always read the window server.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/backends/WindowInfo.h"

namespace quillmere {

struct WindowIdentity {
  // "Dock", "Window Server", "ControlCenter", "Control Center", "windowEngine".
  static const std::set<std::string>& ignoredOwnerNames();
  // The same through normalizedOwnerName: four entries (the two Control Center names collapse).
  static const std::set<std::string>& normalizedIgnoredOwnerNames();
  // "com.apple.controlcenter": never the front-window fallback target.
  static const std::set<std::string>& ignoredFrontmostBundleIdentifiers();

  // Every space removed, then lower-cased (ASCII).
  static std::string normalizedOwnerName(std::string_view name);
  static bool isIgnoredOwner(std::string_view ownerName);
};

struct WindowUtil {
  using WindowInfoList = std::shared_ptr<const std::vector<WindowInfo>>;

  static constexpr double cacheLifetime = 1.0 / 30.0;  // seconds

  // The window list for the options and relative window, converted entry by entry in the window server's
  // order (front to back). Entries without a number, an owner pid or four usable bounds are left out.
  static std::vector<WindowInfo> windowList(std::uint32_t options, std::uint32_t relativeTo);
  // The frames of the entries windowList would give for `pids`' windows, in its order, read without
  // converting the other entries (the Dock's label among every application's windows).
  static std::vector<platform::Rect> windowFramesOf(std::span<const pid_t> pids, std::uint32_t options, std::uint32_t relativeTo);

  // The ordinary on-screen windows, front to back, served from the cache while it is young.
  static std::vector<WindowInfo> windowInfos();
  // The same list without a copy; valid for as long as the caller keeps it.
  static WindowInfoList onScreenWindowInfos();
  // No ids: empty, without asking the window server. One id: that window's entries, unfiltered. Several:
  // the on-screen entries among the ids, in the window server's order.
  static std::vector<WindowInfo> windowInfos(std::span<const std::uint32_t> ids);
  static std::vector<WindowInfo> windowInfos(std::initializer_list<std::uint32_t> ids) {
    return windowInfos(std::span<const std::uint32_t>(ids.begin(), ids.size()));
  }
  // Absent: windowInfos(); present: by ids.
  static std::vector<WindowInfo> windowInfos(const std::optional<std::vector<std::uint32_t>>& ids);

  // The next query without ids reads the window server again.
  static void invalidateCache();

  // Whether an entry of the on-screen list is an ordinary window: on screen, alpha above 0.01, wider and
  // taller than 1, at most layer 500, not owned by a system surface.
  static bool isOrdinaryWindow(const WindowInfo& info);
};

}  // namespace quillmere
