// ModalAlert: the program's one road to a modal alert: a message, an informative text and buttons (the
// first the default one, answered also by Return and Escape). Everything that asks the user through an
// alert builds a Request and awaits the chosen button's index. The process-wide runner shows it; the
// window-based one unless something replaced it (the simulator's user, who reads and answers alerts).
// Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runloop/Promise.h"

namespace quillmere {

struct ModalAlert {
  enum class Style { informational, warning, critical };

  struct Request {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // the first is the default button
    Style style{Style::warning};
    std::optional<std::size_t> destructiveButton;
    friend bool operator==(const Request&, const Request&) = default;
  };

  // Shows the alert and answers the index of the chosen button (0 also for Return and Escape).
  using Runner = std::function<platform::Future<std::size_t>(Request)>;

  // The replaceable runner; empty means the window-based one.
  static Runner& runner();
  // The alert in a window of the view layer.
  static Runner live();
  // Brings this program to the front, so the alert is in front of other applications' windows.
  static void activateApplication();
  // Activates the program and runs the request through the current runner.
  static platform::Future<std::size_t> run(Request request);
};

}  // namespace quillmere
