// The three current-state readers of the workspace inventory and the display UUID lookup.
#include <algorithm>

#include "core/services/ScreenUtility.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/windows/WindowUtil.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

// Display id 0, a missing window server and an empty UUID all come back as none, so callers never
// hold an empty string as a display's identity.
std::optional<std::string> displayUUIDString(std::uint32_t displayID) {
  if (displayID == 0) return std::nullopt;
  auto& p = platform::Platform::current();
  if (!p.windowServer) return std::nullopt;
  std::optional<std::string> uuid = p.windowServer->displayUUID(displayID);
  if (!uuid || uuid->empty()) return std::nullopt;
  // Cut as a capture cuts every text it saves from the system; every comparison reads it here.
  return LibraryNames::cutSlotText(*uuid);
}

const std::set<std::string>& workspaceSystemBundleIdentifiers() {
  static const std::set<std::string> identifiers{"com.apple.dock", "com.apple.controlcenter", "com.apple.WindowManager",
                                                 "com.apple.systemuiserver", "com.apple.notificationcenterui"};
  return identifiers;
}

std::vector<WorkspaceRunningApp> WorkspaceRunningApp::currentApps() {
  auto& p = platform::Platform::current();
  // Pid 0 stands in when the platform has no ownApplication; the bundle identifier test below is
  // then what still leaves this application out.
  const pid_t ownPID = p.ownApplication ? p.ownApplication->processIdentifier() : 0;
  std::optional<std::string> ownBundleID;
  if (p.bundle && !p.bundle->identifier().empty()) ownBundleID = p.bundle->identifier();
  std::vector<WorkspaceRunningApp> apps;
  if (!p.workspace) return apps;
  for (const auto& app : p.workspace->runningApplications()) {
    if (!app || app->isTerminated() || app->activationPolicy() != platform::ActivationPolicy::regular) continue;
    if (app->processIdentifier() == ownPID) continue;
    std::optional<std::string> bundleID = app->bundleIdentifier();
    // bundleID is non-empty by the time it is compared, so with no identifier of our own the
    // comparison is false and drops nothing. With one, a second running instance is left out too,
    // although its pid differs.
    if (!bundleID || bundleID->empty() || bundleID == ownBundleID) continue;
    if (workspaceSystemBundleIdentifiers().count(*bundleID)) continue;
    apps.push_back({app->processIdentifier(), *bundleID, app->localizedName(), app->isHidden()});
  }
  return apps;
}

// The snapshots keep the order of the platform's screen list, so an index into the result is also
// an index into that list. The first entry is the one marked primary.
std::vector<WorkspaceScreenSnapshot> WorkspaceScreenSnapshot::currentScreens() {
  auto& p = platform::Platform::current();
  std::vector<WorkspaceScreenSnapshot> out;
  if (!p.screens) return out;
  const std::vector<platform::Screen> screens = p.screens->screens();
  out.reserve(screens.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const platform::Screen& screen = screens[i];
    std::optional<std::string> uuid;
    // The UUID stays none when the screen has no display id or the lookup fails; matchingScreen
    // then has the frame alone to go by.
    if (auto id = ScreenGeometry::displayID(screen)) uuid = displayUUIDString(*id);
    // Cut as a capture cuts every text it saves from the system.
    out.push_back({std::move(uuid), LibraryNames::cutSlotText(screen.localizedName), ScreenGeometry::globalFrame(screen), safeFrame(screen), i == 0});
  }
  return out;
}

// Finds the live screen behind this snapshot in two passes: UUID and frame together, then frame
// alone. The frame must be equal in both, so a display that moved or changed size since the
// snapshot is not found by its UUID.
std::optional<platform::Screen> WorkspaceScreenSnapshot::matchingScreen() const {
  auto& p = platform::Platform::current();
  if (!p.screens) return std::nullopt;
  const std::vector<platform::Screen> screens = p.screens->screens();
  if (uuid) {
    for (const auto& screen : screens) {
      auto id = ScreenGeometry::displayID(screen);
      if (!id) continue;
      if (displayUUIDString(*id) == uuid && ScreenGeometry::globalFrame(screen) == frame) return screen;
    }
  }
  for (const auto& screen : screens)
    if (ScreenGeometry::globalFrame(screen) == frame) return screen;
  return std::nullopt;
}

std::vector<WorkspaceOnScreenWindow> WorkspaceOnScreenWindow::current() {
  // The cache is dropped before the read, so the list reflects the windows as they are now and not
  // an earlier listing.
  WindowUtil::invalidateCache();
  std::vector<WorkspaceOnScreenWindow> out;
  for (const auto& info : WindowUtil::windowInfos()) out.push_back({info.id, info.pid, info.frame});
  return out;
}

}  // namespace quillmere
