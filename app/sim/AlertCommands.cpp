// The program's modal alerts as the simulated user meets them: every alert prints one line with its texts
// and buttons and the button chosen, and shows in its panel, where the user clicks that button: the
// default one, unless `alert answer` named another one for the next alert.
#include <memory>
#include <optional>
#include <string>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "kit/ui/ModalAlert.h"
#include "platform/cg/KeyCodes.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/AlertPanel.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;

struct SimulatedUser : std::enable_shared_from_this<SimulatedUser> {
  ScriptHost* host{nullptr};
  std::optional<std::string> nextAnswer;  // used once, by the next alert

  platform::Future<std::size_t> answer(const ModalAlert::Request& request) {
    std::size_t chosen = 0;
    if (auto named = std::exchange(nextAnswer, std::nullopt)) {
      for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        if (request.buttons[i] == *named) chosen = i;
      }
    }
    std::string informative = request.informativeText;
    for (std::size_t at; (at = informative.find('\n')) != std::string::npos;) informative.replace(at, 1, " / ");
    const std::string button = request.buttons.empty() ? std::string("OK") : request.buttons[chosen];
    std::ostream& out = host->out();
    out << "alert: " << request.messageText << " | " << informative;
    for (const auto& b : request.buttons) out << " [" << b << ']';
    out << " -> " << button << '\n';
    platform::Future<std::size_t> shown = ModalAlert::live()(request);
    // The user reads the panel once it is up, then clicks the button: on the next turn, out of whatever
    // event or task raised the alert.
    std::weak_ptr<SimulatedUser> weak = weak_from_this();
    host->loop().post([weak, button] {
      if (auto user = weak.lock()) user->click(button);
    });
    return shown;
  }

  // The front alert panel of the program, if one is up.
  static ui::AlertWindow* frontAlert() {
    ui::AlertWindow* front = nullptr;
    for (ui::Window* w : ui::Window::allWindows())
      if (auto* alert = dynamic_cast<ui::AlertWindow*>(w); alert && alert->isVisible()) front = alert;
    return front;
  }

  // A left click at the centre of the panel's button of that title, where the window server shows the
  // panel; the pointer goes back where the script left it.
  void click(const std::string& title) {
    ui::AlertWindow* alert = frontAlert();
    if (!alert) return;  // answered meanwhile
    const ui::AXElement tree = ui::accessibilityTree(*alert);
    std::optional<platform::Point> at;
    for (const ui::AXElement* e : tree.all()) {
      if (e->role != "AXButton" || e->label != title || !e->hasDefaultAction) continue;
      const platform::Point origin = UserInput::globalOrigin(*alert);
      at = platform::Point{origin.x + e->frame.midX(), origin.y + e->frame.midY()};
      break;
    }
    auto& events = host->platform().events();
    const auto under = at ? host->desktop().windowAt(*at) : std::nullopt;
    if (!at || !under || under->number != alert->windowNumber()) {
      // Not to be clicked: the user answers by the keyboard, Return for the default button.
      host->out() << "alert: no button \"" << title << "\" to click; Return\n";
      events.pressKey(platform::KeyCode::returnKey, 0);
      return;
    }
    const platform::Point was = host->desktop().pointer();
    events.click(*at, platform::MouseButton::left);
    events.moveMouse(was);
  }
};

}  // namespace

void addAlertCommands(ScriptHost& host) {
  auto user = std::make_shared<SimulatedUser>();
  user->host = &host;
  std::weak_ptr<SimulatedUser> weak = user;
  ModalAlert::runner() = [weak](ModalAlert::Request request) {
    if (auto u = weak.lock()) return u->answer(request);
    platform::Promise<std::size_t> promise;
    promise.set(std::size_t{0});
    return promise.future();
  };
  host.addCommand("alert answer",
                  "alert answer \"BUTTON\"  (the next alert is answered with a click on that button instead of the "
                  "default one)",
                  [user](const Args& a) {
                    if (a.size() != 1) throw ScriptError("alert answer takes one button title");
                    user->nextAnswer = a[0].text;
                  });
}

}  // namespace quillmere::simhost
