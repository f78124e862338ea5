// The closed vocabulary of usage analytics: the event names, the property value (text, integer, Boolean
// or array of values) with its bare JSON form, the event record, the permission status words, the build
// flavour, and the snake_case words under which the program's own enumerations appear in properties.
// Pure values and functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/TriggerVocabulary.h"

namespace quillmere {

class PermissionCapability;

class AnalyticsEventName {
 public:
  enum Value : std::uint8_t {
    appStarted,
    actionExecuted,
    customizationChanged,
    permissionGuideViewed,
    permissionGuideDismissed,
    permissionRequested,
    permissionStatusChanged,
    settingsViewed,
    settingChanged,
    featureUsed,
    appHeartbeat,
    updateAction,  // the software updater's steps (full flavour)
  };
  static constexpr Value allCases[] = {appStarted,          actionExecuted,        customizationChanged,
                                       permissionGuideViewed, permissionGuideDismissed, permissionRequested,
                                       permissionStatusChanged, settingsViewed,    settingChanged,
                                       featureUsed,         appHeartbeat,          updateAction};

  constexpr AnalyticsEventName(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }          // NOLINT

  // Exact, case-sensitive match; any other text gives none.
  static std::optional<AnalyticsEventName> fromRawValue(std::string_view rawValue);
  // "app_started", "action_executed", ...
  std::string_view rawValue() const;

 private:
  Value value_;
};

// A property value. Values of different kinds are never equal (the integer 1 is not the Boolean true);
// arrays compare element by element.
class AnalyticsPropertyValue {
 public:
  using Array = std::vector<AnalyticsPropertyValue>;
  using Storage = std::variant<std::string, std::int64_t, bool, Array>;

  AnalyticsPropertyValue() : value_(std::string()) {}
  AnalyticsPropertyValue(std::string text) : value_(std::move(text)) {}       // NOLINT: implicit like a literal
  AnalyticsPropertyValue(std::string_view text) : value_(std::string(text)) {}  // NOLINT
  AnalyticsPropertyValue(const char* text) : value_(std::string(text)) {}     // NOLINT
  AnalyticsPropertyValue(std::int64_t integer) : value_(integer) {}           // NOLINT
  AnalyticsPropertyValue(int integer) : value_(static_cast<std::int64_t>(integer)) {}  // NOLINT
  AnalyticsPropertyValue(bool boolean) : value_(boolean) {}                   // NOLINT
  AnalyticsPropertyValue(Array array) : value_(std::move(array)) {}           // NOLINT
  // An array of texts.
  static AnalyticsPropertyValue strings(const std::vector<std::string>& texts);

  const Storage& storage() const { return value_; }
  const std::string* string() const { return std::get_if<std::string>(&value_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
  const bool* boolean() const { return std::get_if<bool>(&value_); }
  const Array* array() const { return std::get_if<Array>(&value_); }

  // The bare JSON value: a string, an integer, true/false, or an array of those.
  nlohmann::json toJSON() const;
  // Tries Boolean, then integer (64-bit signed, no fraction), then string, then array (every element
  // decoding); null, objects, fractions and out-of-range numbers give none.
  static std::optional<AnalyticsPropertyValue> fromJSON(const nlohmann::json& json);

  friend bool operator==(const AnalyticsPropertyValue&, const AnalyticsPropertyValue&) = default;

 private:
  Storage value_;
};

// An event's properties; the JSON form is an object whose members are the keys.
using AnalyticsProperties = std::map<std::string, AnalyticsPropertyValue>;

nlohmann::json toJSON(const AnalyticsProperties& properties);

struct AnalyticsEvent {
  AnalyticsEventName name{AnalyticsEventName::appStarted};
  AnalyticsProperties properties;

  friend bool operator==(const AnalyticsEvent& a, const AnalyticsEvent& b) {
    return a.name == b.name && a.properties == b.properties;
  }
};

class AnalyticsPermissionStatus {
 public:
  enum Value : std::uint8_t { notGranted, granted, grantedPendingRelaunch };
  static constexpr Value allCases[] = {notGranted, granted, grantedPendingRelaunch};

  constexpr AnalyticsPermissionStatus(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }                 // NOLINT

  // "not_granted", "granted", "granted_pending_relaunch"; exact match, anything else none.
  static std::optional<AnalyticsPermissionStatus> fromRawValue(std::string_view rawValue);
  std::string_view rawValue() const;

 private:
  Value value_;
};

// The build flavour as requests carry it.
class ProductVariant {
 public:
  enum Value : std::uint8_t { full, lite };
  constexpr ProductVariant(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }      // NOLINT
  std::string_view rawValue() const { return value_ == full ? "full" : "lite"; }
  // Lite while the window-control backend is System Events, full while it is Accessibility.
  static ProductVariant current();

 private:
  Value value_;
};

// Upper-case characters become "_" plus their lower-case form ("topLeft" gives "top_left"), except at
// the very start ("Left" gives "left"); every other character is copied.
std::string snakeCased(std::string_view text);

// "accessibility", "screen_recording".
std::string_view analyticsName(PermissionCapability permission);
// Whether the user started the action directly: false for the two automatic workspace sources, for
// links and for the unknown source.
bool isDirectUserAction(TriggerSource source);

}  // namespace quillmere
