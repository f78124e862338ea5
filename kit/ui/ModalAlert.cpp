#include "kit/ui/ModalAlert.h"

#include <algorithm>
#include <memory>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/EventDelivery.h"

namespace quillmere {

namespace {

namespace ui = platform::ui;

// The application-modal panels up now; each goes once answered, and the end of a program run lets go of
// any still up (a sheet goes with the window it hangs on).
std::vector<std::unique_ptr<ui::Window>>& openPanels() {
  static std::vector<std::unique_ptr<ui::Window>> panels;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("ModalAlert panels", [] { panels.clear(); });
  return panels;
}

void releasePanel(std::uint32_t number) {
  auto& panels = openPanels();
  auto it = std::find_if(panels.begin(), panels.end(), [number](const auto& w) { return w->windowNumber() == number; });
  if (it == panels.end()) return;
  std::unique_ptr<ui::Window> panel = std::move(*it);
  panels.erase(it);
  panel->orderOut();
  // Answered from inside its own event: it goes once that is over.
  ui::EventDelivery::release(std::move(panel));
}

// The window a sheet on `number` attaches to: its deepest attached sheet; none when it is not shown.
ui::Window* sheetHost(std::uint32_t number) {
  ui::Window* window = number ? ui::Window::withNumber(number) : nullptr;
  if (!window || !window->isVisible()) return nullptr;
  while (window->attachedSheet() && window->attachedSheet()->isVisible()) window = window->attachedSheet();
  return window;
}

}  // namespace

ModalAlert::Runner& ModalAlert::runner() {
  static Runner runner;
  return runner;
}

std::uint32_t ModalAlert::keyWindow() {
  const ui::Window* key = ui::Window::keyWindow();
  return key ? key->windowNumber() : 0;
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
    platform::Promise<std::size_t> answer;
    // The alert's window, by number; answered, it goes: a sheet ends (its presenter lets it go), a panel
    // is let go here.
    auto shown = std::make_shared<std::uint32_t>(0);
    auto choose = [answer, shown](std::size_t i) {
      if (!answer.set(i)) return;
      ui::Window* window = ui::Window::withNumber(*shown);
      if (!window) return;
      if (window->isSheet()) window->orderOut();
      else releasePanel(*shown);
    };
    std::vector<ui::AlertButton> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      ui::ButtonRole role = ui::ButtonRole::none;
      if (request.cancelButton == i) role = ui::ButtonRole::cancel;
      else if (request.destructiveButton == i) role = ui::ButtonRole::destructive;
      buttons.push_back({request.buttons[i], role, true, [choose, i] { choose(i); }});
    }
    if (buttons.empty()) buttons.push_back({"OK", ui::ButtonRole::none, true, [choose] { choose(0); }});
    ui::AlertKeys keys{request.defaultButton, request.cancelButton};
    if (request.buttons.empty()) keys = {0, std::nullopt};
    // Escape without a cancel button dismisses the alert without a button.
    auto dismiss = [choose] { choose(dismissed); };
    if (ui::Window* host = sheetHost(request.sheetOn)) {
      auto sheet = std::make_unique<ui::AlertWindow>(request.messageText, request.informativeText, std::move(buttons), keys, dismiss);
      // A sheet that ends unanswered (its window closed) is dismissed.
      *shown = host->beginSheet(std::move(sheet), [answer] { answer.set(dismissed); }).windowNumber();
    } else {
      auto panel = ui::makeAlertPanel(request.messageText, request.informativeText, std::move(buttons), keys, dismiss);
      *shown = panel->windowNumber();
      openPanels().push_back(std::move(panel));
    }
    return answer.future();
  };
}

}  // namespace quillmere
