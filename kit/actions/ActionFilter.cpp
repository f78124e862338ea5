/*
 * Gives a filter value its title, its script word and its matching rule, and builds the button and
 * menu that show and change it. Matching by id looks the action up in a registry and leaves the
 * decision to the overload for registered actions, which switches on the kind. The menu is made
 * from one fixed table of sections. Both the button and its menu items go through the selection
 * binding, so the button holds no copy of the value.
 */
#include "kit/actions/ActionFilter.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/actions/SelectorGrid.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// The platform is asked for its registrar only once one is installed. A null result makes the
// configured filter match nothing.
const platform::HotKeys* installedRegistrar() {
  if (!platform::Platform::installed()) return nullptr;
  return platform::Platform::current().hotKeys;
}

}  // namespace

// Looked up on each call and not stored in the filter, which stays a small value of kind and
// group.
std::string ActionFilter::title() const {
  switch (kind_) {
    case Kind::allActions:
      return appshell::localized("settings.actionFilter.all", "All Actions", "Action filter: show every action");
    case Kind::customLayouts:
      return appshell::localized("settings.library.custom", "Custom Layouts", "Custom Layouts");
    case Kind::configured:
      return appshell::localized("settings.shortcuts.filter.configured", "Configured", "Action filter: actions with a shortcut");
    case Kind::group:
      return ActionPresentationGroups::title(group_);
  }
  // Reached only if kind_ holds a value outside the enum; the switch covers the four kinds.
  return {};
}

// Built on the first call and kept for the life of the process. It holds filters, not titles, so
// the titles are still looked up when a menu is made.
const std::vector<std::vector<ActionFilter>>& ActionFilter::menuSections() {
  static const std::vector<std::vector<ActionFilter>> sections = [] {
    std::vector<ActionFilter> groups;
    // The groups follow the selector's own order, so the menu and the selector list them alike.
    for (ActionPresentationGroup g : selectorSectionGroups()) groups.push_back(group(g));
    return std::vector<std::vector<ActionFilter>>{{customLayouts(), configured()}, groups, {allActions()}};
  }();
  return sections;
}

bool ActionFilter::matches(const RegisteredAction& action, const platform::HotKeys* registrar) const {
  switch (kind_) {
    case Kind::allActions:
      return true;
    case Kind::customLayouts: {
      const PlacementSpec* placement = action.action.placement();
      // Having a placement is not enough: one without a custom part, such as a preset, does not
      // pass.
      return placement && placement->custom();
    }
    case Kind::configured: {
      // Only a stored shortcut counts: the registrar is asked without a default.
      const platform::HotKeys* keys = registrar ? registrar : installedRegistrar();
      // With neither a registrar passed in nor one installed, no action counts as configured.
      return keys && keys->shortcut(action.id.rawValue()).has_value();
    }
    case Kind::group:
      return action.presentationGroup() == group_;
  }
  return false;
}

bool ActionFilter::matches(const std::string& actionID, const ActionRegistry* registry,
                           const platform::HotKeys* registrar) const {
  // Tested before the registry, because a missing registry would otherwise empty an unfiltered
  // list.
  if (kind_ == Kind::allActions) return true;
  if (!registry) return false;
  const RegisteredAction* action = registry->find(ActionID(actionID));
  return action && matches(*action, registrar);
}

// fromScriptName reads these words back and the menu items use them in their accessibility
// identifiers, so a word changed here must be changed there too.
std::string ActionFilter::scriptName() const {
  switch (kind_) {
    case Kind::allActions: return "all";
    case Kind::customLayouts: return "custom";
    case Kind::configured: return "configured";
    case Kind::group: return std::string(ActionPresentationGroups::rawValue(group_));
  }
  return {};
}

// The three fixed words are tried before the group names, so a group with one of those raw values
// could not be reached by its word. A word that fits neither gives nullopt.
std::optional<ActionFilter> ActionFilter::fromScriptName(const std::string& word) {
  if (word == "all") return allActions();
  if (word == "custom") return customLayouts();
  if (word == "configured") return configured();
  if (auto g = ActionPresentationGroups::fromRawValue(word)) return group(*g);
  return std::nullopt;
}

std::vector<ui::View> ActionFilterButton::menuItems() const {
  std::vector<ui::View> items;
  const auto& sections = ActionFilter::menuSections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    // A divider goes before each section but the first, so three sections get two dividers.
    if (s > 0) items.push_back(ui::Divider());
    for (const ActionFilter& filter : sections[s]) {
      // The closures below take copies of the binding and the filter, so they do not depend on
      // this button still existing when an item is chosen.
      const auto binding = selection;
      // Checked only on the current value; choosing writes the item's value, even the checked one again.
      ui::Binding<bool> isOn([binding, filter] { return binding.get() == filter; },
                             [binding, filter](bool) { binding.set(filter); });
      // The identifier ends in the script word, for example "actions.filter.configured", so it
      // does not change with the language.
      items.push_back(ui::Toggle(filter.title(), isOn).accessibilityIdentifier("actions.filter." + filter.scriptName()));
    }
  }
  return items;
}

// The inner button is there for its looks: it takes no hits and is hidden from accessibility. The
// label, value and identifier are therefore set on the menu around it.
ui::View ActionFilterButton::body(ui::BodyContext&) const {
  // Read once, so the visible title and the accessibility value come from the same filter.
  const ActionFilter current = selection.get();
  const std::string help = appshell::localized("settings.actionFilter.help", "Filter Actions", "Action filter button tooltip");
  ui::View label = ui::HStack(
      {ui::Image::system("line.3.horizontal.decrease", ui::ImageOptions(false, DesignTokens::SettingsControl::symbolSize))
           .fontWeight(ui::FontWeight::medium)
           .foregroundStyle(ui::Color::secondary()),
       typeStyle(ui::Text(current.title()), DesignTokens::Typography::control, false, false)
           .foregroundStyle(ui::Color::primary())
           .lineLimit(1),
       ui::Image::system("chevron.down", ui::ImageOptions(false, DesignTokens::SettingsControl::chevronSize))
           .fontWeight(ui::FontWeight::semibold)
           .foregroundStyle(ui::Color::secondary())},
      ui::VerticalAlignment::center(), 6);
  // The styled button is all the menu draws; the menu takes the press and opens below it.
  ui::View styled = ui::Button(label, [] {})
                        .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular,
                                                              ControlButtonStyle::Role::secondary, false,
                                                              minimumWidth, false))
                        .fixedSize()
                        .allowsHitTesting(false)
                        .accessibilityHidden(true);
  // The menu's right edge lines up with the button's.
  return ui::Menu(styled, menuItems())
      .menuStyle(ui::MenuStyle::labelOnly, {DesignTokens::SettingsControl::menuOffset, true})
      .fixedSize()
      .help(help)
      .accessibilityLabel(help)
      .accessibilityValue(current.title())
      .accessibilityIdentifier("actions.filter");
}

}  // namespace quillmere
