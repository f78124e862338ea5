/*
 * Keeps the two shared presenters in function-local slots, builds their windows on demand and
 * wires each window's hooks back to its presenter. Starting the permission hides the window with
 * orderOut, while dismissing it goes through close; the onDidClose hook clears the set-aside flag
 * or settles the screen-recording prompt. The screen-recording presenter borrows the onboarding
 * presenter's flow controller, so it has to be created after that presenter and destroyed before
 * it.
 */
#include "kit/permissions/PermissionOnboardingWindow.h"

#include "core/services/AppPreferences.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/permissions/PermissionGrantState.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {
std::unique_ptr<PermissionOnboardingWindow>& onboardingSlot() {
  static std::unique_ptr<PermissionOnboardingWindow> slot;
  // Registered once, on first use. Both slots register the same reset, and a repeated one merely
  // finds them empty.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("PermissionOnboardingWindow", [] { PermissionOnboardingWindow::resetShared(); });
  return slot;
}
std::unique_ptr<ScreenRecordingPermissionWindow>& screenRecordingSlot() {
  static std::unique_ptr<ScreenRecordingPermissionWindow> slot;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("PermissionOnboardingWindow", [] { PermissionOnboardingWindow::resetShared(); });
  return slot;
}
}  // namespace

// ---- PermissionOnboardingWindow ---------------------------------------------------------------------------

PermissionOnboardingWindow::PermissionOnboardingWindow() : flowController_(std::make_unique<PermissionFlowController>()) {}

// window_ is declared after flowController_, so it is destroyed first, while the controller it was
// built on still exists.
PermissionOnboardingWindow::~PermissionOnboardingWindow() = default;

PermissionOnboardingWindow& PermissionOnboardingWindow::shared() {
  auto& slot = onboardingSlot();
  if (!slot) slot = std::make_unique<PermissionOnboardingWindow>();
  return *slot;
}

bool PermissionOnboardingWindow::hasShared() { return static_cast<bool>(onboardingSlot()); }

// The screen-recording presenter goes first because it holds a plain reference to the controller
// owned by the onboarding presenter.
void PermissionOnboardingWindow::resetShared() {
  screenRecordingSlot().reset();
  onboardingSlot().reset();
}

bool PermissionOnboardingWindow::isPresenting() const { return isWindowVisible() || flowController_->isPanelVisible(); }

OnboardingWindow& PermissionOnboardingWindow::window() {
  if (!window_) {
    // The hooks act on the shared presenter, which owns this window for the life of the process.
    auto onAuthorize = [this] {
      // Set before the window is hidden, so whatever runs during orderOut already sees it as set
      // aside.
      isSetAsideForGuide_ = true;
      if (window_) {
        window_->recordDismissal("authorization_started");
        window_->orderOut();
      }
    };
    auto onClose = [this] {
      if (window_) {
        window_->recordDismissal("closed");
        window_->close();
      }
    };
    window_ = std::make_unique<OnboardingWindow>(*flowController_, PermissionWindowContent::onboarding(), onAuthorize, onClose);
    window_->onDidClose = [this] { isSetAsideForGuide_ = false; };
  }
  return *window_;
}

void PermissionOnboardingWindow::show() {
  // While the guide panel is up the call does nothing, and the set-aside flag keeps its value.
  if (flowController_->isPanelVisible()) return;
  OnboardingWindow& w = window();
  isSetAsideForGuide_ = false;
  PermissionGrantState::shared().refresh();
  w.present();
}

void PermissionOnboardingWindow::close(const std::string& reason) {
  if (!window_) return;
  window_->recordDismissal(reason);
  window_->close();
}

// ---- ScreenRecordingPermissionWindow ----------------------------------------------------------------------

ScreenRecordingPermissionWindow::ScreenRecordingPermissionWindow(PermissionFlowController& flowController,
                                                                 std::function<void()> turnContentsOff,
                                                                 ProductAnalytics* productAnalytics)
    : flowController_(flowController),
      turnContentsOff_(turnContentsOff ? std::move(turnContentsOff)
                                       : std::function<void()>([] { AppPreferences::setDockPreviewThumbnailsEnabled(false); })),
      productAnalytics_(productAnalytics) {}

// The window's hooks hold this cell weakly. Blanking it makes a hook that has locked it stop at
// its null check instead of using a destroyed presenter.
ScreenRecordingPermissionWindow::~ScreenRecordingPermissionWindow() { *self_ = nullptr; }

ScreenRecordingPermissionWindow& ScreenRecordingPermissionWindow::shared() {
  auto& slot = screenRecordingSlot();
  if (!slot) slot = std::make_unique<ScreenRecordingPermissionWindow>(PermissionOnboardingWindow::shared().flowController());
  return *slot;
}

ProductAnalytics& ScreenRecordingPermissionWindow::analytics() const {
  return productAnalytics_ ? *productAnalytics_ : ProductAnalytics::shared();
}

OnboardingWindow& ScreenRecordingPermissionWindow::window() {
  if (!window_) {
    std::weak_ptr<ScreenRecordingPermissionWindow*> weak = self_;
    auto onAuthorize = [weak] {
      auto self = weak.lock();
      if (!self || !*self) return;
      ScreenRecordingPermissionWindow& presenter = **self;
      // Marked before the window goes, so resolvePrompt leaves the requesting feature on from
      // here.
      if (presenter.prompt_) presenter.prompt_->isAllowed = true;
      if (presenter.window_) {
        presenter.window_->recordDismissal("authorization_started");
        presenter.window_->orderOut();
      }
    };
    auto onClose = [weak] {
      auto self = weak.lock();
      if (!self || !*self || !(*self)->window_) return;
      (*self)->window_->recordDismissal("closed");
      (*self)->window_->close();
    };
    window_ = std::make_unique<OnboardingWindow>(flowController_, PermissionWindowContent::screenRecording(), onAuthorize,
                                                 onClose, productAnalytics_);
    window_->onDidClose = [weak] {
      if (auto self = weak.lock(); self && *self) (*self)->resolvePrompt();
    };
  }
  return *window_;
}

void ScreenRecordingPermissionWindow::show(ScreenRecordingRequestOrigin origin, std::function<void()> turnContentsOff) {
  const bool visible = window_ && window_->isVisible();
  // A prompt left by a hidden window, such as an allowed one after orderOut, must not carry over
  // into a new request.
  if (!visible) prompt_.reset();
  // True only while the window is open, since the prompt was dropped otherwise. Example: a toggle
  // asks, then another origin asks with the window still open; the prompt keeps the toggle origin
  // and the first switch-off, so closing still turns the toggle's feature off.
  const bool pendingToggle =
      prompt_ && !prompt_->isAllowed && prompt_->origin == ScreenRecordingRequestOrigin::toggle;
  // A toggle's request still waiting keeps its origin and its own switch-off.
  if (!(visible && pendingToggle)) requesterTurnOff_ = std::move(turnContentsOff);
  prompt_ = ScreenRecordingPermissionPrompt{pendingToggle ? ScreenRecordingRequestOrigin::toggle : origin, false};
  OnboardingWindow& w = window();
  w.analyticsSource = origin == ScreenRecordingRequestOrigin::toggle ? "feature_toggle" : "settings";
  w.present();
}

// Only an unanswered toggle request is undone; an allowed one, or one from another origin, just
// clears the state.
void ScreenRecordingPermissionWindow::resolvePrompt() {
  if (prompt_ && !prompt_->isAllowed && prompt_->origin == ScreenRecordingRequestOrigin::toggle) {
    // The requester's own switch-off takes precedence. Only the fallback records the setting
    // change, so a requester's callback is not reported from here.
    if (requesterTurnOff_) {
      requesterTurnOff_();
    } else {
      turnContentsOff_();
      analytics().recordSettingChanged(ProductAnalytics::TrackedSetting::dockWindowContentsEnabled, false, "permission_window");
    }
  }
  requesterTurnOff_ = nullptr;
  prompt_.reset();
}

}  // namespace quillmere
