// The layout of one desktop row: its displays as frames, scaled into the row, with their labels and blocks.
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"

namespace quillmere {

using Geometry = WorkspaceCanvasGeometry;
using platform::Rect;
using platform::Size;

namespace {

// columnSizes reserves this gap when it fits the row, and layout steps by it when it places the
// columns, so both must use the same value.
constexpr double kColumnGap = 12;

// Starting from no rectangle, instead of an empty one at 0, 0, keeps the origin from being counted
// into the bounds.
std::optional<Rect> unionOf(const std::optional<Rect>& a, const Rect& b) { return a ? a->unionWith(b) : b; }

// The saved rectangle a display keeps its proportions by: its visible frame when saved, else its frame.
Rect usableRect(const DisplayTopology::DisplayInfo& display) { return display.visibleFrame.value_or(display.frame); }

// A rectangle clipped to `area`; none without a positive width and height.
std::optional<Rect> clipped(const Rect& r, const Rect& area) {
  const double x0 = std::max(r.minX(), area.minX()), y0 = std::max(r.minY(), area.minY());
  const double x1 = std::min(r.maxX(), area.maxX()), y1 = std::min(r.maxY(), area.maxY());
  // A rectangle that only touches the area's edge gives none, so callers never get a block without
  // area.
  if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

const NormalizedRect* placementRect(const WorkspaceSlot& slot, const Geometry::LayoutRects& layoutRects) {
  // Null means that the slot names no layout or that its layout is not in the map; both callers
  // then fall back to the slot's own saved frame data. The pointer leads into `layoutRects` and is
  // valid only while that map is unchanged.
  if (!slot.placementLayoutID || layoutRects.empty()) return nullptr;
  auto it = layoutRects.find(*slot.placementLayoutID);
  return it == layoutRects.end() ? nullptr : &it->second.second;
}

// Without a saved topology: the layout's rectangle or the frame fraction, within the unit square.
std::optional<NormalizedRect> genericSlotRect(const WorkspaceSlot& slot, const Geometry::LayoutRects& layoutRects) {
  if (slot.isFullScreen.value_or(false)) return NormalizedRect(0, 0, 1, 1);
  const NormalizedRect* layout = placementRect(slot, layoutRects);
  const NormalizedRect r = layout ? *layout : slot.frameFraction;
  // A fraction that runs past the display is cut, not moved: x 0.8 with width 0.5 keeps x 0.8 and
  // gets width 0.2. The recorded frame is not consulted, as there is no display size here to turn
  // it into fractions.
  auto inside = clipped(Rect{r.x, r.y, r.width, r.height}, Rect{0, 0, 1, 1});
  if (!inside) return std::nullopt;
  return NormalizedRect(inside->x(), inside->y(), inside->width(), inside->height());
}

struct Column {
  // This is the index in the saved list of displays, which slots refer to, not the column's
  // position in the row.
  std::int64_t displayIndex{0};
  std::string name;
  std::optional<std::string> resolution;
  // The canvas rectangles are worked out from this only when there is no saved topology; otherwise
  // they come from `savedRects`.
  Size usable;
  std::vector<Geometry::Block> blocks;
};

}  // namespace

double WorkspaceCanvasGeometry::labelHeight() {
  static const double height = [] {
    const auto& emphasis = DesignTokens::Typography::emphasis;
    const auto& callout = DesignTokens::Typography::callout;
    // Room for one emphasis line and one callout line, 20 + 16 = 36 when neither style has a line
    // height. The static keeps the first result for the life of the process.
    return (emphasis.lineHeight ? *emphasis.lineHeight + 2 : 20) + callout.lineHeight.value_or(16);
  }();
  return height;
}

double WorkspaceCanvasGeometry::frameCornerRadius() {
  static const double radius = ThumbnailMetrics::referenceCornerRadius();
  return radius;
}

WorkspaceDesktopPresentation::Row::ID WorkspaceCanvasGeometry::DesktopRow::id() const {
  using ID = WorkspaceDesktopPresentation::Row::ID;
  // The full-screen slot is tested first, so it decides the identifier even when the row also has
  // an ordinal. With neither, as in the fallback row of desktopRows, the row is the current
  // desktop.
  if (fullScreenSlotID) return ID::fullScreen(*fullScreenSlotID);
  if (!ordinal) return ID::currentDesktop();
  return ID::desktop(*ordinal);
}

std::string WorkspaceCanvasGeometry::resolutionText(double width, double height) {
  auto number = [](double v) {
    if (!std::isfinite(v)) return std::string("?");
    char text[32];
    // std::round takes halves away from zero before printing, so 1080.5 reads 1081, where the
    // format alone would normally give 1080. snprintf cuts a number too long for the buffer
    // instead of writing past it.
    std::snprintf(text, sizeof text, "%.0f", std::round(v));
    return std::string(text);
  };
  return number(width) + " \u00D7 " + number(height);
}

std::set<std::int64_t> WorkspaceCanvasGeometry::disconnectedDisplayIndexes(const std::optional<DisplayTopology>& topology,
                                                                           const std::vector<WorkspaceScreenSnapshot>& screens) {
  std::set<std::int64_t> indexes;
  // With nothing to compare the set stays empty, and layout then marks every frame as connected.
  if (!topology || screens.empty()) return indexes;
  const auto mappings = WorkspaceDisplayMapper::mappings(topology->displays, screens);
  for (std::size_t i = 0; i < mappings.size(); ++i)
    if (mappings[i].isMapped) indexes.insert(static_cast<std::int64_t>(i));
  return indexes;
}

std::optional<NormalizedRect> WorkspaceCanvasGeometry::slotRect(const WorkspaceSlot& slot, const DisplayTopology::DisplayInfo& display,
                                                                const LayoutRects& layoutRects) {
  // Answered before the sizes are checked, so a full-screen slot fills its tile even when the
  // saved display has no area.
  if (slot.isFullScreen.value_or(false)) return NormalizedRect(0, 0, 1, 1);
  const Rect frame = display.frame;
  const Rect usable = usableRect(display);
  // The usable width and height are divisors below, so a display without area, or with NaN sizes,
  // has to leave here.
  if (!(frame.width() > 0) || !(frame.height() > 0) || !(usable.width() > 0) || !(usable.height() > 0)) return std::nullopt;
  Rect window;
  // The layout's rectangle comes first, then the recorded frame, then the frame fraction. Layout
  // and fraction are relative to the usable area, while the recorded frame counts from the corner
  // of the full display frame and needs the offset.
  if (const NormalizedRect* layout = placementRect(slot, layoutRects)) {
    window = layout->frame(usable);
  } else if (slot.recordedFrame) {
    window = slot.recordedFrame->offsetBy(frame.x(), frame.y());
  } else {
    window = slot.frameFraction.frame(usable);
  }
  const auto inside = clipped(window, usable);
  if (!inside) return std::nullopt;
  // Fractions are taken of the usable area. On a display at (1000, 0) of 1000 by 800 with the
  // visible frame (1000, 25, 1000, 775), a recorded frame (0, 25, 500, 775) becomes the window
  // (1000, 25, 500, 775) and then (0, 0, 0.5, 1).
  return NormalizedRect((inside->minX() - usable.minX()) / usable.width(), (inside->minY() - usable.minY()) / usable.height(),
                        inside->width() / usable.width(), inside->height() / usable.height());
}

std::vector<Rect> WorkspaceCanvasGeometry::displayRects(const std::vector<Rect>& savedRects, double availableWidth) {
  std::vector<Rect> rects;
  if (savedRects.empty()) return rects;
  // Starting from the first rectangle, not from zero, lets displays at negative coordinates, or
  // all far from the origin, be measured correctly.
  Rect bounds = savedRects.front();
  for (const auto& r : savedRects) bounds = bounds.unionWith(r);
  const bool degenerate = std::any_of(savedRects.begin(), savedRects.end(), [](const Rect& r) { return !(r.width() > 0) || !(r.height() > 0); });
  // One display without area empties them all, as the scale is shared. The count still matches the
  // input, which layout relies on when it reads `rects[i]`.
  if (degenerate) return std::vector<Rect>(savedRects.size(), Rect{});
  double tallest = 0, narrowest = std::numeric_limits<double>::infinity();
  for (const auto& r : savedRects) {
    tallest = std::max(tallest, r.height());
    narrowest = std::min(narrowest, r.width());
  }
  // One scale for all displays keeps their arrangement. It holds the tallest to 240, the narrowest
  // to 256 wide and the whole group to 360 high. For a single 1440 by 900 display the width
  // decides: 256 / 1440 gives 256 by 160, and after the margins below the tile is (2, 2, 252,
  // 156).
  double s = std::min({240 / tallest, 256 / narrowest, 360 / bounds.height()});
  // The width can only shrink the scale; zero or less means no limit.
  if (availableWidth > 0) s = std::min(s, availableWidth / bounds.width());
  for (const auto& r : savedRects)
    rects.emplace_back(std::round((r.minX() - bounds.minX()) * s + 2), std::round((r.minY() - bounds.minY()) * s + 2),
                       std::round(r.width() * s - 4), std::round(r.height() * s - 4));
  return rects;
}

std::vector<Size> WorkspaceCanvasGeometry::columnSizes(const std::vector<Size>& usableSizes, double availableWidth) {
  std::vector<Size> sizes;
  if (usableSizes.empty()) return sizes;
  // As in displayRects, one size without area makes all of them zero while the count is kept.
  if (std::any_of(usableSizes.begin(), usableSizes.end(), [](const Size& s) { return !(s.width > 0) || !(s.height > 0); }))
    return std::vector<Size>(usableSizes.size(), Size{});
  double narrowest = std::numeric_limits<double>::infinity(), tallest = 0, widths = 0;
  for (const auto& u : usableSizes) {
    narrowest = std::min(narrowest, u.width);
    tallest = std::max(tallest, u.height);
    widths += u.width;
  }
  // The narrowest column is made 256 wide, unless that would make the tallest higher than 240.
  double s = 256 / narrowest;
  if (s * tallest > 240) s = 240 / tallest;
  const double gaps = static_cast<double>(usableSizes.size() - 1) * kColumnGap;
  // Only the columns shrink, the gaps stay fixed. Two columns of 1600 by 1000 start at scale 0.16
  // and need 512 + 12 = 524; with 412 available the scale becomes 400 / 3200 = 0.125, so each is
  // 200 by 125. A width that does not exceed the gaps is ignored, which also covers 0.
  if (availableWidth > gaps && s * widths + gaps > availableWidth) s = (availableWidth - gaps) / widths;
  for (const auto& u : usableSizes) sizes.push_back(Size{std::round(u.width * s), std::round(u.height * s)});
  return sizes;
}

std::vector<Geometry::Label> WorkspaceCanvasGeometry::labelPlacements(const std::vector<Rect>& rects, double height, double gap) {
  auto conflicts = [](const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both overlaps must be positive, so a label may touch a tile or another label.
    return w > 0 && h > 0;
  };
  std::vector<Label> labels;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    auto isFree = [&](const Rect& candidate) {
      for (std::size_t j = 0; j < rects.size(); ++j)
        if (j != i && conflicts(candidate, rects[j])) return false;
      // Only labels placed so far are known, so the order of `rects` matters: an earlier display
      // gets its choice and a later one has to give way.
      for (const auto& placed : labels)
        if (conflicts(candidate, placed.rect)) return false;
      return true;
    };
    const Rect below{r.minX(), r.maxY() + gap, r.width(), height};
    const Rect above{r.minX(), r.minY() - gap - height, r.width(), height};
    // For tiles (0, 0, 200, 100) and (0, 104, 200, 100) with height 36 and gap 4, the upper tile's
    // label would hit the lower tile, so it goes above, at y -40. The lower tile's label goes
    // below. The negative position is fine here because layout shifts everything afterwards.
    if (isFree(below)) labels.push_back({LabelPlacement::below, below});
    else if (isFree(above)) labels.push_back({LabelPlacement::above, above});
    else labels.push_back({LabelPlacement::inside, Rect{r.minX(), r.maxY() - height, r.width(), height}});
  }
  return labels;
}

Geometry::Layout WorkspaceCanvasGeometry::layout(const WorkspaceContent& content, const std::set<UUID>& failedSlotIDs,
                                                 const std::set<UUID>& movedSlotIDs, const std::set<std::int64_t>& disconnectedDisplays,
                                                 const std::optional<WorkspaceDesktopPresentation::Row>& desktop,
                                                 const LayoutRects& layoutRects, double availableWidth) {
  // 1. The row's slots, last stored first, so the slot stored first is drawn on top.
  std::vector<const WorkspaceSlot*> slots;
  for (auto it = content.slots.rbegin(); it != content.slots.rend(); ++it) {
    // Without a desktop the row takes every slot that is not full screen.
    const bool belongs = desktop ? desktop->contains(*it) : !it->isFullScreen.value_or(false);
    if (belongs) slots.push_back(&*it);
  }
  // 2. The full-screen row shows its slot's display alone.
  std::optional<std::int64_t> fullScreenDisplay;
  if (desktop && desktop->fullScreenSlotID) {
    auto found = std::find_if(content.slots.begin(), content.slots.end(), [&](const WorkspaceSlot& s) { return s.id == *desktop->fullScreenSlotID; });
    // If the slot is not found this stays empty, and `kept` then lets all displays through.
    if (found != content.slots.end()) fullScreenDisplay = found->displayIndex;
  }
  auto kept = [&](std::int64_t index) { return !fullScreenDisplay || *fullScreenDisplay == index; };
  auto block = [&](const WorkspaceSlot& slot, const NormalizedRect& rect) {
    const bool failed = failedSlotIDs.count(slot.id) > 0;
    // Failed wins over moved: a slot in both sets is shown as a failed window without the moved
    // badge.
    return Block{slot.id, rect, !failed, slot.app.bundleID, movedSlotIDs.count(slot.id) > 0 && !failed};
  };

  std::vector<Column> columns;
  // A topology with no displays is treated like a missing one, so the row is then built from the
  // slots' display indexes.
  const bool hasTopology = content.displayTopology && !content.displayTopology->displays.empty();
  std::vector<Rect> savedRects;
  if (hasTopology) {
    const auto& displays = content.displayTopology->displays;
    const auto labels = workspaceDisplayLabels(content.displayTopology);
    std::vector<std::int64_t> order;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(displays.size()); ++i) order.push_back(i);
    // Indexes are sorted instead of the displays, because slots, labels and `disconnectedDisplays`
    // all refer to the saved order. The stable sort keeps that order for displays that rank the
    // same.
    std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) { return isDisplayOrderedBefore(a, b, displays); });
    for (auto index : order) {
      if (!kept(index)) continue;
      const auto& display = displays[static_cast<std::size_t>(index)];
      Column column;
      column.displayIndex = index;
      column.name = static_cast<std::size_t>(index) < labels.size()
                        ? labels[static_cast<std::size_t>(index)]
                        : appshell::localized("settings.workspaces.display.generic", "Display");
      // The text shows the full display frame, while the tile's proportions follow the visible
      // frame.
      column.resolution = resolutionText(display.frame.width(), display.frame.height());
      column.usable = usableRect(display).size;
      for (const auto* slot : slots) {
        if (slot->displayIndex != index) continue;
        // A slot without a rectangle, such as a window wholly outside the usable area, gets no
        // block and so is not counted as hidden either.
        if (auto rect = slotRect(*slot, display, layoutRects)) column.blocks.push_back(block(*slot, *rect));
      }
      // Pushed together with the column, so that `savedRects[i]` and `columns[i]` stay the same
      // display. Skipping one without the other would give frames the wrong rectangles.
      savedRects.push_back(usableRect(display));
      columns.push_back(std::move(column));
    }
  } else {
    std::set<std::int64_t> indexes;
    // All slots of the workspace are read, not only this row's, so a desktop also shows the
    // displays it has no window on. The set removes duplicates and sorts by index.
    for (const auto& slot : content.slots) indexes.insert(slot.displayIndex);
    for (auto index : indexes) {
      if (!kept(index)) continue;
      Column column;
      column.displayIndex = index;
      column.name = appshell::localized("settings.workspaces.display.generic", "Display");
      column.usable = Size{genericDisplayAspect, 1};
      for (const auto* slot : slots) {
        if (slot->displayIndex != index) continue;
        if (auto rect = genericSlotRect(*slot, layoutRects)) column.blocks.push_back(block(*slot, *rect));
      }
      columns.push_back(std::move(column));
    }
  }

  // 6. Frames, then their rectangles on the canvas.
  std::vector<Frame> frames;
  for (auto& column : columns) {
    Frame frame;
    frame.displayIndex = column.displayIndex;
    frame.name = column.name;
    frame.resolution = column.resolution;
    frame.cornerRadius = frameCornerRadius();
    frame.blocks = std::move(column.blocks);
    frame.isConnected = disconnectedDisplays.count(column.displayIndex) == 0;
    // Judged by the row's slots, not by the blocks, so a display whose windows all lack a
    // rectangle is not called empty. Without a desktop it is false.
    frame.isEmptyDesktop =
        desktop && std::none_of(slots.begin(), slots.end(), [&](const WorkspaceSlot* s) { return s->displayIndex == column.displayIndex; });
    frames.push_back(std::move(frame));
  }
  std::vector<Rect> rects;
  if (hasTopology) {
    rects = displayRects(savedRects, availableWidth);
  } else {
    std::vector<Size> usable;
    for (const auto& c : columns) usable.push_back(c.usable);
    const auto sizes = columnSizes(usable, availableWidth);
    double tallest = 0;
    for (const auto& s : sizes) tallest = std::max(tallest, s.height);
    double x = 0;
    for (const auto& s : sizes) {
      // The y value lines the columns up at their bottom edges.
      rects.emplace_back(x, tallest - s.height, s.width, s.height);
      x += s.width + kColumnGap;
    }
  }
  const auto labels = labelPlacements(rects, labelHeight(), labelGap);
  std::optional<Rect> bounds;
  for (const auto& r : rects) bounds = unionOf(bounds, r);
  // Labels count towards the bounds, so one placed above its tile at y -40 moves all frames down
  // by 40 and the canvas starts at 0, 0. Without any display there are no bounds and the size is
  // zero.
  for (const auto& l : labels) bounds = unionOf(bounds, l.rect);
  const double dx = bounds ? bounds->minX() : 0, dy = bounds ? bounds->minY() : 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Frame& frame = frames[i];
    frame.origin = {rects[i].x() - dx, rects[i].y() - dy};
    frame.size = rects[i].size;
    frame.label = labels[i];
    // The label's rectangle is in canvas coordinates, not relative to its frame, so it needs the
    // same shift as the origin.
    frame.label.rect = frame.label.rect.offsetBy(-dx, -dy);
    // This has to follow the assignment of `size`: window rectangles are worked out from it, and
    // covering is judged at the size on the canvas.
    frame.hiddenCount = hiddenWindowCount(frame);
  }
  return Layout{std::move(frames), bounds ? bounds->size : Size{}};
}

std::vector<Geometry::DesktopRow> WorkspaceCanvasGeometry::desktopRows(const WorkspaceContent& content, const std::set<UUID>& failedSlotIDs,
                                                                       const std::set<UUID>& movedSlotIDs,
                                                                       const std::set<std::int64_t>& disconnectedDisplays,
                                                                       const LayoutRects& layoutRects, double availableWidth) {
  std::vector<DesktopRow> rows;
  for (const auto& row : WorkspaceDesktopPresentation::rows(content))
    rows.push_back(DesktopRow{row.ordinal, layout(content, failedSlotIDs, movedSlotIDs, disconnectedDisplays, row, layoutRects, availableWidth),
                              row.fullScreenSlotID, row.title()});
  // Workspaces without desktop rows still get one row, so the result is never empty. It has no
  // ordinal and no title, and holds the slots that are not full screen.
  if (rows.empty())
    rows.push_back(DesktopRow{std::nullopt, layout(content, failedSlotIDs, movedSlotIDs, disconnectedDisplays, std::nullopt, layoutRects, availableWidth),
                              std::nullopt, std::nullopt});
  return rows;
}

}  // namespace quillmere
