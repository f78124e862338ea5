/*
 * Applies slot edits to a copy of the content, so a refused edit leaves the caller's value as it
 * was and shows only as an empty result. applyingEdit() handles one edit and applying() chains a
 * list through it. The record builders pair an edit with its reverse and, for a removal or
 * placement, read the old state from the content, so they need it as it was before the edit.
 * currentDesktop() stands apart and goes from saved display to live screen to the space shown
 * there.
 */
#include "kit/workspaces/WorkspaceSlotEdits.h"

#include <algorithm>

#include "kit/workspaces/WorkspaceDisplayMapper.h"

namespace quillmere {

namespace {
std::optional<std::size_t> slotIndex(const WorkspaceContent& content, const UUID& id) {
  for (std::size_t i = 0; i < content.slots.size(); ++i)
    if (content.slots[i].id == id) return i;
  return std::nullopt;
}
}  // namespace

// The braces fill the fields by position, so their order must stay that of the struct's
// declaration.
WorkspaceSlotPlacement WorkspaceSlotPlacement::of(const WorkspaceSlot& slot) {
  return {slot.frameFraction, slot.displayIndex, slot.recordedFrame, slot.placementLayoutID, slot.desktop, slot.isFullScreen};
}

bool isValidDisplayIndex(const WorkspaceContent& content, std::int64_t index) {
  // An empty display list counts as no saved displays: only 0 passes then, while two displays
  // admit 0 and 1.
  const auto n = content.displayTopology ? static_cast<std::int64_t>(content.displayTopology->displays.size()) : 0;
  return n > 0 ? index >= 0 && index < n : index == 0;
}

std::optional<WorkspaceContent> applyingEdit(const WorkspaceContent& content, const WorkspaceSlotEdit& edit) {
  if (const auto* insert = std::get_if<WorkspaceSlotEdit::Insert>(&edit.value)) {
    if (slotIndex(content, insert->slot.id) || !isValidDisplayIndex(content, insert->slot.displayIndex)) return std::nullopt;
    WorkspaceContent out = content;
    const auto count = static_cast<std::int64_t>(out.slots.size());
    // Clamping lets a reversed removal apply after the list has shrunk: with 3 slots, index 7
    // appends at 3 and -2 goes to 0.
    const auto at = std::clamp<std::int64_t>(insert->index, 0, count);
    out.slots.insert(out.slots.begin() + at, insert->slot);
    return out;
  }
  if (const auto* remove = std::get_if<WorkspaceSlotEdit::Remove>(&edit.value)) return removingSlot(content, remove->slotID);
  // Only Place is left here; a further alternative in the variant would make this get throw.
  const auto& place = std::get<WorkspaceSlotEdit::Place>(edit.value);
  auto index = slotIndex(content, place.slotID);
  if (!index || !isValidDisplayIndex(content, place.placement.displayIndex)) return std::nullopt;
  WorkspaceContent out = content;
  auto& slot = out.slots[*index];
  const auto& p = place.placement;
  slot.frameFraction = p.frameFraction;
  slot.displayIndex = p.displayIndex;
  slot.recordedFrame = p.recordedFrame;
  slot.placementLayoutID = p.placementLayoutID;
  slot.desktop = p.desktop;
  slot.isFullScreen = p.isFullScreen;
  return out;
}

WorkspaceContent applying(const WorkspaceContent& content, const std::vector<WorkspaceSlotEdit>& edits) {
  WorkspaceContent out = content;
  // Each edit sees the result of those before it, so a slot can be inserted and then placed in one
  // list.
  for (const auto& edit : edits)
    if (auto next = applyingEdit(out, edit)) out = std::move(*next);
  return out;
}

std::optional<WorkspaceContent> removingSlots(const WorkspaceContent& content, const std::set<UUID>& ids) {
  WorkspaceContent out = content;
  auto end = std::remove_if(out.slots.begin(), out.slots.end(), [&](const WorkspaceSlot& s) { return ids.count(s.id) > 0; });
  // No match gives none, while ids without a slot are ignored if at least one other matches.
  if (end == out.slots.end()) return std::nullopt;
  out.slots.erase(end, out.slots.end());
  return out;
}

std::optional<WorkspaceContent> removingSlot(const WorkspaceContent& content, const UUID& id) { return removingSlots(content, {id}); }

std::optional<WorkspaceDesktop> currentDesktop(const WorkspaceContent& content, std::int64_t index,
                                               const std::vector<WorkspaceScreenSnapshot>& screens,
                                               const std::optional<WorkspaceSpacesLayout>& spaces) {
  if (!spaces || screens.empty()) return std::nullopt;
  const WorkspaceScreenSnapshot* screen = nullptr;
  if (content.displayTopology && !content.displayTopology->displays.empty()) {
    const auto& displays = content.displayTopology->displays;
    if (index < 0 || index >= static_cast<std::int64_t>(displays.size())) return std::nullopt;
    const auto mapping = WorkspaceDisplayMapper::mappings(displays, screens)[static_cast<std::size_t>(index)];
    if (mapping.isMapped) return std::nullopt;
    screen = &screens[static_cast<std::size_t>(mapping.screenIndex)];
  } else {
    if (index != 0) return std::nullopt;
    // Without saved displays the first primary screen serves, or the first screen if none is
    // primary.
    screen = &screens[0];
    for (const auto& s : screens)
      if (s.isPrimary) {
        screen = &s;
        break;
      }
  }
  const auto* display = spaces->display(screen->uuid);
  if (!display) return std::nullopt;
  auto space = spaces->windowSpace(display->currentSpaceID);
  if (!space) return std::nullopt;
  return space->desktop;
}

WorkspaceSlotEditRecord insertRecord(const WorkspaceSlot& slot, std::int64_t index) {
  return {slot.id, WorkspaceSlotEdit::insert(slot, index), WorkspaceSlotEdit::remove(slot.id)};
}

std::optional<WorkspaceSlotEditRecord> removeRecord(const WorkspaceContent& before, const UUID& id) {
  auto index = slotIndex(before, id);
  if (!index) return std::nullopt;
  // The inverse keeps the whole slot and its place: removing the third slot stores an insert at
  // index 2.
  return WorkspaceSlotEditRecord{id, WorkspaceSlotEdit::remove(id), WorkspaceSlotEdit::insert(before.slots[*index], static_cast<std::int64_t>(*index))};
}

std::optional<WorkspaceSlotEditRecord> placeRecord(const WorkspaceContent& before, const UUID& id, const WorkspaceSlotPlacement& placement) {
  auto index = slotIndex(before, id);
  if (!index) return std::nullopt;
  return WorkspaceSlotEditRecord{id, WorkspaceSlotEdit::place(id, placement), WorkspaceSlotEdit::place(id, WorkspaceSlotPlacement::of(before.slots[*index]))};
}

}  // namespace quillmere
