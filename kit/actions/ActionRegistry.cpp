/*
 * Keeps one list of bindable actions, the fixed core rows first and the catalogue's entries after
 * them, with an index from id to place. A rebuild tries to patch in the catalogue's last splice
 * and falls back to making the whole list again. The list, the parallel id list and the index must
 * change together, since a place found in the index is used to read the list. A changed id
 * sequence is described in lastIDChange_ and counted in idsRevision_.
 */
#include "kit/actions/ActionRegistry.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "kit/vocabulary/DefaultShortcuts.h"

namespace quillmere {

namespace {
// A static inside the function is created on first use, so a provider can be set during start-up
// whatever the order in which source files are initialised.
std::function<ActionRegistry*()>& currentProvider() {
  static std::function<ActionRegistry*()> provider;
  return provider;
}
}  // namespace

// Null without a provider, and also when the provider returns null, so callers check the result.
ActionRegistry* ActionRegistry::current() {
  const auto& provider = currentProvider();
  return provider ? provider() : nullptr;
}

void ActionRegistry::setCurrentProvider(std::function<ActionRegistry*()> provider) { currentProvider() = std::move(provider); }

// The core rows must exist before the rebuild, which copies them to the front of the list. The
// catalogue must not be null, as the rebuild reads it at once.
ActionRegistry::ActionRegistry(std::shared_ptr<ActionCatalog> catalog) : catalog_(std::move(catalog)) {
  buildCoreActions();
  rebuild();
}

// The order of these rows is the order of the core entries in the list. They are made once, and
// later rebuilds reuse them.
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
    // The id, shortcut and title are all taken from the row before the row and its id are moved
    // into the entry.
    ActionID id = action.actionID();
    auto shortcut = defaults.find(id);
    std::string name = action.localizedTitle();
    coreActions_.push_back(RegisteredAction{std::move(id), std::move(action), std::move(name),
                                            shortcut == defaults.end() ? std::nullopt : std::optional(shortcut->second)});
  }
}

void ActionRegistry::rebuild() {
  if (!rebuildSplice()) rebuildWhole();
  // Recorded after either path, because the next splice is accepted only if it is one revision
  // past this one.
  catalogRevision_ = catalog_->revision();
}

// Each return of false comes before a member is changed, so the whole rebuild starts from the old
// state and can still compare against it.
bool ActionRegistry::rebuildSplice() {
  const auto& splice = catalog_->lastSplice();
  // Just the last splice is known, so the catalogue must be exactly one revision ahead. From
  // revision 7, a catalogue at 8 can be patched, but at 9 the splice for 8 would be missed.
  // Without placeable_, catalogue places do not map directly to list places.
  if (!splice || !placeable_ || catalog_->revision() != catalogRevision_ + 1) return false;
  const auto& entries = catalog_->actions();
  // Catalogue places start after the core rows: with 60 of those, catalogue place 2 is list place
  // 62.
  const std::size_t first = coreActions_.size() + splice->first;
  // The removed range must fit the old list, and the inserted range must fit the catalogue as it
  // is now.
  if (first + splice->removed > cachedAllActions_.size() || splice->first + splice->inserted > entries.size()) return false;
  std::vector<RegisteredAction> made;
  made.reserve(splice->inserted);
  for (std::size_t i = splice->first; i < splice->first + splice->inserted; ++i) {
    const CatalogAction& entry = entries[i];
    // Workspaces and custom layouts have no default shortcut; an entry of another kind may, and one that
    // does not resolve is left to the whole rebuild, which reports it.
    const auto kind = entry.content.kind();
    if (kind != CatalogActionContent::Kind::workspace && kind != CatalogActionContent::Kind::customPlacement) return false;
    auto action = ActionCatalog::action(entry);
    if (!action) return false;
    ActionID id = action->actionID();
    made.push_back(RegisteredAction{std::move(id), std::move(*action), entry.name, std::nullopt});
  }
  const std::size_t last = first + splice->removed;
  // An id that an entry outside the splice holds, or that two new entries share, would be shared: the
  // whole rebuild says which entry it names.
  std::unordered_map<ActionID, std::size_t> madeIDs;
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (!madeIDs.emplace(made[i].id, i).second) return false;
    // An id already filed between first and last is no conflict, because that place is about to be
    // replaced.
    if (const auto p = actionIndex_.find(made[i].id); p && (*p < first || *p >= last)) return false;
  }

  const auto begin = [&](auto& list, std::size_t at) { return list.begin() + static_cast<std::ptrdiff_t>(at); };
  // The same ids in the same order mean that only contents such as a name changed, so the id
  // revision is left alone.
  bool sameIDs = made.size() == splice->removed;
  for (std::size_t i = 0; sameIDs && i < made.size(); ++i) sameIDs = registeredIDs_[first + i] == made[i].id;
  if (!sameIDs) {
    // Worked out while the index and id list are still the old ones. Replacing a, b with b, c
    // gives added c and removed a; b only moves and is in neither list.
    IDChange change;
    for (const auto& entry : made)
      if (!actionIndex_.contains(entry.id)) change.added.push_back(entry.id);
    for (std::size_t i = first; i < last; ++i)
      if (!madeIDs.count(registeredIDs_[i])) change.removed.push_back(registeredIDs_[i]);
    lastIDChange_ = std::move(change);
    ++idsRevision_;
  }
  // The old ids are unfiled while registeredIDs_ still names them; the steps below overwrite or
  // erase those names.
  for (std::size_t i = first; i < last; ++i) actionIndex_.erase(registeredIDs_[i]);
  // The splice's places take as many entries as they can; the rest go in, or the places left over go,
  // with one move of the entries after the splice.
  const std::size_t kept = std::min(made.size(), splice->removed);
  // With 3 removed and 5 made, three places are overwritten and two entries are inserted at last.
  // With 3 removed and 1 made, one is overwritten and two are erased.
  for (std::size_t i = 0; i < kept; ++i) {
    registeredIDs_[first + i] = made[i].id;
    cachedAllActions_[first + i] = std::move(made[i]);
  }
  if (made.size() > kept) {
    // The ids are copied first, because the insert below moves the entries and may leave their ids
    // empty.
    std::vector<ActionID> ids;
    ids.reserve(made.size() - kept);
    for (std::size_t i = kept; i < made.size(); ++i) ids.push_back(made[i].id);
    cachedAllActions_.insert(begin(cachedAllActions_, last), std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(kept)),
                             std::make_move_iterator(made.end()));
    registeredIDs_.insert(begin(registeredIDs_, last), ids.begin(), ids.end());
  } else if (splice->removed > kept) {
    cachedAllActions_.erase(begin(cachedAllActions_, first + kept), begin(cachedAllActions_, last));
    registeredIDs_.erase(begin(registeredIDs_, first + kept), begin(registeredIDs_, last));
  }
  // The entries after the splice moved by as many places as it grew or shrank; then the splice's own
  // are filed.
  actionIndex_.shift(last, static_cast<std::ptrdiff_t>(made.size()) - static_cast<std::ptrdiff_t>(splice->removed));
  // Filed after the shift, or new places from last onwards would be moved too. With first 10, one
  // removed and three made, the new places are 10 to 12, and 11 and 12 would have been shifted by
  // 2.
  for (std::size_t i = first; i < first + made.size(); ++i) actionIndex_.insert_or_assign(registeredIDs_[i], i);
  return true;
}

void ActionRegistry::rebuildWhole() {
  ++wholeRebuilds_;
  // Built beside the members, so that the old ids and index remain available for the comparison
  // below.
  std::vector<RegisteredAction> all;
  all.reserve(coreActions_.size() + catalog_->actions().size());
  all.insert(all.end(), coreActions_.begin(), coreActions_.end());
  const auto& defaults = defaultShortcuts();
  for (const auto& entry : catalog_->actions()) {
    auto action = ActionCatalog::action(entry);
    // An entry that does not resolve is left out of the list; the count taken below then rules out
    // splicing.
    if (!action) continue;
    std::optional<platform::HotKeyShortcut> shortcut;
    // Default shortcuts go to built-in entries only, found by the catalogue entry's id.
    if (entry.content.kind() == CatalogActionContent::Kind::builtinAction)
      if (auto it = defaults.find(entry.id); it != defaults.end()) shortcut = it->second;
    ActionID id = action->actionID();
    all.push_back(RegisteredAction{std::move(id), std::move(*action), entry.name, shortcut});
  }
  PositionIndex index;
  index.reserve(all.size());
  std::vector<ActionID> ids;
  ids.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    index.insert_or_assign(all[i].id, i);  // a later entry of an id replaces the earlier one
    ids.push_back(all[i].id);
  }
  // The sequences are compared, so a pure reordering also raises the revision, with nothing added
  // or removed.
  if (ids != registeredIDs_) {
    IDChange change;
    for (const auto& id : ids)
      if (!actionIndex_.contains(id)) change.added.push_back(id);
    for (const auto& id : registeredIDs_)
      if (!index.contains(id)) change.removed.push_back(id);
    lastIDChange_ = std::move(change);
    ++idsRevision_;
  }
  // Splicing needs one list place per catalogue entry and no shared id. With 60 core rows and 10
  // entries, one skipped entry gives 69 places instead of 70, and the entries after it no longer
  // sit at core count plus catalogue place.
  placeable_ = all.size() == coreActions_.size() + catalog_->actions().size() && index.size() == all.size();
  actionIndex_ = std::move(index);
  // This ends the life of pointers from find and of references to entries in the old list.
  cachedAllActions_ = std::move(all);
  registeredIDs_ = std::move(ids);
}

// Returns a copy, which stays valid across a rebuild.
std::optional<RegisteredAction> ActionRegistry::registeredAction(const ActionID& id) const {
  if (const auto* entry = find(id)) return *entry;
  return std::nullopt;
}

// The pointer leads into the list and holds only until the next rebuild; an unknown id gives null.
const RegisteredAction* ActionRegistry::find(const ActionID& id) const {
  if (actionIndex_.empty()) return nullptr;
  const auto p = actionIndex_.find(id);
  return p ? &cachedAllActions_[*p] : nullptr;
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

namespace {
// A preset supplies its unit rectangle directly, while a custom layout's grid rectangle is
// normalised first. An action with neither has no rectangle, and both functions below leave it
// out.
std::optional<NormalizedRect> unitRectOf(const RegisteredAction& entry) {
  const PlacementSpec* placement = entry.action.placement();
  if (!placement) return std::nullopt;
  if (const auto* preset = placement->preset()) return preset->unitRect();
  if (const auto* custom = placement->custom()) return custom->gridRect.normalized();
  return std::nullopt;
}
}  // namespace

std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> ActionRegistry::unitRectsByActionID(
    const ActionRegistry& registry) {
  std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> result;
  // If an id is listed twice the later entry wins, which agrees with the entry find returns.
  for (const auto& entry : registry.cachedAllActions())
    if (const auto rect = unitRectOf(entry)) result.insert_or_assign(entry.id, std::make_pair(entry.displayName, *rect));
  return result;
}

std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> ActionRegistry::unitRectsByActionID(
    const ActionRegistry& registry, const std::set<ActionID>& ids) {
  std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> result;
  // Goes from the wanted ids through the index instead of walking the whole list; ids the registry
  // does not know are skipped.
  for (const ActionID& id : ids)
    if (const RegisteredAction* entry = registry.find(id))
      if (const auto rect = unitRectOf(*entry)) result.insert_or_assign(entry->id, std::make_pair(entry->displayName, *rect));
  return result;
}

}  // namespace quillmere
