// OwnWindowProtection: what lies under a point for the program's purposes. The program's own visible
// windows that take mouse events (settings, workspaces, onboarding) are never the target of a gesture,
// shortcut, pinch or drag, and hide the windows behind them; its transient panels (runtime surfaces) and
// click-through overlays are looked through.
//
//   OwnWindowProtection::withSnapshot(&event, OwnWindowProtection::makeDefaultSnapshot, [&] {
//     auto hit = OwnWindowProtection::hit(event.location);   // shares one geometry and window list
//   });
//
// Main thread only (asserted): the own windows, the screens, the window list and every cache here. The
// window list is read lazily, at most once per snapshot, through a cache that lives 0.05 s.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/backends/WindowInfo.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// The marker of the program's transient panels (palette, Dock previews, switcher): classes that adopt it
// create their windows with OwnWindow::runtimeSurface set, and protection looks through them.
struct RuntimeSurfaceWindow {
  static constexpr bool isRuntimeSurface = true;
};

struct OwnWindowProtection {
  // Front to back; null when the window list could not be read.
  using WindowList = std::shared_ptr<const std::vector<WindowInfo>>;
  using WindowsProvider = std::function<WindowList()>;

  class Hit {
   public:
    enum class Kind { externalWindow, none, protectedWindow };
    static Hit externalWindow(std::uint32_t id, pid_t pid) { return Hit(Kind::externalWindow, id, pid); }
    static Hit none() { return Hit(Kind::none, 0, 0); }
    static Hit protectedWindow() { return Hit(Kind::protectedWindow, 0, 0); }

    Kind kind() const { return kind_; }
    // The external window's id and process (0 for the other kinds).
    std::uint32_t id() const { return id_; }
    pid_t pid() const { return pid_; }
    friend bool operator==(const Hit&, const Hit&) = default;

   private:
    Hit(Kind kind, std::uint32_t id, pid_t pid) : kind_(kind), id_(id), pid_(pid) {}
    Kind kind_;
    std::uint32_t id_;
    pid_t pid_;
  };

  // The program's side of a hit test, taken on the main thread.
  struct Geometry {
    std::vector<platform::Rect> protectedRects;  // global coordinates, in the application's window order
    pid_t ownPID;
    std::set<std::uint32_t> ignoredWindowIDs;    // visible windows that are not protected
    std::set<std::uint32_t> protectedWindowIDs;

    explicit Geometry(std::vector<platform::Rect> protectedRects = {}, std::optional<pid_t> ownPID = std::nullopt,
                      std::set<std::uint32_t> ignoredWindowIDs = {}, std::set<std::uint32_t> protectedWindowIDs = {});
    // The program's protected frames and window ids now.
    static Geometry current();
    friend bool operator==(const Geometry&, const Geometry&) = default;
  };

  // Answers hit tests for one moment; the window list is loaded at the first test inside a protected
  // frame and kept for the snapshot's life.
  class PointerSnapshot {
   public:
    PointerSnapshot(Geometry geometry, WindowsProvider windowsProvider)
        : geometry_(std::move(geometry)), windowsProvider_(std::move(windowsProvider)) {}
    Hit hit(platform::Point point);
    const Geometry& geometry() const { return geometry_; }
    bool didLoadWindows() const { return didLoadWindows_; }

   private:
    Geometry geometry_;
    WindowsProvider windowsProvider_;
    bool didLoadWindows_{false};
    WindowList windows_;
  };
  using SnapshotFactory = std::function<std::shared_ptr<PointerSnapshot>()>;

  static constexpr double windowListCacheLifetime = 0.05;  // seconds of absolute time
  static constexpr std::size_t eventCacheSize = 64;

  // The rule for a given geometry and provider, without a snapshot: the provider is asked on every test
  // that lands in a protected frame.
  static Hit hit(platform::Point point, const Geometry& geometry, const WindowsProvider& windowsProvider);
  // Through the installed snapshot, or a new one (current geometry, cached window list).
  static Hit hit(platform::Point point);
  static bool isOverOwnWindow(platform::Point point) { return hit(point).kind() == Hit::Kind::protectedWindow; }

  // Runs `body` with a snapshot installed: the given one, else the one already installed, else a new
  // default one. Whatever was installed before is put back afterwards, also when the body throws.
  template <typename Body>
  static decltype(auto) withSnapshot(std::shared_ptr<PointerSnapshot> snapshot, Body&& body) {
    if (!snapshot && currentSnapshot()) return std::forward<Body>(body)();
    if (!snapshot) snapshot = makeDefaultSnapshot();
    SnapshotScope scope(std::move(snapshot));
    return std::forward<Body>(body)();
  }

  // Runs `body` with the snapshot of `event` installed, made by `makeSnapshot` at most once per distinct
  // event (time stamp, type and location, exactly) among the last 64. An absent event or one with time
  // stamp 0 bypasses the cache.
  template <typename Body>
  static decltype(auto) withSnapshot(const platform::Event* event, const SnapshotFactory& makeSnapshot, Body&& body) {
    EventSnapshotChoice choice = chooseEventSnapshot(event, makeSnapshot);
    if (choice.runDirectly) return std::forward<Body>(body)();
    EventKeyScope keyScope(choice.key);
    return withSnapshot(std::move(choice.snapshot), std::forward<Body>(body));
  }

  static std::shared_ptr<PointerSnapshot> makeDefaultSnapshot();
  static std::shared_ptr<PointerSnapshot> currentSnapshot();
  static void resetEventSnapshotCache();

  // False without a process id or for this process; true without a window id; otherwise true unless the
  // window is one of the program's protected windows.
  static bool isExternal(std::optional<pid_t> pid, std::optional<std::uint32_t> windowID);
  // False when the window ignores mouse events or is a runtime surface; visibility is not tested.
  static bool protects(const platform::OwnWindow& window);
  static bool protects(const platform::OwnWindow* window, bool appIsActive);
  static std::set<std::uint32_t> protectedWindowIDs();
  static std::set<std::uint32_t> ignoredWindowIDs();

  // The on-screen window list (on-screen only, without desktop elements), read now; null when unreadable.
  static WindowList onScreenWindows();
  // The same, reused while younger than 0.05 s.
  static WindowList cachedOnScreenWindows();
  // Forgets the cached list (tests).
  static void resetWindowListCache();

  // None for a protected hit (neither closure runs); otherwise `primary`'s answer, else `fallback`'s.
  template <typename Target>
  static std::optional<Target> resolveTarget(const Hit& hit, const std::function<std::optional<Target>()>& primary,
                                             const std::function<std::optional<Target>()>& fallback) {
    if (hit.kind() == Hit::Kind::protectedWindow) return std::nullopt;
    if (auto target = primary()) return target;
    return fallback();
  }

 private:
  struct EventKey {
    std::uint64_t timestamp{0};
    platform::EventType type{platform::EventType::null};
    platform::Point location;
    friend bool operator==(const EventKey&, const EventKey&) = default;
  };
  struct EventSnapshotChoice {
    bool runDirectly{false};
    std::shared_ptr<PointerSnapshot> snapshot;
    std::optional<EventKey> key;  // set while the body runs, when present
  };
  static EventSnapshotChoice chooseEventSnapshot(const platform::Event* event, const SnapshotFactory& makeSnapshot);

  class SnapshotScope {
   public:
    explicit SnapshotScope(std::shared_ptr<PointerSnapshot> snapshot);
    ~SnapshotScope();
    SnapshotScope(const SnapshotScope&) = delete;
    SnapshotScope& operator=(const SnapshotScope&) = delete;

   private:
    std::shared_ptr<PointerSnapshot> previous_;
  };
  class EventKeyScope {
   public:
    explicit EventKeyScope(std::optional<EventKey> key);
    ~EventKeyScope();
    EventKeyScope(const EventKeyScope&) = delete;
    EventKeyScope& operator=(const EventKeyScope&) = delete;

   private:
    bool active_{false};
    std::optional<EventKey> previous_;
  };
};

}  // namespace quillmere
