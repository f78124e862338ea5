// quillmere-sim and the settings window: opening it as the status menu's Settings item and the program's
// callers do (the selected tab stored first), closing it with its close button, and its state as the
// rest of the program sees it.
//
//   settings open [TAB]   stores TAB ("general", "windows", "workspaces", ...) as the selection, then shows
//   settings close        a click on the close button in the window's title bar
//   settings tabs         one line a visible tab, RAW "TITLE", " selected" after the shown one
//   urls                  every URL the program asked the system to open, oldest first
//   settings              one line: the window ("TITLE" visible|hidden for the editor [key], or closed), the
//                         activation policy, whether the Dock shows the program, the hot keys' switch, and
//                         the main menu's menus (the application menu as "(app)")
#include <memory>
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "core/services/AppPreferences.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/settings/SettingsPane.h"
#include "platform/appkit/ApplicationHost.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/TitleBarButtons.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

std::string policyName(platform::ActivationPolicy policy) {
  switch (policy) {
    case platform::ActivationPolicy::regular:
      return "regular";
    case platform::ActivationPolicy::accessory:
      return "accessory";
    case platform::ActivationPolicy::prohibited:
      break;
  }
  return "prohibited";
}

}  // namespace

void addSettingsCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("settings open", "settings open [TAB]  (stores TAB as the selected settings tab, then shows the window)",
                  [h](const Args& a) {
                    if (a.size() > 1) throw ScriptError("settings open takes at most one tab");
                    if (a.size() == 1) {
                      if (!SettingsPrimaryTab::fromRawValue(a[0].text))
                        throw ScriptError("no settings tab \"" + a[0].text + "\"");
                      AppPreferences::setSelectedSettingsPrimaryTab(a[0].text);
                    }
                    SettingsWindowController::shared().show();
                    h->loop().runUntilIdle();
                  });
  host.addCommand("settings tabs", "settings tabs  (the visible tabs: RAW \"TITLE\", the shown one selected)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("settings tabs takes no arguments");
    const auto visible = SettingsPane::visiblePanes();
    const SettingsPane shown = SettingsPane::resolve(AppPreferences::selectedSettingsPrimaryTab(), visible);
    for (const SettingsPane& pane : visible)
      h->out() << pane.id() << " \"" << pane.title() << '"' << (pane == shown ? " selected" : "") << '\n';
  });
  host.addCommand("urls", "urls  (every URL the program asked the system to open, oldest first)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("urls takes no arguments");
    const auto& urls = h->desktop().openedURLs();
    if (urls.empty()) h->out() << "no urls\n";
    for (const auto& url : urls) h->out() << url << '\n';
  });
  host.addCommand("settings close", "settings close  (the settings window's close button)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("settings close takes no arguments");
    platform::ui::Window* window = SettingsWindowController::shared().window();
    if (!window || !window->isVisible()) throw ScriptError("the settings window is not open");
    // A click at the drawn button, wherever the window stands; one covered by something else is not
    // the settings window's to take.
    const platform::Rect button = platform::ui::titleBarButtonFrame(platform::ui::WindowButton::close);
    const platform::Point origin = UserInput::globalOrigin(*window);
    const platform::Point at{origin.x + button.midX(), origin.y + button.midY()};
    if (h->input().programWindowAt(at) != window) throw ScriptError("the settings window's close button is covered");
    h->input().click(at);
  });
  host.addCommand("settings", "settings  (the settings window, the activation policy, the Dock icon, the hot keys, the main menu)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("unexpected \"" + a[0].text + "\"");
                    auto& controller = SettingsWindowController::shared();
                    std::ostream& out = h->out();
                    out << "settings ";
                    if (const platform::ui::Window* w = controller.window()) {
                      out << '"' << w->title() << "\" ";
                      if (controller.isHiddenForOnScreenEditor()) out << "hidden for the editor";
                      else out << (w->isVisible() ? "visible" : "ordered out") << (w->isKeyWindow() ? " key" : "");
                    } else {
                      out << "closed";
                    }
                    auto& app = h->platform().ownApplication();
                    bool inDock = false;
                    for (const auto& item : h->desktop().dockItems())
                      inDock = inDock || item.bundleIdentifier == app.bundle().identifier();
                    out << ", policy " << policyName(app.activationPolicy()) << ", dock icon " << (inDock ? "shown" : "hidden")
                        << ", hotkeys " << (h->platform().hotKeys().isEnabled() ? "on" : "off") << ", main menu";
                    const auto menu = platform::ui::mainMenu();
                    if (!menu) out << " none";
                    else
                      for (const auto& item : menu->items())
                        out << ' ' << (item->submenu && !item->submenu->title().empty() ? item->submenu->title() : "(app)");
                    out << '\n';
                  });
}

}  // namespace quillmere::simhost
