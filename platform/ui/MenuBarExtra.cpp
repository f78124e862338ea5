#include "platform/ui/MenuBarExtra.h"

#include <algorithm>

#include "platform/ui/Views.h"

namespace quillmere::platform::ui {

namespace {
std::vector<MenuBarExtra*>& registry() {
  static std::vector<MenuBarExtra*> extras;
  return extras;
}
}  // namespace

MenuBarExtra::MenuBarExtra(std::string title, std::string systemImage, std::function<std::vector<View>()> content, Style style)
    : title_(std::move(title)), systemImage_(std::move(systemImage)), content_(std::move(content)), style_(style) {
  registry().push_back(this);
}

MenuBarExtra::~MenuBarExtra() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<MenuBarExtra*>& MenuBarExtra::all() { return registry(); }

std::vector<MenuItem> MenuBarExtra::menuItems() const { return content_ ? ui::menuItems(content_()) : std::vector<MenuItem>{}; }

bool MenuBarExtra::choose(const std::string& path) const {
  const auto items = menuItems();
  const MenuItem* item = findMenuItem(items, path);
  if (!item || !item->enabled || item->kind != MenuItem::Kind::action || !item->perform) return false;
  item->perform();
  return true;
}

View MenuBarExtra::windowContent() const { return content_ ? VStack(content_()) : View(); }

}  // namespace quillmere::platform::ui
