// quillmere-sim commands for the window switcher of the running program:
//
//   switcher      what the switcher lists: "closed", or one line per item in panel order,
//                 N ID BUNDLE_ID "TITLE" [minimized] [hidden] [other-desktop] [selected]
//                 and for an application without windows N app BUNDLE_ID "NAME" [selected]
//   ... at switcher-card N   a gesture position: the centre of item N's cell (SwitcherPositions.cpp)
//
// The switcher is driven as the user does it: `hold cmd`, `key tab`, `key shift+tab`, arrows, letters,
// `key return`, `key escape`, and `release`.
#include <ostream>

#include "app/sim/ProgramPalette.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/SwitcherPositions.h"
#include "kit/switcher/SwitcherService.h"
#include "platform/sim/Desktop.h"

namespace quillmere::simhost {

namespace {

void printSwitcher(ScriptHost& h) {
  auto service = programSwitcher();
  if (!service) throw ScriptError("the program is not running");
  std::ostream& out = h.out();
  const auto& session = service->session();
  if (service->phase().kind != SwitcherService::PhaseKind::open || !session) {
    out << "closed\n";
    return;
  }
  int n = 0;
  for (const auto& item : session->items) {
    const sim::Application* app = h.desktop().application(item.pid);
    const std::string bundle = app ? app->bundleIdentifier : "?";
    const bool selected = n == session->selectedIndex;
    out << ++n << ' ';
    if (item.isAppEntry) {
      out << "app " << bundle << " \"" << item.window.title << '"';
    } else {
      out << item.window.id << ' ' << bundle << " \"" << item.window.title << '"';
      if (item.window.isMinimized) out << " minimized";
      if (item.window.isAppHidden) out << " hidden";
      if (item.isOnOtherSpace) out << " other-desktop";
    }
    if (selected) out << " selected";
    out << '\n';
  }
}

}  // namespace

void addSwitcherCommands(ScriptHost& host) {
  host.addCommand("switcher", "switcher  (what the window switcher lists: closed, or one line per item)", [h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("expected nothing after switcher");
    printSwitcher(*h);
  });
  addSwitcherPositions(host, [] { return programSwitcher(); });
}

}  // namespace quillmere::simhost
