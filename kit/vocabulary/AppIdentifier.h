// AppIdentifier: names an application in stored data (a workspace slot's application) by its bundle
// identifier and an optional name kept with it. Its JSON form is a stored format (the library's "appJSON"
// column): {"bundleID": "...", "fallbackName": "..."}, the name written only when present. Values.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

struct AppIdentifier {
  std::string bundleID;
  std::optional<std::string> fallbackName;

  friend bool operator==(const AppIdentifier&, const AppIdentifier&) = default;
  std::size_t hash() const;
};

// Encoding leaves "fallbackName" out when absent (never null). Decoding requires "bundleID" as a string
// (nlohmann::json::out_of_range when missing, type_error when of another type), takes a null or missing
// "fallbackName" as absent, fails on any other non-string name, and ignores unknown keys.
void to_json(nlohmann::json& json, const AppIdentifier& value);
void from_json(const nlohmann::json& json, AppIdentifier& value);

}  // namespace quillmere

template <>
struct std::hash<quillmere::AppIdentifier> {
  std::size_t operator()(const quillmere::AppIdentifier& a) const noexcept { return a.hash(); }
};
