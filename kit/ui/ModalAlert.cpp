#include "kit/ui/ModalAlert.h"

#include <memory>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPanel.h"

namespace quillmere {

ModalAlert::Runner& ModalAlert::runner() {
  static Runner runner;
  return runner;
}

void ModalAlert::activateApplication() {
  if (platform::Platform::installed() && platform::Platform::current().ownApplication) {
    platform::Platform::current().ownApplication->activate(true);
  }
}

platform::Future<std::size_t> ModalAlert::run(Request request) {
  activateApplication();
  const Runner& current = runner();
  if (current) return current(std::move(request));
  return live()(std::move(request));
}

ModalAlert::Runner ModalAlert::live() {
  return [](Request request) {
    namespace ui = platform::ui;
    platform::Promise<std::size_t> answer;
    // The panel lives until the alert is answered; it goes on the next turn, after the event that
    // answered it.
    auto keep = std::make_shared<std::unique_ptr<ui::AlertWindow>>();
    auto choose = [answer, keep](std::size_t i) {
      answer.set(i);
      if (*keep) (*keep)->orderOut();
      platform::Platform::current().mainLoop->post([keep] { keep->reset(); });
    };
    std::vector<ui::AlertButton> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      const ui::ButtonRole role = request.destructiveButton == i ? ui::ButtonRole::destructive : ui::ButtonRole::none;
      buttons.push_back({request.buttons[i], role, true, [choose, i] { choose(i); }});
    }
    if (buttons.empty()) buttons.push_back({"OK", ui::ButtonRole::none, true, [choose] { choose(0); }});
    // Escape answers the default button, as Return does.
    *keep = ui::makeAlertPanel(request.messageText, request.informativeText, std::move(buttons), [choose] { choose(0); });
    return answer.future();
  };
}

}  // namespace quillmere
