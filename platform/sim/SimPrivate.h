// SimPrivate: the simulated desktop's answers to the private window-server and application-services
// functions that the full flavour looks up by name (platform/private): the desktops (Spaces) of each
// display and the desktops of each window, window moves between desktops, the background cursor
// connection and the window server's cursor types, the system's symbolic hot keys (kept by SimHotKeys),
// Accessibility elements by remote token, and bringing a process to the front with one window.
//
// Both libraries exist and are loaded into the process at first, so the default search finds every name;
// tests take libraries or names away, or make calls fail, to reach the callers' fallbacks. Desktops are
// given to displays on first use: one ordinary desktop each, current. A window is on the current desktop of
// its display until it is moved to another. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/private/PrivateFunctions.h"
#include "platform/private/PrivateLoader.h"
#include "platform/runloop/Clock.h"
#include "platform/sim/Desktop.h"

namespace quillmere::platform {
class Accessibility;
class SimCursor;
}  // namespace quillmere::platform

namespace quillmere::sim {

class Desktop;
class SimHotKeys;

// One desktop as the window server describes it: "type" 0 ordinary, 4 full screen (others are the
// system's own kinds).
struct SimSpace {
  std::uint64_t id{0};
  std::string uuid;
  int type{0};
};

class SimPrivate final : public platform::PrivateLoader {
 public:
  SimPrivate(Desktop& desktop, SimHotKeys& hotKeys, platform::SimCursor& cursor, platform::Accessibility& accessibility);
  ~SimPrivate() override;
  SimPrivate(const SimPrivate&) = delete;
  SimPrivate& operator=(const SimPrivate&) = delete;

  // PrivateLoader.
  std::optional<platform::LibraryHandle> open(std::string_view path, int mode) override;
  std::optional<platform::PrivateSymbol> symbol(platform::LibraryHandle library, std::string_view name) override;
  std::optional<platform::PrivateSymbol> defaultSymbol(std::string_view name) override;
  const platform::PrivateClass* lookUpClass(std::string_view name) override;

  // -- Faults and set-up (the tests' side)
  // Takes a library away: it no longer opens, and the default search no longer finds its names.
  void removeLibrary(std::string_view path);
  // The library exists but is not loaded yet: only opening it finds its names.
  void setLoadedIntoProcess(std::string_view path, bool loaded);
  // Takes one function, class or method (by name or selector) away everywhere.
  void removeName(std::string_view name);
  // Times a library was opened (successfully or not).
  int openCount(std::string_view path) const;

  // -- Desktops
  // The display's desktops in the window server's order (made on first use).
  const std::vector<SimSpace>& spaces(std::uint32_t display);
  // Adds a desktop after the display's others (the display's first desktop is made before it).
  std::uint64_t addSpace(std::uint32_t display, int type = 0);
  bool setCurrentSpace(std::uint32_t display, std::uint64_t space);
  std::uint64_t currentSpace(std::uint32_t display);
  // "Display Identifier" of a display: a UUID text made from its id.
  static std::string displayIdentifier(std::uint32_t display);
  // The desktops a window is on; empty for an unknown window.
  std::vector<std::uint64_t> spacesOfWindow(std::uint32_t window);
  // Puts the window on one desktop (the simulated user's drag, or a move request).
  bool placeWindowOnSpace(std::uint32_t window, std::uint64_t space);
  int moveRequests() const { return moveRequests_; }
  // How long the window server takes to carry out a move request (at once by default).
  void setMoveDelay(platform::Duration delay) { moveDelay_ = delay; }
  // The virtual time each element made from a remote token costs.
  void setRemoteTokenCost(platform::Duration cost) { remoteTokenCost_ = cost; }

  // -- Accessibility by remote token
  // Element numbers asked for by _AXUIElementCreateWithRemoteToken, in order.
  const std::vector<std::uint64_t>& remoteTokenRequests() const { return remoteTokenRequests_; }
  // Windows whose _AXUIElementGetWindow reads 0 (the call succeeds).
  void setWindowIdReadsZero(std::uint32_t window) { zeroWindowIds_.insert(window); }

  // -- Cursor
  bool setsCursorInBackground() const { return setsCursorInBackground_; }
  // CGSSetConnectionProperty answers this (non-zero: refused).
  void setConnectionPropertyResult(std::int32_t code) { connectionPropertyResult_ = code; }
  // CoreCursorSet answers this (non-zero: refused, nothing set).
  void setCoreCursorSetResult(std::int32_t code) { coreCursorSetResult_ = code; }
  // The cursor's "_coreCursorType" value: none makes the key read as no number.
  void overrideCoreCursorType(const platform::SystemCursor& cursor, std::optional<std::int64_t> type);
  // The window server's type of a cursor (arrow 0).
  std::optional<std::int64_t> coreCursorType(const platform::SystemCursor& cursor) const;
  int coreCursorSets() const { return coreCursorSets_; }
  int coreTypeReads() const { return coreTypeReads_; }
  // Display hides that the window server counts (CGDisplayHideCursor without a matching show).
  int displayHideCount() const { return displayHideCount_; }

  // -- Symbolic hot keys
  // CGSSetSymbolicHotKeyEnabled answers `code` for this key and changes nothing (0: works again).
  void failSymbolicHotKey(std::int32_t hotKey, std::int32_t code) { hotKeyFaults_[hotKey] = code; }
  // Calls of CGSSetSymbolicHotKeyEnabled, in order.
  struct HotKeyCall {
    std::int32_t hotKey;
    bool enabled;
    friend bool operator==(const HotKeyCall&, const HotKeyCall&) = default;
  };
  const std::vector<HotKeyCall>& hotKeyCalls() const { return hotKeyCalls_; }

 private:
  class Class;
  struct Library {
    std::string path;
    bool present{true};
    bool loaded{true};
    int opens{0};
  };

  Library* library(std::string_view path);
  const Library* library(std::string_view path) const;
  std::optional<platform::PrivateSymbol> makeSymbol(std::string_view libraryPath, std::string_view name);
  void ensureSpaces(std::uint32_t display);
  std::uint64_t appendSpace(std::uint32_t display, int type);
  std::optional<std::uint32_t> displayOfWindow(std::uint32_t window) const;
  platform::DefaultsValue managedDisplaySpaces();
  // Tells the desktop which windows sit on a desktop their display does not show.
  void refreshOffCurrentDesktop();
  // A window entering full screen gets a Space of its own right after the desktop it left, which its
  // display then shows; leaving full screen removes that Space and shows the desktop again.
  void fullScreenEntered(std::uint32_t window);
  void fullScreenExited(std::uint32_t window);

  Desktop& desktop_;
  SimHotKeys& hotKeys_;
  platform::SimCursor& cursor_;
  platform::Accessibility& accessibility_;
  std::vector<Library> libraries_;
  std::set<std::string, std::less<>> removedNames_;
  std::map<std::string, std::unique_ptr<Class>, std::less<>> classes_;

  std::map<std::uint32_t, std::vector<SimSpace>> spaces_;
  std::map<std::uint32_t, std::uint64_t> currentSpaces_;
  std::map<std::uint32_t, std::uint64_t> windowSpaces_;  // windows moved off their display's current desktop
  std::uint64_t nextSpaceId_{1};
  struct FullScreenSpace {
    std::uint32_t display{0};
    std::uint64_t space{0};
    std::uint64_t shownBefore{0};                  // the display's desktop before the window entered
    std::optional<std::uint64_t> windowSpaceBefore;  // the desktop the window was placed on, if any
  };
  std::map<std::uint32_t, FullScreenSpace> fullScreenSpaces_;  // by window
  DesktopSubscription subscription_;
  int moveRequests_{0};
  platform::Duration moveDelay_{0};
  platform::Duration remoteTokenCost_{std::chrono::microseconds(50)};

  std::vector<std::uint64_t> remoteTokenRequests_;
  std::set<std::uint32_t> zeroWindowIds_;

  bool setsCursorInBackground_{false};
  std::int32_t connectionPropertyResult_{0};
  std::int32_t coreCursorSetResult_{0};
  std::vector<std::pair<platform::SystemCursor, std::optional<std::int64_t>>> coreTypeOverrides_;
  int coreCursorSets_{0};
  int coreTypeReads_{0};
  int displayHideCount_{0};

  std::map<std::int32_t, std::int32_t> hotKeyFaults_;
  std::vector<HotKeyCall> hotKeyCalls_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::sim
