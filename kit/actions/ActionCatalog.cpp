/*
 * Keeps one flat list of actions in four consecutive groups, an index from id to list position,
 * and the positions where the groups begin; these have to change together. An update compares the
 * snapshot with the sources kept from the last one and leaves the list alone, remakes one group's
 * entries in place, or computes everything again. The in-place paths may decline, but only before
 * they touch the list, so the whole computation can still take over. A separate static step turns
 * an entry back into something executable by cutting the known prefix off its id.
 */
#include "kit/actions/ActionCatalog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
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

// The id must be at least as long as the prefix, or substr throws, so callers test hasPrefix
// first. With the move prefix, "layout.move.position.left" gives "left". The view owns no text;
// callers that keep the result copy it into a string.
std::string_view rest(const ActionID& id, std::string_view prefix) { return std::string_view(id.rawValue()).substr(prefix.size()); }
}  // namespace

// The list starts with the built-in entries alone. No sources are recorded here, so the first
// update computes the whole list.
ActionCatalog::ActionCatalog(std::function<double()> now) : now_(now ? std::move(now) : std::function<double()>(systemNow)) {
  auto builtins = BuiltinActions::builtinActions(now_());
  // Read before the move below, which gives the vector's contents away.
  const std::size_t count = builtins.size();
  setActions(std::move(builtins));
  Logger::info("ActionCatalog initialized with " + std::to_string(count) + " presets", "QuillmereKit/ActionCatalog", "init()");
}

// Replaces the list and derives everything that depends on it: the index, the group bounds and
// whether in-place updates are possible. The entries must already be in group order, since each
// bound is found by scanning on from the one before.
void ActionCatalog::setActions(std::vector<CatalogAction> actions) {
  actions_ = std::move(actions);
  actionsIndex_.clear();
  actionsIndex_.reserve(actions_.size());
  for (std::size_t i = 0; i < actions_.size(); ++i) actionsIndex_.emplace(actions_[i].id, i);  // keeps the first of an id
  using Kind = CatalogActionContent::Kind;
  // Gives the first position at or after `from` whose entry is of another kind; an empty group
  // gives `from` back, so its begin and end coincide.
  auto groupEnd = [&](std::size_t from, Kind kind) {
    while (from < actions_.size() && actions_[from].content.kind() == kind) ++from;
    return from;
  };
  // With 68 built-in entries, 2 layouts, 3 workspaces and 1 cycle the bounds become 68, 70 and 73,
  // and the cycle sits at 73.
  layoutsBegin_ = groupEnd(0, Kind::builtinAction);
  workspacesBegin_ = groupEnd(layoutsBegin_, Kind::customPlacement);
  cyclesBegin_ = groupEnd(workspacesBegin_, Kind::workspace);
  // The index holds one position per id, so it is smaller than the list exactly when two entries
  // share an id.
  placeable_ = actionsIndex_.size() == actions_.size() &&
               std::none_of(actions_.begin() + static_cast<std::ptrdiff_t>(workspacesBegin_),
                            actions_.begin() + static_cast<std::ptrdiff_t>(cyclesBegin_),
                            [](const CatalogAction& a) { return std::isnan(a.createdAt); });
}

namespace {

// The order of the workspaces' entries: by creation, then by id.
bool workspaceEntryPrecedes(const CatalogAction& a, const CatalogAction& b) {
  // A NaN time would differ from every other time yet precede none, which is not an order that
  // sorting or binary search can use; updateWorkspaces therefore declines such workspaces.
  if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
  return a.id.rawValue() < b.id.rawValue();
}

// Each entry shares its workspace's content with the snapshot.
CatalogAction workspaceEntry(const std::shared_ptr<const LibraryRuntimeSnapshot::Workspace>& w) {
  // The content pointer shares ownership of the whole workspace while pointing at its content
  // member, so nothing is copied and the workspace lives as long as an entry refers to it.
  return CatalogAction{w->actionID, w->name, SharedWorkspaceContent(std::shared_ptr<const WorkspaceContent>(w, &w->content)),
                       w->createdAt, w->updatedAt};
}

// Past this many workspaces changed at once, the list is computed whole.
constexpr std::size_t kMostWorkspacesPutInPlace = 64;

// The custom layouts' entries in their order (the invalid ones logged and left out), appended to `result`.
void appendLayoutEntries(const LibraryRuntimeSnapshot::CustomLayouts& customLayouts, std::vector<CatalogAction>& result) {
  // Sorting pointers avoids copying the layouts; they stay valid because the map is not changed
  // here.
  std::vector<const std::pair<const ActionID, LibraryRuntimeSnapshot::CustomLayout>*> layouts;
  layouts.reserve(customLayouts.size());
  for (const auto& pair : customLayouts) layouts.push_back(&pair);
  std::stable_sort(layouts.begin(), layouts.end(), [](const auto* a, const auto* b) {
    if (a->second.createdAt != b->second.createdAt) return a->second.createdAt < b->second.createdAt;
    return a->first.rawValue() < b->first.rawValue();
  });
  for (const auto* pair : layouts) {
    const std::string& key = pair->first.rawValue();
    // Trimming means that two different keys can end in the same id, for instance when one has a
    // trailing space. updateLayouts looks for such duplicates before it puts entries in place.
    const std::string customID = key.size() > ActionID::customLayoutPrefix.size()
                                     ? trimmed(std::string_view(key).substr(ActionID::customLayoutPrefix.size()))
                                     : std::string();
    std::optional<CatalogActionError> error;
    // The id is tested first, so a layout with both faults is logged for its empty id.
    if (customID.empty())
      error = CatalogActionError::emptyCustomID;
    else if (!pair->second.gridRect.isWithinGrid())
      error = CatalogActionError::invalidCustomGridRect;
    if (error) {
      Logger::error("Skipping invalid custom layout '" + key + "': " + std::string(description(*error)),
                    "QuillmereKit/ActionCatalog", "computeActions(from:)");
      continue;
    }
    // The id is rebuilt from the trimmed text, so it can differ from the key in the library.
    result.push_back(CatalogAction{ActionID(std::string(ActionID::customLayoutPrefix) + customID), pair->second.name,
                                   CustomPlacementContent{pair->second.gridRect}, pair->second.createdAt,
                                   pair->second.updatedAt});
  }
}

}  // namespace

bool ActionCatalog::update(const LibraryRuntimeSnapshot& snapshot) {
  // On this path the cycles keep their old time stamps and the revision stays as it was.
  if (last_ && last_->customLayouts == snapshot.customLayouts && last_->workspaces == snapshot.workspaces &&
      last_->cycles == snapshot.cycles) {
    // Kept as shared, so that the next change is told apart by what it does not share.
    last_->workspaces = snapshot.workspaces;
    return false;
  }
  // Three outcomes: none means that no in-place update was tried or that it declined, false that
  // the list came out the same, true that it differs. The test below is for a value being present,
  // not for true.
  std::optional<bool> changed;
  // An in-place update needs the other two sources to be equal; if two of them changed at once,
  // the whole list is computed.
  if (last_ && last_->customLayouts == snapshot.customLayouts && last_->cycles == snapshot.cycles)
    changed = updateWorkspaces(snapshot.workspaces);
  else if (last_ && last_->workspaces == snapshot.workspaces && last_->cycles == snapshot.cycles)
    changed = updateLayouts(snapshot.customLayouts);
  if (changed) {
    // Recorded after the in-place update, because updateWorkspaces reads the previous workspaces
    // from here.
    last_->customLayouts = snapshot.customLayouts;
    last_->workspaces = snapshot.workspaces;
  } else {
    last_ = Sources{snapshot.customLayouts, snapshot.workspaces, snapshot.cycles};
    ++wholeComputations_;
    // Takes the built-in entries from the present list, so it has to run before setActions
    // replaces that list.
    auto computed = computeActions(snapshot);
    changed = !(actions_ == computed);
    if (*changed) {
      setActions(std::move(computed));
      lastSplice_.reset();
    }
  }
  if (*changed) ++revision_;
  return *changed;
}

// Every return of none comes before the first change to the list or the index.
std::optional<bool> ActionCatalog::updateWorkspaces(const LibraryRuntimeSnapshot::Workspaces& after) {
  if (!placeable_) return std::nullopt;
  // A write leaves the list as it was but for a stretch: the shared start and end are passed over by
  // position, and the workspaces in between are the ones whose entries go and come.
  const auto& before = last_->workspaces;
  // If A B C D becomes A X C D with A, C and D shared, head is 1 and tail is 2, so one workspace
  // goes and one comes. The subtractions are unsigned and rely on head and tail not overlapping in
  // either list.
  const auto [head, tail] = LibraryRuntimeSnapshot::Workspaces::sharedEnds(before, after);
  const std::size_t gone = before.size() - head - tail, come = after.size() - head - tail;
  // For example, 40 going and 30 coming make 70, which is over the limit of 64.
  if (gone + come > kMostWorkspacesPutInPlace) return std::nullopt;

  std::vector<std::size_t> removed;  // positions in the list, in order
  removed.reserve(gone);
  for (std::size_t i = head; i < before.size() - tail; ++i) {
    const auto p = actionsIndex_.find(before[i].actionID);
    // A workspace that goes must have its entry inside the workspaces' group; otherwise the list
    // does not match the last snapshot in the way this method needs.
    if (!p || *p < workspacesBegin_ || *p >= cyclesBegin_) return std::nullopt;
    removed.push_back(*p);
  }
  // The duplicate check, the binary search for kept ids and the merge below all need these
  // positions ascending.
  std::sort(removed.begin(), removed.end());
  if (std::adjacent_find(removed.begin(), removed.end()) != removed.end()) return std::nullopt;
  std::vector<CatalogAction> added;
  added.reserve(come);
  for (std::size_t i = head; i < after.size() - tail; ++i) {
    auto w = after.shared(i);
    if (std::isnan(w->createdAt)) return std::nullopt;
    // An id that another entry keeps would be shared: the whole computation says which comes first.
    if (const auto p = actionsIndex_.find(w->actionID); p && !std::binary_search(removed.begin(), removed.end(), *p))
      return std::nullopt;
    added.push_back(workspaceEntry(w));
  }
  {
    // Two arriving workspaces with one id would leave the index unable to hold both.
    std::unordered_set<ActionID> addedIDs;
    for (const auto& entry : added)
      if (!addedIDs.insert(entry.id).second) return std::nullopt;
  }
  std::sort(added.begin(), added.end(), workspaceEntryPrecedes);

  // The stretch of the list that changes: from the first entry that goes or place where one comes to the
  // last; the entries in it that stay keep their order, and the new ones are merged in by theirs.
  std::size_t lo = cyclesBegin_, hi = workspacesBegin_;
  // The bounds start crossed, at opposite ends of the group, so the first position seen replaces
  // both.
  for (auto p : removed) {
    lo = std::min(lo, p);
    hi = std::max(hi, p + 1);
  }
  const auto groupBegin = actions_.begin() + static_cast<std::ptrdiff_t>(workspacesBegin_);
  const auto groupEnd = actions_.begin() + static_cast<std::ptrdiff_t>(cyclesBegin_);
  for (const auto& entry : added) {
    // The search runs over the old group, entries that go included, and gives the place before
    // which the new entry belongs. That is why hi grows to p and not to p + 1: the entry at p
    // itself need not be rewritten.
    const auto p = static_cast<std::size_t>(std::lower_bound(groupBegin, groupEnd, entry, workspaceEntryPrecedes) - actions_.begin());
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  bool changed = false;
  if (lo < hi || !added.empty()) {
    hi = std::max(hi, lo);
    std::vector<CatalogAction> merged;
    merged.reserve(hi - lo - removed.size() + added.size());
    auto r = removed.begin();
    auto a = added.begin();
    // Say workspaces created at 1, 2 and 3 sit at 70 to 72 and the first is saved again with time
    // 2.5. Position 70 goes and the new entry belongs before 72, so the stretch is [70, 72). The
    // loop skips 70 and keeps 71, the new entry follows, and two entries replace two.
    for (std::size_t p = lo; p < hi; ++p) {
      if (r != removed.end() && *r == p) {
        ++r;
        continue;
      }
      while (a != added.end() && workspaceEntryPrecedes(*a, actions_[p])) merged.push_back(std::move(*a++));
      // Copied, not moved, because the comparison below still reads the old entries.
      merged.push_back(actions_[p]);
    }
    while (a != added.end()) merged.push_back(std::move(*a++));
    changed = merged.size() != hi - lo || !std::equal(merged.begin(), merged.end(), actions_.begin() + static_cast<std::ptrdiff_t>(lo));

    // Must come before replaceStretch, which overwrites the entries whose ids are read here. An id
    // that comes back is filed again there.
    for (auto p : removed) actionsIndex_.erase(actions_[p].id);
    const std::size_t inserted = replaceStretch(lo, hi, merged);
    // Removing one workspace from a group ending at 73 gives 73 + 0 - 1 = 72.
    cyclesBegin_ = cyclesBegin_ + inserted - (hi - lo);
    lastSplice_ = Splice{lo, hi - lo, inserted};
  } else {
    // An empty splice says that no entry was replaced, though the cycles' stamps may still change
    // below.
    lastSplice_ = Splice{lo, 0, 0};
  }
  // The cycles' entries carry the time of the computation that made them.
  if (restampCycles()) changed = true;
  if (!changed) lastSplice_.reset();
  return changed;
}

// Moves out of `entries`, so the caller must be done reading them. With lo 70, hi 72 and three
// entries, two are moved into the old places, one is inserted at 72, and later entries shift by
// one.
std::size_t ActionCatalog::replaceStretch(std::size_t lo, std::size_t hi, std::vector<CatalogAction>& entries) {
  const std::size_t inserted = entries.size();
  const auto first = actions_.begin() + static_cast<std::ptrdiff_t>(lo);
  // The stretch's places take as many entries as they can; the rest go in, or the places left over go,
  // with one move of the entries after the stretch.
  const std::size_t kept = std::min(inserted, hi - lo);
  std::move(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(kept), first);
  if (inserted != hi - lo) {
    if (inserted > kept)
      actions_.insert(actions_.begin() + static_cast<std::ptrdiff_t>(hi),
                      std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(kept)),
                      std::make_move_iterator(entries.end()));
    else
      actions_.erase(first + static_cast<std::ptrdiff_t>(kept), actions_.begin() + static_cast<std::ptrdiff_t>(hi));
    // The entries after the stretch moved by as many places as it grew or shrank.
    actionsIndex_.shift(hi, static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(hi - lo));
  }
  // Runs after the shift. Filed earlier, a new entry at or past hi would be shifted along with the
  // old ones and end up one or more places off.
  for (std::size_t p = lo; p < lo + inserted; ++p) actionsIndex_.insert_or_assign(actions_[p].id, p);
  return inserted;
}

std::optional<bool> ActionCatalog::updateLayouts(const LibraryRuntimeSnapshot::CustomLayouts& customLayouts) {
  if (!placeable_) return std::nullopt;
  // The layouts' group is made again whole (it is small); the workspaces' and cycles' entries stay and
  // move by as many places as the group grew or shrank.
  std::vector<CatalogAction> made;
  // An upper bound, since invalid layouts are left out.
  made.reserve(customLayouts.size());
  appendLayoutEntries(customLayouts, made);
  const std::size_t lo = layoutsBegin_, hi = workspacesBegin_;
  // An id that an entry outside the group keeps, or that two made entries share, would be shared: the
  // whole computation says which comes first.
  {
    std::unordered_set<ActionID> madeIDs;
    for (const auto& entry : made) {
      if (!madeIDs.insert(entry.id).second) return std::nullopt;
      // A match inside [lo, hi) is the layout's own old entry, about to be replaced, and is no
      // conflict.
      if (const auto p = actionsIndex_.find(entry.id); p && (*p < lo || *p >= hi))
        return std::nullopt;
    }
  }
  bool changed = made.size() != hi - lo ||
                 !std::equal(made.begin(), made.end(), actions_.begin() + static_cast<std::ptrdiff_t>(lo));
  if (changed) {
    // Clears the ids of the whole old group, so that a deleted layout leaves no position behind.
    for (std::size_t p = lo; p < hi; ++p) actionsIndex_.erase(actions_[p].id);
    const std::size_t inserted = replaceStretch(lo, hi, made);
    // Both later groups move by the same amount: going from 2 layouts to 3 turns bounds 70 and 73
    // into 71 and 74.
    workspacesBegin_ = workspacesBegin_ + inserted - (hi - lo);
    cyclesBegin_ = cyclesBegin_ + inserted - (hi - lo);
    lastSplice_ = Splice{lo, hi - lo, inserted};
  } else {
    lastSplice_ = Splice{lo, 0, 0};
  }
  // Needs cyclesBegin_ already moved, or it would stamp the wrong entries.
  if (restampCycles()) changed = true;
  if (!changed) lastSplice_.reset();
  return changed;
}

bool ActionCatalog::restampCycles() {
  bool changed = false;
  for (std::size_t p = cyclesBegin_; p < actions_.size(); ++p) {
    // The clock is read for each entry, as in computeActions, so two cycles may carry slightly
    // different stamps. With a clock that stands still nothing changes and the result is false.
    const double stamp = now_();
    auto& entry = actions_[p];
    if (entry.createdAt != stamp || entry.updatedAt != stamp) changed = true;
    entry.createdAt = stamp;
    entry.updatedAt = stamp;
  }
  return changed;
}

// Changes nothing in the catalogue. The groups must be appended in the order that setActions scans
// for.
std::vector<CatalogAction> ActionCatalog::computeActions(const LibraryRuntimeSnapshot& snapshot) const {
  std::vector<CatalogAction> result;
  result.reserve(actions_.size() + snapshot.customLayouts.size() + snapshot.workspaces.size() + snapshot.cycles.size());
  for (const auto& entry : actions_)
    if (entry.content.kind() == CatalogActionContent::Kind::builtinAction) result.push_back(entry);

  appendLayoutEntries(snapshot.customLayouts, result);

  std::vector<std::shared_ptr<const LibraryRuntimeSnapshot::Workspace>> workspaces;
  workspaces.reserve(snapshot.workspaces.size());
  for (std::size_t i = 0; i < snapshot.workspaces.size(); ++i) workspaces.push_back(snapshot.workspaces.shared(i));
  // Must stay the same order as workspaceEntryPrecedes; otherwise the in-place merge would give a
  // different list from this one.
  std::stable_sort(workspaces.begin(), workspaces.end(), [](const auto& a, const auto& b) {
    if (a->createdAt != b->createdAt) return a->createdAt < b->createdAt;
    return a->actionID.rawValue() < b->actionID.rawValue();
  });
  for (const auto& w : workspaces) result.push_back(workspaceEntry(w));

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
    // A name known for a built-in cycle wins over the one stored in the library.
    result.push_back(CatalogAction{pair->first, builtinName ? *builtinName : pair->second.name,
                                   CycleContent{pair->second.memberIDs, pair->second.sortOrder}, stamp, stamp});
  }
  return result;
}

// The pointer is into the list itself, so an update that changes the list can leave it dangling.
// An unknown id gives null.
const CatalogAction* ActionCatalog::action(const ActionID& id) const {
  const auto p = actionsIndex_.find(id);
  return p ? &actions_[*p] : nullptr;
}

// Returns copies, which stay usable after later updates.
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

// Each case either returns an action or sets `error` and breaks to the shared logging at the end.
std::optional<Action> ActionCatalog::action(const CatalogAction& entry) {
  std::string error;
  const ActionID& id = entry.id;
  switch (entry.content.kind()) {
    case CatalogActionContent::Kind::builtinAction:
      // A preset prefix followed by an unknown name does not return; it goes on to the next test
      // and then to the error.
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
      // An id without the prefix is taken whole as the workspace's id, so this case has no error
      // path.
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
