// WindowContentsRow: the one settings row that switches window contents (live pictures instead of
// application icons) on and off for the Dock previews or the switcher, each with its own per-machine
// preference. Turning it on without the Screen Recording permission starts the creator's permission flow;
// once the permission is granted but waits for a relaunch, the row offers to reopen the application. The
// switch shows on only while the preference is on and the permission is granted or pending. The granted
// state is read again when the row appears and whenever the application becomes active. Main thread.
#pragma once

#include <functional>

#include "core/services/AppRelaunch.h"
#include "core/services/ScreenRecordingPermission.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WindowContentsRow {
  static constexpr const char* analyticsSource = "settings";

  platform::ui::Binding<bool> isContentsEnabled;
  bool reportsAnalytics{false};
  ScreenRecordingRequestSession* permissionSession{nullptr};  // null: the shared one
  std::function<void(ScreenRecordingRequestOrigin)> startPermissionFlow;
  AppRelaunch relaunch;

  // The texts, with the application's display name filled in.
  static std::string title();
  static std::string helpText();
  static std::string reopenTitle();
  static std::string reopenWarning();

  // What the switch shows, and whether the reopen offer shows, for a state of the row.
  static bool switchValue(bool preference, bool granted, bool pendingRelaunch) { return preference && (granted || pendingRelaunch); }
  static bool needsRelaunch(bool preference, bool pendingRelaunch) { return preference && pendingRelaunch; }

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
