/*
 * Derives the menu-bar icon and its spoken value from the enabled switch and the list of missing
 * permissions. body() reduces both to one status, picks the image name by the window-control
 * backend, loads that PNG and draws the status into a new bitmap where needed. If the PNG can't be
 * loaded, the view layer's named image is used instead.
 */
#include "kit/app/MenuBarIcon.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/AppEnvironment.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

MenuBarIconStatus MenuBarIcon::status(bool enabled, const std::vector<PermissionCapability>& missing) {
  if (!missing.empty()) return MenuBarIconStatus::needsPermissions;
  return enabled ? MenuBarIconStatus::on : MenuBarIconStatus::off;
}

std::string MenuBarIcon::baseImageName() {
  return WindowControlBackend::current() == WindowControlBackend::accessibility ? fullImageName : liteImageName;
}

std::optional<ui::Bitmap> MenuBarIcon::namedImage(const std::string& name) {
  if (!platform::Platform::installed() || !platform::Platform::current().bundle) return std::nullopt;
  auto path = platform::Platform::current().bundle->resourcePath(name, "png", "images");
  if (!path) return std::nullopt;
  // The 2 is the bitmap's scale, so a 36-pixel-wide file measures 18 points; the badge sizes are
  // in points too.
  ui::Bitmap image = ui::Bitmap::readPNG(path->string(), 2);
  if (image.isEmpty()) return std::nullopt;
  return image;
}

ui::Bitmap MenuBarIcon::statusImage(const ui::Bitmap& base, MenuBarIconStatus status) {
  if (status == MenuBarIconStatus::on || base.isEmpty()) return base;
  ui::Bitmap out = ui::Bitmap::withPixels(base.pixelWidth(), base.pixelHeight(), base.scale());
  ui::GraphicsContext ctx(out);
  const ui::Size size = out.size();
  const ui::Rect bounds{0, 0, size.width, size.height};
  if (status == MenuBarIconStatus::off) {
    ctx.drawImage(base, bounds, dimmedOpacity);
    return out;
  }
  ctx.drawImage(base, bounds);
  // The dot sits in the top-right corner (y grows downwards here); first the icon under and around it is
  // cleared, so that the dot stands apart from the artwork by a transparent ring.
  const ui::Rect dot{bounds.maxX() - badgeSize, bounds.minY(), badgeSize, badgeSize};
  // On an 18-point-wide icon the dot spans x 13 to 18 and y 0 to 5, the ring x 12 to 19 and y -1
  // to 6; what passes the edge falls outside the bitmap.
  const ui::Rect ring{dot.minX() - badgeRing, dot.minY() - badgeRing, badgeSize + 2 * badgeRing, badgeSize + 2 * badgeRing};
  ctx.saveGState();
  // destinationOut erases what is already there in proportion to the fill's alpha, so the opaque
  // black removes pixels rather than painting them. The saved state must be restored before the
  // dot is filled, or the dot would erase too.
  ctx.setCompositingOperation(ui::CompositingOperation::destinationOut);
  ctx.fill(ui::Path::ellipse(ring), ui::RGBA{0, 0, 0, 1});
  ctx.restoreGState();
  ctx.fill(ui::Path::ellipse(dot), ui::RGBA{0, 0, 0, 1});
  return out;
}

ui::View MenuBarIcon::image(const std::string& named, MenuBarIconStatus status) {
  if (auto base = namedImage(named)) return ui::Image::bitmap(statusImage(*base, status));
  return ui::Image::named(named);
}

std::string MenuBarIcon::voiceOverValue(MenuBarIconStatus status, const std::vector<PermissionCapability>& missing) {
  const char* key = "menu.status.on";
  if (status == MenuBarIconStatus::off) key = "menu.status.off";
  if (status == MenuBarIconStatus::needsPermissions) {
    // Accessibility missing together with another permission gives the general text.
    const bool onlyAccessibility = missing.size() == 1 && missing.front() == PermissionCapability::accessibility;
    key = onlyAccessibility ? "menu.status.needsAccessibility" : "menu.status.needsPermissions";
  }
  // The English text lives in the string table; the key stands in where there is none.
  const std::string format =
      appshell::localized(key, key, "Menu bar icon · VoiceOver value; the first argument is the app name");
  return AppDisplayName::format(format);
}

std::vector<PermissionCapability> MenuBarIconLabel::missing() const {
  // Without a grant state nothing counts as missing, so the label shows only on or off.
  return grants ? grants->missingRequired() : std::vector<PermissionCapability>{};
}

MenuBarIconStatus MenuBarIconLabel::status() const { return MenuBarIcon::status(!enabled || enabled(), missing()); }

ui::View MenuBarIconLabel::body() const {
  // The missing list is fetched once, so the image and the spoken value describe the same state.
  // An empty `enabled` counts as on.
  const auto missingNow = missing();
  const auto statusNow = MenuBarIcon::status(!enabled || enabled(), missingNow);
  return MenuBarIcon::image(MenuBarIcon::baseImageName(), statusNow)
      .accessibilityLabel(AppDisplayName::current())
      .accessibilityValue(MenuBarIcon::voiceOverValue(statusNow, missingNow));
}

}  // namespace quillmere
