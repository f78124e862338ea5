/*
 * Shows the permission guide in a floating window that follows its content's height, and reports
 * when it is seen and dismissed. Presenting places the window, orders it front, activates the
 * application and posts a notification. Hiding and closing both record the dismissal while the
 * window is still visible; closing_ keeps the two paths from reporting the same dismissal twice.
 * The settings frame provider is shared by all windows and only influences placement.
 */
#include "kit/permissions/OnboardingWindow.h"

#include <cmath>

#include "kit/analytics/ProductAnalytics.h"
#include "kit/vocabulary/Localized.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingView.h"
#include "kit/ui/PromptWindowGlassView.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {
// The reference gives the setter and position() the same static object. It is empty until a
// provider is set, and position() then centres the window.
OnboardingWindow::SettingsWindowFrame& settingsFrameProvider() {
  static OnboardingWindow::SettingsWindowFrame provider;
  return provider;
}

// Does nothing while no platform or no notification centre is installed.
void post(const char* name) {
  if (platform::Platform::installed() && platform::Platform::current().notifications)
    platform::Platform::current().notifications->post(name);
}
}  // namespace

void OnboardingWindow::setSettingsWindowFrameProvider(SettingsWindowFrame provider) {
  settingsFrameProvider() = std::move(provider);
}

OnboardingWindow::OnboardingWindow(PermissionFlowController& flowController, PermissionWindowContent content,
                                   std::function<void()> onAuthorize, std::function<void()> onClose,
                                   ProductAnalytics* productAnalytics)
    : ui::Window(platform::Rect{0, 0, width, 1}, ui::kTitled | ui::kClosable | ui::kFullSizeContentView),
      flowController_(flowController),
      content_(std::move(content)),
      onAuthorize_(std::move(onAuthorize)),
      onClose_(std::move(onClose)),
      productAnalytics_(productAnalytics) {
  setTitle(appshell::localized(content_.windowTitleKey, "Permissions", "Permission window title"));
  setTitleVisibility(ui::TitleVisibility::hidden);
  setTitlebarAppearsTransparent(true);
  setLevel(ui::kFloatingWindowLevel);
  for (auto button : {ui::WindowButton::close, ui::WindowButton::miniaturize, ui::WindowButton::zoom})
    setButtonHidden(button, true);
  // The initial height of 1 lasts until installContent() measures the view. Centring comes
  // afterwards because it needs the final size.
  installContent();
  center();
}

OnboardingWindow::~OnboardingWindow() { *self_ = nullptr; }

ProductAnalytics& OnboardingWindow::analytics() const {
  return productAnalytics_ ? *productAnalytics_ : ProductAnalytics::shared();
}

void OnboardingWindow::installContent() {
  // The view's height callback may run late, so it holds the weak handle: the lock fails once the
  // handle is gone, and a null pointer inside marks a window being destroyed.
  std::weak_ptr<OnboardingWindow*> weak = self_;
  PermissionOnboardingView view{&flowController_, content_, onAuthorize_, onClose_,
                                [weak](double height) {
                                  if (auto self = weak.lock(); self && *self) (*self)->adaptHeight(height);
                                },
                                &PermissionGrantState::shared()};
  // The glass fills the window behind the view and follows its size.
  ui::View glass = ui::PlatformViewRepresentable([] { return std::make_unique<PromptWindowGlassView>(); });
  auto& host = setContentRootView(ui::View(view).background(glass));
  // Sets the first height from the layout; later changes arrive through adaptHeight().
  setContentSize({width, host.fittingSize().height});
}

void OnboardingWindow::adaptHeight(double contentHeight) {
  // The negated comparison also rejects NaN, for which every comparison is false; isfinite rejects
  // infinity.
  if (!(contentHeight > 0) || !std::isfinite(contentHeight)) return;
  const platform::Rect current = frame();
  // Differences of up to half a point are ignored, so a change from 400 to 400.4 does not resize
  // the window while 401 does.
  if (std::abs(current.height() - contentHeight) <= 0.5) return;
  // The left and top edges stay where they were (AppKit's y grows upwards).
  setFrame({current.minX(), current.maxY() - contentHeight, width, contentHeight});
}

void OnboardingWindow::position() {
  // Two things can be absent, the provider itself and the frame it returns; both lead to the
  // centre call below. With a frame whose middle is at x 600, a window 400 wide starts at x 400.
  if (auto& provider = settingsFrameProvider()) {
    if (auto settings = provider()) {
      const platform::Rect f = frame();
      setFrameOrigin({settings->midX() - f.width() / 2, settings->midY() - f.height() / 2});
      return;
    }
  }
  center();
}

void OnboardingWindow::present() {
  // Placed before it is shown, so the window does not appear in one spot and then jump.
  position();
  makeKeyAndOrderFront();
  platform::Platform::current().ownApplication->activate(true);
  post(didShowNotification);
}

void OnboardingWindow::recordDismissal(const std::string& reason) {
  // Must run before the window is hidden: an invisible window records nothing, which also keeps a
  // close after a hide from counting twice.
  if (!isVisible()) return;
  for (PermissionCapability capability : content_.capabilities)
    analytics().recordPermissionGuideDismissed(capability, "permission_window", reason);
}

void OnboardingWindow::makeKeyAndOrderFront() {
  ui::Window::makeKeyAndOrderFront();
  // Checked after the platform call, so a view is recorded only if the window really came up.
  if (!isVisible()) return;
  for (PermissionCapability capability : content_.capabilities)
    analytics().recordPermissionGuideViewed(capability, "permission_window", analyticsSource);
}

void OnboardingWindow::postHide() { post(didHideNotification); }

void OnboardingWindow::orderOut() {
  // During close() this only hides, since close() records and announces by itself.
  if (closing_) {
    ui::Window::orderOut();
    return;
  }
  recordDismissal("hidden");
  ui::Window::orderOut();
  postHide();
}

void OnboardingWindow::close() {
  recordDismissal("closed");
  // The platform close hides through orderOut, which must not record or announce a second time.
  closing_ = true;
  ui::Window::close();
  // Reset before the callback, so a handler that hides or closes the window again takes the normal
  // path.
  closing_ = false;
  if (onDidClose) onDidClose();
  postHide();
}

// Cancelling goes through close(), so it is recorded with the reason "closed"; true marks the
// event as handled.
bool OnboardingWindow::cancelOperation() {
  close();
  return true;
}

}  // namespace quillmere
