// WorkspaceListArrangementArea: the miniature arrangement of a workspace card: its displays scaled into the
// card as they were placed when the workspace was saved, each with its name, one desktop row at a time
// with a title and round pager buttons when the workspace spans several. WorkspaceListPreviewGeometry
// holds the scaling; the static queries tell the card which desktops, apps and displays it has. Points,
// origin top left. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"

#include "platform/foundation/Geometry.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

class ActionRegistry;

namespace platform::ui {
class BodyContext;
}


struct WorkspaceListPreviewGeometry {
  struct Display {
    std::int64_t displayIndex{0};
    std::string name;
    platform::Rect usable;  // in the saved topology's global coordinates
    std::vector<WorkspaceCanvasGeometry::Block> blocks;
    bool isEmptyDesktop{false};
    friend bool operator==(const Display&, const Display&) = default;
  };
  struct Layout {
    std::vector<platform::Rect> frames;
    std::vector<WorkspaceCanvasGeometry::Label> labels;
    platform::Size size;
    friend bool operator==(const Layout&, const Layout&) = default;
  };

  // The caption style's line height (14).
  static double labelHeight();
  static constexpr double labelGap = 6;

  // Scales the usable rectangles so the tallest is 109 points, fitted to `availableWidth` (ignored unless
  // finite and positive) but never below 64 points, and never more than 160 points in all; each display
  // inset 2 points; names below, above or inside. Any rectangle without area empties the result.
  static Layout layout(const std::vector<platform::Rect>& usable, double availableWidth);
};

struct WorkspaceListArrangementArea {
  using RowID = WorkspaceDesktopPresentation::Row::ID;

  WorkspaceContent content;
  WorkspaceCanvasGeometry::LayoutRects placementLayouts;
  std::optional<std::string> raisedBundleID;
  platform::ui::Binding<std::optional<RowID>> selectedSpaceID;
  // The displays of every slot (no desktop chosen), where whoever made the area has worked them out
  // already: taken as they are while no desktop is chosen.
  std::optional<std::vector<WorkspaceListPreviewGeometry::Display>> everySlotDisplays;

  static constexpr double backgroundCornerRadius = 10;

  static std::vector<RowID> desktopIDs(const std::optional<WorkspaceContent>& content);
  // The chosen id when it is one of `ids`, else the first id, else none.
  static std::optional<RowID> effectiveDesktop(const std::optional<RowID>& selected, const std::vector<RowID>& ids);
  // The distinct apps of the desktop row, in slot order; every app when the content has no rows.
  static std::vector<std::string> appBundleIDs(const std::optional<WorkspaceContent>& content, const std::optional<RowID>& desktop);
  // None when there would be no display. Displays missing from the saved topology get 1.6 x 1.0
  // placeholders side by side.
  static std::optional<std::vector<WorkspaceListPreviewGeometry::Display>> displays(const std::optional<WorkspaceContent>& content,
                                                                                     const WorkspaceCanvasGeometry::LayoutRects& placementLayouts,
                                                                                     const std::optional<RowID>& desktop);
  static std::optional<RowID> neighbourDesktop(const RowID& id, int offset, const std::vector<RowID>& ids);
  // The unit rectangles (and names) of the placement layouts the content's slots refer to, from
  // `registry`: the only ones its displays read. None without a registry.
  static WorkspaceCanvasGeometry::LayoutRects placementLayoutsOf(const WorkspaceContent& content, const ActionRegistry* registry);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The round 24-point pager button of the arrangement area.
platform::ui::View workspaceDesktopPagerButton(const std::string& symbol, const std::string& helpKey, const std::string& identifier,
                                               std::function<void()> action);

}  // namespace quillmere
