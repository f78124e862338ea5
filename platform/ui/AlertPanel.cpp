#include "platform/ui/AlertPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {

std::optional<std::size_t> alertDefaultButton(const std::vector<AlertButton>& buttons) {
  if (buttons.size() == 1) return 0;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].role != ButtonRole::cancel) return i;
  return std::nullopt;
}

std::optional<std::size_t> alertCancelButton(const std::vector<AlertButton>& buttons) {
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].role == ButtonRole::cancel) return i;
  return std::nullopt;
}

bool answerAlertKey(const std::vector<AlertButton>& buttons, const KeyEvent& event, const std::function<void()>& onEscape) {
  if (!event.isDown || (event.modifierFlags & modifiers::command)) return false;
  std::optional<std::size_t> index;
  if (event.keyCode == KeyCode::returnKey) index = alertDefaultButton(buttons);
  else if (event.keyCode == KeyCode::escape) index = alertCancelButton(buttons);
  else return false;
  if (!index) {
    if (event.keyCode != KeyCode::escape || !onEscape) return false;
    // Held for the call: it may let the alert go.
    const std::function<void()> escape = onEscape;
    escape();
    return true;
  }
  const AlertButton& button = buttons[*index];
  if (!button.enabled) return false;
  if (const std::function<void()> perform = button.perform) perform();
  return true;
}

View AlertContent(std::string message, std::string informative, std::vector<AlertButton> buttons) {
  const std::optional<std::size_t> byReturn = alertDefaultButton(buttons), byEscape = alertCancelButton(buttons);
  auto button = [&](std::size_t i) {
    const AlertButton& b = buttons[i];
    View v = Button(Text(b.title).frame(FlexibleFrame().maxWidth(1e9)), b.perform ? b.perform : [] {}, b.role);
    if (byReturn == i) v = v.keyboardShortcut(KeyboardShortcut::defaultAction());
    if (byEscape == i && byReturn != i) v = v.keyboardShortcut(KeyboardShortcut::cancelAction());
    return v.disabled(!b.enabled);
  };
  // Two buttons side by side, the default on the right; more stack, the default on top and the cancel
  // button last.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (i != byEscape) order.push_back(i);
  if (byEscape) order.push_back(*byEscape);
  std::vector<View> row;
  View buttonsView = EmptyView();
  if (buttons.size() <= 2) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) row.push_back(button(*it));
    buttonsView = HStack(std::move(row), VerticalAlignment::center(), 8);
  } else {
    for (std::size_t i : order) row.push_back(button(i));
    buttonsView = VStack(std::move(row), HorizontalAlignment::center(), 6);
  }
  std::vector<View> parts;
  parts.push_back(Text(std::move(message))
                      .font(Font::system(13, FontWeight::bold))
                      .multilineTextAlignment(TextAlignment::center)
                      .fixedSize(false, true));
  if (!informative.empty())
    parts.push_back(Text(std::move(informative)).font(Font::system(11)).multilineTextAlignment(TextAlignment::center).fixedSize(false, true));
  parts.push_back(buttonsView.padding(EdgeInsets(8, 0, 0, 0)));
  return VStack(std::move(parts), HorizontalAlignment::center(), 8).padding(16).frame(kAlertWidth, std::nullopt);
}

AlertWindow::AlertWindow(Rect frame, uint64_t styleMask, std::vector<AlertButton> buttons, std::function<void()> onEscape)
    : Window(frame, styleMask, true), buttons_(std::move(buttons)), onEscape_(std::move(onEscape)) {}

bool AlertWindow::performDefaultOrCancel(const KeyEvent& event) { return answerAlertKey(buttons_, event, onEscape_); }

bool AlertWindow::cancelOperation() {
  KeyEvent escape = KeyEvent::named("escape");
  return answerAlertKey(buttons_, escape, onEscape_);
}

std::unique_ptr<AlertWindow> makeAlertPanel(std::string message, std::string informative, std::vector<AlertButton> buttons,
                                            std::function<void()> onEscape) {
  auto panel = std::make_unique<AlertWindow>(Rect{0, 0, kAlertWidth, 100}, kTitled, buttons, std::move(onEscape));
  panel->setLevel(kModalPanelWindowLevel);
  panel->setTitleVisibility(TitleVisibility::hidden);
  panel->setTitlebarAppearsTransparent(true);
  HostingView& hosting = panel->setContentRootView(AlertContent(std::move(message), std::move(informative), std::move(buttons)));
  const Size size = hosting.fittingSize();
  panel->setContentSize(Size{std::ceil(size.width), std::ceil(size.height)});
  panel->center();
  panel->makeKeyAndOrderFront();
  return panel;
}

}  // namespace quillmere::platform::ui
