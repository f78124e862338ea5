// SettingsFormPopup: the pop-up control of a settings row. It shows the title of the current choice and
// opens a menu of options grouped into sections (a divider between groups), from which the user picks
// one value; commands (`actions`) may follow the options below one more divider. From macOS 26 it is a
// menu whose label is the title with a chevron knob, each option a check-marked entry that only ever
// selects (choosing the checked entry again changes nothing); before, the system's pop-up button over a
// picker, with the commands as buttons beside it. Its accessibility label is `label` and its value the
// shown title; entries and commands given an identifier carry it in either form. SettingsPresentationPicker offers the trigger presentations, dropping "animated" where the
// flavour lacks real-time dragging. Main thread; the pop-up keeps no state of its own.
//
//   SettingsFormPopup<TriggerPresentation::Value>("Presentation", binding, SettingsPresentationPicker::options(all))
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "platform/ui/Controls.h"
#include "platform/ui/State.h"
#include "platform/ui/Views.h"

namespace quillmere {

template <class Value>
struct SettingsFormPopupOption {
  Value value;
  std::string title;
  bool isEnabled{true};
  // The entry's accessibility identifier; empty: none.
  std::string accessibilityIdentifier{};
  friend bool operator==(const SettingsFormPopupOption&, const SettingsFormPopupOption&) = default;
};

struct SettingsFormPopupAction {
  std::string title;
  std::function<void()> action;
  std::string accessibilityIdentifier{};
};

namespace settingsformpopup {
// The view with the identifier, or unchanged for an empty one.
inline platform::ui::View identified(platform::ui::View view, const std::string& identifier) {
  return identifier.empty() ? view : view.accessibilityIdentifier(identifier);
}
}  // namespace settingsformpopup

// The chevron knob at the right of the pop-up's label (macOS 26 and later).
struct SettingsPopupKnob {
  static const platform::ui::Color& fill();
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SettingsPopupKnob&, const SettingsPopupKnob&) = default;
};

namespace settingsformpopup {
// The label of the macOS 26 form: the title in the control text style, then the knob.
platform::ui::View label(const std::string& title);
// The menu of the macOS 26 form around its items.
platform::ui::View menu(const std::string& accessibilityLabel, const std::string& title, std::vector<platform::ui::View> items);
// The commands of the earlier form, as buttons.
platform::ui::View commandButton(const SettingsFormPopupAction& action);
bool isModern(platform::ui::BodyContext& ctx);
}  // namespace settingsformpopup

template <class Value>
struct SettingsFormPopup {
  using Option = SettingsFormPopupOption<Value>;
  using Sections = std::vector<std::vector<Option>>;

  std::string label;
  platform::ui::Binding<Value> selection;
  Sections sections;
  std::vector<SettingsFormPopupAction> actions;

  SettingsFormPopup(std::string label, platform::ui::Binding<Value> selection, Sections sections,
                    std::vector<SettingsFormPopupAction> actions = {})
      : label(std::move(label)), selection(std::move(selection)), sections(std::move(sections)), actions(std::move(actions)) {}
  // The short form: the options are the one section.
  SettingsFormPopup(std::string label, platform::ui::Binding<Value> selection, std::vector<Option> options,
                    std::vector<SettingsFormPopupAction> actions = {})
      : SettingsFormPopup(std::move(label), std::move(selection), Sections{std::move(options)}, std::move(actions)) {}

  // The title of the first option, in display order, whose value is `current`; empty when none is.
  static std::string selectedTitle(const Sections& sections, const Value& current) {
    for (const auto& section : sections)
      for (const auto& option : section)
        if (option.value == current) return option.title;
    return {};
  }
  // The check mark of one entry: on exactly while it is the selection; writing true selects an enabled
  // option, anything else is ignored.
  static platform::ui::Binding<bool> entryBinding(platform::ui::Binding<Value> selection, Option option) {
    return platform::ui::Binding<bool>([selection, value = option.value] { return selection.get() == value; },
                                       [selection, option](bool on) {
                                         if (on && option.isEnabled) selection.set(option.value);
                                       });
  }

  platform::ui::View body(platform::ui::BodyContext& ctx) const {
    namespace ui = platform::ui;
    const std::string title = selectedTitle(sections, selection.get());
    if (settingsformpopup::isModern(ctx)) {
      std::vector<ui::View> items;
      for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) items.push_back(ui::Divider());
        for (const auto& option : sections[i])
          items.push_back(settingsformpopup::identified(
              ui::Toggle(option.title, entryBinding(selection, option)).disabled(!option.isEnabled), option.accessibilityIdentifier));
      }
      if (!actions.empty()) {
        items.push_back(ui::Divider());
        for (const auto& action : actions) {
          auto run = action.action;
          items.push_back(settingsformpopup::identified(ui::Button(action.title,
                                                                   [run] {
                                                                     if (run) run();
                                                                   }),
                                                        action.accessibilityIdentifier));
        }
      }
      return settingsformpopup::menu(label, title, std::move(items));
    }
    // The picker's options carry their position in display order as tag.
    std::vector<ui::PickerOption> options;
    auto values = std::make_shared<std::vector<Value>>();
    int separators = 0;  // owed to the next option: one per section begun since the last one
    for (std::size_t i = 0; i < sections.size(); ++i) {
      if (i > 0) ++separators;
      for (const auto& option : sections[i]) {
        const auto tag = ui::Identity(static_cast<int64_t>(values->size()));
        options.push_back(ui::PickerOption{tag, option.title, {}, option.isEnabled, separators, option.accessibilityIdentifier});
        values->push_back(option.value);
        separators = 0;
      }
    }
    const auto sel = selection;
    ui::Binding<ui::Identity> tag(
        [sel, values]() -> ui::Identity {
          const Value v = sel.get();
          for (std::size_t i = 0; i < values->size(); ++i)
            if ((*values)[i] == v) return ui::Identity(static_cast<int64_t>(i));
          return ui::Identity();
        },
        [sel, values](ui::Identity id) {
          for (std::size_t i = 0; i < values->size(); ++i)
            if (ui::Identity(static_cast<int64_t>(i)) == id) sel.set((*values)[i]);
        });
    std::vector<ui::View> row{ui::Picker(label, tag, std::move(options), ui::PickerStyle::menu).labelsHidden().fixedSize()};
    for (const auto& action : actions)
      row.push_back(settingsformpopup::identified(settingsformpopup::commandButton(action), action.accessibilityIdentifier));
    return ui::HStack(std::move(row), ui::VerticalAlignment::center(), 8);
  }
};

// The presentation choice of the Gestures and Shortcuts panes.
struct SettingsPresentationPicker {
  // The options for `values`, in their order, without "animated" while real-time dragging is unavailable.
  static std::vector<SettingsFormPopupOption<TriggerPresentation::Value>> options(const std::vector<TriggerPresentation>& values);
  // Shows (and offers) a stored "animated" as instant while real-time dragging is unavailable, without
  // rewriting it; writes pass through unchanged.
  static platform::ui::Binding<TriggerPresentation::Value> selection(platform::ui::Binding<TriggerPresentation::Value> stored);
  static std::string title(TriggerPresentation presentation);
};

}  // namespace quillmere
