#include "kit/palette/PaletteConfigManager.h"

#include <chrono>

#include "core/services/FeatureGate.h"
#include "kit/actions/ActionRegistry.h"

namespace quillmere {

namespace {
double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

PaletteConfigManager::PaletteConfigManager(const ActionRegistry& registry, std::function<double()> now)
    : registry_(registry), now_(now ? std::move(now) : std::function<double()>(systemNow)) {
  const double t = now_();
  activeConfig_ = PaletteConfig{"Default", {}, t, t};
}

bool PaletteConfigManager::update(const LibraryRuntimeSnapshot& snapshot) {
  if (snapshot.paletteConfig.orderedActionIDs == activeConfig_.actionIDs) return false;
  const double t = now_();
  activeConfig_ = PaletteConfig{"Default", snapshot.paletteConfig.orderedActionIDs, t, t};
  return true;
}

std::vector<Action> PaletteConfigManager::resolvedActions() const {
  std::vector<Action> actions;
  actions.reserve(activeConfig_.actionIDs.size());
  for (const auto& id : activeConfig_.actionIDs) {
    const RegisteredAction* entry = registry_.find(id);
    if (!entry) continue;
    if (auto feature = id.requiredFeature(); feature && !FeatureGate::isAvailable(*feature)) continue;
    actions.push_back(entry->action);
  }
  return actions;
}

}  // namespace quillmere
