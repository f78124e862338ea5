#include "kit/ui/ModalAlert.h"

#include <memory>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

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
    // The window lives until the alert is answered.
    auto keep = std::make_shared<std::unique_ptr<ui::Window>>(
        std::make_unique<ui::Window>(platform::Rect{0, 0, 420, 10}, ui::kTitled));
    ui::Window* window = keep->get();
    std::vector<ui::View> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      const ui::ButtonRole role = request.destructiveButton == i ? ui::ButtonRole::destructive : ui::ButtonRole::none;
      buttons.push_back(ui::Button(
          request.buttons[i],
          [answer, keep, i] {
            answer.set(i);
            platform::Platform::current().mainLoop->post([keep] { keep->reset(); });
          },
          role));
    }
    // Dismissing (Escape, or a button, which dismisses before its action runs) answers the default
    // button on the next turn, unless a button's answer came first.
    auto dismissed = ui::Binding<bool>([] { return true; }, [answer, keep](bool presented) {
      if (presented) return;
      platform::Platform::current().mainLoop->post([answer, keep] {
        answer.set(std::size_t{0});
        keep->reset();
      });
    });
    window->setContentRootView(ui::EmptyView().alert(request.messageText, dismissed, std::move(buttons),
                                                     ui::Text(request.informativeText)));
    window->makeKeyAndOrderFront();
    return answer.future();
  };
}

}  // namespace quillmere
