// PermissionStatusSectionView: the permission section of the General pane (there is no pane of its own).
// It lists the permissions the program needs as configured now (Accessibility always; Screen Recording
// while the Dock previews' or the switched-on switcher's window contents are on and the feature is
// available), each granted or with the way to grant it, and with the System Events backend the window
// helper script's state with its install or update button. Every grant goes through the permission
// onboarding services; the section asks for nothing by itself. The screen-capture grant is read again
// when the section appears and whenever the application becomes active. Main thread.
#pragma once

#include <optional>
#include <vector>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct PermissionStatusSectionView {
  static constexpr const char* analyticsSource = "settings";

  // Null: no library, so the switcher counts as off.
  const LibrarySnapshotStore* snapshotStore{nullptr};

  // The listed capabilities for the switches now, under the current backend's rules.
  static std::vector<PermissionCapability> listedCapabilities(bool dockContents, bool switcherEnabled, bool switcherContents);
  // The coordinator's stored script state, else the bridge's answer now.
  static SystemEventsWindowBridge::ScriptInstallState scriptState();

  // The guided grant flow beside System Settings.
  static void openSettings(PermissionCapability capability);
  // Records the request, asks the system, and refreshes the grant state.
  static void requestAccess(PermissionCapability capability);
  // Screen Recording: its permission window; Accessibility: the guided flow.
  static void allow(PermissionCapability capability);
  // The save panel that writes the script, then the coordinator's refresh.
  static void installOrUpdateScript();

  // The form section, made over state kept in `ctx` (the enclosing pane's body).
  platform::ui::View section(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
