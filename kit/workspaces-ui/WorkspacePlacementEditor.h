// WorkspacePlacementEditor: the details sheet's section that chooses where a restore puts the slot's
// window: its saved position, a placement layout of the library, or full screen. It shows a preview card
// of the choice on the slot's display and a pop-up-like button naming it, which opens the action selector
// sheet with the possible placements as cards; a pick changes only the sheet's draft.
// WorkspacePlacementPreview draws the card: a layout card's backdrop with the choice as an accent zone
// whose edges within 3 points of the card's edges are drawn on them. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/appearance/GridRect.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/SelectorGrid.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/workspaces-ui/WorkspaceSlotDraft.h"
#include "kit/workspaces/WorkspacePlacementLayouts.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WorkspacePlacementPreview {
  std::optional<NormalizedRect> rect;  // fractions of the display's usable area; none: the backdrop alone
  platform::Size cardSize;

  // Edges closer than 3 points to the card's edges move onto them.
  static NormalizedRect snappedToCardEdges(const NormalizedRect& rect, platform::Size cardSize);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspacePlacementPreview&, const WorkspacePlacementPreview&) = default;
};

struct WorkspacePlacementEditor {
  static constexpr double wellHeight = 182;
  static constexpr double cardBoxWidth = 240;
  static constexpr double cardBoxHeight = 150;
  // The first selector section's id: the binding section, shown first and never filtered.
  static constexpr const char* leadingSectionID = ActionSelectorGrid::gestureBindingSectionID;

  platform::ui::Binding<WorkspaceSlotDraft> draft;
  std::optional<DisplayTopology::DisplayInfo> display;
  WorkspacePlacementLayouts placementLayouts;

  // "Saved position" and "Full Screen".
  static std::string savedPositionTitle();
  static std::string fullScreenTitle();

  // The name and preview rectangle of the draft's choice; a layout the table does not know shows as the
  // saved position.
  std::string currentChoiceTitle() const;
  std::optional<NormalizedRect> previewRect() const;
  // The display's aspect ratio inside a 240 x 150 box; the box itself without a usable display.
  static platform::Size previewCardSize(const std::optional<DisplayTopology::DisplayInfo>& display);

  // Saved position and full screen first, then the registry's presets with a fixed rectangle and custom
  // layouts, in the selector's sections.
  static std::vector<SelectorGridSection> placementSelectorSections(const std::vector<RegisteredAction>& actions,
                                                                    const std::optional<NormalizedRect>& savedPositionRect);
  // The selector's configuration for the draft as it is now; the saved-position rectangle is taken now.
  SelectorGridConfiguration selectorConfiguration() const;
  // Opens the selector over the key window and holds the request in `selectorRequest` until it closes.
  void presentLayoutSelector(const platform::ui::State<std::optional<ActionSelectorRequest>>& selectorRequest) const;
  // One change of the draft: full screen drops the layout.
  static void setPlacement(const platform::ui::Binding<WorkspaceSlotDraft>& draft, const std::optional<ActionID>& layoutID,
                           bool isFullScreen);

  // The form section: the preview well, then the placement row. A form sees the section only when it is
  // given this view itself.
  platform::ui::View section() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
