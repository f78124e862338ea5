// MenuBarIconNotifications: the names of the notifications the settings window, the permission onboarding
// and its guide panel post on the default centre (no object, no user info); every poster and observer
// takes the names from here.
#pragma once

namespace quillmere {

struct MenuBarIconNotifications {
  static constexpr const char* settingsWindowDidShow = "QuillmereSettingsWindowDidShow";
  static constexpr const char* settingsWindowDidHide = "QuillmereSettingsWindowDidHide";
  static constexpr const char* permissionOnboardingDidShow = "QuillmerePermissionOnboardingDidShow";
  static constexpr const char* permissionOnboardingDidHide = "QuillmerePermissionOnboardingDidHide";
  static constexpr const char* permissionGuidePanelDidClose = "QuillmerePermissionGuidePanelDidClose";
};

}  // namespace quillmere
