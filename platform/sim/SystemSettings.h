// sim::SystemSettings: the simulated System Settings application ("com.apple.systempreferences"). A
// "x-apple.systempreferences:" URL launches or activates it and opens its one window on that pane; the
// simulated user moves it, quits it, drops application bundles into a privacy list and switches entries
// on and off. The program's own entry is the desktop's grant: switching it is granting or revoking.
//
// Its window is an ordinary application window of the desktop, so it reaches the window server's list and
// the Accessibility observers ("AXMoved", "AXResized"). Main thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere::sim {

class Desktop;

enum class PrivacyPane { accessibility, screenRecording };

struct PrivacyEntry {
  std::string application;  // the bundle's name without ".app"
  bool on{false};
  friend bool operator==(const PrivacyEntry&, const PrivacyEntry&) = default;
};

class SystemSettings {
 public:
  static constexpr const char* bundleIdentifier = "com.apple.systempreferences";
  static constexpr const char* urlScheme = "x-apple.systempreferences:";
  static constexpr const char* ownApplicationName = "Quillmere";
  static constexpr platform::Rect defaultFrame{200, 120, 680, 560};

  explicit SystemSettings(Desktop& desktop) : desktop_(desktop) {}

  // Launches or activates the application and opens its window on the URL's pane; false for another URL.
  bool open(std::string_view url);
  std::optional<pid_t> pid() const;
  // 0 when no window is open.
  uint32_t window() const;
  // The pane the window shows ("com.apple.preference.security?Privacy_Accessibility"), empty without one.
  const std::string& pane() const { return pane_; }
  std::optional<PrivacyPane> privacyPane() const;
  bool move(platform::Point origin);
  bool quit();

  // The privacy list of a pane, the program's own entry first when it is listed.
  std::vector<PrivacyEntry> entries(PrivacyPane pane) const;
  // Lists an application switched off; false when it is listed already.
  bool list(PrivacyPane pane, const std::string& application);
  bool isListed(PrivacyPane pane, const std::string& application) const;
  // The simulated user's switch; lists the application first when needed. The program's own entry sets
  // the desktop's grant.
  void setSwitch(PrivacyPane pane, const std::string& application, bool on);
  // Files dropped on the window at a global point: application bundles join the open privacy list,
  // switched off. Answers how many were taken.
  int drop(platform::Point at, const std::vector<std::string>& fileURLs);

  // Whether the program itself is listed (kept in the permission store).
  bool isOwnListed(PrivacyPane pane) const { return ownListed_[pane == PrivacyPane::accessibility ? 0 : 1]; }
  void setOwnListed(PrivacyPane pane, bool listed) { ownListed_[pane == PrivacyPane::accessibility ? 0 : 1] = listed; }

  static std::optional<PrivacyPane> paneOf(std::string_view url);
  static std::string applicationName(std::string_view fileURL);

 private:
  std::vector<PrivacyEntry>& listOf(PrivacyPane pane) { return pane == PrivacyPane::accessibility ? accessibility_ : screenRecording_; }
  const std::vector<PrivacyEntry>& listOf(PrivacyPane pane) const {
    return pane == PrivacyPane::accessibility ? accessibility_ : screenRecording_;
  }

  Desktop& desktop_;
  std::string pane_;
  // Other applications; the program's own switch is the desktop's grant.
  std::vector<PrivacyEntry> accessibility_;
  std::vector<PrivacyEntry> screenRecording_;
  bool ownListed_[2]{false, false};
};

}  // namespace quillmere::sim
