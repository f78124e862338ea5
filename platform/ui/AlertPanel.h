// An alert as its window shows it: the message in bold, the informative text under it and the buttons on
// a background with the platform's rounded corners, for an application-modal alert panel and for an alert
// shown as a sheet (of a view's presentation, or of a window). Return presses the default button, Escape
// the cancel button; by their roles (AlertKeys::byRole) unless the alert names them. Main thread.
//
//   auto panel = makeAlertPanel("Delete?", "It cannot be undone.", {{"Delete", ButtonRole::destructive, true, remove},
//                                                                 {"Cancel", ButtonRole::cancel, true, nullptr}});
//   window.beginSheet(std::make_unique<AlertWindow>("Reset?", "", buttons, AlertKeys{0, 0}, nullptr));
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
inline constexpr double kAlertCornerRadius = 10;

// The indices of the buttons Return and Escape press; none without one.
struct AlertKeys {
  std::optional<std::size_t> byReturn, byEscape;
  // By role: Return the first button that is not of the cancel role (a lone button, whatever its role),
  // Escape the first of the cancel role.
  static AlertKeys byRole(const std::vector<AlertButton>& buttons);
};

// Return presses the default button, Escape the cancel one, or runs `onEscape` without one (when set);
// true when the key was one of them and something ran.
bool answerAlertKey(const std::vector<AlertButton>& buttons, const AlertKeys& keys, const KeyEvent& event,
                    const std::function<void()>& onEscape);
bool answerAlertKey(const std::vector<AlertButton>& buttons, const KeyEvent& event, const std::function<void()>& onEscape);

// The alert's content, kAlertWidth wide: the default button answers Return, the cancel button Escape.
View AlertContent(std::string message, std::string informative, std::vector<AlertButton> buttons, const AlertKeys& keys);
View AlertContent(std::string message, std::string informative, std::vector<AlertButton> buttons);

// A window showing an alert at its content's fitting size, neither placed nor shown: a sheet for
// Window::beginSheet, or a panel (makeAlertPanel). Its content's default and cancel buttons answer
// Return and Escape as any sheet's do; an Escape that none takes presses the button `keys` name for it,
// or runs `onEscape` (nothing when empty).
class AlertWindow : public Window {
 public:
  AlertWindow(std::string message, std::string informative, std::vector<AlertButton> buttons, AlertKeys keys,
              std::function<void()> onEscape);
  ~AlertWindow() override;
  bool cancelOperation() override;
  const std::string& message() const { return message_; }
  const std::string& informative() const { return informative_; }
  const std::vector<AlertButton>& buttons() const { return buttons_; }
  const AlertKeys& keys() const { return keys_; }

  // While an application-modal alert is up, every other window of the program refuses clicks and keys and
  // the alert takes the keys (EventDispatch asks here). Its sheets and the open menu are not refused.
  bool isApplicationModal() const { return applicationModal_; }
  void setApplicationModal(bool on) { applicationModal_ = on; }
  // The front visible application-modal alert, or none.
  static AlertWindow* applicationModal();

 private:
  class Background;
  std::string message_, informative_;
  std::vector<AlertButton> buttons_;
  AlertKeys keys_;
  std::function<void()> onEscape_;
  bool applicationModal_{false};
};

// An application-modal panel showing the alert at the modal panel level, centred on the display of the
// key window (else the main screen's); shown and key.
std::unique_ptr<AlertWindow> makeAlertPanel(std::string message, std::string informative, std::vector<AlertButton> buttons,
                                            AlertKeys keys, std::function<void()> onEscape = nullptr);
std::unique_ptr<AlertWindow> makeAlertPanel(std::string message, std::string informative, std::vector<AlertButton> buttons,
                                            std::function<void()> onEscape = nullptr);

}  // namespace quillmere::platform::ui
