// quillmere-sim and the permissions: the user's switches in System Settings, the onboarding window and
// the guide panel beside System Settings, and System Settings itself.
//
//   grant accessibility|screen-recording on|off [now]   the user's switch in System Settings
//   onboarding                                           what the permission window shows
//   onboarding press allow|quit|close|install-script     a click on the window's button
//   guide press back|reopen                              a click on the guide panel's button
//   guide drag-app [to X,Y] [escape]                     its card dragged onto System Settings' list (or to
//                                                        the point), Escape pressed before the release
//   system-settings move X,Y, system-settings quit
//   permissions request screen-recording                 the settings' allow button
#include <optional>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/permissions/PermissionOnboardingView.h"
#include "platform/cg/KeyCodes.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Accessibility.h"
#include "platform/sim/SimEvents.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;

// Matches the whole word, case included, and throws on anything else, so a caller never goes on
// with a default pane.
sim::PrivacyPane paneArg(const std::string& word) {
  if (word == "accessibility") return sim::PrivacyPane::accessibility;
  if (word == "screen-recording") return sim::PrivacyPane::screenRecording;
  throw ScriptError("expected accessibility or screen-recording, not \"" + word + "\"");
}

// Shared by grant and voiceover; a word other than on or off throws before either command changes
// anything.
bool onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  throw ScriptError("expected on or off, not \"" + word + "\"");
}

// Null when there is no shared permission window object or when that object has no loaded window,
// so callers test the result before using it.
OnboardingWindow* onboardingWindow() {
  return PermissionOnboardingWindow::hasShared() ? PermissionOnboardingWindow::shared().loadedWindow() : nullptr;
}

// The permission window on screen: the onboarding window, else the screen-recording window.
OnboardingWindow* visiblePermissionWindow() {
  // The onboarding window wins when both are visible. One that is loaded but hidden falls through
  // to the screen-recording window, so a button press can reach that one instead.
  if (OnboardingWindow* w = onboardingWindow(); w && w->isVisible()) return w;
  if (!PermissionOnboardingWindow::hasShared()) return nullptr;
  OnboardingWindow* w = ScreenRecordingPermissionWindow::shared().loadedWindow();
  return w && w->isVisible() ? w : nullptr;
}

// Where the element with `identifier` of a window's views is drawn on the desktop (its centre); the
// window must be in front there, as a user's click needs it.
platform::Point elementCentre(ScriptHost& h, ui::Window& window, const std::string& identifier) {
  // The element's frame is relative to its window, so the window's global origin is added: a
  // window at (200, 100) with an element centred at (50, 20) gives (250, 120).
  const ui::AXElement tree = ui::accessibilityTree(window);
  const ui::AXElement* element = tree.find(identifier);
  if (!element) throw ScriptError("no button " + identifier + " on screen");
  const platform::Point origin = UserInput::globalOrigin(window);
  const platform::Point at{origin.x + element->frame.midX(), origin.y + element->frame.midY()};
  // Compares the window that would receive a click at this point with the one asked for. If
  // another window lies on top, the command throws here, before any press, instead of clicking the
  // wrong thing.
  if (h.input().programWindowAt(at) != &window) throw ScriptError(identifier + " is covered or does not take the mouse");
  return at;
}

// A click on the element with `identifier` in a window's views.
void click(ScriptHost& h, ui::Window& window, const std::string& identifier) { h.input().click(elementCentre(h, window, identifier)); }

// Prints the window's state, then its rows, its buttons and the guide, each under its own
// condition. The guide line depends on the panel alone, so it can follow any of the three window
// states.
void printOnboarding(ScriptHost& h) {
  std::ostream& out = h.out();
  OnboardingWindow* window = onboardingWindow();
  // Set-aside is reported only for a loaded window that is not visible; if both hold, visible
  // wins.
  const bool setAside = PermissionOnboardingWindow::hasShared() && PermissionOnboardingWindow::shared().isSetAsideForGuide();
  if (window && window->isVisible()) out << "window visible\n";
  else if (window && setAside) out << "window set-aside\n";
  else out << "hidden\n";
  // A set-aside window still has its permission rows printed, since its content is still loaded,
  // but the buttons further down need it to be visible.
  if (window && (window->isVisible() || setAside)) {
    const PermissionWindowContent& content = window->content();
    // A temporary view, built only to ask isGranted, so each row follows the view's own rule and
    // the shared grant state instead of a second copy of that rule here.
    PermissionOnboardingView view{&window->flowController(), content, {}, {}, {}, &PermissionGrantState::shared()};
    for (PermissionCapability capability : content.capabilities)
      out << capability.rawValue() << (view.isGranted(capability) ? " granted" : " missing") << '\n';
    if (content.asksForWindowControlScript) {
      using State = SystemEventsWindowBridge::ScriptInstallState;
      // Only installed and missing are tested by name; any other state prints as outdated,
      // including one added to the enum later.
      const State state = SystemEventsWindowBridge::scriptInstallState();
      out << "script " << (state == State::installed ? "installed" : state == State::missing ? "missing" : "outdated") << '\n';
    }
    // The buttons are read from the accessibility tree under the same identifiers that onboarding
    // press clicks, so a name listed here is one the click can find. With none found, the line is
    // just "buttons".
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
  // The panel is dereferenced right below, so this test has to come first.
  if (!flow.isPanelVisible()) return;
  const SettingsGuidePanel& panel = *flow.panel();
  out << "guide " << formatRect(panel.globalFrame());
  // A window number of zero counts as no window. Then, or when the desktop has no window of that
  // number, the "beside" part is left out and the guide line still ends with its alpha.
  if (const uint32_t settings = h.desktop().systemSettings().window())
    if (const sim::AppWindow* w = h.desktop().window(settings)) out << " beside " << formatRect(w->frame);
  // As the user sees it: dimmed and letting clicks through while the card is dragged.
  out << " alpha " << formatNumber(panel.alphaValue()) << (panel.ignoresMouseEvents() ? " click-through" : "") << '\n';
}

// Throws instead of returning null, so callers can use the reference directly. The panel belongs
// to the flow controller; fetch it anew for each command and do not keep it.
SettingsGuidePanel& guidePanel() {
  if (!PermissionOnboardingWindow::hasShared() || !PermissionOnboardingWindow::shared().flowController().isPanelVisible())
    throw ScriptError("the guide is not on screen");
  return *PermissionOnboardingWindow::shared().flowController().panel();
}

// The user presses the guide's card and drags it onto the System Settings window (or to `to`), then lets
// go there, or first presses Escape; the window server carries the drag and drops it.
void dragApp(ScriptHost& h, std::optional<platform::Point> to, bool escape) {
  // Everything that can be refused beforehand, namely a missing guide, a covered card or an absent
  // System Settings window, throws before the button goes down, so a failed command leaves no
  // press behind.
  SettingsGuidePanel& panel = guidePanel();
  const platform::Point start = elementCentre(h, panel, "permission.flow.card");
  if (!to) {
    const sim::AppWindow* settings = h.desktop().window(h.desktop().systemSettings().window());
    if (!settings) throw ScriptError("System Settings has no window");
    // Without a given point the drop goes to the window's centre: a window at (100, 100) of 800 by
    // 600 gives (500, 400).
    to = settings->frame.center();
  }
  auto& events = h.platform().events();
  // Clears the result of an earlier drag. Without this, a drag that ends with no drop could report
  // the previous one's operation below.
  events.forgetLastDrop();
  events.moveMouse(start);
  events.pressButton(platform::MouseButton::left);
  constexpr int steps = 8;
  // The pointer travels in eight equal moves with the button held, not in one jump. From (100,
  // 100) to (500, 300), the first move reaches (150, 125), the fourth (300, 200) and the eighth
  // the target.
  for (int i = 1; i <= steps; ++i) {
    // The cast matters: integer division would give 0 for the first seven steps and leave the
    // pointer at the start until the last one.
    const double t = static_cast<double>(i) / steps;
    events.moveMouse({start.x + (to->x - start.x) * t, start.y + (to->y - start.y) * t});
  }
  // Read while the button is still down, because the release ends the drag. The result is kept and
  // acted on only later.
  const bool began = ui::DraggingSession::current() != nullptr;
  if (escape) h.input().key(platform::KeyCode::escape, 0);
  events.releaseButton(platform::MouseButton::left);
  events.moveMouse(*to);
  h.loop().runUntilIdle();
  // Thrown only after the button is released and the loop is idle, so that later commands do not
  // start with a button held down.
  if (!began) throw ScriptError("the card did not start a drag");
  // No operation at all means that no drop took place, printed as cancelled. An operation of none
  // is a drop that was made and turned down, printed as refused.
  const auto operation = events.lastDropOperation();
  if (!operation) h.out() << "drag cancelled\n";
  else h.out() << "drop " << (*operation == ui::DragOperation::none ? "refused" : "taken") << '\n';
}

}  // namespace

// The handlers keep a plain pointer to the host, so the host must outlive its commands. They hold
// no state of their own: each run looks up the windows, the guide and System Settings again,
// because an earlier command may have closed or replaced them.
void addPermissionCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  host.addCommand("grant", "grant accessibility|screen-recording on|off [now]  (the user's switch in System Settings; "
                           "a Screen Recording grant reaches the running program only with now)",
                  [h](const Args& a) {
                    // All words are checked before the switch is touched, so a mistyped command
                    // changes nothing. For example, "grant accessibility on now" is refused while
                    // the switch still has its old value.
                    if (a.size() < 2 || a.size() > 3) throw ScriptError("grant takes a permission, on or off, and maybe now");
                    const sim::PrivacyPane pane = paneArg(a[0].text);
                    const bool on = onOff(a[1].text);
                    const bool now = a.size() == 3 && a[2].text == "now";
                    if (a.size() == 3 && !now) throw ScriptError("expected now, not \"" + a[2].text + "\"");
                    if (now && pane != sim::PrivacyPane::screenRecording)
                      throw ScriptError("now is for screen-recording; Accessibility reaches the program at once");
                    h->desktop().systemSettings().setSwitch(pane, sim::SystemSettings::ownApplicationName, on);
                    // Accessibility posts its change notification for on and off alike. Screen
                    // Recording without now moves only the switch, so the system-settings listing
                    // can say on while the running program still lacks the grant. With off, now is
                    // accepted but adds nothing.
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
                    // The window is looked up before the button's name is checked, so with no
                    // window on screen even a wrong name gets the message about the window.
                    OnboardingWindow* window = visiblePermissionWindow();
                    if (!window) throw ScriptError("the permission window is not on screen");
                    const std::string& name = a[0].text;
                    if (name != "allow" && name != "quit" && name != "close" && name != "install-script")
                      throw ScriptError("expected allow, quit, close or install-script");
                    // Close is the window's own control and has its own identifier; the others
                    // share a prefix, so quit becomes "permission.onboarding.quit". A valid name
                    // whose button the window does not show now still throws, in elementCentre.
                    click(*h, *window, name == "close" ? std::string("window.close") : "permission.onboarding." + name);
                  });
  host.addCommand("guide press", "guide press back|reopen  (a click on the guide panel's button)", [h](const Args& a) {
    if (a.size() != 1 || (a[0].text != "back" && a[0].text != "reopen")) throw ScriptError("expected back or reopen");
    // The two words accepted above are also the ends of the identifiers, so back finds
    // "permission.flow.back". Renaming either side means changing both.
    click(*h, guidePanel(), "permission.flow." + a[0].text);
  });
  host.addCommand("guide drag-app",
                  "guide drag-app [to X,Y] [escape]  (drags the guide's card onto the System Settings window, or to the "
                  "point, and lets go there, Escape pressed first with escape: drop taken|refused, or drag cancelled)",
                  [h](const Args& a) {
                    std::optional<platform::Point> to;
                    bool escape = false;
                    for (std::size_t i = 0; i < a.size(); ++i) {
                      // The options may come in either order, each at most once. The point is
                      // consumed together with its keyword, so "escape to 300,200" takes two
                      // rounds. A second "to", or one with nothing after it, falls through to the
                      // error.
                      if (a[i].text == "to" && !a[i].quoted && i + 1 < a.size() && !to) to = parsePoint(a[++i].text);
                      else if (a[i].text == "escape" && !a[i].quoted && !escape) escape = true;
                      else throw ScriptError("expected [to X,Y] [escape], not \"" + a[i].text + "\"");
                    }
                    dragApp(*h, to, escape);
                  });
  host.addCommand("system-settings move", "system-settings move X,Y  (the user moves the System Settings window)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected a point");
                    // A false result from move is taken to mean that there is no window to move,
                    // and the command fails instead of passing silently.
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
                    // A running System Settings without a window prints neither first line. The
                    // privacy entries below are listed in all three cases, even when it is not
                    // running.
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
                    // Asks each capability what the program has now, not what the switches say, so
                    // comparing this with system-settings shows a grant that has not reached the
                    // program yet.
                    for (PermissionCapability capability : PermissionCapability::allCases)
                      h->out() << (capability == PermissionCapability::accessibility ? "accessibility" : "screen-recording")
                               << (capability.isGranted() ? " granted" : " missing") << '\n';
                  });
  host.addCommand("permissions request", "permissions request screen-recording  (the settings' allow button)",
                  [h](const Args& a) {
                    if (a.size() != 1 || a[0].text != "screen-recording") throw ScriptError("expected screen-recording");
                    // Opens the screen-recording window as the settings' button would. Once it is
                    // visible, onboarding press acts on it, provided the onboarding window is not
                    // visible too.
                    ScreenRecordingPermissionWindow::shared().show(ScreenRecordingRequestOrigin::allowButton);
                    h->loop().runUntilIdle();
                  });
  host.addCommand("frontmost", "frontmost  (the bundle identifier of the frontmost application, or none)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("frontmost takes no arguments");
    const auto pid = h->desktop().frontmostPid();
    // Prints none both when no process is frontmost and when the frontmost one is not an
    // application the desktop knows.
    const sim::Application* app = pid ? h->desktop().application(*pid) : nullptr;
    h->out() << (app ? app->bundleIdentifier : std::string("none")) << '\n';
  });
  host.addCommand("voiceover", "voiceover on|off  (VoiceOver runs or stops)", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected on or off");
    h->desktop().setVoiceOverEnabled(onOff(a[0].text));
  });
}

}  // namespace quillmere::simhost
