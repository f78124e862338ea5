// MenuBarIcon: the program's only permanent presence on screen, its menu-bar item's image. One template
// image tells three states: on (the image as it is), off (the user's "enabled" switch is false: drawn at
// 35 % opacity) and a required permission missing (a badge dot in the top-right corner, cut free from the
// icon by a 1-point transparent ring; it wins over on/off). VoiceOver hears the same through the value
// text. Also declares the notifications with which the settings and onboarding windows announce
// themselves. Main thread; nothing is cached, every redraw derives the image afresh.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/services/ExecutionAvailability.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace quillmere {

class PermissionGrantState;

enum class MenuBarIconStatus { on, off, needsPermissions };

struct MenuBarIcon {
  static constexpr const char* fullImageName = "QuillmereMenuBar";
  static constexpr const char* liteImageName = "QuillmereMenuBarLite";
  static constexpr double dimmedOpacity = 0.35;
  // The badge: a dot of this size (points) in the top-right corner, and the clear ring around it.
  static constexpr double badgeSize = 5;
  static constexpr double badgeRing = 1;

  // A missing permission wins over the user's switch.
  static MenuBarIconStatus status(bool enabled, const std::vector<PermissionCapability>& missing);
  // "QuillmereMenuBar" with the Accessibility backend (the full flavour), "QuillmereMenuBarLite" otherwise.
  static std::string baseImageName();
  // The named image of the application's resources ("images/<name>.png" of the installed bundle, at 2x);
  // none when there is none.
  static std::optional<platform::ui::Bitmap> namedImage(const std::string& name);

  // The label's image: the status image of the named image, as a template; without such an image, the
  // image of that name as the view layer finds it, without dimming or badge.
  static platform::ui::View image(const std::string& named, MenuBarIconStatus status);
  // On: `base` itself. Off and needs-permissions: a new image of the base's size and scale.
  static platform::ui::Bitmap statusImage(const platform::ui::Bitmap& base, MenuBarIconStatus status);
  // The localised value ("menu.status.on", "menu.status.off", "menu.status.needsAccessibility" when only
  // Accessibility is missing, else "menu.status.needsPermissions"), with the application's name.
  static std::string voiceOverValue(MenuBarIconStatus status, const std::vector<PermissionCapability>& missing);
};

// The status item's label: reads the "enabled" default and the grant state's missing list at every body,
// so a change of either redraws it.
struct MenuBarIconLabel {
  std::function<bool()> enabled;
  PermissionGrantState* grants{nullptr};

  MenuBarIconStatus status() const;
  std::vector<PermissionCapability> missing() const;
  platform::ui::View body() const;
};

}  // namespace quillmere
