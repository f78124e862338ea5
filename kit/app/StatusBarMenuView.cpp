/*
 * Turns the status menu's items into views. items() puts the permission item, when one is due,
 * before what StatusMenu::build() gives; body() maps that list to dividers, toggles and buttons,
 * and choose() runs an item of a freshly built list by its identifier. Nothing is kept between
 * calls, so an item's action and check mark belong to the build that made it.
 */
#include "kit/app/StatusBarMenuView.h"

#include "kit/permissions/PermissionGrantState.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// "cmd+," and the like, as a keyboard shortcut of the view layer.
std::optional<std::pair<ui::KeyEquivalent, uint64_t>> shortcutOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t modifiers = 0;
  std::string rest = text;
  // Splits off one modifier per round: "cmd+," gives command and the key ",". A plus at the very
  // end is not a separator, so "cmd++" gives command and the key "+".
  for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    const std::string part = rest.substr(0, plus);
    if (part == "cmd") modifiers |= ui::modifiers::command;
    else if (part == "shift") modifiers |= ui::modifiers::shift;
    else if (part == "opt") modifiers |= ui::modifiers::option;
    else if (part == "ctrl") modifiers |= ui::modifiers::control;
    rest = rest.substr(plus + 1);
  }
  return std::make_pair(ui::KeyEquivalent{rest}, modifiers);
}

}  // namespace

std::vector<StatusMenuItem> StatusBarMenuView::items() const {
  std::vector<StatusMenuItem> out;
  // Without a grant state nothing counts as missing, and the menu begins with StatusMenu's items.
  const auto missing = grants ? grants->missingRequired() : std::vector<PermissionCapability>{};
  if (!missing.empty()) {
    const bool onlyAccessibility = missing.size() == 1 && missing.front() == PermissionCapability::accessibility;
    const char* key = onlyAccessibility ? "menu.allowAccessibility" : "menu.allowPermissions";
    StatusMenuItem permission;
    permission.identifier = permissionIdentifier;
    permission.title =
        appshell::localized(key, key, "Menu bar: reopen the permission window while a required permission is missing");
    permission.enabled = static_cast<bool>(showPermissionOnboarding);
    permission.action = showPermissionOnboarding;
    out.push_back(std::move(permission));
    out.push_back(StatusMenuItem::separator());
  }
  // Without inputs the menu is still built, from empty ones: Settings is then disabled and the
  // toggle unchecked.
  for (auto& item : StatusMenu::build(inputs ? inputs() : StatusMenu::Inputs{})) out.push_back(std::move(item));
  return out;
}

namespace {

ui::View itemView(const StatusMenuItem& item) {
  // The on/off item is a toggle in both states; another item is one just while checked, and a
  // button otherwise. The binding reads the state captured at the build and ignores the new value
  // it is handed, because the action itself knows what to change to.
  ui::View view = item.identifier == StatusMenu::toggleIdentifier || item.checked
                      ? ui::Toggle(item.title, ui::Binding<bool>([checked = item.checked] { return checked; },
                                                                 [action = item.action](bool) {
                                                                   if (action) action();
                                                                 }))
                      : ui::Button(item.title, item.action ? item.action : std::function<void()>([] {}));
  if (auto shortcut = shortcutOf(item.keyEquivalent)) view = view.keyboardShortcut(shortcut->first, shortcut->second);
  return view.disabled(!item.enabled).accessibilityIdentifier(item.identifier);
}

}  // namespace

std::vector<ui::View> StatusBarMenuView::body() const {
  std::vector<ui::View> views;
  for (const auto& item : items()) {
    if (item.isSeparator()) {
      views.push_back(ui::Divider());
      continue;
    }
    // itemView() does not look at alternates, so they are attached here, one level deep.
    ui::View view = itemView(item);
    // The Option alternates show in the item's place while Option is held.
    for (const auto& alternate : item.alternates) view = view.modifierKeyAlternate(ui::modifiers::option, itemView(alternate));
    views.push_back(view);
  }
  return views;
}

bool StatusBarMenuView::choose(const std::string& identifier) const { return StatusMenu::choose(items(), identifier); }

}  // namespace quillmere
