/*
 * Condenses per-slot restore results into counts, failures and notes, and merges a newer run into
 * an older report. outcome() draws on the counting functions and successNotes(), and
 * isNoteworthy() then judges the condensed form. Nothing here changes the report it is called on;
 * merging() returns a new one. Counts are summed through saturatingAdd, so extreme values stick at
 * a limit.
 */
#include "kit/vocabulary/WorkspaceApplyReport.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace quillmere {

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // Overflow needs two operands of the same sign, so the sign of b tells which limit was
    // crossed: the maximum plus 1 stays the maximum.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// Launched applications alone do not count, while placing 2 of 3 windows does.
bool WorkspaceApplyOutcome::isNoteworthy() const {
  return !failures.empty() || placedCount != totalCount || wasCancelled ||
         windowWriteResult != WindowWriteResult::success || isEmptyWorkspace || notes.mappedWindowCount != 0 ||
         notes.movedOffDesktopCount != 0;
}

std::vector<WorkspaceApplyReport::SlotResult> WorkspaceApplyReport::failedSlots() const {
  std::vector<SlotResult> out;
  for (const auto& s : slots) {
    if (s.status == Status::failed) out.push_back(s);
  }
  return out;
}

std::vector<WorkspaceApplyReport::SlotResult> WorkspaceApplyReport::placedSlots() const {
  std::vector<SlotResult> out;
  for (const auto& s : slots) {
    // Slots placed with a note count as placed, so this and failedSlots() split the slots without
    // overlap.
    if (s.status != Status::failed) out.push_back(s);
  }
  return out;
}

std::int64_t WorkspaceApplyReport::totalWindowCount() const {
  std::int64_t total = 0;
  for (const auto& s : slots) {
    // Placed 2 of 3 targeted counts 3. A slot with zeros in both still counts 1, so a failure
    // before any window was found shows up as a shortfall.
    total = saturatingAdd(total, std::max<std::int64_t>({s.placedWindowCount, s.targetWindowCount, 1}));
  }
  return total;
}

std::int64_t WorkspaceApplyReport::placedWindowCount() const {
  std::int64_t placed = 0;
  for (const auto& s : slots) placed = saturatingAdd(placed, s.placedWindowCount);
  return placed;
}

WorkspaceApplyOutcome::SuccessNotes WorkspaceApplyReport::successNotes() const {
  WorkspaceApplyOutcome::SuccessNotes notes;
  for (const auto& s : slots) {
    if (s.status == Status::failed || !s.notes.count(WorkspacePlacementNote::mapped)) continue;
    notes.mappedWindowCount = saturatingAdd(notes.mappedWindowCount, s.placedWindowCount);
    // The first mapped slot that has a screen name supplies it; later names are ignored though
    // their windows are counted.
    if (!notes.mappedDisplayName && s.targetScreenName) notes.mappedDisplayName = s.targetScreenName;
  }
  // The distinct desktops of the moved slots; an absent ordinal is a value of its own.
  std::vector<std::optional<std::int64_t>> ordinals;
  for (const auto& s : slots) {
    if (s.movedOffCurrentDesktopCount <= 0) continue;
    notes.movedOffDesktopCount = saturatingAdd(notes.movedOffDesktopCount, s.movedOffCurrentDesktopCount);
    if (std::find(ordinals.begin(), ordinals.end(), s.desktopOrdinal) == ordinals.end()) ordinals.push_back(s.desktopOrdinal);
  }
  // An ordinal is reported only when the moved slots agree: 2 and 2 give 2, but 2 and 3, or 2 and
  // an absent one, give none.
  if (ordinals.size() == 1) notes.movedToDesktopOrdinal = ordinals.front();
  return notes;
}

WorkspaceApplyOutcome WorkspaceApplyReport::outcome() const {
  WorkspaceApplyOutcome o;
  o.placedCount = placedWindowCount();
  o.totalCount = totalWindowCount();
  for (const auto& s : slots) {
    // A failed slot without a reason adds no entry here and shows only through the counts.
    if (s.status == Status::failed && s.reason) o.failures.push_back({s.appName, *s.reason});
  }
  o.wasCancelled = wasCancelled;
  o.workspaceName = workspaceName;
  o.isEmptyWorkspace = isEmptyWorkspace;
  o.notes = successNotes();
  o.launchedAppNames = launchedAppNames;
  o.windowWriteResult = windowWriteResult;
  return o;
}

std::optional<std::string> WorkspaceApplyReport::noteDisplayUUID() const {
  for (const auto& s : slots) {
    if (s.status == Status::failed) continue;
    // The first slot that qualifies ends the search, even if its display UUID is absent.
    if (s.notes.count(WorkspacePlacementNote::mapped) || s.movedOffCurrentDesktopCount > 0) return s.targetDisplayUUID;
  }
  return std::nullopt;
}

// Held slots keep their places and take the newer result where there is one; slots new to the
// report follow in their own order. Held A, B merged with newer B, C, C gives A, newer B, first C.
WorkspaceApplyReport WorkspaceApplyReport::merging(const WorkspaceApplyReport& newer) const {
  WorkspaceApplyReport merged;
  std::vector<bool> used(newer.slots.size(), false);
  auto newerIndex = [&](const UUID& id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < newer.slots.size(); ++i) {
      if (newer.slots[i].slotID == id) return i;  // the first occurrence counts
    }
    return std::nullopt;
  };
  for (const auto& s : slots) {
    if (auto i = newerIndex(s.slotID)) {
      merged.slots.push_back(newer.slots[*i]);
    } else {
      merged.slots.push_back(s);
    }
  }
  for (std::size_t i = 0; i < newer.slots.size(); ++i) {
    const auto& s = newer.slots[i];
    const bool known = std::any_of(slots.begin(), slots.end(), [&](const SlotResult& p) { return p.slotID == s.slotID; });
    // An index other than the first one found for the same id marks a repeat.
    const bool repeated = newerIndex(s.slotID) != i;
    if (!known && !repeated) merged.slots.push_back(s);
  }
  // The held id wins when present, whereas non-members and the name prefer the newer run and fall
  // back to the held values. The flags and launched names are replaced outright.
  merged.workspaceID = workspaceID ? workspaceID : newer.workspaceID;
  merged.nonMembers = newer.nonMembers ? newer.nonMembers : nonMembers;
  merged.wasCancelled = newer.wasCancelled;
  merged.windowWriteResult = newer.windowWriteResult;
  merged.launchedAppNames = newer.launchedAppNames;
  merged.workspaceName = newer.workspaceName.empty() ? workspaceName : newer.workspaceName;
  merged.isEmptyWorkspace = false;
  return merged;
}

std::string_view WorkspaceApplyReport::rawValue(Status status) {
  switch (status) {
    case Status::placed: return "placed";
    case Status::placedWithNote: return "placedWithNote";
    case Status::failed: return "failed";
  }
  // Reached only by a Status value outside the enumerators, which is reported as a failure.
  return "failed";
}

std::optional<WorkspaceApplyReport::Status> WorkspaceApplyReport::statusFromRawValue(std::string_view raw) {
  for (Status s : {Status::placed, Status::placedWithNote, Status::failed}) {
    // Goes through rawValue() so both directions share one spelling; matching is exact and
    // case-sensitive.
    if (rawValue(s) == raw) return s;
  }
  return std::nullopt;
}

}  // namespace quillmere
