// What the analytics recorder remembers about the installation between launches (the observation: when
// it was first seen, the last version and build, the permission and setting states, the latest process
// summary), the live state it compares against, and the small keys of its in-memory bookkeeping (open
// permission guides, the two tracked settings). The observation's stored form is JSON whose members are
// the field names, absent fields left out. Values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/vocabulary/AnalyticsVocabulary.h"

namespace quillmere {

struct AnalyticsRuntimeState {
  AnalyticsPermissionStatus accessibility{AnalyticsPermissionStatus::notGranted};
  AnalyticsPermissionStatus screenRecording{AnalyticsPermissionStatus::notGranted};
  bool appEnabled{false};
  bool windowContentsEnabled{false};

  friend bool operator==(const AnalyticsRuntimeState& a, const AnalyticsRuntimeState& b) {
    return a.accessibility == b.accessibility && a.screenRecording == b.screenRecording &&
           a.appEnabled == b.appEnabled && a.windowContentsEnabled == b.windowContentsEnabled;
  }
};

struct AnalyticsProcessSummary {
  std::string launchID;
  std::int64_t elapsedSeconds{0};  // never negative
  std::int64_t observedAt{0};      // seconds since 1970
  bool exitObserved{false};        // true only in the summary of an orderly termination
  friend bool operator==(const AnalyticsProcessSummary&, const AnalyticsProcessSummary&) = default;
};

struct AnalyticsObservation {
  std::optional<std::int64_t> firstObservedAt;  // seconds since 1970
  std::optional<std::string> origin;            // "new_analytics_identity" / "existing_analytics_identity"
  std::optional<std::string> appVersion;
  std::optional<std::string> appBuild;
  std::optional<AnalyticsPermissionStatus> accessibility;
  std::optional<AnalyticsPermissionStatus> screenRecording;
  std::optional<bool> appEnabled;
  std::optional<bool> windowContentsEnabled;
  std::optional<AnalyticsProcessSummary> process;

  // Present fields only.
  nlohmann::json toJSON() const;
  // Unknown members are ignored and missing or null ones are absent; a member of the wrong type, an
  // unknown status word, or a "process" lacking any of its four members makes the whole value unreadable.
  static std::optional<AnalyticsObservation> fromJSON(const nlohmann::json& json);

  friend bool operator==(const AnalyticsObservation& a, const AnalyticsObservation& b);
};

// A permission guide on screen: the permission's analytics word and where it is shown.
struct AnalyticsGuide {
  std::string permission;
  std::string surface;
  friend auto operator<=>(const AnalyticsGuide&, const AnalyticsGuide&) = default;
};

class AnalyticsTrackedSetting {
 public:
  enum Value : std::uint8_t { appEnabled, dockWindowContentsEnabled };
  constexpr AnalyticsTrackedSetting(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }               // NOLINT
  // "app_enabled", "dock_window_contents_enabled".
  std::string_view analyticsName() const {
    return value_ == appEnabled ? "app_enabled" : "dock_window_contents_enabled";
  }

 private:
  Value value_;
};

}  // namespace quillmere
