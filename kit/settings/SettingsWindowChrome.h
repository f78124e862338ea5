// Window chrome that both columns of the settings window share: the drag area (kit/ui/WindowDragView.h:
// the empty strips under the title bar move the window) and the modal scrim (both columns dim while the permission onboarding
// window is on screen, following its "QuillmerePermissionOnboardingDidShow"/"...DidHide" notifications).
#pragma once

#include <memory>

#include "kit/ui/WindowDragView.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/View.h"

namespace quillmere {

// Dims `content` with black at 20 % while the onboarding window is shown; the dimming fades in and out
// over 0.15 s and takes the pointer events of the column. Each use keeps its own flag, false at first: a
// column shown while onboarding is already up stays undimmed until the next show notification.
struct SettingsModalScrim {
  static constexpr const char* didShowNotification = MenuBarIconNotifications::permissionOnboardingDidShow;
  static constexpr const char* didHideNotification = MenuBarIconNotifications::permissionOnboardingDidHide;
  static constexpr double opacity = 0.2;
  static constexpr double fadeDuration = 0.15;

  platform::ui::View content;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

inline platform::ui::View settingsModalScrim(platform::ui::View content) {
  return platform::ui::View(SettingsModalScrim{std::move(content)});
}

}  // namespace quillmere
