// OnboardingWindow: the small floating permission window: the onboarding view on a glass background,
// 340 points wide, fitting its height to the view; it records the permission guide's analytics and
// announces when it is shown ("QuillmerePermissionOnboardingDidShow") or hidden ("...DidHide").
//
// Placement next to the settings window goes through a process-wide hook that the composition root
// installs (the settings window lives above this layer); without one the window is centred. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/permissions/PermissionWindowContent.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/ui/Window.h"

namespace quillmere {

class PermissionFlowController;
class ProductAnalytics;

class OnboardingWindow final : public platform::ui::Window {
 public:
  static constexpr double width = 340;
  static constexpr const char* didShowNotification = MenuBarIconNotifications::permissionOnboardingDidShow;
  static constexpr const char* didHideNotification = MenuBarIconNotifications::permissionOnboardingDidHide;

  // The visible settings window's frame (AppKit coordinates), if any.
  using SettingsWindowFrame = std::function<std::optional<platform::Rect>()>;
  static void setSettingsWindowFrameProvider(SettingsWindowFrame provider);

  OnboardingWindow(PermissionFlowController& flowController, PermissionWindowContent content, std::function<void()> onAuthorize,
                   std::function<void()> onClose, ProductAnalytics* productAnalytics = nullptr);
  ~OnboardingWindow() override;

  const PermissionWindowContent& content() const { return content_; }
  PermissionFlowController& flowController() const { return flowController_; }
  std::string analyticsSource{"permission_window"};
  std::function<void()> onDidClose;

  // Only while visible: one dismissal per listed capability.
  void recordDismissal(const std::string& reason);
  void adaptHeight(double contentHeight);
  // Centred on the visible settings window, else on the screen.
  void position();
  // Shows it in front, activates the program and posts the show notification.
  void present();

  void makeKeyAndOrderFront() override;
  void orderOut() override;
  void close() override;
  bool cancelOperation() override;

 private:
  void installContent();
  ProductAnalytics& analytics() const;
  void postHide();

  PermissionFlowController& flowController_;
  PermissionWindowContent content_;
  std::function<void()> onAuthorize_;
  std::function<void()> onClose_;
  ProductAnalytics* productAnalytics_;
  bool closing_{false};
  std::shared_ptr<OnboardingWindow*> self_{std::make_shared<OnboardingWindow*>(this)};
};

}  // namespace quillmere
