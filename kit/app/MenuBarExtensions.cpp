/*
 * Holds the registered entries and the menu observer in two function-local statics, so each exists
 * from its first use. Both accessors hook removeAll into the run resets, which clears the two
 * together. Callers get copies of the entries; changing a returned list leaves the registered one
 * as it is.
 */
#include "kit/app/MenuBarExtensions.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/appkit/MenuTracking.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {
std::vector<MenuBarExtension>& storage() {
  static std::vector<MenuBarExtension> registered;
  [[maybe_unused]] static const bool registeredReset =
      platform::SharedStateResets::addForProgramRun("MenuBarExtensions", [] { MenuBarExtensions::removeAll(); });
  return registered;
}
struct StatusMenuObserver {
  platform::NotificationCenter* center{nullptr};
  platform::ObserverToken token;
};
StatusMenuObserver& statusMenuObserver() {
  static StatusMenuObserver observer;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("MenuBarExtensions", [] { MenuBarExtensions::removeAll(); });
  return observer;
}
}  // namespace

void MenuBarExtensions::register_(MenuBarExtension extension) {
  auto& list = storage();
  // The id decides: registering ids a, b and then a again leaves the new a in first place, ahead
  // of b.
  auto it = std::find_if(list.begin(), list.end(), [&](const MenuBarExtension& e) { return e.id == extension.id; });
  if (it != list.end())
    *it = std::move(extension);
  else
    list.push_back(std::move(extension));
}

void MenuBarExtensions::unregister(const std::string& id) {
  std::erase_if(storage(), [&](const MenuBarExtension& e) { return e.id == id; });
}

std::vector<MenuBarExtension> MenuBarExtensions::extensions(MenuBarExtension::Placement placement) {
  // Every item's visibility is asked once per build, in list order, whatever its placement.
  std::vector<MenuBarExtension> visible;
  // An entry without a test counts as visible. The test runs while the list is being walked, so it
  // must not register or unregister entries.
  for (const auto& e : storage())
    if (!e.isVisible || e.isVisible()) visible.push_back(e);
  std::erase_if(visible, [&](const MenuBarExtension& e) { return e.placement != placement; });
  return visible;
}

std::vector<MenuBarExtension> MenuBarExtensions::registered() { return storage(); }
void MenuBarExtensions::removeAll() {
  storage().clear();
  // With the centre pointer null again, the guard in installStatusMenuObserver lets the next call
  // subscribe.
  statusMenuObserver() = {};
}

void MenuBarExtensions::installStatusMenuObserver() {
  auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  auto& observer = statusMenuObserver();
  // Repeated calls add no second observer while the token is active on the same centre; another
  // centre or an inactive token subscribes anew.
  if (!center || (observer.center == center && observer.token.isActive())) return;
  observer.center = center;
  observer.token = center->addObserver(platform::MenuTracking::didBeginTrackingNotification,
                                       [center](const platform::Notification& notification) {
                                         const auto* windowClass = notification.info<std::string>(
                                             platform::MenuTracking::currentEventWindowClassKey);
                                         // A missing class name counts as another menu;
                                         // "NSStatusBarWindow" passes because part of the name is
                                         // enough.
                                         if (!windowClass || windowClass->find("StatusBarWindow") == std::string::npos) return;
                                         center->post(statusMenuDidOpen);
                                       });
}

}  // namespace quillmere
