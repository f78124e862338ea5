/*
 * Keeps the sheet's edits apart from the slot they began with, and works out what changed by
 * comparing the two. editedSlot applies the draft to the original; merged then carries just the
 * differing parts onto the slot as it is stored now, and updatedContent places that result in a
 * copy of the content. Placement is treated as one unit: applyingPlacement changes its fields
 * together, and both editedSlot and merged go through it. The unit-square helpers keep frame
 * fractions drawable once a slot leaves full screen.
 */
#include "kit/workspaces-ui/WorkspaceSlotDraft.h"

#include <algorithm>
#include <utility>

#include "kit/vocabulary/Trimmed.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"

namespace quillmere {

namespace {

// One axis of the intersection with [0, 1], computed from the edges that move only, so that a part
// already inside keeps its exact value.
std::pair<double, double> unitPart(double origin, double length) {
  // Origin -0.25 with length 0.5 gives start 0 and end 0.25, so {0, 0.25}; origin 0.75 with length
  // 0.5 ends at 1.25 and is cut to {0.75, 0.25}. A part wholly outside comes back with a length of
  // zero or less, which unitSquarePart rejects.
  const double start = std::max(origin, 0.0);
  const double end = origin + length;
  if (end > 1) return {start, 1 - start};
  // With the origin inside, the length is returned as given, because end - start could differ from
  // it by a rounding error.
  return {start, origin >= 0 ? length : end};
}

std::optional<NormalizedRect> unitSquarePart(const NormalizedRect& r) {
  const auto [x, width] = unitPart(r.x, r.width);
  const auto [y, height] = unitPart(r.y, r.height);
  // Written so that NaN counts as nothing left.
  if (!(width > 0) || !(height > 0) || !(x < 1) || !(y < 1)) return std::nullopt;
  return NormalizedRect(x, y, width, height);
}

// Out of full screen: no recorded frame (it was the full-screen frame) and a fraction on the display.
void leaveFullScreen(WorkspaceSlot& slot) {
  slot.isFullScreen = false;
  slot.recordedFrame = std::nullopt;
  slot.frameFraction = WorkspaceSlotDraft::clampedToUnitSquare(slot.frameFraction);
}

}  // namespace

WorkspaceSlotDraft::WorkspaceSlotDraft(const WorkspaceSlot& slot)
    : original(slot),
      titleMatch(slot.windowSelector.titleMatch),
      patternText(startingPatternText(slot)),
      placementLayoutID(slot.placementLayoutID),
      isFullScreen(slot.isFullScreen.value_or(false)) {}

std::string WorkspaceSlotDraft::startingPatternText(const WorkspaceSlot& slot) {
  const auto& selector = slot.windowSelector;
  if (selector.titlePattern) return *selector.titlePattern;
  return selector.titleSnapshot.value_or(std::string());
}

NormalizedRect WorkspaceSlotDraft::clampedToUnitSquare(const NormalizedRect& rect) {
  return unitSquarePart(rect).value_or(NormalizedRect(0, 0, 1, 1));
}

// An unset full-screen flag counts as false, so a slot that never had one is not taken as changed.
bool WorkspaceSlotDraft::placementChanged() const {
  return placementLayoutID != original.placementLayoutID || isFullScreen != original.isFullScreen.value_or(false);
}

WorkspaceSlot WorkspaceSlotDraft::applyingPlacement(WorkspaceSlot slot) const {
  if (isFullScreen) {
    slot.isFullScreen = true;
    slot.placementLayoutID = std::nullopt;
    slot.desktop = std::nullopt;
    return slot;
  }
  // This looks at the slot passed in, not at the original: merged passes the stored slot, which
  // may have entered or left full screen since the draft was made.
  if (slot.isFullScreen == true) leaveFullScreen(slot);
  slot.placementLayoutID = placementLayoutID;
  return slot;
}

WorkspaceSlot WorkspaceSlotDraft::editedSlot() const {
  WorkspaceSlot slot = original;
  slot.windowSelector.titleMatch = titleMatch;
  // With another title match the typed text is ignored and the slot keeps the pattern it had.
  if (titleMatch == WindowSelector::TitleMatch::contains) {
    // With a saved title "Inbox" and no pattern, leaving "Inbox" in the field stores no pattern,
    // typing "Inbox 2" stores that, and emptying the field stores none.
    const std::string text = trimmed(patternText);
    if (text != startingPatternText(original))
      slot.windowSelector.titlePattern = text.empty() ? std::nullopt : std::optional<std::string>(text);
  }
  // Without this check an untouched full-screen slot would still pass through applyingPlacement
  // and lose its layout and desktop.
  if (placementChanged()) slot = applyingPlacement(std::move(slot));
  return slot;
}

WorkspaceSlot WorkspaceSlotDraft::merged(const WorkspaceSlot& stored) const {
  const WorkspaceSlot edited = editedSlot();
  WorkspaceSlot result = stored;
  if (edited.windowSelector.titleMatch != original.windowSelector.titleMatch)
    result.windowSelector.titleMatch = edited.windowSelector.titleMatch;
  if (edited.windowSelector.titlePattern != original.windowSelector.titlePattern)
    result.windowSelector.titlePattern = edited.windowSelector.titlePattern;
  if (placementChanged()) {
    // The placement is applied to the stored slot, so a frame recorded meanwhile is kept unless
    // full screen is being left. The five fields copied below are the ones applyingPlacement can
    // change; a field added there has to be added here too.
    const WorkspaceSlot placed = applyingPlacement(stored);
    result.placementLayoutID = placed.placementLayoutID;
    result.isFullScreen = placed.isFullScreen;
    result.desktop = placed.desktop;
    result.recordedFrame = placed.recordedFrame;
    result.frameFraction = placed.frameFraction;
  }
  return result;
}

std::optional<WorkspaceContent> WorkspaceSlotDraft::updatedContent(const WorkspaceContent& content) const {
  if (editedSlot() == original) return std::nullopt;
  auto it = std::find_if(content.slots.begin(), content.slots.end(), [&](const WorkspaceSlot& s) { return s.id == original.id; });
  if (it == content.slots.end()) return std::nullopt;
  WorkspaceContent updated = content;
  // The iterator belongs to the content passed in, so its offset is used to find the same slot in
  // the copy.
  updated.slots[static_cast<std::size_t>(it - content.slots.begin())] = merged(*it);
  return updated;
}

std::optional<NormalizedRect> WorkspaceSlotDraft::savedPositionRect(const std::optional<DisplayTopology::DisplayInfo>& display) const {
  WorkspaceSlot saved = original;
  if (saved.isFullScreen == true) leaveFullScreen(saved);
  // Without its layout the slot stands for the captured position, whatever the draft or the
  // original has chosen.
  saved.placementLayoutID = std::nullopt;
  if (display) {
    if (auto rect = WorkspaceCanvasGeometry::slotRect(saved, *display, {})) return rect;
  }
  // Unlike clampedToUnitSquare, this leaves a fraction wholly outside as none instead of the whole
  // square. A full-screen slot was already clamped above.
  return unitSquarePart(saved.frameFraction);
}

// Full screen is tested first, so it wins should a layout be set as well.
std::string WorkspaceSlotDraft::placementOptionID() const {
  if (isFullScreen) return fullScreenOptionID;
  if (placementLayoutID) return placementLayoutID->rawValue();
  return savedOptionID;
}

// Both fields are set in each branch, so no earlier choice lingers. An id that is neither constant
// is taken as a layout id without a check.
void WorkspaceSlotDraft::selectPlacementOption(const std::string& optionID) {
  if (optionID == savedOptionID) {
    placementLayoutID = std::nullopt;
    isFullScreen = false;
  } else if (optionID == fullScreenOptionID) {
    placementLayoutID = std::nullopt;
    isFullScreen = true;
  } else {
    placementLayoutID = ActionID(optionID);
    isFullScreen = false;
  }
}

}  // namespace quillmere
