#include "kit/actions/ActionRegistry.h"

#include "kit/vocabulary/DefaultShortcuts.h"

namespace quillmere {

namespace {
std::function<ActionRegistry*()>& currentProvider() {
  static std::function<ActionRegistry*()> provider;
  return provider;
}
}  // namespace

ActionRegistry* ActionRegistry::current() {
  const auto& provider = currentProvider();
  return provider ? provider() : nullptr;
}

void ActionRegistry::setCurrentProvider(std::function<ActionRegistry*()> provider) { currentProvider() = std::move(provider); }

ActionRegistry::ActionRegistry(std::shared_ptr<ActionCatalog> catalog) : catalog_(std::move(catalog)) {
  buildCoreActions();
  rebuild();
}

void ActionRegistry::buildCoreActions() {
  std::vector<Action> rows;
  rows.reserve(coreActionCount);
  for (auto screen : ScreenAction::allCases) rows.emplace_back(screen);
  for (auto resize : ResizeAction::allCases) rows.emplace_back(LayoutAction(resize));
  for (auto nudge : NudgeDirection::allCases) rows.emplace_back(LayoutAction(MoveAction(nudge)));
  rows.emplace_back(LayoutAction(MoveAction::macOSCenter()));
  rows.emplace_back(RestoreAction(RestoreAction::undo));
  rows.emplace_back(RestoreAction(RestoreAction::initialFrame));
  rows.emplace_back(WindowControlAction(WindowControlAction::minimize));
  rows.emplace_back(WindowControlAction(WindowControlAction::fullScreen));
  rows.emplace_back(WindowControlAction(WindowControlAction::closeWindow));
  for (auto quick : QuickAction::allCases) rows.emplace_back(quick);
  for (auto focus : {FocusAction::left, FocusAction::right, FocusAction::up, FocusAction::down, FocusAction::nextInStack})
    rows.emplace_back(FocusAction(focus));
  const auto& defaults = defaultShortcuts();
  for (auto& action : rows) {
    ActionID id = action.actionID();
    auto shortcut = defaults.find(id);
    std::string name = action.localizedTitle();
    coreActions_.push_back(RegisteredAction{std::move(id), std::move(action), std::move(name),
                                            shortcut == defaults.end() ? std::nullopt : std::optional(shortcut->second)});
  }
}

void ActionRegistry::rebuild() {
  std::vector<RegisteredAction> all;
  all.reserve(coreActions_.size() + catalog_->actions().size());
  all.insert(all.end(), coreActions_.begin(), coreActions_.end());
  const auto& defaults = defaultShortcuts();
  for (const auto& entry : catalog_->actions()) {
    auto action = ActionCatalog::action(entry);
    if (!action) continue;
    std::optional<platform::HotKeyShortcut> shortcut;
    if (entry.content.kind() == CatalogActionContent::Kind::builtinAction)
      if (auto it = defaults.find(entry.id); it != defaults.end()) shortcut = it->second;
    ActionID id = action->actionID();
    all.push_back(RegisteredAction{std::move(id), std::move(*action), entry.name, shortcut});
  }
  std::unordered_map<ActionID, std::size_t> index;
  index.reserve(all.size());
  std::vector<ActionID> ids;
  ids.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    index.insert_or_assign(all[i].id, i);  // a later entry of an id replaces the earlier one
    ids.push_back(all[i].id);
  }
  if (ids != registeredIDs_) {
    IDChange change;
    for (const auto& id : ids)
      if (!actionIndex_.count(id)) change.added.push_back(id);
    for (const auto& id : registeredIDs_)
      if (!index.count(id)) change.removed.push_back(id);
    lastIDChange_ = std::move(change);
    ++idsRevision_;
  }
  actionIndex_ = std::move(index);
  cachedAllActions_ = std::move(all);
  registeredIDs_ = std::move(ids);
}

std::optional<RegisteredAction> ActionRegistry::registeredAction(const ActionID& id) const {
  if (const auto* entry = find(id)) return *entry;
  return std::nullopt;
}

const RegisteredAction* ActionRegistry::find(const ActionID& id) const {
  if (actionIndex_.empty()) return nullptr;
  auto it = actionIndex_.find(id);
  return it == actionIndex_.end() ? nullptr : &cachedAllActions_[it->second];
}

const std::vector<std::pair<ActionID, platform::HotKeyShortcut>>& ActionRegistry::defaultShortcutTable() {
  return DefaultShortcuts::defaultShortcutTable();
}
const std::unordered_map<ActionID, platform::HotKeyShortcut>& ActionRegistry::defaultShortcuts() {
  return DefaultShortcuts::defaultShortcuts();
}
const std::vector<std::pair<ActionID, KeyboardShortcut>>& ActionRegistry::defaultKeyBindings() {
  return DefaultShortcuts::defaultKeyBindings();
}

std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> ActionRegistry::unitRectsByActionID(
    const ActionRegistry& registry) {
  std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> result;
  for (const auto& entry : registry.cachedAllActions()) {
    const PlacementSpec* placement = entry.action.placement();
    if (!placement) continue;
    std::optional<NormalizedRect> rect;
    if (const auto* preset = placement->preset())
      rect = preset->unitRect();
    else if (const auto* custom = placement->custom())
      rect = custom->gridRect.normalized();
    if (rect) result.insert_or_assign(entry.id, std::make_pair(entry.displayName, *rect));
  }
  return result;
}

}  // namespace quillmere
