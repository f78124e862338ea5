// The program's modal alerts as the simulated user meets them: every alert prints one line with its texts
// and buttons and the button chosen; the default button answers, unless `alert answer` named another one
// for the next alert.
#include <memory>
#include <optional>
#include <string>

#include "app/sim/ScriptHost.h"
#include "kit/ui/ModalAlert.h"

namespace quillmere::simhost {

namespace {

struct SimulatedUser {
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
    std::ostream& out = host->out();
    out << "alert: " << request.messageText << " | " << informative;
    for (const auto& button : request.buttons) out << " [" << button << ']';
    out << " -> " << (request.buttons.empty() ? std::string("OK") : request.buttons[chosen]) << '\n';
    platform::Promise<std::size_t> promise;
    promise.set(chosen);
    return promise.future();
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
                  "alert answer \"BUTTON\"  (the next alert is answered with that button instead of the default one)",
                  [user](const Args& a) {
                    if (a.size() != 1) throw ScriptError("alert answer takes one button title");
                    user->nextAnswer = a[0].text;
                  });
}

}  // namespace quillmere::simhost
