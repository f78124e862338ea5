/*
 * Hashes an AppIdentifier and converts it to and from its stored JSON, keeping an absent name
 * distinct from an empty one.
 */
#include "kit/vocabulary/AppIdentifier.h"

#include <nlohmann/json.hpp>

namespace quillmere {

std::size_t AppIdentifier::hash() const {
  std::size_t h = std::hash<std::string>()(bundleID);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  // Mixing in presence first gives an absent name and an empty one different inputs, matching
  // equality, which also tells them apart.
  mix(fallbackName ? 1 : 0);
  if (fallbackName) mix(std::hash<std::string>()(*fallbackName));
  return h;
}

void to_json(nlohmann::json& json, const AppIdentifier& value) {
  json = nlohmann::json::object();
  json["bundleID"] = value.bundleID;
  if (value.fallbackName) json["fallbackName"] = *value.fallbackName;
}

void from_json(const nlohmann::json& json, AppIdentifier& value) {
  // Decoding into a local leaves the caller's value unchanged if a field throws.
  AppIdentifier decoded;
  decoded.bundleID = json.at("bundleID").get<std::string>();
  if (auto it = json.find("fallbackName"); it != json.end() && !it->is_null()) {
    decoded.fallbackName = it->get<std::string>();
  }
  value = std::move(decoded);
}

}  // namespace quillmere
