// Shared steps of the window object's sources: typed Accessibility reads that never fail (a failure is an
// absent value), the platform services they reach, and the friend that lets the window's free coroutines
// touch its private state. Not for use outside kit/windows.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/services/AXAccess.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/windows/SaneGeometry.h"
#include "kit/windows/Window.h"
#include "platform/Platform.h"
#include "platform/ax/AXError.h"
#include "platform/ax/Accessibility.h"

namespace quillmere::window_detail {

inline constexpr const char* kRole = "AXRole";
inline constexpr const char* kSubrole = "AXSubrole";
inline constexpr const char* kTitle = "AXTitle";
inline constexpr const char* kPosition = "AXPosition";
inline constexpr const char* kSize = "AXSize";
inline constexpr const char* kWindow = "AXWindow";
inline constexpr const char* kWindows = "AXWindows";
inline constexpr const char* kChildren = "AXChildren";
inline constexpr const char* kParent = "AXParent";
inline constexpr const char* kMain = "AXMain";
inline constexpr const char* kFocusedWindow = "AXFocusedWindow";
inline constexpr const char* kMinimized = "AXMinimized";
inline constexpr const char* kFullScreen = "AXFullScreen";
inline constexpr const char* kFrontmost = "AXFrontmost";
inline constexpr const char* kCloseButton = "AXCloseButton";
inline constexpr const char* kMinimizeButton = "AXMinimizeButton";
inline constexpr const char* kZoomButton = "AXZoomButton";
inline constexpr const char* kButtonRole = "AXButton";
inline constexpr const char* kWindowRole = "AXWindow";
inline constexpr const char* kApplicationRole = "AXApplication";
inline constexpr const char* kToolbarRole = "AXToolbar";
inline constexpr const char* kRaiseAction = "AXRaise";
inline constexpr const char* kPressAction = "AXPress";

// A typed read; absent on any failure or missing value.
template <typename T>
std::optional<T> read(const AXUIElement& element, std::string_view name) {
  auto value = element.attribute<T>(name);
  if (!value) return std::nullopt;
  return *value;
}

// Another application's window title, cut at the read to the bound a capture stores: one of megabytes
// costs the matching and the lists what a short one does.
inline std::optional<std::string> readTitle(const AXUIElement& element) {
  auto title = read<std::string>(element, kTitle);
  if (title && title->size() > LibraryNames::maximumSlotTextCharacters) *title = LibraryNames::cutSlotText(*title);
  return title;
}

// Points and sizes from another application: unreadable when not sane.
inline std::optional<platform::Point> readPoint(const AXUIElement& element, std::string_view name) {
  auto p = read<platform::Point>(element, name);
  if (p && !isSanePoint(*p)) return std::nullopt;
  return p;
}
inline std::optional<platform::Size> readSize(const AXUIElement& element, std::string_view name) {
  auto s = read<platform::Size>(element, name);
  if (s && !isSaneSize(*s)) return std::nullopt;
  return s;
}

// "kAXErrorCannotComplete (-25204)".
inline std::string describe(AXError error) {
  return platform::axErrorName(error) + " (" + std::to_string(platform::code(error)) + ")";
}

inline AXUIElement applicationElementFor(pid_t pid) {
  auto* ax = platform::Platform::current().accessibility;
  return AXUIElement(ax ? ax->application(pid) : platform::AXElement::application(pid));
}

// Seconds of the loop clock's uptime.
double uptimeSeconds();
// The workspace's frontmost application's pid.
std::optional<pid_t> frontmostPid();
// This program's pid.
pid_t ownPid();
// Bounds of every screen's display (screens without a display id are skipped).
std::vector<platform::Rect> screenDisplayBounds();
// Role, position and size of an element in one exchange under the pointer time-out (0.1 s); a failed
// exchange gives no values, a missing or unusable position or size counts as zero.
struct RoleAndFrame {
  std::optional<std::string> role;
  platform::Rect frame;
};
RoleAndFrame roleAndFrame(const AXUIElement& element);
// OwnWindowProtection::isExternal for many windows in a row, with the program's side read once: the
// installed snapshot's picture when there is one (so that a resolution's own-window tests agree), else the
// program's windows now.
class ExternalWindowTest {
 public:
  ExternalWindowTest();
  bool operator()(std::optional<pid_t> pid, std::optional<std::uint32_t> windowID) const;

 private:
  pid_t ownPID_;
  std::set<std::uint32_t> protectedWindowIDs_;
};
// "(x, y, w, h)" with the numbers as the log prints them.
std::string describe(const platform::Rect& r);

}  // namespace quillmere::window_detail

namespace quillmere {

// The free coroutines and helpers of the window sources reach the object's private state through this.
class WindowAccess {
 public:
  static void setConfirmedFrame(Window& w, std::optional<platform::Rect> frame) {
    w.confirmedFrameAfterWrite_ = frame;
  }
  static std::optional<pid_t> systemEventsPid(const Window& w) { return w.systemEventsPid(); }
  static std::optional<pid_t> storedOrReadPid(const Window& w) { return w.storedOrReadPid(); }
  static void adoptFound(const Window& w, std::uint32_t id, std::optional<std::string> title,
                         std::optional<std::string> subrole) {
    w.cachedWindowId_ = id;
    w.cachedTitle_ = std::move(title);
    w.cachedSubrole_ = std::move(subrole);
  }
};

}  // namespace quillmere
