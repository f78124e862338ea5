// quillmere-sim and the permissions: the user's switches in System Settings, the onboarding window and
// the guide panel beside System Settings, and System Settings itself.
//
//   grant accessibility|screen-recording on|off [now]   the user's switch in System Settings
//   onboarding                                           what the permission window shows
//   onboarding press allow|quit|close|install-script     a click on the window's button
//   guide press back|reopen, guide drag-app              the guide panel's buttons; its card dragged
//   system-settings move X,Y, system-settings quit
//   permissions request screen-recording                 the settings' allow button
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/permissions/PermissionOnboardingView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;

sim::PrivacyPane paneArg(const std::string& word) {
  if (word == "accessibility") return sim::PrivacyPane::accessibility;
  if (word == "screen-recording") return sim::PrivacyPane::screenRecording;
  throw ScriptError("expected accessibility or screen-recording, not \"" + word + "\"");
}

bool onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  throw ScriptError("expected on or off, not \"" + word + "\"");
}

OnboardingWindow* onboardingWindow() {
  return PermissionOnboardingWindow::hasShared() ? PermissionOnboardingWindow::shared().loadedWindow() : nullptr;
}

// The permission window on screen: the onboarding window, else the screen-recording window.
OnboardingWindow* visiblePermissionWindow() {
  if (OnboardingWindow* w = onboardingWindow(); w && w->isVisible()) return w;
  if (!PermissionOnboardingWindow::hasShared()) return nullptr;
  OnboardingWindow* w = ScreenRecordingPermissionWindow::shared().loadedWindow();
  return w && w->isVisible() ? w : nullptr;
}

// Presses the element with `identifier` in a window's views, as a click would.
void press(ui::Window& window, const std::string& identifier) {
  const ui::AXElement tree = ui::accessibilityTree(window);
  const ui::AXElement* element = tree.find(identifier);
  if (!element || !element->perform()) throw ScriptError("no button " + identifier + " on screen");
}

void printOnboarding(ScriptHost& h) {
  std::ostream& out = h.out();
  OnboardingWindow* window = onboardingWindow();
  const bool setAside = PermissionOnboardingWindow::hasShared() && PermissionOnboardingWindow::shared().isSetAsideForGuide();
  if (window && window->isVisible()) out << "window visible\n";
  else if (window && setAside) out << "window set-aside\n";
  else out << "hidden\n";
  if (window && (window->isVisible() || setAside)) {
    const PermissionWindowContent& content = window->content();
    PermissionOnboardingView view{&window->flowController(), content, {}, {}, {}, &PermissionGrantState::shared()};
    for (PermissionCapability capability : content.capabilities)
      out << capability.rawValue() << (view.isGranted(capability) ? " granted" : " missing") << '\n';
    if (content.asksForWindowControlScript) {
      using State = SystemEventsWindowBridge::ScriptInstallState;
      const State state = SystemEventsWindowBridge::scriptInstallState();
      out << "script " << (state == State::installed ? "installed" : state == State::missing ? "missing" : "outdated") << '\n';
    }
    if (window->isVisible()) {
      const ui::AXElement tree = ui::accessibilityTree(*window);
      out << "buttons";
      for (const char* name : {"allow", "install-script", "quit"})
        if (tree.find(std::string("permission.onboarding.") + name)) out << ' ' << name;
      if (tree.find("window.close")) out << " close";
      out << '\n';
    }
  }
  if (!PermissionOnboardingWindow::hasShared()) return;
  const PermissionFlowController& flow = PermissionOnboardingWindow::shared().flowController();
  if (!flow.isPanelVisible()) return;
  out << "guide " << formatRect(flow.panel()->globalFrame());
  if (const uint32_t settings = h.desktop().systemSettings().window())
    if (const sim::AppWindow* w = h.desktop().window(settings)) out << " beside " << formatRect(w->frame);
  out << '\n';
}

SettingsGuidePanel& guidePanel() {
  if (!PermissionOnboardingWindow::hasShared() || !PermissionOnboardingWindow::shared().flowController().isPanelVisible())
    throw ScriptError("the guide is not on screen");
  return *PermissionOnboardingWindow::shared().flowController().panel();
}

// The user presses the guide's card, drags it onto the System Settings window and lets go there.
void dragApp(ScriptHost& h) {
  SettingsGuidePanel& panel = guidePanel();
  const ui::AXElement tree = ui::accessibilityTree(panel);
  const ui::AXElement* card = tree.find("permission.flow.card");
  if (!card) throw ScriptError("the guide shows no application card");
  const platform::Point start = card->frame.center();
  auto mouse = [&](ui::MouseEvent::Type type, platform::Point at) {
    ui::MouseEvent e;
    e.type = type;
    e.location = at;
    panel.sendMouse(e);
  };
  mouse(ui::MouseEvent::Type::down, start);
  mouse(ui::MouseEvent::Type::dragged, {start.x + 12, start.y});
  ui::DraggingSession* session = ui::DraggingSession::current();
  if (!session) throw ScriptError("the card did not start a drag");
  const sim::AppWindow* settings = h.desktop().window(h.desktop().systemSettings().window());
  const platform::Point target = settings ? settings->frame.center() : platform::Point{-1, -1};
  h.desktop().movePointer(target);
  const ui::DragOperation operation = session->dropAt(target);
  h.out() << "drop " << (operation == ui::DragOperation::none ? "refused" : "taken") << '\n';
  h.loop().runUntilIdle();
}

}  // namespace

// The drop handler speaks for this host's desktop; it goes with the host's command table.
struct DropHandlerInstallation {
  DropHandlerInstallation(const DropHandlerInstallation&) = delete;
  DropHandlerInstallation& operator=(const DropHandlerInstallation&) = delete;
  explicit DropHandlerInstallation(ui::DraggingSession::DropHandler handler) { ui::DraggingSession::setDropHandler(std::move(handler)); }
  ~DropHandlerInstallation() { ui::DraggingSession::setDropHandler(nullptr); }
};

void addPermissionCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  // Drops leave the program for the application under the point: System Settings takes bundles.
  auto drops = std::make_shared<DropHandlerInstallation>(
      [h](const std::vector<ui::DraggingItem>& items, platform::Point at, ui::DragOperation) {
        std::vector<std::string> urls;
        for (const auto& item : items)
          if (const auto* value = item.value("public.file-url"))
            if (const auto* url = std::get_if<std::string>(value)) urls.push_back(*url);
        return h->desktop().systemSettings().drop(at, urls) > 0 ? ui::DragOperation::copy : ui::DragOperation::none;
      });

  host.addCommand("grant", "grant accessibility|screen-recording on|off [now]  (the user's switch in System Settings; "
                           "a Screen Recording grant reaches the running program only with now)",
                  [h](const Args& a) {
                    if (a.size() < 2 || a.size() > 3) throw ScriptError("grant takes a permission, on or off, and maybe now");
                    const sim::PrivacyPane pane = paneArg(a[0].text);
                    const bool on = onOff(a[1].text);
                    const bool now = a.size() == 3 && a[2].text == "now";
                    if (a.size() == 3 && !now) throw ScriptError("expected now, not \"" + a[2].text + "\"");
                    if (now && pane != sim::PrivacyPane::screenRecording)
                      throw ScriptError("now is for screen-recording; Accessibility reaches the program at once");
                    h->desktop().systemSettings().setSwitch(pane, sim::SystemSettings::ownApplicationName, on);
                    if (pane == sim::PrivacyPane::accessibility)
                      h->platform().distributedNotifications().post(PermissionCoordinator::accessibilityChangeNotification);
                    else if (now && on)
                      h->platform().windowServer().grantReachesRunningProgram();
                    h->loop().runUntilIdle();
                  });
  host.addCommand("onboarding", "onboarding  (hidden, or window visible|set-aside, then ROW granted|missing|installed|outdated "
                                "and buttons NAME ...; while the guide is up: guide X,Y,W,H beside X,Y,W,H)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("onboarding takes no arguments (or: onboarding press BUTTON)");
                    printOnboarding(*h);
                  });
  host.addCommand("onboarding press", "onboarding press allow|quit|close|install-script  (a click on the permission window's button)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected one button");
                    OnboardingWindow* window = visiblePermissionWindow();
                    if (!window) throw ScriptError("the permission window is not on screen");
                    const std::string& name = a[0].text;
                    if (name != "allow" && name != "quit" && name != "close" && name != "install-script")
                      throw ScriptError("expected allow, quit, close or install-script");
                    press(*window, name == "close" ? std::string("window.close") : "permission.onboarding." + name);
                    h->loop().runUntilIdle();
                  });
  host.addCommand("guide press", "guide press back|reopen  (a click on the guide panel's button)", [h](const Args& a) {
    if (a.size() != 1 || (a[0].text != "back" && a[0].text != "reopen")) throw ScriptError("expected back or reopen");
    press(guidePanel(), "permission.flow." + a[0].text);
    h->loop().runUntilIdle();
  });
  host.addCommand("guide drag-app", "guide drag-app  (drags the guide's card onto the System Settings window: drop taken|refused)",
                  [h, drops](const Args& a) {
                    if (!a.empty()) throw ScriptError("guide drag-app takes no arguments");
                    dragApp(*h);
                  });
  host.addCommand("system-settings move", "system-settings move X,Y  (the user moves the System Settings window)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected a point");
                    if (!h->desktop().systemSettings().move(parsePoint(a[0].text)))
                      throw ScriptError("System Settings has no window");
                    h->loop().runUntilIdle();
                  });
  host.addCommand("system-settings quit", "system-settings quit  (the user quits System Settings)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("system-settings quit takes no arguments");
    if (!h->desktop().systemSettings().quit()) throw ScriptError("System Settings is not running");
    h->loop().runUntilIdle();
  });
  host.addCommand("system-settings", "system-settings  (its pane and window, then each privacy entry: PANE NAME on|off)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("unexpected arguments");
                    const auto& settings = h->desktop().systemSettings();
                    if (!settings.pid()) h->out() << "not running\n";
                    else if (const sim::AppWindow* w = h->desktop().window(settings.window()))
                      h->out() << "pane " << settings.pane() << " window " << formatRect(w->frame) << '\n';
                    for (auto pane : {sim::PrivacyPane::accessibility, sim::PrivacyPane::screenRecording})
                      for (const auto& entry : settings.entries(pane))
                        h->out() << (pane == sim::PrivacyPane::accessibility ? "accessibility " : "screen-recording ")
                                 << '"' << entry.application << "\" " << (entry.on ? "on" : "off") << '\n';
                  });
  host.addCommand("permissions", "permissions  (each permission as the running program sees it: NAME granted|missing)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("permissions takes no arguments (or: permissions request ...)");
                    for (PermissionCapability capability : PermissionCapability::allCases)
                      h->out() << (capability == PermissionCapability::accessibility ? "accessibility" : "screen-recording")
                               << (capability.isGranted() ? " granted" : " missing") << '\n';
                  });
  host.addCommand("permissions request", "permissions request screen-recording  (the settings' allow button)",
                  [h](const Args& a) {
                    if (a.size() != 1 || a[0].text != "screen-recording") throw ScriptError("expected screen-recording");
                    ScreenRecordingPermissionWindow::shared().show(ScreenRecordingRequestOrigin::allowButton);
                    h->loop().runUntilIdle();
                  });
  host.addCommand("frontmost", "frontmost  (the bundle identifier of the frontmost application, or none)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("frontmost takes no arguments");
    const auto pid = h->desktop().frontmostPid();
    const sim::Application* app = pid ? h->desktop().application(*pid) : nullptr;
    h->out() << (app ? app->bundleIdentifier : std::string("none")) << '\n';
  });
  host.addCommand("voiceover", "voiceover on|off  (VoiceOver runs or stops)", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected on or off");
    h->desktop().setVoiceOverEnabled(onOff(a[0].text));
  });
}

}  // namespace quillmere::simhost
