// Which application a Dock icon stands for. The Dock is another process whose icons are Accessibility
// elements: DockItemResolver finds the item element under a point, turns what an element says about itself
// (DockItemAttributes) into the DockAppTarget every Dock feature passes around, tells whether two targets
// are the same application, and which entries of a window-helper list are an application's own windows.
// DockItemSystemLookup is the system access it needs (the live one reads Accessibility and the workspace).
//
// No operation reports an error: every Accessibility failure is an absent field, no element or no target.
// Main thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowHelperWindowList.h"
#include "core/services/AXAccess.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct DockItemAttributes {
  std::optional<std::string> subrole;
  std::optional<std::string> url;  // "AXURL" as a URL, or a string that parses as one
  std::optional<std::string> title;
  std::optional<platform::Rect> frame;  // global top-left; only with both position and size
  friend bool operator==(const DockItemAttributes&, const DockItemAttributes&) = default;
};

struct DockRunningAppInfo {
  pid_t processIdentifier{0};
  std::optional<std::string> bundleURL;
  std::optional<std::string> name;
  friend bool operator==(const DockRunningAppInfo&, const DockRunningAppInfo&) = default;
};

struct DockAppTarget {
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> bundleURL;
  std::optional<pid_t> processIdentifier;  // none: not running
  std::optional<std::string> name;
  std::optional<platform::Rect> iconFrame;  // global top-left
  friend bool operator==(const DockAppTarget&, const DockAppTarget&) = default;
};

class DockItemSystemLookup {
 public:
  virtual ~DockItemSystemLookup() = default;
  virtual DockItemAttributes attributes(const AXUIElement& element) const = 0;
  virtual std::optional<std::string> bundleIdentifier(const std::string& bundleURL) const = 0;
  // Not terminated, in the system's order.
  virtual std::vector<DockRunningAppInfo> runningApplications(const std::string& bundleIdentifier) const = 0;
  // The first running application whose localized name is exactly `name`.
  virtual std::optional<DockRunningAppInfo> runningApplication(const std::string& name) const = 0;
};

class LiveDockItemSystemLookup final : public DockItemSystemLookup {
 public:
  DockItemAttributes attributes(const AXUIElement& element) const override;
  std::optional<std::string> bundleIdentifier(const std::string& bundleURL) const override;
  std::vector<DockRunningAppInfo> runningApplications(const std::string& bundleIdentifier) const override;
  std::optional<DockRunningAppInfo> runningApplication(const std::string& name) const override;
};

struct DockItemResolver {
  static constexpr const char* kApplicationItemSubrole = "AXApplicationDockItem";

  // The first running application "com.apple.dock", read anew.
  static std::optional<pid_t> dockProcessIdentifier();
  // The application Dock item at a global point: the hit element, its parent or its grandparent.
  static std::optional<AXUIElement> dockItem(platform::Point at, pid_t dockProcessIdentifier);
  static std::optional<DockAppTarget> appTarget(const DockItemAttributes& item, const DockItemSystemLookup& lookup);
  // Both present, same process identifier and same bundle identifier (absent equals absent).
  static bool isSameApplication(const std::optional<DockAppTarget>& a, const std::optional<DockAppTarget>& b);
  // A standard window; or a dialog only while minimised, with a minimise button, movable and over 100 x 50.
  static bool isUserWindow(const WindowHelperWindowFacts& facts);
  // A file URL in a standard form (no trailing "/" difference, "." and ".." resolved), for comparisons.
  static std::string standardizedFileURL(const std::string& url);
};

}  // namespace quillmere
