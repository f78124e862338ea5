/*
 * Guides the user through granting one capability: it opens the settings pane, keeps a floating
 * panel by the settings window, watches for the grant and confirms it with a toast. begin() starts
 * a flow, the tracker's frames move the panel, and a timer or, for screen recording, a relaunch
 * monitor detects the grant. Detected grants, a finished tracker and replacement by another flow
 * all finish in end(), the common teardown. A process-wide weak slot names the running flow, so
 * that begin() on one controller can end the flow of another. Timers and observers call back
 * through weakly(), which turns a call into nothing once the controller is destroyed.
 */
#include "kit/permissions/PermissionFlowController.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/services/AppEnvironment.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/vocabulary/Localized.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/permissions/PermissionFlowPanelView.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/ProcessLauncher.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// The controller whose flow runs; weak, so a released controller is simply no flow.
std::weak_ptr<PermissionFlowController*>& activeFlowSlot() {
  static std::weak_ptr<PermissionFlowController*> slot;
  return slot;
}

platform::Workspace& workspace() { return *platform::Platform::current().workspace; }

// What makes a URL of a text: a scheme (a letter, then letters, digits, "+", "-" or "."), a colon, and no
// space or control character anywhere.
bool isURLText(std::string_view text) {
  const std::size_t colon = text.find(':');
  // The casts matter: passing a negative char to std::isalpha is undefined. "a+b:x" passes this
  // test and the loop below, while ":x" and "1a:x" fail here.
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return std::none_of(text.begin(), text.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 text after the scheme is not rejected.
    return u <= 0x20 || u == 0x7f;
  });
}

// Brings forward an instance that is already running; it launches nothing.
void activateSystemSettings() {
  auto apps = workspace().runningApplications(PermissionFlowController::settingsBundleIdentifier);
  if (!apps.empty()) apps.front()->activate();
}

// Wraps f so that it receives the controller as its first argument, followed by the caller's
// arguments. The caller may keep the wrapper longer than the controller lives. The wrapper is not
// mutable, so f must be callable as const.
template <class F>
auto weakly(const std::shared_ptr<PermissionFlowController*>& self, F f) {
  std::weak_ptr<PermissionFlowController*> weak = self;
  return [weak, f](auto&&... args) {
    if (auto locked = weak.lock(); locked && *locked) f(**locked, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

PermissionFlowController::PermissionFlowController() : PermissionFlowController(Dependencies{}) {}

// Dependencies left empty get their live versions in the body, before the tracker and the
// activation observer are connected. A null productAnalytics is kept and resolved at each use.
PermissionFlowController::PermissionFlowController(Dependencies d)
    : makeRelaunchGrantMonitor_(std::move(d.makeRelaunchGrantMonitor)),
      grantedPendingRelaunch_(std::move(d.grantedPendingRelaunch)),
      showGrantedToast_(std::move(d.showGrantedToast)),
      showRelaunchRequiredToast_(std::move(d.showRelaunchRequiredToast)),
      productAnalytics_(d.productAnalytics),
      requestAccess_(std::move(d.requestAccess)),
      openSettings_(std::move(d.openSettings)),
      shouldListBeforeOpeningPane_(std::move(d.shouldListBeforeOpeningPane)),
      isGranted_(std::move(d.isGranted)),
      isPromptOnScreen_(std::move(d.isPromptOnScreen)),
      tracker_(std::make_unique<SettingsWindowTracker>(d.trackerEnvironment ? std::move(*d.trackerEnvironment)
                                                                            : SettingsWindowTracker::Environment::live())) {
  if (!makeRelaunchGrantMonitor_)
    makeRelaunchGrantMonitor_ = [](PermissionCapability capability) -> std::unique_ptr<RelaunchGrantMonitoring> {
      // Null means that the capability has no relaunch monitor; startRelaunchMonitor() accepts
      // that.
      if (capability != PermissionCapability::screenRecording) return nullptr;
      return std::make_unique<ScreenRecordingGrantMonitor>(platform::seconds(1));
    };
  if (!grantedPendingRelaunch_)
    grantedPendingRelaunch_ = [](PermissionCapability capability) {
      if (capability == PermissionCapability::screenRecording)
        ScreenRecordingRequestSession::shared().markGrantedPendingRelaunch();
    };
  if (!showGrantedToast_)
    showGrantedToast_ = [](Screen screen) { RuntimeToastPresenter::shared().present(grantedToastContent(), screen); };
  if (!showRelaunchRequiredToast_)
    showRelaunchRequiredToast_ = [](Screen screen) {
      RuntimeToastPresenter::shared().present(relaunchRequiredToastContent(), screen);
    };
  if (!requestAccess_) requestAccess_ = [](PermissionCapability capability) { capability.request(); };
  if (!openSettings_)
    openSettings_ = [](PermissionCapability capability) {
      openSystemSettingsPane(std::string(capability.settingsURLString()));
    };
  if (!shouldListBeforeOpeningPane_)
    shouldListBeforeOpeningPane_ = [] {
      // Who works by keyboard or VoiceOver cannot drag the card, so the request lists the program first.
      constexpr uint32_t keyDown = 10;
      return workspace().isVoiceOverEnabled() || ui::Window::currentEventType() == keyDown;
    };
  if (!isGranted_) isGranted_ = [](PermissionCapability capability) { return capability.isGranted(); };
  if (!isPromptOnScreen_) isPromptOnScreen_ = &isFloatingPromptVisible;

  // Gives the frontmost flag a real value now, since the observer below reports only later
  // activations.
  updateSystemSettingsFrontmost();
  tracker_->frameDidChange = weakly(self_, [](PermissionFlowController& c, Rect frame) {
    if (c.panel_) c.positionPanel(*c.panel_, frame);
  });
  // This ending is not silent, so the close notification goes out, but the previous application is
  // not brought back. end() calls the tracker's stop() from within this callback.
  tracker_->trackingDidFinish = weakly(self_, [](PermissionFlowController& c) { c.end("hidden", false, false); });
  activationObserver_ = workspace().notificationCenter().addObserver(
      platform::Workspace::kDidActivateApplication,
      weakly(self_, [](PermissionFlowController& c, const platform::Notification&) { c.applicationDidActivate(); }));
}

// Nulls the cell first, so nothing that stop() or cancelFlight() triggers can call back into a
// half-destroyed controller. It does not go through end(): no dismissal is recorded and no close
// notification is posted.
PermissionFlowController::~PermissionFlowController() {
  *self_ = nullptr;
  tracker_->stop();
  if (panel_) panel_->cancelFlight();
}

// Null both when no flow runs and when the controller was destroyed, even if a running callback
// still holds its cell.
PermissionFlowController* PermissionFlowController::activeFlow() {
  auto locked = activeFlowSlot().lock();
  return locked ? *locked : nullptr;
}

ProductAnalytics& PermissionFlowController::productAnalytics() const {
  return productAnalytics_ ? *productAnalytics_ : ProductAnalytics::shared();
}

// An application dropped by the user wins over the running program. Otherwise "/Apps/Foo.app" is
// returned as it is, "/Apps/Foo.app/" has an empty filename and yields its parent "/Apps/Foo.app",
// and a bare executable's directory yields nothing.
std::optional<std::filesystem::path> PermissionFlowController::appBundleURL() const {
  if (!droppedApps_.get().empty()) return droppedApps_.get().front();
  const std::filesystem::path bundle = platform::Platform::current().processLauncher->mainBundlePath().lexically_normal();
  if (bundle.extension() == ".app") return bundle;
  // A bundle path written with a trailing separator still names the bundle.
  if (bundle.filename().empty() && bundle.parent_path().extension() == ".app") return bundle.parent_path();
  return std::nullopt;
}

void PermissionFlowController::begin(PermissionCapability capability, const std::string& source,
                                     std::optional<Rect> anchorFrame) {
  // A replaced flow ends silently and without restoring its previous application, because the new
  // flow's panel follows at once and an observer of the close would react to a gap that is not
  // there.
  if (PermissionFlowController* other = activeFlow(); other && other != this) other->end("flow_replaced", false, true);
  if (isPanelVisible()) end("flow_replaced", false, true);
  // The end() above did not clear previousApp_, and System Settings is never remembered. A second
  // flow begun while Settings is in front therefore still returns to the application the first one
  // started from.
  rememberPreviousApp();
  currentCapability_.set(capability);
  source_ = source;
  productAnalytics().recordPermissionRequested(capability, source, "open_settings");
  // Set after the end() calls, since end() resets it, and before showGuidePanel(), which reads it.
  launchRect_ = anchorFrame;
  // Asked before Settings opens, while the event that started the flow can still be the current
  // one.
  if (shouldListBeforeOpeningPane_()) requestAccess_(capability);
  openSettings_(capability);
  activeFlowSlot() = self_;
  // The panel must exist before the tracker starts, because frame changes that arrive without a
  // panel are dropped.
  showGuidePanel();
  tracker_->start();
  // Screen recording needs the monitor because checkForGrant() refuses that capability, so the
  // timer would never finish its flow.
  if (capability == PermissionCapability::screenRecording) startRelaunchMonitor(capability);
  else startGrantTimer();
}

// Chooses the first position from what is known: a tracked settings frame, else the launch
// rectangle, else the centre of the screen. In the launch rectangle case launchRect_ is kept, so
// the first tracked frame makes the panel fly from there.
void PermissionFlowController::showGuidePanel() {
  if (!panel_)
    panel_ = std::make_unique<SettingsGuidePanel>(
        makePermissionFlowPanelView(*this), weakly(self_, [](PermissionFlowController& c) { c.panelDidInteract(); }));
  if (tracker_->lastKnownFrame()) {
    positionPanel(*panel_, *tracker_->lastKnownFrame());
  } else if (!launchRect_) {
    panel_->center();
    panel_->orderFrontRegardless();
  } else {
    panel_->showNearLaunchRect(*launchRect_);
  }
  if (panel_->isVisible() && currentCapability_.get())
    productAnalytics().recordPermissionGuideViewed(*currentCapability_.get(), "system_settings_guide", source_);
}

void PermissionFlowController::positionPanel(SettingsGuidePanel& panel, const Rect& settingsFrame) {
  if (launchRect_) {
    // The exchange consumes the rectangle, so one flow flies at most once; later frames only move
    // the panel or redirect the flight.
    const Rect from = *std::exchange(launchRect_, std::nullopt);
    panel.fly(from, settingsFrame);
    return;
  }
  const Rect target = panel.guideFrame(settingsFrame);
  // Settings may be moved while the panel is in the air; changing the target lets the flight go on
  // instead of jumping to its end.
  if (panel.isFlying()) {
    panel.retargetFlight(target);
    return;
  }
  panel.cancelFlight();
  panel.setFrame(target);
  panel.setAlphaValue(1);
  panel.orderFrontRegardless();
}

// The order matters: activating Settings can cover the panel, so the panel is raised afterwards.
void PermissionFlowController::panelDidInteract() {
  activateSystemSettings();
  if (panel_) panel_->orderFrontRegardless();
}

// Repeats checkForGrant() for as long as the flow lasts. applicationDidActivate() runs the same
// check, so a grant can be noticed between two ticks.
void PermissionFlowController::startGrantTimer() {
  // Tolerance 0.125 s on the system; the loop fires on time.
  grantTimer_ = platform::Platform::current().mainLoop->every(
      platform::seconds(grantCheckInterval), weakly(self_, [](PermissionFlowController& c) { c.checkForGrant(); }));
}

void PermissionFlowController::startRelaunchMonitor(PermissionCapability capability) {
  if (relaunchMonitor_) relaunchMonitor_->stop();
  relaunchMonitor_ = makeRelaunchGrantMonitor_(capability);
  // The capability is captured so that relaunchGrantDetected() can discard a report that no longer
  // matches the current flow.
  if (relaunchMonitor_)
    relaunchMonitor_->start(
        weakly(self_, [capability](PermissionFlowController& c) { c.relaunchGrantDetected(capability); }));
}

PermissionFlowController::Screen PermissionFlowController::panelScreen() const {
  return panel_ ? panel_->screen() : std::nullopt;
}

// Called from both the timer and application activation. end() removes the panel, so after a grant
// the visibility test stops a second call, and the analytics entry and toast come once.
void PermissionFlowController::checkForGrant() {
  if (!isPanelVisible()) return;
  const auto capability = currentCapability_.get();
  if (!capability || *capability == PermissionCapability::screenRecording) return;
  if (!isGranted_(*capability)) return;
  productAnalytics().recordPermissionStatusChange(*capability, ProductAnalytics::PermissionStatus::granted,
                                                  "permission_flow");
  // Read before end(), which gives the panel away; afterwards panelScreen() would yield no screen
  // for the toast.
  const Screen screen = panelScreen();
  end("permission_granted", true, false);
  showGrantedToast_(screen);
}

void PermissionFlowController::relaunchGrantDetected(PermissionCapability capability) {
  if (!isPanelVisible()) return;
  if (currentCapability_.get() != capability || capability != PermissionCapability::screenRecording) return;
  const Screen screen = panelScreen();
  // The monitor is moved out of relaunchMonitor_ before end() runs, since end() would otherwise
  // destroy it on the spot, possibly inside its own callback. The posted empty lambda merely holds
  // the last reference until the loop runs it.
  if (relaunchMonitor_) relaunchMonitor_->stop();
  // The monitor may be running this very callback; it goes after the current turn.
  if (auto monitor = std::shared_ptr<RelaunchGrantMonitoring>(std::move(relaunchMonitor_)))
    platform::Platform::current().mainLoop->post([monitor] {});
  grantedPendingRelaunch_(capability);
  productAnalytics().recordPermissionStatusChange(capability, ProductAnalytics::PermissionStatus::grantedPendingRelaunch,
                                                  "permission_flow");
  end("permission_granted", true, false);
  showRelaunchRequiredToast_(screen);
}

// May be called with no flow running: wasShowing is then false, so nothing is recorded or posted.
// currentCapability_ is left set, which keeps reopenSystemSettings() usable.
// `restoringPreviousApp` also decides whether previousApp_ is forgotten.
void PermissionFlowController::end(const std::string& reason, bool restoringPreviousApp, bool silently) {
  // Taken first, because the dismissal record and the notification both depend on it after the
  // panel has gone.
  const bool wasShowing = isPanelVisible();
  if (wasShowing && currentCapability_.get())
    productAnalytics().recordPermissionGuideDismissed(*currentCapability_.get(), "system_settings_guide", reason);
  grantTimer_.cancel();
  if (relaunchMonitor_) {
    relaunchMonitor_->stop();
    relaunchMonitor_.reset();
  }
  tracker_->stop();
  if (panel_) {
    panel_->cancelFlight();
    panel_->close();
    // A click on the panel may be what ends the flow: the window goes after the current turn.
    std::shared_ptr<SettingsGuidePanel> closed(std::move(panel_));
    platform::Platform::current().mainLoop->post([closed] {});
  }
  launchRect_.reset();
  // The slot is cleared only if it names this controller, so ending an idle one does not
  // unregister another's flow.
  if (activeFlow() == this) activeFlowSlot().reset();
  // Posted after the panel and the slot are cleared, so an observer that asks for the active flow
  // finds this one gone.
  if (wasShowing && !silently) platform::Platform::current().notifications->post(guidePanelDidCloseNotification);
  if (restoringPreviousApp) restorePreviousApp();
}

void PermissionFlowController::rememberPreviousApp() {
  auto front = workspace().frontmostApplication();
  // An application without a bundle identifier compares unequal to Settings and is still
  // remembered, by its process identifier alone.
  if (!front || front->bundleIdentifier() == std::optional<std::string>(settingsBundleIdentifier)) return;
  previousApp_ = PreviousApp{front->processIdentifier(), front->bundleIdentifier()};
}

// Tries the process first, then the bundle. If the application ran as process 500 and was reopened
// as 620, the lookup of 500 fails and the bundle identifier finds 620. While a floating prompt is
// on screen nothing is activated, yet the memory is cleared all the same.
void PermissionFlowController::restorePreviousApp() {
  if (!isPromptOnScreen_() && previousApp_) {
    auto app = workspace().runningApplication(previousApp_->pid);
    if ((!app || app->isTerminated()) && previousApp_->bundleIdentifier) {
      auto candidates = workspace().runningApplications(*previousApp_->bundleIdentifier);
      app = candidates.empty() ? nullptr : candidates.front();
    }
    if (app && !app->isTerminated()) app->activate();
  }
  previousApp_.reset();
}

// Opens the pane again within the same flow: the timer, monitor and tracker are left as they are.
// The request is recorded with the guide as its source, not with source_.
void PermissionFlowController::reopenSystemSettings() {
  const auto capability = currentCapability_.get();
  if (!capability) return;
  productAnalytics().recordPermissionRequested(*capability, "system_settings_guide", "open_settings");
  openSettings_(*capability);
  if (panel_) panel_->orderFrontRegardless();
}

// The flag is updated first, so that it is current when a detected grant ends the flow.
void PermissionFlowController::applicationDidActivate() {
  updateSystemSettingsFrontmost();
  checkForGrant();
}

void PermissionFlowController::updateSystemSettingsFrontmost() {
  auto front = workspace().frontmostApplication();
  // With no frontmost application the flag becomes false.
  isSystemSettingsFrontmost_.set(front && front->bundleIdentifier() == std::optional<std::string>(settingsBundleIdentifier));
}

// A text that is not a URL is logged and leaves Settings untouched. If Settings is not yet running
// when activateSystemSettings() looks for it, that call finds no instance and does nothing.
void PermissionFlowController::openSystemSettingsPane(const std::string& paneURL) {
  if (!isURLText(paneURL)) {
    Logger::log("[SystemSettingsNavigator] Not a System Settings URL: " + paneURL, LogLevel::error);
    return;
  }
  // Whether the pane opened is not examined: System Settings comes forward when it runs.
  (void)workspace().openURL(paneURL);
  activateSystemSettings();
}

RuntimeToastContent PermissionFlowController::grantedToastContent() {
  return RuntimeToastContent(RuntimeToastContent::Kind::done,
                             appshell::localized("permission.flow.granted", "Permission granted"));
}

// Shares its title with the plain grant toast; the extra line and the reopen action are what tell
// the user that the grant is not yet in effect.
RuntimeToastContent PermissionFlowController::relaunchRequiredToastContent() {
  const std::string line = AppDisplayName::format(appshell::localized(
      "permission.flow.relaunchRequired", "%@ can use it once it reopens.",
      "Permission flow toast: the grant applies after the app reopens; %@ is the app name"));
  return RuntimeToastContent(RuntimeToastContent::Kind::done,
                             appshell::localized("permission.flow.granted", "Permission granted"), line,
                             RuntimeToastContent::OpenTarget::relaunchApp(),
                             appshell::localized("permission.flow.reopenApp", "Click to reopen"));
}

// All three conditions must hold for the same window, so a floating panel that cannot become key
// does not count, nor does a key window at another level. By default restorePreviousApp() relies
// on this.
bool PermissionFlowController::isFloatingPromptVisible() {
  for (const ui::Window* window : ui::Window::allWindows())
    if (window->isVisible() && window->canBecomeKeyWindow() && window->level() == ui::kFloatingWindowLevel) return true;
  return false;
}

}  // namespace quillmere
