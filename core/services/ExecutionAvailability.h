// Execution availability and the permissions behind it. ExecutionAvailabilityController answers whether
// triggers may run (the user's global switch) and whether event taps may listen and intercept (the
// Accessibility trust, and with System Events the post-event permission); it keeps the last reading and
// posts "executionAvailabilityDidChange" when any of it changes. PermissionCapability names the two
// system permissions the program deals with, with their probes, requests, settings pages and text keys.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
}

struct EventTapAccess {
  bool canListen{false};     // a listen-only tap may be installed
  bool canIntercept{false};  // an active tap that may swallow events may be installed

  EventTapAccess() = default;
  EventTapAccess(bool canListen, bool canIntercept) : canListen(canListen), canIntercept(canIntercept) {}
  // Listening needs the Accessibility trust; intercepting needs it too with the accessibility backend, and
  // the post-event permission with System Events.
  static EventTapAccess make(bool usesAccessibilityBackend, bool isAccessibilityTrusted, bool isPostEventGranted) {
    return {isAccessibilityTrusted, usesAccessibilityBackend ? isAccessibilityTrusted : isPostEventGranted};
  }
  friend bool operator==(const EventTapAccess&, const EventTapAccess&) = default;
};

class ExecutionAvailabilityController {
 public:
  struct ObservedInputs {
    bool isUserEnabled{false};
    bool isAccessibilityTrusted{false};
    EventTapAccess eventTapAccess;
    friend bool operator==(const ObservedInputs&, const ObservedInputs&) = default;
  };

  // Each provider left empty takes its default: the "enabled" preference, the Accessibility trust without
  // a prompt, the post-event preflight, WindowControlBackend::current(), and the installed platform's
  // notification centre.
  struct Dependencies {
    std::function<bool()> isUserEnabledProvider;
    std::function<bool()> isAccessibilityTrustedProvider;
    std::function<bool()> isPostEventGrantedProvider;
    std::function<WindowControlBackend()> backendProvider;
    platform::NotificationCenter* notificationCenter{nullptr};
  };

  static constexpr const char* didChangeNotification = "executionAvailabilityDidChange";

  ExecutionAvailabilityController();
  explicit ExecutionAvailabilityController(Dependencies dependencies);
  ExecutionAvailabilityController(const ExecutionAvailabilityController&) = delete;
  ExecutionAvailabilityController& operator=(const ExecutionAvailabilityController&) = delete;

  // The process's controller, made on first use with the default inputs.
  static ExecutionAvailabilityController& shared();

  // Observes user-defaults changes of the preferences' store (once; a second call does nothing) and
  // refreshes. The observation lasts as long as the controller.
  void start();
  // The shared controller as before start(): no observer, no reading (a host whose platform ends before
  // the process does, and the next run of a host that starts the program again).
  static void resetShared();
  // Reads the inputs; the first reading is stored silently, a later change is logged and announced.
  void refresh();
  // While observing and once read, the stored switch; otherwise the provider's answer now.
  bool isUserEnabled() const;
  bool isExecutionEnabled() const { return isUserEnabled(); }
  // Computed now from the providers, not from the stored reading.
  EventTapAccess currentEventTapAccess() const;
  const std::optional<ObservedInputs>& observedInputs() const { return observedInputs_; }
  bool isObserving() const { return defaultsObserver_.isActive(); }

  // The check the workspace triggers make with the user's switch: the switch alone decides.
  static bool isEffectivelyEnabled(bool userEnabled) { return userEnabled; }

 private:
  platform::NotificationCenter* notificationCenter() const;

  std::function<bool()> isUserEnabledProvider_;
  std::function<bool()> isAccessibilityTrustedProvider_;
  std::function<bool()> isPostEventGrantedProvider_;
  std::function<WindowControlBackend()> backendProvider_;
  platform::NotificationCenter* notificationCenter_{nullptr};
  std::optional<ObservedInputs> observedInputs_;
  platform::ObserverToken defaultsObserver_;
};

struct SystemSettingsPane {
  static constexpr const char* accessibility =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
  static constexpr const char* screenRecording =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
  static constexpr const char* automation =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
};

class PermissionCapability {
 public:
  enum Value { accessibility, screenRecording };
  static constexpr Value allCases[] = {accessibility, screenRecording};

  constexpr PermissionCapability(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }             // NOLINT

  // "accessibility" or "screenRecording" exactly.
  static std::optional<PermissionCapability> fromRawValue(std::string_view rawValue);
  std::string_view rawValue() const { return value_ == accessibility ? "accessibility" : "screenRecording"; }
  std::string_view id() const { return rawValue(); }
  bool isAccessibility() const { return value_ == accessibility; }

  std::string_view titleKey() const;
  std::string_view descriptionKey() const;
  std::string_view impactKey() const;
  std::string_view settingsURLString() const;

  // The system's answer now, without asking the user.
  bool isGranted() const;
  // Asks the system and answers its immediate result. Accessibility prompts when not trusted and, with
  // System Events, then asks for the post-event permission too (its answer is not used).
  bool request() const;
  bool request(const std::function<bool(PermissionCapability)>& request,
               const std::function<void()>& postEventRequest) const;

  // The permissions the program asks for, and those onboarding and settings list: Accessibility alone.
  static std::vector<PermissionCapability> required() { return {accessibility}; }
  static std::vector<PermissionCapability> listed(bool /*includeOptional*/) { return {accessibility}; }

 private:
  Value value_;
};

}  // namespace quillmere
