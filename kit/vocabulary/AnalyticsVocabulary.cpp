/*
 * Turns event names, permission states and property values into the text and JSON used by
 * analytics, and back. Two word tables are indexed by enumerator value: rawValue reads a slot,
 * while fromRawValue searches for the word and casts its index back. Property values are
 * recursive, so converting an array converts its elements with the same function, and the
 * properties map converts member by member. No mutable state is kept between calls.
 */
#include "kit/vocabulary/AnalyticsVocabulary.h"

#include <iterator>
#include <limits>

#include "core/backends/WindowControlBackend.h"
#include "core/services/ExecutionAvailability.h"

namespace quillmere {

namespace {

// Must stay in the order of AnalyticsEventName::Value: actionExecuted is 1, so slot 1 holds
// "action_executed". The assertion below compares only the lengths, so two swapped words would
// still compile and record events under each other's names.
constexpr std::string_view eventRawValues[] = {
    "app_started",          "action_executed",     "customization_changed", "permission_guide_viewed",
    "permission_guide_dismissed", "permission_requested", "permission_status_changed", "settings_viewed",
    "setting_changed",      "feature_used",        "app_heartbeat",         "update_action"};
static_assert(std::size(eventRawValues) == std::size(AnalyticsEventName::allCases));

constexpr std::string_view statusRawValues[] = {"not_granted", "granted", "granted_pending_relaunch"};
static_assert(std::size(statusRawValues) == std::size(AnalyticsPermissionStatus::allCases));

}  // namespace

std::optional<AnalyticsEventName> AnalyticsEventName::fromRawValue(std::string_view rawValue) {
  for (std::size_t i = 0; i < std::size(eventRawValues); ++i)
    if (eventRawValues[i] == rawValue) return AnalyticsEventName(static_cast<Value>(i));
  return std::nullopt;
}

std::string_view AnalyticsEventName::rawValue() const { return eventRawValues[value_]; }

std::optional<AnalyticsPermissionStatus> AnalyticsPermissionStatus::fromRawValue(std::string_view rawValue) {
  for (std::size_t i = 0; i < std::size(statusRawValues); ++i)
    if (statusRawValues[i] == rawValue) return AnalyticsPermissionStatus(static_cast<Value>(i));
  return std::nullopt;
}

std::string_view AnalyticsPermissionStatus::rawValue() const { return statusRawValues[value_]; }

AnalyticsPropertyValue AnalyticsPropertyValue::strings(const std::vector<std::string>& texts) {
  Array array;
  array.reserve(texts.size());
  for (const auto& text : texts) array.emplace_back(text);
  return AnalyticsPropertyValue(std::move(array));
}

nlohmann::json AnalyticsPropertyValue::toJSON() const {
  struct Visitor {
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(std::int64_t i) const { return i; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(const Array& a) const {
      // Starting from an explicit array makes an empty list come out as [] instead of null.
      nlohmann::json out = nlohmann::json::array();
      for (const auto& element : a) out.push_back(element.toJSON());
      return out;
    }
  };
  return std::visit(Visitor{}, value_);
}

std::optional<AnalyticsPropertyValue> AnalyticsPropertyValue::fromJSON(const nlohmann::json& json) {
  if (json.is_boolean()) return AnalyticsPropertyValue(json.get<bool>());
  if (json.is_number_integer()) {
    // The JSON library stores parsed non-negative integers as unsigned, and is_number_integer
    // accepts both forms. The range check must come before the cast: 9223372036854775807 passes,
    // one more gives none instead of turning negative.
    if (json.is_number_unsigned()) {
      auto u = json.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return AnalyticsPropertyValue(static_cast<std::int64_t>(u));
    }
    return AnalyticsPropertyValue(json.get<std::int64_t>());
  }
  if (json.is_string()) return AnalyticsPropertyValue(json.get<std::string>());
  if (json.is_array()) {
    Array array;
    array.reserve(json.size());
    for (const auto& element : json) {
      auto value = fromJSON(element);
      // One undecodable element rejects the whole array, so [1, null] gives none, not [1].
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
    return AnalyticsPropertyValue(std::move(array));
  }
  return std::nullopt;
}

nlohmann::json toJSON(const AnalyticsProperties& properties) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : properties) out[key] = value.toJSON();
  return out;
}

// Asks the backend on every call; the answer is not cached here.
ProductVariant ProductVariant::current() {
  return WindowControlBackend::isSystemEvents() ? ProductVariant::lite : ProductVariant::full;
}

std::string snakeCased(std::string_view text) {
  // The names converted here are ASCII identifiers; other bytes (UTF-8 sequences included) are copied.
  std::string out;
  out.reserve(text.size() + 4);
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z') {
      // Each capital is treated separately, so a run of them is split: "openURL" gives
      // "open_u_r_l".
      if (!out.empty()) out += '_';
      out += static_cast<char>(ch - 'A' + 'a');
    } else {
      out += ch;
    }
  }
  return out;
}

std::string_view analyticsName(PermissionCapability permission) {
  return permission == PermissionCapability::accessibility ? "accessibility" : "screen_recording";
}

bool isDirectUserAction(TriggerSource source) {
  switch (source) {
    case TriggerSource::displayTopologyChange:
    case TriggerSource::workspaceAutomation:
    case TriggerSource::externalURL:
    case TriggerSource::unknown:
      return false;
    // A source added to TriggerSource counts as direct until it is listed above, and this default
    // keeps the compiler from warning about it.
    default:
      return true;
  }
}

}  // namespace quillmere
