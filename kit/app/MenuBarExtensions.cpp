#include "kit/app/MenuBarExtensions.h"

#include <algorithm>

namespace quillmere {

namespace {
std::vector<MenuBarExtension>& storage() {
  static std::vector<MenuBarExtension> registered;
  return registered;
}
}  // namespace

void MenuBarExtensions::register_(MenuBarExtension extension) {
  auto& list = storage();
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
  std::vector<MenuBarExtension> out;
  for (const auto& e : storage())
    if (e.placement == placement && (!e.isVisible || e.isVisible())) out.push_back(e);
  return out;
}

std::vector<MenuBarExtension> MenuBarExtensions::registered() { return storage(); }
void MenuBarExtensions::removeAll() { storage().clear(); }

}  // namespace quillmere
