/*
 * Loads one cycle's steps from the published library and turns each edit into a changed copy of
 * the whole step list. An edit is checked first, then shown through the observables, then handed
 * to the library by persist; a refused edit raises an alert, logs an error or returns, and writes
 * nothing. Steps and row ids are parallel lists, so an edit that changes the count or order
 * changes both before it writes.
 */
#include "kit/settings/CycleMembersEditorViewModel.h"

#include <algorithm>

#include "core/services/Logger.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/ui/LibraryWriteFeedback.h"

namespace quillmere {

namespace {

constexpr std::string_view cyclePrefix = "layout.cycle.";

// Returns a copy of the registered action. Having no current registry and having no action under
// the id both give null, so callers treat them alike.
std::optional<Action> resolve(const ActionID& id) {
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) return std::nullopt;
  const RegisteredAction* found = registry->find(id);
  if (!found) return std::nullopt;
  return found->action;
}

std::vector<UUID> freshRowIDs(std::size_t count) {
  std::vector<UUID> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(UUID::random());
  return ids;
}

}  // namespace

CycleMembersEditorViewModel::CycleMembersEditorViewModel(ActionID cycleActionID) : cycleActionID_(std::move(cycleActionID)) {
  reload();
}

// The two lists are published by separate sets, so a reader that runs between them can find, say,
// 4 ids for 3 steps during an insert; it then gets 3 items.
std::vector<CycleStepItem> CycleMembersEditorViewModel::stepItems() const {
  const auto& members = members_.get();
  const auto& ids = rowIDs_.get();
  std::vector<CycleStepItem> items;
  const std::size_t count = std::min(members.size(), ids.size());
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back({ids[i], members[i]});
  return items;
}

void CycleMembersEditorViewModel::reload() {
  if (!LibraryEnvironment::hasCurrent()) return;
  const auto& cycles = LibraryEnvironment::current().library().snapshotStore().cycles().peek();
  const auto entry = cycles.find(cycleActionID_);
  if (entry == cycles.end()) return;
  cycleName_.set(entry->second.name);
  isBuiltin_.set(entry->second.isBuiltin);
  // An id that does not resolve is left out: four ids with one unknown give three steps, and
  // indexes count those three.
  std::vector<Action> resolved;
  for (const ActionID& id : entry->second.memberIDs)
    if (auto action = resolve(id)) resolved.push_back(std::move(*action));
  // Stops here when the steps read back are the ones already shown, so the row ids, and a drag
  // that refers to one, stay valid. The name and built-in flag are set above, so a rename still
  // comes through.
  if (resolved == members_.peek()) return;
  // Row ids first, so that a reader told of the new members finds ids for all of them.
  rowIDs_.set(freshRowIDs(resolved.size()));
  members_.set(std::move(resolved));
}

int CycleMembersEditorViewModel::indexOf(const ActionID& id) const {
  const auto& members = members_.peek();
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].actionID() == id) return static_cast<int>(i);
  return -1;
}

void CycleMembersEditorViewModel::insert(const ActionID& id, int index) {
  if (id.hasPrefix(cyclePrefix)) return;
  if (indexOf(id) >= 0) {
    duplicateAlert_.set(true);
    return;
  }
  auto action = resolve(id);
  if (!action) {
    Logger::error("CycleMembersEditorViewModel insert: could not resolve " + id.rawValue());
    return;
  }
  auto members = members_.peek();
  auto ids = rowIDs_.peek();
  // With 3 steps, -1 inserts at 0 and 9 inserts at 3, which appends.
  const int at = std::clamp(index, 0, static_cast<int>(members.size()));
  members.insert(members.begin() + at, std::move(*action));
  ids.insert(ids.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(ids.size())), UUID::random());
  rowIDs_.set(std::move(ids));
  members_.set(members);
  persist(members);
}

void CycleMembersEditorViewModel::replace(int index, const ActionID& id) {
  auto members = members_.peek();
  if (index < 0 || index >= static_cast<int>(members.size()) || id.hasPrefix(cyclePrefix)) return;
  const int found = indexOf(id);
  // A step may be replaced by its own action; only a match at another index is a duplicate. The
  // row id is kept, so the row stays the same row with a new action.
  if (found >= 0 && found != index) {
    duplicateAlert_.set(true);
    return;
  }
  auto action = resolve(id);
  if (!action) {
    Logger::error("CycleMembersEditorViewModel replace: could not resolve " + id.rawValue());
    return;
  }
  members[static_cast<std::size_t>(index)] = std::move(*action);
  members_.set(members);
  persist(members);
}

void CycleMembersEditorViewModel::remove(int index) {
  auto members = members_.peek();
  if (index < 0 || index >= static_cast<int>(members.size())) return;
  // The index is checked before this, so an index out of range never raises the alert.
  if (members.size() <= static_cast<std::size_t>(minimumMemberCount)) {
    minimumAlert_.set(true);
    return;
  }
  auto ids = rowIDs_.peek();
  members.erase(members.begin() + index);
  if (index < static_cast<int>(ids.size())) ids.erase(ids.begin() + index);
  rowIDs_.set(std::move(ids));
  members_.set(members);
  persist(members);
}

void CycleMembersEditorViewModel::move(int from, int to) {
  auto members = members_.peek();
  const int count = static_cast<int>(members.size());
  if (from < 0 || from >= count) return;
  // The target is the step's index after the move, so it needs no correction when moving down. For
  // A B C D, move(0, 2) erases A, leaving B C D, and inserts at 2, giving B C A D. The highest
  // target, 3, is the end of the shortened list and still a valid place to insert.
  const int target = std::clamp(to, 0, count - 1);
  if (target == from) return;
  auto ids = rowIDs_.peek();
  Action moved = members[static_cast<std::size_t>(from)];
  members.erase(members.begin() + from);
  members.insert(members.begin() + target, std::move(moved));
  if (static_cast<int>(ids.size()) == count) {
    UUID id = ids[static_cast<std::size_t>(from)];
    ids.erase(ids.begin() + from);
    ids.insert(ids.begin() + target, id);
  }
  rowIDs_.set(std::move(ids));
  members_.set(members);
  persist(members);
}

// Writes the full ordered list of ids rather than the single change. The observables already show
// the edit by now; the reload passed along re-reads the published steps, so calling it replaces an
// edit that the library did not take.
void CycleMembersEditorViewModel::persist(const std::vector<Action>& members) {
  std::vector<ActionID> ids;
  ids.reserve(members.size());
  for (const Action& member : members) ids.push_back(member.actionID());
  LibraryWrite::perform("CycleMembersEditorViewModel persist failed", LibraryWriteFeedback::shared(), [this] { reload(); },
                        [&] { LibraryServices::setCycleMembers(cycleActionID_, ids); });
}

}  // namespace quillmere
