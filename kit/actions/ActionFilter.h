// ActionFilter: the one value that narrows a list of bindable actions (everything, the custom layouts,
// the actions with a stored keyboard shortcut, or one presentation group), the rule that applies it to a
// registered action, and ActionFilterButton, which shows the value and changes it through a pop-up menu
// of the view layer opened below the button. The lists own the value; the button takes a binding.
// Main thread.
//
//   ActionFilterButton{filter.binding()}
//   if (ActionFilter::configured().matches(action)) ...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionRegistry.h"
#include "kit/ui/ActionPresentationGroup.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform {
class HotKeys;
}

namespace platform::ui {
class BodyContext;
}

class ActionFilter {
 public:
  enum class Kind { allActions, customLayouts, configured, group };

  constexpr ActionFilter() = default;
  static constexpr ActionFilter allActions() { return ActionFilter(Kind::allActions, ActionPresentationGroup::layouts); }
  static constexpr ActionFilter customLayouts() { return ActionFilter(Kind::customLayouts, ActionPresentationGroup::layouts); }
  static constexpr ActionFilter configured() { return ActionFilter(Kind::configured, ActionPresentationGroup::layouts); }
  static constexpr ActionFilter group(ActionPresentationGroup g) { return ActionFilter(Kind::group, g); }

  Kind kind() const { return kind_; }
  // The group of a group filter; none for the other kinds.
  std::optional<ActionPresentationGroup> presentationGroup() const {
    return kind_ == Kind::group ? std::optional(group_) : std::nullopt;
  }

  // The localised title ("All Actions", "Custom Layouts", "Configured", or the group's title).
  std::string title() const;
  // The menu's three sections: custom layouts and configured; the five groups the selector has sections
  // for; all actions. Focus and workspaces have no entry.
  static const std::vector<std::vector<ActionFilter>>& menuSections();

  // Whether a registered action passes. `configured` asks the registrar (none: the installed platform's)
  // for a shortcut stored under the action's id.
  bool matches(const RegisteredAction& action, const platform::HotKeys* registrar = nullptr) const;
  // The rule a list applies to an item by its action id: everything passes `allActions`; under any other
  // filter an id the registry does not know (or no registry at all) is dropped.
  bool matches(const std::string& actionID, const ActionRegistry* registry,
               const platform::HotKeys* registrar = nullptr) const;

  // The script word of a filter: all, custom, configured, layouts, window, display, adjustments, restore,
  // focus, workspaces.
  std::string scriptName() const;
  static std::optional<ActionFilter> fromScriptName(const std::string& word);

  friend bool operator==(const ActionFilter& a, const ActionFilter& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::group || a.group_ == b.group_);
  }

 private:
  constexpr ActionFilter(Kind kind, ActionPresentationGroup group) : kind_(kind), group_(group) {}
  Kind kind_{Kind::allActions};
  ActionPresentationGroup group_{ActionPresentationGroup::layouts};
};

// The button: a funnel symbol, the current filter's title and a chevron, in the regular secondary control
// style at least 130 points wide; its menu opens 4 points below it, the current value checked.
struct ActionFilterButton {
  platform::ui::Binding<ActionFilter> selection;

  static constexpr double minimumWidth = 130;

  // The menu's items, sections divided, as the button offers them.
  std::vector<platform::ui::View> menuItems() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::ActionFilter> {
  std::size_t operator()(const quillmere::ActionFilter& f) const noexcept {
    const auto g = f.presentationGroup();
    return static_cast<std::size_t>(f.kind()) * 16 + (g ? static_cast<std::size_t>(*g) + 1 : 0);
  }
};
