// ActionID: the name of an action, a short dotted text ("layout.place.preset.leftHalf"). Made from any
// text without a check; equal, ordered and hashed by the text, so it keys maps and sets. Its JSON form
// is the bare string. The families are told apart by prefix; the feature an id needs follows from it.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "core/services/FeatureGate.h"

namespace quillmere {

class ActionID {
 public:
  ActionID() = default;
  explicit ActionID(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  explicit ActionID(std::string_view rawValue) : rawValue_(rawValue) {}
  explicit ActionID(const char* rawValue) : rawValue_(rawValue) {}

  const std::string& rawValue() const { return rawValue_; }

  // The family prefixes.
  static constexpr std::string_view presetPrefix = "layout.place.preset.";
  static constexpr std::string_view customLayoutPrefix = "layout.place.custom.";
  static constexpr std::string_view workspacePrefix = "workspace.place.";
  static constexpr std::string_view cyclePrefix = "layout.cycle.";
  // Stored in place of an action id by a gesture binding that switches the gesture off.
  static constexpr std::string_view gestureDisabledSentinel = "__gesture_disabled__";

  bool hasPrefix(std::string_view prefix) const { return std::string_view(rawValue_).substr(0, prefix.size()) == prefix; }

  // The 38 ids that need no feature.
  static const std::unordered_set<ActionID>& basicActionIDs();
  // The feature the id needs, or none: cycle, directionalFocus, workspaces, customLayouts and quitApp by
  // family, none for the basic ids, extendedActions for everything else.
  std::optional<Feature> requiredFeature() const;
  // No feature needed, or the gate reports it available (reads the window-control backend).
  bool isAvailable() const;

  friend bool operator==(const ActionID&, const ActionID&) = default;
  friend auto operator<=>(const ActionID& a, const ActionID& b) { return a.rawValue_.compare(b.rawValue_) <=> 0; }

 private:
  std::string rawValue_;
};

// One bare JSON string (not an object); decoding anything else throws nlohmann's type error.
void to_json(nlohmann::json& json, const ActionID& id);
void from_json(const nlohmann::json& json, ActionID& id);

}  // namespace quillmere

template <>
struct std::hash<quillmere::ActionID> {
  std::size_t operator()(const quillmere::ActionID& id) const noexcept { return std::hash<std::string>()(id.rawValue()); }
};
