/*
 * Keeps the palette's ordered ids and turns them into runnable actions on request. Nothing
 * resolved is stored, so each call to resolvedActions reflects the registry and the feature gate
 * at that moment.
 */
#include "kit/palette/PaletteConfigManager.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "core/services/FeatureGate.h"
#include "kit/actions/ActionRegistry.h"

namespace quillmere {

namespace {
double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

void to_json(nlohmann::ordered_json& json, const PaletteConfig& config) {
  json = nlohmann::ordered_json::object();
  json["name"] = config.name;
  auto ids = nlohmann::ordered_json::array();
  for (const auto& id : config.actionIDs) ids.push_back(id.rawValue());
  json["actionIDs"] = std::move(ids);
  json["createdAt"] = config.createdAt;
  json["updatedAt"] = config.updatedAt;
}

void from_json(const nlohmann::ordered_json& json, PaletteConfig& config) {
  // Decoding goes into a temporary, so a missing or mistyped key throws before the caller's config
  // is touched.
  PaletteConfig decoded;
  decoded.name = json.at("name").get<std::string>();
  for (auto& id : json.at("actionIDs").get<std::vector<std::string>>()) decoded.actionIDs.emplace_back(std::move(id));
  decoded.createdAt = json.at("createdAt").get<double>();
  decoded.updatedAt = json.at("updatedAt").get<double>();
  config = std::move(decoded);
}

PaletteConfigManager::PaletteConfigManager(const ActionRegistry& registry, std::function<double()> now)
    : registry_(registry), now_(now ? std::move(now) : std::function<double()>(systemNow)) {
  // The clock is read once, so both dates are equal. The ids start empty, so a first snapshot with
  // no ids counts as no change.
  const double t = now_();
  activeConfig_ = PaletteConfig{"Default", {}, t, t};
}

bool PaletteConfigManager::update(const LibraryRuntimeSnapshot& snapshot) {
  if (snapshot.paletteConfig.orderedActionIDs == activeConfig_.actionIDs) return false;
  const double t = now_();
  // A change replaces the whole config, createdAt included; it does not only move updatedAt.
  activeConfig_ = PaletteConfig{"Default", snapshot.paletteConfig.orderedActionIDs, t, t};
  return true;
}

std::vector<Action> PaletteConfigManager::resolvedActions() const {
  return resolve(activeConfig_.actionIDs, [this](const ActionID& id) -> std::optional<Action> {
    const RegisteredAction* entry = registry_.find(id);
    if (!entry) return std::nullopt;
    return entry->action;
  });
}

// Keeps the order of the ids and also their duplicates: [a, x, a] with x unknown gives the action
// of a twice. The result can therefore be shorter than ids, and positions in the two lists must
// not be equated.
std::vector<Action> PaletteConfigManager::resolve(const std::vector<ActionID>& ids,
                                                  const std::function<std::optional<Action>(const ActionID&)>& lookup) {
  std::vector<Action> actions;
  actions.reserve(ids.size());
  for (const auto& id : ids) {
    std::optional<Action> action = lookup(id);
    if (!action) continue;
    // An id that names no required feature passes without asking the gate.
    if (auto feature = id.requiredFeature(); feature && !FeatureGate::isAvailable(*feature)) continue;
    actions.push_back(std::move(*action));
  }
  return actions;
}

}  // namespace quillmere
