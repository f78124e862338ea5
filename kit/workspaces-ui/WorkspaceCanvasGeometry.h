// WorkspaceCanvasGeometry: a saved workspace turned into the plain rectangles every workspace canvas draws:
// per desktop row one frame per display, each with its two-line label, and inside each frame one block
// per window; then, inside a frame, the drawn window rectangles, the free space a window keeps under the
// windows drawn after it, the windows covered completely, the places of application icons, the canvas
// rectangle of one slot, bringing a block to the top and scaling a frame. Points, origin top left, y
// down, like saved display frames; rounding to whole points rounds halves away from zero. Pure values
// and functions. Main thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceCanvasGeometry {
  using Rect = platform::Rect;
  using Size = platform::Size;
  using Point = platform::Point;
  // The unit rectangle (and name) of every placement layout, as ActionRegistry::unitRectsByActionID gives it.
  using LayoutRects = std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>>;

  struct Block {
    UUID slotID;
    NormalizedRect rect;  // fractions of the display's usable area, origin top left
    bool isPlaced{true};  // false for a slot that failed in the last restore
    std::string bundleID;
    bool isMoved{false};  // away from its saved place, and not failed

    // The drawn rectangle in a frame of `frameSize`: 3 points from a display edge, 1.5 inside.
    Rect windowRect(Size frameSize) const;
    friend bool operator==(const Block&, const Block&) = default;
  };

  enum class LabelPlacement : std::uint8_t { below, above, inside };
  struct Label {
    LabelPlacement placement{LabelPlacement::below};
    Rect rect;
    friend bool operator==(const Label&, const Label&) = default;
  };

  struct Frame {
    std::int64_t displayIndex{0};
    std::string name;
    std::optional<std::string> resolution;  // none without a saved topology
    Point origin;
    Size size;
    Label label;
    double cornerRadius{0};
    std::vector<Block> blocks;  // drawing order: a later block over an earlier one
    std::int64_t hiddenCount{0};
    bool isConnected{true};
    bool isEmptyDesktop{false};

    // This frame with `slotID`'s block drawn last; the same frame when nothing moves.
    Frame raising(const std::optional<UUID>& slotID) const;
    Frame scaled(double factor) const;
    friend bool operator==(const Frame&, const Frame&) = default;
  };

  struct Layout {
    std::vector<Frame> frames;
    Size size;
    friend bool operator==(const Layout&, const Layout&) = default;
  };

  struct DesktopRow {
    std::optional<std::int64_t> ordinal;
    Layout layout;
    std::optional<UUID> fullScreenSlotID;
    std::optional<std::string> title;
    WorkspaceDesktopPresentation::Row::ID id() const;
    friend bool operator==(const DesktopRow&, const DesktopRow&) = default;
  };

  struct IconPlacement {
    Point center;
    double side{0};
    friend bool operator==(const IconPlacement&, const IconPlacement&) = default;
  };
  // The sides a window's icon takes: the larger where its free part is at least 32 points across, the
  // smaller where it is at least 24.
  static const std::vector<double>& iconSides();

  // Two lines: the emphasis style's line height plus 2, and the callout's (36 with the design tokens).
  static double labelHeight();
  static constexpr double labelGap = 8;
  // The layout card's corner radius.
  static double frameCornerRadius();
  static constexpr double genericDisplayAspect = 1.6;

  // One desktop row (`desktop` none: every slot that is not full screen). `availableWidth` 0 or less
  // turns width fitting off.
  static Layout layout(const WorkspaceContent& content, const std::set<UUID>& failedSlotIDs, const std::set<UUID>& movedSlotIDs,
                       const std::set<std::int64_t>& disconnectedDisplays, const std::optional<WorkspaceDesktopPresentation::Row>& desktop,
                       const LayoutRects& layoutRects, double availableWidth);
  // Every row of the workspace, or one untitled row when it has no desktop rows.
  static std::vector<DesktopRow> desktopRows(const WorkspaceContent& content, const std::set<UUID>& failedSlotIDs,
                                             const std::set<UUID>& movedSlotIDs, const std::set<std::int64_t>& disconnectedDisplays,
                                             const LayoutRects& layoutRects, double availableWidth);
  // The saved displays that have no screen of their own now.
  static std::set<std::int64_t> disconnectedDisplayIndexes(const std::optional<DisplayTopology>& topology,
                                                           const std::vector<WorkspaceScreenSnapshot>& screens);
  // The slot as fractions of the saved display's usable area; none when it lies outside it.
  static std::optional<NormalizedRect> slotRect(const WorkspaceSlot& slot, const DisplayTopology::DisplayInfo& display,
                                                const LayoutRects& layoutRects);
  static std::vector<Rect> displayRects(const std::vector<Rect>& savedRects, double availableWidth);
  static std::vector<Size> columnSizes(const std::vector<Size>& usableSizes, double availableWidth);
  static std::vector<Label> labelPlacements(const std::vector<Rect>& rects, double height, double gap);
  // "1440 × 900".
  static std::string resolutionText(double width, double height);

  // Inside a frame.
  static std::vector<std::optional<Rect>> obstacleRects(const Frame& frame);
  static std::vector<Rect> subtract(const Rect& obstacle, const Rect& from);
  static std::optional<Rect> largestFreeRect(const Rect& area, const std::vector<Rect>& avoiding);
  static std::int64_t hiddenWindowCount(const Frame& frame);
  static std::map<UUID, IconPlacement> iconPlacements(const Frame& frame);
  static std::optional<Rect> windowRect(const UUID& slotID, const std::vector<Frame>& frames, Point origin);
  static std::vector<Block> raisedOrder(const std::vector<Block>& blocks, const std::set<UUID>& raising);
};

}  // namespace quillmere
