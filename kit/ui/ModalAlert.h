// ModalAlert: the program's one road to a modal alert: a message, an informative text and buttons, Return
// pressing the default one and Escape the one of the cancel role (without one, Escape dismisses the alert
// without a button). Everything that asks the user through an alert builds a Request and awaits the chosen
// button's index. The alert is a window on the window server: a sheet on the window the request names (on
// its deepest attached sheet), else an application-modal panel centred on the key window's display; it
// stays until the user answers it. The process-wide runner shows it; the window-based one unless a test
// replaced it. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/runloop/Promise.h"

namespace quillmere {

struct ModalAlert {
  enum class Style { informational, warning, critical };

  // The answer of an alert dismissed without a button (Escape without a cancel button, or its window gone).
  static constexpr std::size_t dismissed = std::numeric_limits<std::size_t>::max();

  struct Request {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    Style style{Style::warning};
    std::optional<std::size_t> destructiveButton;
    // The button Return presses: the first unless said otherwise; none, Return presses nothing.
    std::optional<std::size_t> defaultButton{0};
    // The button of the cancel role, which Escape presses.
    std::optional<std::size_t> cancelButton;
    // The window whose deepest attached sheet shows the alert as a sheet, by number (it may go meanwhile);
    // 0, or a window not shown, for an application-modal panel.
    std::uint32_t sheetOn{0};
    friend bool operator==(const Request&, const Request&) = default;
  };

  // Shows the alert and answers the index of the chosen button, or `dismissed`.
  using Runner = std::function<platform::Future<std::size_t>(Request)>;

  // The replaceable runner; empty means the window-based one.
  static Runner& runner();
  // The alert in a window of the view layer.
  static Runner live();
  // The key window's number (0 without one): an alert raised by what the user does in a window is a sheet
  // on it.
  static std::uint32_t keyWindow();
  // Brings this program to the front, so the alert is in front of other applications' windows.
  static void activateApplication();
  // Activates the program and runs the request through the current runner.
  static platform::Future<std::size_t> run(Request request);
};

}  // namespace quillmere
