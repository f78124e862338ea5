// The analytics description of one customisation of the library (a custom layout, a shortcut, a gesture
// binding, the palette, a cycle, a workspace): a stable key, a type word, a role, a few coarse values and
// a fingerprint that changes whenever anything about the customisation changes. And the reference by
// which events name one: its role, the version id the configuration store holds for it, and the origin
// of that version. Values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/vocabulary/AnalyticsVocabulary.h"

namespace quillmere {

class AnalyticsConfigurationRole {
 public:
  enum Value : std::uint8_t { action, binding, cycle };
  static constexpr Value allCases[] = {action, binding, cycle};

  constexpr AnalyticsConfigurationRole(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }                  // NOLINT

  static std::optional<AnalyticsConfigurationRole> fromRawValue(std::string_view rawValue);
  // "action", "binding", "cycle".
  std::string_view rawValue() const;

 private:
  Value value_;
};

struct AnalyticsConfiguration {
  using Role = AnalyticsConfigurationRole;

  std::string key;
  std::string type;
  Role role{Role::action};
  AnalyticsProperties values;
  // SHA-256 of the canonical JSON of `values` followed by the signature's bytes: 64 lower-case hex digits.
  std::string fingerprint;

  AnalyticsConfiguration() = default;
  // Computes the fingerprint; `signature` is the fingerprint of detail the values leave out.
  AnalyticsConfiguration(std::string key, std::string type, Role role, AnalyticsProperties values,
                         const std::optional<std::string>& signature = std::nullopt);

  friend bool operator==(const AnalyticsConfiguration& a, const AnalyticsConfiguration& b) {
    return a.key == b.key && a.type == b.type && a.role == b.role && a.values == b.values &&
           a.fingerprint == b.fingerprint;
  }
};

struct AnalyticsConfigurationReference {
  AnalyticsConfigurationRole role{AnalyticsConfigurationRole::action};
  std::string id;      // the version id
  std::string origin;  // "existing", "modified" or the change source

  friend bool operator==(const AnalyticsConfigurationReference& a, const AnalyticsConfigurationReference& b) {
    return a.role == b.role && a.id == b.id && a.origin == b.origin;
  }
};

// The canonical JSON of a document (compact, the members of every object in ascending order); none when
// it cannot be written (a text that is not UTF-8).
std::optional<std::string> canonicalJSON(const nlohmann::json& document);
// SHA-256 of `bytes` as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace quillmere
