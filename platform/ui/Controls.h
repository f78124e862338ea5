// Controls: buttons (with styles that see the pressed state), toggles, pickers, sliders, text fields,
// menus, links, progress views and labelled content, and the style protocols that restyle them.
//
//   Button("Delete", [&] { remove(); }, ButtonRole::destructive).keyboardShortcut(KeyboardShortcut::defaultAction())
//   Toggle("Show in Dock", bind(settings.showInDock)).toggleStyle(switchToggleStyle())
//   TextField("Name", name.binding()).onSubmit([&] { commit(); })
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace quillmere::platform::ui {

// ---- Buttons -------------------------------------------------------------------------------------------

struct ButtonStyleConfiguration {
  View label;
  bool isPressed{false};
  ButtonRole role{ButtonRole::none};
  bool isEnabled{true};
  // The button answers Return (a default-action shortcut): bordered styles draw it prominent.
  bool isDefault{false};
};

class ButtonStyle {
 public:
  virtual ~ButtonStyle() = default;
  virtual View makeBody(const ButtonStyleConfiguration& configuration) const = 0;
};

// A style from a function.
std::shared_ptr<const ButtonStyle> makeButtonStyle(std::function<View(const ButtonStyleConfiguration&)> body);
// The push button (the default), borderless, plain (the label only), the accent-filled prominent button
// and the link look.
std::shared_ptr<const ButtonStyle> borderedButtonStyle();
std::shared_ptr<const ButtonStyle> borderlessButtonStyle();
std::shared_ptr<const ButtonStyle> plainButtonStyle();
std::shared_ptr<const ButtonStyle> linkButtonStyle();

View Button(std::string title, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Button(View label, std::function<void()> action, ButtonRole role = ButtonRole::none);

// ---- Toggles -------------------------------------------------------------------------------------------

struct ToggleStyleConfiguration {
  View label;
  Binding<bool> isOn;
  bool isEnabled{true};
};

class ToggleStyle {
 public:
  virtual ~ToggleStyle() = default;
  virtual View makeBody(const ToggleStyleConfiguration& configuration) const = 0;
  // Whether a click anywhere on the control flips it (the built-in styles); custom styles make their own
  // parts interactive.
  virtual bool togglesOnPress() const { return false; }
};

std::shared_ptr<const ToggleStyle> makeToggleStyle(std::function<View(const ToggleStyleConfiguration&)> body);
std::shared_ptr<const ToggleStyle> checkboxToggleStyle();  // the default
std::shared_ptr<const ToggleStyle> switchToggleStyle();

View Toggle(std::string title, Binding<bool> isOn);
View Toggle(View label, Binding<bool> isOn);

// ---- Pickers -------------------------------------------------------------------------------------------

struct PickerOption {
  Identity tag;
  std::string title;
  std::string systemImage;
  bool enabled{true};
  // Separators that come before the option in the menu (one per group that begins here, empty groups
  // included).
  int separatorsBefore{0};
  // The accessibility identifier of the option's menu item.
  std::string identifier{};
};

enum class PickerStyle : uint8_t { menu, segmented, radioGroup, inlineList };

// `selection` holds the tag of the chosen option.
View Picker(std::string title, Binding<Identity> selection, std::vector<PickerOption> options,
            PickerStyle style = PickerStyle::menu);
// A picker over values of any type with ==, each option with its title.
template <class T>
  requires std::equality_comparable<T>
View Picker(std::string title, Binding<T> selection, std::vector<std::pair<T, std::string>> options,
            PickerStyle style = PickerStyle::menu) {
  std::vector<PickerOption> opts;
  auto values = std::make_shared<std::vector<T>>();
  for (std::size_t i = 0; i < options.size(); ++i) {
    opts.push_back({Identity(static_cast<int64_t>(i)), options[i].second, {}});
    values->push_back(options[i].first);
  }
  Binding<Identity> tag(
      [selection, values]() -> Identity {
        const T v = selection.get();
        for (std::size_t i = 0; i < values->size(); ++i)
          if ((*values)[i] == v) return Identity(static_cast<int64_t>(i));
        return Identity();
      },
      [selection, values](Identity id) {
        for (std::size_t i = 0; i < values->size(); ++i)
          if (Identity(static_cast<int64_t>(i)) == id) selection.set((*values)[i]);
      });
  return Picker(std::move(title), tag, std::move(opts), style);
}

// ---- Sliders, progress ---------------------------------------------------------------------------------

struct SliderOptions {
  double minimum{0};
  double maximum{1};
  std::optional<double> step;
  std::function<void(bool)> onEditingChanged;
  SliderOptions(double min = 0, double max = 1, std::optional<double> step_ = std::nullopt,
                std::function<void(bool)> editing = nullptr)
      : minimum(min), maximum(max), step(step_), onEditingChanged(std::move(editing)) {}
};
View Slider(Binding<double> value, SliderOptions options = {});

// Determinate with a value (0 ... total), else indeterminate (a spinner).
View ProgressView(std::optional<double> value = std::nullopt, double total = 1, std::optional<std::string> label = {});

// ---- Text fields ---------------------------------------------------------------------------------------

struct TextFieldOptions {
  std::string prompt;  // placeholder; the title when empty
  bool bordered{true};
  bool secure{false};
  TextFieldOptions(std::string prompt_ = {}, bool bordered_ = true, bool secure_ = false)  // NOLINT
      : prompt(std::move(prompt_)), bordered(bordered_), secure(secure_) {}
};
View TextField(std::string title, Binding<std::string> text, TextFieldOptions options = {});

// ---- Menus and links -----------------------------------------------------------------------------------

// A pull-down button; its items are Buttons, Toggles, Dividers, Sections, Pickers and nested Menus.
// Its look and where its menu opens follow the environment's MenuStyle and MenuOpening (Environment.h);
// it takes a press over its whole frame.
View Menu(std::string title, std::vector<View> items);
View Menu(View label, std::vector<View> items);

View Link(std::string title, std::string url);

// ---- Labelled content ----------------------------------------------------------------------------------

struct LabeledContentStyleConfiguration {
  View label;
  View content;
};
class LabeledContentStyle {
 public:
  virtual ~LabeledContentStyle() = default;
  virtual View makeBody(const LabeledContentStyleConfiguration& configuration) const = 0;
};

View LabeledContent(View label, View content);
View LabeledContent(std::string label, View content);

}  // namespace quillmere::platform::ui
