/*
 * Plays the settings application on top of the desktop: a URL opens it on a pane, and privacy
 * lists change through switches and dropped bundles. Process and window belong to the desktop and
 * are looked up on each call. Kept here are the pane text, the entries of other applications and
 * whether the program itself is listed; its on/off state is read from the desktop and written
 * there. drop() needs an earlier open() with a privacy URL, which decides the list that takes the
 * files.
 */
#include "platform/sim/SystemSettings.h"

#include <algorithm>

#include "platform/sim/Desktop.h"

namespace quillmere::sim {

namespace {
// Position in ownListed_. The header's isOwnListed() and setOwnListed() repeat this mapping, so
// they must change together.
int index(PrivacyPane pane) { return pane == PrivacyPane::accessibility ? 0 : 1; }
}  // namespace

// Searches for the pane's name anywhere, so a full URL and the shortened text in pane_ both work.
std::optional<PrivacyPane> SystemSettings::paneOf(std::string_view url) {
  if (url.find("Privacy_Accessibility") != std::string_view::npos) return PrivacyPane::accessibility;
  if (url.find("Privacy_ScreenCapture") != std::string_view::npos) return PrivacyPane::screenRecording;
  return std::nullopt;
}

std::string SystemSettings::applicationName(std::string_view fileURL) {
  std::string path(fileURL);
  if (path.rfind("file://", 0) == 0) path.erase(0, 7);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
  return name;
}

std::optional<pid_t> SystemSettings::pid() const {
  if (const Application* app = desktop_.runningApplication(bundleIdentifier)) return app->pid;
  return std::nullopt;
}

uint32_t SystemSettings::window() const {
  auto running = pid();
  if (!running) return 0;
  auto windows = desktop_.windowsOf(*running);
  return windows.empty() ? 0 : windows.front()->number;
}

std::optional<PrivacyPane> SystemSettings::privacyPane() const { return paneOf(pane_); }

bool SystemSettings::open(std::string_view url) {
  if (url.rfind(urlScheme, 0) != 0) return false;
  // Keeps what follows the scheme; privacyPane() derives the pane from this text.
  pane_ = std::string(url.substr(std::string_view(urlScheme).size()));
  // The application installs itself on first use, so that the launch below finds it.
  if (!desktop_.installedApplication(bundleIdentifier)) {
    AppSpec spec;
    spec.bundleIdentifier = bundleIdentifier;
    spec.name = "System Settings";
    spec.launchDelay = platform::seconds(0.3);
    desktop_.installApplication(spec);
  }
  auto running = pid();
  if (!running) {
    const pid_t launched = desktop_.launchApplication(bundleIdentifier);
    if (launched == 0) return false;
    running = launched;
  } else {
    desktop_.activateApplication(*running);
  }
  // An open window is reused, so a second URL changes only the pane it shows.
  if (window() == 0) {
    WindowSpec spec;
    spec.title = "Privacy & Security";
    spec.frame = defaultFrame;
    desktop_.openWindow(*running, spec);
  }
  return true;
}

bool SystemSettings::move(platform::Point origin) {
  const uint32_t number = window();
  return number != 0 && desktop_.moveWindow(number, origin);
}

bool SystemSettings::quit() {
  auto running = pid();
  if (!running) return false;
  // Without a pane, nothing can be dropped until the next open().
  pane_.clear();
  return desktop_.quitApplication(*running);
}

std::vector<PrivacyEntry> SystemSettings::entries(PrivacyPane pane) const {
  std::vector<PrivacyEntry> all;
  // The own entry is made up afresh from the desktop's grant, so it cannot drift from it.
  if (ownListed_[index(pane)]) {
    const bool on = pane == PrivacyPane::accessibility ? desktop_.accessibilityTrusted() : desktop_.screenCaptureGranted();
    all.push_back({ownApplicationName, on});
  }
  const auto& others = listOf(pane);
  all.insert(all.end(), others.begin(), others.end());
  return all;
}

bool SystemSettings::isListed(PrivacyPane pane, const std::string& application) const {
  if (application == ownApplicationName) return ownListed_[index(pane)];
  const auto& entries = listOf(pane);
  return std::any_of(entries.begin(), entries.end(), [&](const PrivacyEntry& e) { return e.application == application; });
}

bool SystemSettings::list(PrivacyPane pane, const std::string& application) {
  if (application.empty() || isListed(pane, application)) return false;
  // Only the listing flag changes for the program itself; the grant stays as it is.
  if (application == ownApplicationName) ownListed_[index(pane)] = true;
  else listOf(pane).push_back({application, false});
  desktop_.notePermissionListChanged();
  return true;
}

void SystemSettings::setSwitch(PrivacyPane pane, const std::string& application, bool on) {
  // The answer is ignored, as being listed already is fine here.
  list(pane, application);
  if (application == ownApplicationName) {
    if (pane == PrivacyPane::accessibility) desktop_.setAccessibilityTrusted(on);
    else desktop_.setScreenCaptureGranted(on);
    return;
  }
  for (auto& entry : listOf(pane))
    if (entry.application == application) entry.on = on;
  desktop_.notePermissionListChanged();
}

int SystemSettings::drop(platform::Point at, const std::vector<std::string>& fileURLs) {
  const uint32_t number = window();
  const auto pane = privacyPane();
  if (number == 0 || !pane) return 0;
  const AppWindow* w = desktop_.window(number);
  // The point and the window's frame share global coordinates.
  if (!w || !desktop_.isOnScreen(*w) || !w->frame.contains(at)) return 0;
  int taken = 0;
  for (const std::string& url : fileURLs) {
    std::string path = url;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".app") != 0) continue;
    list(*pane, applicationName(url));
    // Counts each recognised bundle, even one that was listed before.
    ++taken;
  }
  return taken;
}

}  // namespace quillmere::sim
