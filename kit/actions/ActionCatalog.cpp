#include "kit/actions/ActionCatalog.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/services/Logger.h"
#include "kit/actions/BuiltinActions.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "kit/vocabulary/Trimmed.h"

namespace quillmere {

namespace {
constexpr std::string_view kMovePositionPrefix = "layout.move.position.";

double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string_view rest(const ActionID& id, std::string_view prefix) { return std::string_view(id.rawValue()).substr(prefix.size()); }
}  // namespace

ActionCatalog::ActionCatalog(std::function<double()> now) : now_(now ? std::move(now) : std::function<double()>(systemNow)) {
  auto builtins = BuiltinActions::builtinActions(now_());
  for (const auto& entry : builtins) presetActionIDs_.insert(entry.id);
  const std::size_t count = builtins.size();
  setActions(std::move(builtins));
  Logger::info("ActionCatalog initialized with " + std::to_string(count) + " presets", "QuillmereKit/ActionCatalog", "init()");
}

void ActionCatalog::setActions(std::vector<CatalogAction> actions) {
  actions_ = std::move(actions);
  std::unordered_map<ActionID, std::size_t> index;
  index.reserve(actions_.size());
  for (std::size_t i = 0; i < actions_.size(); ++i) index.emplace(actions_[i].id, i);  // keeps the first of an id
  actionsIndex_ = std::move(index);
}

bool ActionCatalog::update(const LibraryRuntimeSnapshot& snapshot) {
  if (lastSnapshot_ && lastSnapshot_->customLayouts == snapshot.customLayouts &&
      lastSnapshot_->workspaces == snapshot.workspaces && lastSnapshot_->cycles == snapshot.cycles)
    return false;
  lastSnapshot_ = snapshot;
  auto computed = computeActions(snapshot);
  if (actions_ == computed) return false;
  setActions(std::move(computed));
  return true;
}

std::vector<CatalogAction> ActionCatalog::computeActions(const LibraryRuntimeSnapshot& snapshot) const {
  std::vector<CatalogAction> result;
  result.reserve(actions_.size() + snapshot.customLayouts.size() + snapshot.workspaces.size() + snapshot.cycles.size());
  for (const auto& entry : actions_)
    if (entry.content.kind() == CatalogActionContent::Kind::builtinAction) result.push_back(entry);

  std::vector<const std::pair<const ActionID, LibraryRuntimeSnapshot::CustomLayout>*> layouts;
  layouts.reserve(snapshot.customLayouts.size());
  for (const auto& pair : snapshot.customLayouts) layouts.push_back(&pair);
  std::stable_sort(layouts.begin(), layouts.end(), [](const auto* a, const auto* b) {
    if (a->second.createdAt != b->second.createdAt) return a->second.createdAt < b->second.createdAt;
    return a->first.rawValue() < b->first.rawValue();
  });
  for (const auto* pair : layouts) {
    const std::string& key = pair->first.rawValue();
    const std::string customID = key.size() > ActionID::customLayoutPrefix.size()
                                     ? trimmed(std::string_view(key).substr(ActionID::customLayoutPrefix.size()))
                                     : std::string();
    std::optional<CatalogActionError> error;
    if (customID.empty())
      error = CatalogActionError::emptyCustomID;
    else if (!pair->second.gridRect.isWithinGrid())
      error = CatalogActionError::invalidCustomGridRect;
    if (error) {
      Logger::error("Skipping invalid custom layout '" + key + "': " + std::string(description(*error)),
                    "QuillmereKit/ActionCatalog", "computeActions(from:)");
      continue;
    }
    result.push_back(CatalogAction{ActionID(std::string(ActionID::customLayoutPrefix) + customID), pair->second.name,
                                   CustomPlacementContent{pair->second.gridRect}, pair->second.createdAt,
                                   pair->second.updatedAt});
  }

  // Each entry shares its workspace's content with the snapshot.
  std::vector<std::shared_ptr<const LibraryRuntimeSnapshot::Workspace>> workspaces;
  workspaces.reserve(snapshot.workspaces.size());
  for (std::size_t i = 0; i < snapshot.workspaces.size(); ++i) workspaces.push_back(snapshot.workspaces.shared(i));
  std::stable_sort(workspaces.begin(), workspaces.end(), [](const auto& a, const auto& b) {
    if (a->createdAt != b->createdAt) return a->createdAt < b->createdAt;
    return a->actionID.rawValue() < b->actionID.rawValue();
  });
  for (const auto& w : workspaces)
    result.push_back(CatalogAction{w->actionID, w->name, SharedWorkspaceContent(std::shared_ptr<const WorkspaceContent>(w, &w->content)),
                                   w->createdAt, w->updatedAt});

  std::vector<const std::pair<const ActionID, LibraryRuntimeSnapshot::CycleEntry>*> cycles;
  cycles.reserve(snapshot.cycles.size());
  for (const auto& pair : snapshot.cycles) cycles.push_back(&pair);
  // Equal sort orders are broken by id so that the list is the same on every computation.
  std::stable_sort(cycles.begin(), cycles.end(), [](const auto* a, const auto* b) {
    if (a->second.sortOrder != b->second.sortOrder) return a->second.sortOrder < b->second.sortOrder;
    return a->first.rawValue() < b->first.rawValue();
  });
  for (const auto* pair : cycles) {
    auto builtinName = BuiltinCycle::localizedName(pair->first.rawValue());
    const double stamp = now_();
    result.push_back(CatalogAction{pair->first, builtinName ? *builtinName : pair->second.name,
                                   CycleContent{pair->second.memberIDs, pair->second.sortOrder}, stamp, stamp});
  }
  return result;
}

const CatalogAction* ActionCatalog::action(const ActionID& id) const {
  auto it = actionsIndex_.find(id);
  return it == actionsIndex_.end() ? nullptr : &actions_[it->second];
}

std::vector<CatalogAction> ActionCatalog::customPlacementActions() const {
  std::vector<CatalogAction> result;
  for (const auto& entry : actions_)
    if (entry.content.kind() == CatalogActionContent::Kind::customPlacement) result.push_back(entry);
  return result;
}

std::vector<CatalogAction> ActionCatalog::workspaceActions() const {
  std::vector<CatalogAction> result;
  for (const auto& entry : actions_)
    if (entry.content.kind() == CatalogActionContent::Kind::workspace) result.push_back(entry);
  return result;
}

std::vector<ActionID> ActionCatalog::defaultPaletteActionIDs(bool isLite) {
  return DefaultPaletteActions::defaultPaletteActionIDs(isLite);
}

std::optional<Action> ActionCatalog::action(const CatalogAction& entry) {
  std::string error;
  const ActionID& id = entry.id;
  switch (entry.content.kind()) {
    case CatalogActionContent::Kind::builtinAction:
      if (id.hasPrefix(ActionID::presetPrefix))
        if (auto preset = PresetLayout::fromRawValue(rest(id, ActionID::presetPrefix))) return Action(*preset);
      if (id.hasPrefix(kMovePositionPrefix))
        if (auto position = MovePosition::fromRawValue(rest(id, kMovePositionPrefix)))
          return Action(LayoutAction(MoveAction(*position)));
      error = CatalogActionResolutionError{id.rawValue()}.description();
      break;
    case CatalogActionContent::Kind::customPlacement:
      if (id.hasPrefix(ActionID::customLayoutPrefix))
        return Action(PlacementSpec(CustomPlacement{std::string(rest(id, ActionID::customLayoutPrefix)), entry.name,
                                                    entry.content.customPlacement()->gridRect}));
      error = CatalogActionResolutionError{id.rawValue()}.description();
      break;
    case CatalogActionContent::Kind::workspace: {
      std::string workspaceID(id.hasPrefix(ActionID::workspacePrefix) ? rest(id, ActionID::workspacePrefix)
                                                                       : std::string_view(id.rawValue()));
      return Action(WorkspaceAction{std::move(workspaceID), *entry.content.sharedWorkspace()});
    }
    case CatalogActionContent::Kind::cycle:
      if (id.hasPrefix(ActionID::cyclePrefix)) return Action(CycleAction{std::string(rest(id, ActionID::cyclePrefix)), entry.name});
      error = std::string(description(CatalogActionError::invalidCycleID));
      break;
  }
  Logger::error("Failed to resolve catalog action for id '" + id.rawValue() + "': " + error, "QuillmereKit/ActionCatalog",
                "action(for:)");
  return std::nullopt;
}

}  // namespace quillmere
