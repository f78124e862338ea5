// WorkspaceSlotDraft: the window details sheet's editable copy of one slot: how a restore recognises the
// window (title match and pattern text, as typed) and where it puts it (a layout, its saved position or
// full screen). Nothing is written while it is edited; on Done it turns into the slot to store, merged
// into the slot as it is stored by then, so that edits made elsewhere meanwhile survive. A value with no
// side effects; only selectPlacementOption changes it. Main thread.
//
//   WorkspaceSlotDraft draft(slot);
//   draft.selectPlacementOption("layout.place.preset.leftHalf");
//   if (auto content = draft.updatedContent(stored)) LibraryServices::updateWorkspace(id, std::nullopt, *content);
#pragma once

#include <optional>
#include <string>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

struct WorkspaceSlotDraft {
  // The placement choices that are no layout.
  static constexpr const char* savedOptionID = "workspace-placement-saved";
  static constexpr const char* fullScreenOptionID = "workspace-placement-fullscreen";

  // The slot as the sheet received it; never changed after construction.
  WorkspaceSlot original;
  WindowSelector::TitleMatch titleMatch{WindowSelector::TitleMatch::similar};
  // The pattern field's text, untrimmed.
  std::string patternText;
  // None: the saved position.
  std::optional<ActionID> placementLayoutID;
  bool isFullScreen{false};

  WorkspaceSlotDraft() = default;
  // The pattern field starts with the pattern, else the saved title, else empty.
  explicit WorkspaceSlotDraft(const WorkspaceSlot& slot);

  // The text the pattern field starts from for `slot`.
  static std::string startingPatternText(const WorkspaceSlot& slot);
  // The rectangle within the unit square; the whole square when nothing of it is left.
  static NormalizedRect clampedToUnitSquare(const NormalizedRect& rect);

  // `original` with the draft applied. An untouched pre-filled title never becomes a pattern; the saved
  // title is never changed.
  WorkspaceSlot editedSlot() const;
  bool placementChanged() const;
  // `slot` with the draft's placement: full screen drops the layout and the desktop; leaving full screen
  // drops the recorded frame and clamps the frame fraction.
  WorkspaceSlot applyingPlacement(WorkspaceSlot slot) const;
  // `stored` changed only where the draft changed something.
  WorkspaceSlot merged(const WorkspaceSlot& stored) const;
  // The content to write; none when the draft changes nothing or the slot is gone from `content`.
  std::optional<WorkspaceContent> updatedContent(const WorkspaceContent& content) const;
  // Where the captured position lies on `display` (its usable area), else the clamped frame fraction; none
  // when nothing of it is on the unit square.
  std::optional<NormalizedRect> savedPositionRect(const std::optional<DisplayTopology::DisplayInfo>& display) const;

  // The choice as the placement selector's option id.
  std::string placementOptionID() const;
  void selectPlacementOption(const std::string& optionID);

  friend bool operator==(const WorkspaceSlotDraft&, const WorkspaceSlotDraft&) = default;
};

}  // namespace quillmere
