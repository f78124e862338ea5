// WorkspaceOnScreenEditorGeometry: the on-screen workspace editor's pure geometry. Which saved displays
// can be edited on the connected screens, where each slot is drawn as a block, what lies under the
// pointer (remove button, handle, edge, body), how a block's inside is laid out, which live windows match
// a drawn rectangle, the picker's application order; and the snapping of edges to the usable edges,
// halves, thirds, other blocks and live windows, resizing from a handle and keeping a rectangle inside
// its display. Global points, origin at the primary screen's top-left corner, y down. No state; main
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces/WorkspacePlacementLayouts.h"
#include "kit/workspaces/WorkspaceSpacesLayout.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceOnScreenEditorGeometry {
  using Rect = platform::Rect;
  using Point = platform::Point;
  using Size = platform::Size;

  // Clockwise from the top-left corner; also the order of allHandles.
  enum class Handle : std::uint8_t { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
  static constexpr Handle allHandles[] = {Handle::topLeft, Handle::top,        Handle::topRight,   Handle::right,
                                          Handle::bottomRight, Handle::bottom, Handle::bottomLeft, Handle::left};

  struct Hit {
    enum class Kind : std::uint8_t { block, handle, removeButton, empty };
    Kind kind{Kind::empty};
    UUID slotID;
    Handle handle{Handle::topLeft};  // for handle

    static Hit block(const UUID& id) { return {Kind::block, id, Handle::topLeft}; }
    static Hit onHandle(const UUID& id, Handle h) { return {Kind::handle, id, h}; }
    static Hit removeButton(const UUID& id) { return {Kind::removeButton, id, Handle::topLeft}; }
    static Hit empty() { return {}; }
    friend bool operator==(const Hit& a, const Hit& b) {
      if (a.kind != b.kind) return false;
      if (a.kind == Kind::empty) return true;
      return a.slotID == b.slotID && (a.kind != Kind::handle || a.handle == b.handle);
    }
  };

  enum class ArrowKey : std::uint8_t { left, right, up, down };

  struct SnapLine {
    // A lower kind wins a tie.
    enum class Kind : std::uint8_t { blockEdge = 0, usableEdge = 1, half = 2, third = 3, windowEdge = 4 };
    static std::optional<Kind> fromRawValue(int rawValue);
    double value{0};
    Kind kind{Kind::usableEdge};
    friend bool operator==(const SnapLine&, const SnapLine&) = default;
  };

  struct Guides {
    std::vector<double> xs;
    std::vector<double> ys;
    friend bool operator==(const Guides&, const Guides&) = default;
  };

  struct Block {
    UUID slotID;
    Rect rect;  // clipped to the display's visible frame; never empty
    std::string bundleID;
    friend bool operator==(const Block&, const Block&) = default;
  };

  struct BlockContent {
    std::optional<WorkspaceCanvasGeometry::IconPlacement> icon;
    std::optional<Rect> nameFrame;
    std::optional<Rect> removeButton;
    std::optional<Rect> sizeFrame;
    std::optional<double> bottom;
    friend bool operator==(const BlockContent&, const BlockContent&) = default;
  };

  struct Display {
    std::int64_t displayIndex{0};  // the workspace's display number
    WorkspaceScreenSnapshot screen;
    std::uint32_t displayID{0};
    friend bool operator==(const Display&, const Display&) = default;
  };

  struct PickerApp {
    std::string bundleID;
    std::string name;
    friend bool operator==(const PickerApp&, const PickerApp&) = default;
  };

  // Shared constants, made once on first use.
  static const std::string& removeTitle();
  static Size removeButtonSize();
  static const Guides& emptyGuides();
  static double cornerRadius();
  static double blockCornerRadius();

  // ---- Displays and blocks
  // The saved displays connected now (a substitute screen does not count); without saved displays the
  // primary screen as display 0.
  static std::vector<Display> displays(const WorkspaceContent& content, const std::vector<WorkspaceScreenSnapshot>& screens,
                                       const std::vector<std::uint32_t>& displayIDs);
  // The slots of `display` on its current desktop, in slot order, clipped to its visible frame.
  static std::vector<Block> blocks(const WorkspaceContent& content, const Display& display,
                                   const std::vector<WorkspaceScreenSnapshot>& screens, const WorkspacePlacementLayouts& placementLayouts,
                                   const std::optional<WorkspaceSpacesLayout>& spaces);
  static std::optional<std::size_t> displayPosition(Point point, const std::vector<Display>& displays);

  // ---- The pointer over blocks (given front to back)
  static Point handlePoint(Handle handle, const Rect& rect);
  static std::optional<Handle> edgeHandle(Point point, const Rect& rect);
  static Hit hit(Point point, const std::vector<Block>& blocks, const std::optional<UUID>& selectedSlotID, const Rect& bounds);
  static std::map<UUID, BlockContent> contents(const std::vector<Block>& blocks, const Rect& bounds);
  static std::optional<Rect> removeButtonPlacement(const Rect& block, const std::vector<Rect>& avoiding, const Rect& bounds);
  static std::pair<int, int> sizePercent(const Rect& block, const Rect& bounds);

  // ---- The picker
  static std::vector<WorkspaceWindowSnapshot> windows(const Rect& overlapping, const std::vector<WorkspaceWindowSnapshot>& windows,
                                                      std::size_t limit);
  static std::vector<PickerApp> pickerApps(const std::vector<PickerApp>& apps, const std::vector<WorkspaceWindowSnapshot>& windows);
  static std::vector<PickerApp> filteredPickerApps(const std::vector<PickerApp>& apps, const std::string& query);

  // ---- Snapping and resizing (one axis's lines: the usable edges, half, thirds, blocks, windows)
  static constexpr double snapDistance = 14;
  static std::vector<SnapLine> xSnapLines(const std::vector<Rect>& blocks, const std::vector<Rect>& windows, double origin, double length);
  static std::vector<SnapLine> ySnapLines(const std::vector<Rect>& blocks, const std::vector<Rect>& windows, double origin, double length);
  // Nearest within `threshold` (inclusive); ties: the lower kind, then the earlier line.
  static std::optional<double> nearestSnapLine(double value, const std::vector<SnapLine>& lines, double threshold);
  // (shift, line) of the edge nearest a line within 14 points; the earlier edge on equal shifts.
  static std::optional<std::pair<double, double>> snapOffset(const std::vector<double>& edges, const std::vector<SnapLine>& lines);
  static std::pair<Rect, Guides> resized(const Rect& rect, Handle handle, Point to, const std::vector<SnapLine>& xLines,
                                         const std::vector<SnapLine>& yLines, bool snaps, const Rect& bounds, Size minimumSize);
  // Moved inside `bounds`, size kept; a rectangle larger than the bounds keeps to their top-left.
  static Rect clamped(const Rect& rect, const Rect& bounds);
};

}  // namespace quillmere
