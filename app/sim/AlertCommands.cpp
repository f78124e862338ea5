// quillmere-sim and the program's modal alerts: an alert stays on screen until the script answers it as a
// user does, by `click`, `key return`, `key escape`, or by naming the button to click:
//
//   alert answer "BUTTON"   a left click at that button of the front alert, where the window server shows
//                           it; prints the alert: MESSAGE | INFORMATIVE [BUTTON]... -> BUTTON
#include <optional>
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/AlertPanel.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;

// The program's alert in front, as the window server orders the windows; none without one.
ui::AlertWindow* frontAlert(ScriptHost& host) {
  for (const auto& server : host.desktop().windowServerList()) {
    if (server.pid != host.desktop().ownPid()) continue;
    auto* alert = dynamic_cast<ui::AlertWindow*>(ui::Window::withNumber(server.number));
    if (alert && alert->isVisible()) return alert;
  }
  return nullptr;
}

void answer(ScriptHost& host, const std::string& title) {
  ui::AlertWindow* alert = frontAlert(host);
  if (!alert) throw ScriptError("no alert is up");
  std::optional<platform::Point> at;
  const ui::AXElement tree = ui::accessibilityTree(*alert);
  for (const ui::AXElement* e : tree.all()) {
    if (e->role != "AXButton" || e->label != title || !e->hasDefaultAction) continue;
    const platform::Point origin = UserInput::globalOrigin(*alert);
    at = platform::Point{origin.x + e->frame.midX(), origin.y + e->frame.midY()};
    break;
  }
  std::string buttons;
  for (const ui::AlertButton& b : alert->buttons()) buttons += " [" + b.title + ']';
  if (!at) throw ScriptError("the alert has no button \"" + title + "\":" + buttons);
  std::string informative = alert->informative();
  for (std::size_t i; (i = informative.find('\n')) != std::string::npos;) informative.replace(i, 1, " / ");
  host.out() << "alert: " << alert->message() << " | " << informative << buttons << " -> " << title << '\n';
  host.input().click(*at);
}

}  // namespace

void addAlertCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("alert answer", "alert answer \"BUTTON\"  (a click on that button of the front alert)", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("alert answer takes one button title");
    answer(*h, a[0].text);
  });
}

}  // namespace quillmere::simhost
