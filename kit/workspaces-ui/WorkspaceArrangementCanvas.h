// WorkspaceArrangementCanvas: the picture of a workspace's saved arrangement in the detail pane: one row
// per desktop, each a to-scale drawing of the workspace's displays on that desktop with one block per
// window. It marks failed and moved windows, raises the slot the pane singles out, tells the pane whether
// the tracked slot's block lies wholly inside the scrolled viewport, and turns clicks into the on-screen
// editor or a slot's details. The rows are rebuilt on appearing, on a screen-parameters notification
// and when the content, the failed or moved slots, the width or the screens change; between those the
// stored rows are drawn. Disabled while no display of the workspace pairs with a connected screen.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "kit/workspaces-ui/WorkspaceViewportHeight.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceArrangementCanvas {
  using DesktopRow = WorkspaceCanvasGeometry::DesktopRow;

  WorkspaceContent content;
  std::set<UUID> failedSlotIDs;
  std::set<UUID> movedSlotIDs;
  std::optional<UUID> raisedSlotID;
  std::optional<UUID> trackedSlotID;
  WorkspaceViewportHeight viewportHeight;
  std::function<void(bool)> onTrackedBlockVisibilityChange;
  // Empty: no row offers the removal of its windows.
  std::function<void(std::int64_t)> onRemoveDesktop;
  std::function<void()> onEdit;
  std::function<void(const UUID&)> onShowDetails;

  // Declared by the detail pane round its scrolling content; the viewport's top is at y 0 in it.
  static constexpr const char* scrollSpace = "workspace.detail.scroll";
  static constexpr double rowSpacing = 20;
  static constexpr double verticalPadding = 20;

  // The rows of `content` drawn against `screens`, fitted into `availableWidth` (0: the fixed scale caps).
  static std::vector<DesktopRow> recomputeRows(const WorkspaceContent& content, const std::set<UUID>& failedSlotIDs,
                                               const std::set<UUID>& movedSlotIDs, const std::vector<WorkspaceScreenSnapshot>& screens,
                                               double availableWidth);
  // Whether a display of the workspace pairs with a connected screen.
  static bool isEditable(const WorkspaceContent& content, const std::vector<WorkspaceScreenSnapshot>& screens);
  // The numbered desktops whose windows may be removed: all of them when there are two or more.
  static std::set<std::int64_t> removableDesktops(const WorkspaceContent& content);
  // A full-screen row shows its slot's details; any other row, and the canvas around the rows, edit
  // when editable.
  static void rowTapped(const DesktopRow& row, bool editable, const std::function<void()>& onEdit,
                        const std::function<void(const UUID&)>& onShowDetails);
  static void canvasTapped(bool editable, const std::function<void()>& onEdit);
  // Whether the tracked slot's block lies inside the viewport, for a row whose display area has its
  // top-left at `origin` in the scroll space; none without a tracked slot or its block in the row.
  static std::optional<bool> trackedBlockVisibility(const std::optional<UUID>& trackedSlotID, const DesktopRow& row,
                                                    platform::Point origin, double viewportHeight);
  // The second line of a display's label: its resolution, "Not connected", "N hidden", joined by " · ".
  static std::optional<std::string> detailsText(const WorkspaceCanvasGeometry::Frame& frame);
  static std::string rowIdentifier(const DesktopRow& row);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
