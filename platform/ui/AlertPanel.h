// An alert as its window shows it: the message in bold, the informative text under it and the buttons,
// for a modal alert panel and for an alert presented by a view of a window (a sheet). Return presses the
// default button (the first that is not of the cancel role; a lone button, whatever its role), Escape the
// cancel button (the first of the cancel role). Main thread.
//
//   auto panel = makeAlertPanel("Delete?", "It cannot be undone.", {{"Delete", ButtonRole::destructive, true, remove},
//                                                                 {"Cancel", ButtonRole::cancel, true, nullptr}});
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

using AlertButton = Presentation::Action;

inline constexpr double kAlertWidth = 260;

// The index of the button Return presses, and of the one Escape presses; none without one.
std::optional<std::size_t> alertDefaultButton(const std::vector<AlertButton>& buttons);
std::optional<std::size_t> alertCancelButton(const std::vector<AlertButton>& buttons);

// Return presses the default button, Escape the cancel one, or runs `onEscape` without one (when set);
// true when the key was one of them and something ran.
bool answerAlertKey(const std::vector<AlertButton>& buttons, const KeyEvent& event, const std::function<void()>& onEscape);

// The alert's content, kAlertWidth wide: the default button answers Return, the cancel button Escape.
View AlertContent(std::string message, std::string informative, std::vector<AlertButton> buttons);

// A window showing an alert. Escape without a cancel button runs `onEscape` (nothing when empty).
class AlertWindow : public Window {
 public:
  AlertWindow(Rect frame, uint64_t styleMask, std::vector<AlertButton> buttons, std::function<void()> onEscape);
  // Return presses the default button, Escape the cancel one (or runs onEscape).
  bool performDefaultOrCancel(const KeyEvent& event) override;
  bool cancelOperation() override;
  const std::vector<AlertButton>& buttons() const { return buttons_; }

 private:
  std::vector<AlertButton> buttons_;
  std::function<void()> onEscape_;
};

// A modal panel showing the alert at the modal panel level, centred on the main screen; shown and key.
std::unique_ptr<AlertWindow> makeAlertPanel(std::string message, std::string informative, std::vector<AlertButton> buttons,
                                            std::function<void()> onEscape = nullptr);

}  // namespace quillmere::platform::ui
