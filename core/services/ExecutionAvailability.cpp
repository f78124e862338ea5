#include "core/services/ExecutionAvailability.h"

#include "core/services/AppPreferences.h"
#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

using platform::Platform;

namespace {

bool accessibilityTrusted(bool prompt) {
  if (!Platform::installed() || !Platform::current().accessibility) return false;
  return Platform::current().accessibility->isProcessTrusted(prompt);
}

platform::WindowServer* windowServer() {
  return Platform::installed() ? Platform::current().windowServer : nullptr;
}

const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

ExecutionAvailabilityController::ExecutionAvailabilityController() : ExecutionAvailabilityController(Dependencies{}) {}

ExecutionAvailabilityController::ExecutionAvailabilityController(Dependencies dependencies)
    : isUserEnabledProvider_(std::move(dependencies.isUserEnabledProvider)),
      isAccessibilityTrustedProvider_(std::move(dependencies.isAccessibilityTrustedProvider)),
      isPostEventGrantedProvider_(std::move(dependencies.isPostEventGrantedProvider)),
      backendProvider_(std::move(dependencies.backendProvider)),
      notificationCenter_(dependencies.notificationCenter) {
  if (!isUserEnabledProvider_) isUserEnabledProvider_ = [] { return AppPreferences::isEnabled(); };
  if (!isAccessibilityTrustedProvider_) isAccessibilityTrustedProvider_ = [] { return accessibilityTrusted(false); };
  if (!isPostEventGrantedProvider_) {
    isPostEventGrantedProvider_ = [] { return windowServer() && windowServer()->preflightPostEvent(); };
  }
  if (!backendProvider_) backendProvider_ = [] { return WindowControlBackend::current(); };
}

ExecutionAvailabilityController& ExecutionAvailabilityController::shared() {
  static ExecutionAvailabilityController controller;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("ExecutionAvailabilityController", [] { resetShared(); });
  return controller;
}

platform::NotificationCenter* ExecutionAvailabilityController::notificationCenter() const {
  if (notificationCenter_) return notificationCenter_;
  return Platform::installed() ? Platform::current().notifications : nullptr;
}

void ExecutionAvailabilityController::start() {
  if (defaultsObserver_.isActive()) return;
  if (auto* center = notificationCenter()) {
    // The token is a member: destroying the controller removes the observer, so `this` stays valid.
    defaultsObserver_ = center->addObserver(platform::UserDefaultsSystem::kDidChangeNotification,
                                            [this](const platform::Notification& notification) {
                                              auto store = AppPreferences::defaults();
                                              if (!notification.object || notification.object != store.get()) return;
                                              refresh();
                                            });
  }
  refresh();
}

void ExecutionAvailabilityController::resetShared() {
  auto& controller = shared();
  controller.defaultsObserver_ = {};
  controller.observedInputs_.reset();
}

void ExecutionAvailabilityController::refresh() {
  bool trusted = isAccessibilityTrustedProvider_();
  bool enabled = isUserEnabledProvider_();
  WindowControlBackend backend = backendProvider_();
  bool postEvent = backend == WindowControlBackend::systemEvents ? isPostEventGrantedProvider_() : false;
  ObservedInputs inputs{enabled, trusted,
                        EventTapAccess::make(backend == WindowControlBackend::accessibility, trusted, postEvent)};
  if (!observedInputs_) {
    observedInputs_ = inputs;
    return;
  }
  if (*observedInputs_ == inputs) return;
  observedInputs_ = inputs;
  Logger::info([&] {
    return std::string("[ExecutionAvailability] enabled=") + text(inputs.isUserEnabled) +
           " accessibility=" + text(inputs.isAccessibilityTrusted) + " listen=" + text(inputs.eventTapAccess.canListen) +
           " intercept=" + text(inputs.eventTapAccess.canIntercept);
  });
  if (auto* center = notificationCenter()) center->post(didChangeNotification, this);
}

bool ExecutionAvailabilityController::isUserEnabled() const {
  if (defaultsObserver_.isActive() && observedInputs_) return observedInputs_->isUserEnabled;
  return isUserEnabledProvider_();
}

EventTapAccess ExecutionAvailabilityController::currentEventTapAccess() const {
  bool trusted = isAccessibilityTrustedProvider_();
  WindowControlBackend backend = backendProvider_();
  if (backend == WindowControlBackend::accessibility) return EventTapAccess::make(true, trusted, false);
  return EventTapAccess::make(false, trusted, isPostEventGrantedProvider_());
}

std::optional<PermissionCapability> PermissionCapability::fromRawValue(std::string_view rawValue) {
  if (rawValue == "accessibility") return PermissionCapability(accessibility);
  if (rawValue == "screenRecording") return PermissionCapability(screenRecording);
  return std::nullopt;
}

std::string_view PermissionCapability::titleKey() const {
  return value_ == accessibility ? "permission.accessibility.title" : "permission.screenRecording.title";
}
std::string_view PermissionCapability::descriptionKey() const {
  return value_ == accessibility ? "permission.accessibility.description" : "permission.screenRecording.description";
}
std::string_view PermissionCapability::impactKey() const {
  return value_ == accessibility ? "permission.accessibility.impact" : "permission.screenRecording.impact";
}
std::string_view PermissionCapability::settingsURLString() const {
  return value_ == accessibility ? SystemSettingsPane::accessibility : SystemSettingsPane::screenRecording;
}

bool PermissionCapability::isGranted() const {
  if (value_ == screenRecording) return windowServer() && windowServer()->preflightScreenCapture();
  return accessibilityTrusted(false);
}

bool PermissionCapability::request() const {
  return request(
      [](PermissionCapability capability) {
        if (capability == screenRecording) return windowServer() && windowServer()->requestScreenCapture();
        return accessibilityTrusted(true);
      },
      [] {
        if (WindowControlBackend::isSystemEvents() && windowServer()) windowServer()->requestPostEvent();
      });
}

bool PermissionCapability::request(const std::function<bool(PermissionCapability)>& requestFunction,
                                   const std::function<void()>& postEventRequest) const {
  bool granted = requestFunction(*this);
  if (value_ == accessibility && postEventRequest) postEventRequest();
  return granted;
}

}  // namespace quillmere
