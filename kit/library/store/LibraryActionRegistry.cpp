/*
 * Builds the fixed-list registry: a vector of action ids that keeps registry order and a hash set
 * of the same ids for lookups. forSnapshot gathers the ids group by group and the constructor
 * drops repeats.
 */
#include "kit/library/store/LibraryActionRegistry.h"

#include <algorithm>

#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {

StaticActionRegistry::StaticActionRegistry(std::vector<ActionID> ids) : ids_(std::move(ids)) {
  // The first occurrence of an id keeps its place: a, b, a becomes a, b.
  std::vector<ActionID> unique;
  for (auto& id : ids_)
    if (set_.insert(id).second) unique.push_back(id);
  ids_ = std::move(unique);
}

StaticActionRegistry StaticActionRegistry::forSnapshot(const LibraryRuntimeSnapshot& snapshot) {
  std::vector<ActionID> ids = fixedActionIDs();
  std::vector<ActionID> layouts, workspaces, cycles;
  for (const auto& [id, layout] : snapshot.customLayouts) layouts.push_back(id);
  for (const auto& w : snapshot.workspaces) workspaces.push_back(w.actionID);
  for (const auto& c : BuiltinCycle::all()) cycles.push_back(c.actionID());
  for (const auto& [id, cycle] : snapshot.cycles)
    if (!BuiltinCycle::isBuiltinCycleID(id.rawValue())) cycles.push_back(id);
  std::sort(layouts.begin(), layouts.end());
  std::sort(workspaces.begin(), workspaces.end());
  // The built-in cycles were pushed first, so sorting from past them leaves them in the order of
  // BuiltinCycle::all().
  std::sort(cycles.begin() + static_cast<std::ptrdiff_t>(BuiltinCycle::all().size()), cycles.end());
  for (auto* group : {&layouts, &workspaces, &cycles}) ids.insert(ids.end(), group->begin(), group->end());
  return StaticActionRegistry(std::move(ids));
}

}  // namespace quillmere
