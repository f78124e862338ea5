// PermissionOnboardingWindow and ScreenRecordingPermissionWindow: the two presenters of the permission
// windows, each owning one OnboardingWindow built on first need and kept for the process. The onboarding
// window asks for Accessibility (and, sandboxed, the helper script); it is set aside while the guide panel
// of its flow is on screen. The screen-recording window asks for Screen Recording and switches the
// requesting feature off again when it closes without the user having started the permission.
// Both share the one PermissionFlowController, created with the onboarding presenter. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/services/ScreenRecordingPermission.h"
#include "kit/permissions/OnboardingWindow.h"
#include "kit/permissions/PermissionFlowController.h"
#include "kit/permissions/PermissionWindowPresenting.h"

namespace quillmere {

class PermissionOnboardingWindow final : public PermissionWindowPresenting {
 public:
  PermissionOnboardingWindow();
  ~PermissionOnboardingWindow() override;

  static PermissionOnboardingWindow& shared();
  static bool hasShared();
  // Drops the shared presenters with their windows and flow (the end of a scripted run).
  static void resetShared();

  PermissionFlowController& flowController() { return *flowController_; }
  OnboardingWindow* loadedWindow() const { return window_.get(); }

  // ---- PermissionWindowPresenting
  bool isSetAsideForGuide() const override { return isSetAsideForGuide_; }
  bool isPresenting() const override;
  bool isGuidePanelVisible() const override { return flowController_->isPanelVisible(); }
  void checkGuideForGrant() override { flowController_->checkForGrant(); }
  void show() override;
  void close(const std::string& reason) override;

  bool isWindowVisible() const { return window_ && window_->isVisible(); }

 private:
  OnboardingWindow& window();

  std::unique_ptr<PermissionFlowController> flowController_;
  std::unique_ptr<OnboardingWindow> window_;
  bool isSetAsideForGuide_{false};
};

struct ScreenRecordingPermissionPrompt {
  ScreenRecordingRequestOrigin origin{ScreenRecordingRequestOrigin::allowButton};
  bool isAllowed{false};
  friend bool operator==(const ScreenRecordingPermissionPrompt&, const ScreenRecordingPermissionPrompt&) = default;
};

class ScreenRecordingPermissionWindow {
 public:
  // No switch-off: the Dock previews' window contents go off.
  explicit ScreenRecordingPermissionWindow(PermissionFlowController& flowController, std::function<void()> turnContentsOff = {},
                                           ProductAnalytics* productAnalytics = nullptr);
  ~ScreenRecordingPermissionWindow();

  static ScreenRecordingPermissionWindow& shared();

  void show(ScreenRecordingRequestOrigin origin, std::function<void()> turnContentsOff = {});
  const std::optional<ScreenRecordingPermissionPrompt>& prompt() const { return prompt_; }
  OnboardingWindow* loadedWindow() const { return window_.get(); }

 private:
  OnboardingWindow& window();
  void resolvePrompt();
  ProductAnalytics& analytics() const;

  PermissionFlowController& flowController_;
  std::function<void()> turnContentsOff_;
  ProductAnalytics* productAnalytics_;
  std::unique_ptr<OnboardingWindow> window_;
  std::optional<ScreenRecordingPermissionPrompt> prompt_;
  std::function<void()> requesterTurnOff_;
  std::shared_ptr<ScreenRecordingPermissionWindow*> self_{std::make_shared<ScreenRecordingPermissionWindow*>(this)};
};

}  // namespace quillmere
