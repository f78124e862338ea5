/*
 * Works out where an on-screen layout editor puts things and what the pointer meets. Stored
 * content and the connected screens become displays, and the slots of each display become blocks
 * clipped to its usable area. The block list runs front to back, and that order matters:
 * contents() lays out labels and buttons around the blocks before each one, and hit() answers with
 * the first match. Moving and resizing build snap lines first and then pull edges onto them, while
 * the picker functions rank windows and applications. Nothing is kept between calls except a few
 * values cached on first use, so results depend on the arguments and those caches.
 */
#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kit/ui/ThumbnailMetrics.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace {

using G = WorkspaceOnScreenEditorGeometry;
using Rect = platform::Rect;
using Point = platform::Point;

// Also answers 0 for an empty list, so callers must rule out an empty list before indexing with
// the result.
std::size_t primaryIndex(const std::vector<WorkspaceScreenSnapshot>& screens) {
  for (std::size_t i = 0; i < screens.size(); ++i)
    if (screens[i].isPrimary) return i;
  return 0;
}

// A screen without an entry in the ID list gets its own index as ID, so a shorter or empty list
// still gives distinct IDs among the missing ones.
std::uint32_t displayIDAt(const std::vector<std::uint32_t>& ids, std::size_t index) {
  return index < ids.size() ? ids[index] : static_cast<std::uint32_t>(index);
}

// A topology that lists no displays counts as none, which sends the callers down their
// single-display path.
bool hasDisplays(const WorkspaceContent& content) { return content.displayTopology && !content.displayTopology->displays.empty(); }

double area(const Rect& r) { return r.width() * r.height(); }

// Shared by both axes; xAxis only picks which pair of edges each rectangle contributes. With
// origin 0 and length 1200 the fixed lines are 0, 1200, 600, 400 and 800.
std::vector<G::SnapLine> snapLines(const std::vector<Rect>& blocks, const std::vector<Rect>& windows, double origin, double length,
                                   bool xAxis) {
  using K = G::SnapLine::Kind;
  std::vector<G::SnapLine> lines;
  // Five fixed lines plus two edges for each block and window; keep this in step when adding a
  // kind of line.
  lines.reserve(5 + 2 * (blocks.size() + windows.size()));
  lines.push_back({origin, K::usableEdge});
  lines.push_back({origin + length, K::usableEdge});
  lines.push_back({origin + length * 0.5, K::half});
  lines.push_back({origin + length / 3, K::third});
  lines.push_back({origin + 2 * length / 3, K::third});
  for (const auto& r : blocks) {
    lines.push_back({xAxis ? r.minX() : r.minY(), K::blockEdge});
    lines.push_back({xAxis ? r.maxX() : r.maxY(), K::blockEdge});
  }
  for (const auto& r : windows) {
    lines.push_back({xAxis ? r.minX() : r.minY(), K::windowEdge});
    lines.push_back({xAxis ? r.maxX() : r.maxY(), K::windowEdge});
  }
  return lines;
}

// A corner handle passes one horizontal and one vertical test, a side handle just one. No handle
// passes both left and right, or both top and bottom, and resized() relies on that to keep the
// opposite edge still.
bool movesLeft(G::Handle h) { return h == G::Handle::topLeft || h == G::Handle::bottomLeft || h == G::Handle::left; }
bool movesRight(G::Handle h) { return h == G::Handle::topRight || h == G::Handle::right || h == G::Handle::bottomRight; }
bool movesTop(G::Handle h) { return h == G::Handle::topLeft || h == G::Handle::top || h == G::Handle::topRight; }
bool movesBottom(G::Handle h) { return h == G::Handle::bottomRight || h == G::Handle::bottom || h == G::Handle::bottomLeft; }

}  // namespace

// The range check has to come before the cast and must grow with the enum, since a number outside
// 0 to 4 has no kind here.
std::optional<G::SnapLine::Kind> G::SnapLine::fromRawValue(int rawValue) {
  if (rawValue < 0 || rawValue > 4) return std::nullopt;
  return static_cast<Kind>(rawValue);
}

// Looked up once and kept, so the button's text and the width measured from it in
// removeButtonSize() stay in agreement for the whole run.
const std::string& G::removeTitle() {
  static const std::string title = platform::Platform::currentLocalizer().string("workspace.editor.action.remove", "Remove");
  return title;
}

// Measured once from the title at 12 points, always 24 high. A title 45 wide with a symbol 13 wide
// gives 45 + 13 + 24 = 82; without the symbol the width is 45 + 36 = 81. Drawing, layout and hit
// testing depend on this one size.
platform::Size G::removeButtonSize() {
  static const platform::Size size = [] {
    auto& engine = platform::ui::pangoTextEngine();
    const double text = std::ceil(engine.width(removeTitle(), platform::ui::Font::system(12, platform::ui::FontWeight::medium)));
    if (!platform::ui::Image::hasSymbol("trash")) return platform::Size{text + 36, 24};
    platform::ui::ImageSource trash;
    trash.kind = platform::ui::ImageSource::Kind::symbol;
    trash.name = "trash";
    const double symbol = std::ceil(platform::ui::Image::naturalSize(trash, 12).width);
    return platform::Size{text + symbol + 24, 24};
  }();
  return size;
}

// One shared instance that outlives every caller, so the returned reference never dangles.
const G::Guides& G::emptyGuides() {
  static const Guides none;
  return none;
}

double G::cornerRadius() {
  static const double radius = WorkspaceCanvasGeometry::frameCornerRadius();
  return radius;
}

double G::blockCornerRadius() {
  static const double radius = ThumbnailMetrics::referenceCornerRadius();
  return radius;
}

// ---- Displays and blocks

std::vector<G::Display> G::displays(const WorkspaceContent& content, const std::vector<WorkspaceScreenSnapshot>& screens,
                                    const std::vector<std::uint32_t>& displayIDs) {
  // With a stored topology, only saved displays that have their own connected screen are listed,
  // and each keeps its saved index. If the second of three is disconnected, the list holds indices
  // 0 and 2, so a position in this list is not a display index. An empty result means that none is
  // connected.
  std::vector<Display> out;
  if (hasDisplays(content)) {
    const auto& saved = content.displayTopology->displays;
    const auto mappings = WorkspaceDisplayMapper::mappings(saved, screens);
    for (std::size_t i = 0; i < mappings.size() && i < saved.size(); ++i) {
      // A mapped entry is a saved display standing in on some other screen; listing it would put
      // two editor displays on one screen.
      if (mappings[i].isMapped) continue;
      // A negative screen index turns into a huge number in this cast, so the range check below
      // rejects it as well.
      const auto s = static_cast<std::size_t>(mappings[i].screenIndex);
      if (s >= screens.size()) continue;
      out.push_back(Display{static_cast<std::int64_t>(i), screens[s], displayIDAt(displayIDs, s)});
    }
    return out;
  }
  // Content without a topology is edited as display 0 on the primary screen.
  if (screens.empty()) return out;
  const std::size_t p = primaryIndex(screens);
  out.push_back(Display{0, screens[p], displayIDAt(displayIDs, p)});
  return out;
}

std::vector<G::Block> G::blocks(const WorkspaceContent& content, const Display& display,
                                const std::vector<WorkspaceScreenSnapshot>& screens, const WorkspacePlacementLayouts& placementLayouts,
                                const std::optional<WorkspaceSpacesLayout>& spaces) {
  // Blocks come out in slot order, which the other functions read as front to back. Slots of other
  // displays, full-screen slots, slots on another desktop and slots with no visible part are left
  // out, so the result can be shorter than the slot list.
  std::vector<Block> out;
  if (screens.empty()) return out;
  const bool topology = hasDisplays(content);
  std::vector<WorkspaceDisplayMapper::Mapping> mappings;
  if (topology) mappings = WorkspaceDisplayMapper::mappings(content.displayTopology->displays, screens);
  // The display's desktop now, read once for all its slots.
  const WorkspaceSpacesLayout::Display* spaceDisplay = nullptr;
  std::optional<WorkspaceWindowSpace> current;
  if (spaces && display.screen.uuid) {
    spaceDisplay = spaces->display(display.screen.uuid);
    if (spaceDisplay) {
      current = spaces->windowSpace(spaceDisplay->currentSpaceID);
      // A full-screen space shows no block of this display.
      if (current && !current->desktop) return out;
    }
  }
  const std::size_t primary = primaryIndex(screens);
  for (const auto& slot : content.slots) {
    if (slot.displayIndex != display.displayIndex || slot.isFullScreen.value_or(false)) continue;
    // The desktop filter applies only when the display and its current space are known. A slot
    // whose desktop cannot be resolved is kept rather than hidden.
    if (spaceDisplay && current) {
      const auto target = spaces->desktopTarget(slot.desktop, spaceDisplay->displayUUID);
      if (target && target->spaceID != target->currentSpaceID) continue;
    }
    std::size_t screenIndex = primary;
    bool remapped = true;
    // The index is checked before it is used on the mappings. A slot pointing outside them keeps
    // the primary screen and is placed by its fraction or layout.
    const bool known = topology && slot.displayIndex >= 0 && static_cast<std::size_t>(slot.displayIndex) < mappings.size();
    if (known) {
      screenIndex = static_cast<std::size_t>(mappings[static_cast<std::size_t>(slot.displayIndex)].screenIndex);
      remapped = mappings[static_cast<std::size_t>(slot.displayIndex)].isMapped;
    } else if (!topology) {
      remapped = slot.displayIndex != 0;
    }
    if (screenIndex >= screens.size()) continue;
    const auto& screen = screens[screenIndex];
    Rect frame;
    // Three sources in order: a placement layout that still exists, the recorded frame, then the
    // stored fraction of the usable area. A layout ID that no longer resolves falls through to the
    // other two.
    const auto* layout = slot.placementLayoutID ? placementLayouts.layout(*slot.placementLayoutID) : nullptr;
    if (layout) {
      frame = layout->rect.frame(screen.visibleFrame);
    } else if (slot.recordedFrame && known && !remapped &&
               std::abs(content.displayTopology->displays[static_cast<std::size_t>(slot.displayIndex)].frame.width() - screen.frame.width()) <= 8 &&
               std::abs(content.displayTopology->displays[static_cast<std::size_t>(slot.displayIndex)].frame.height() - screen.frame.height()) <= 8) {
      // Recorded frames are relative to their display's origin, hence the offset. They are used
      // only on the original display and while its size is within 8 points each way: 1080 to 1075
      // high still qualifies, 1920 to 1910 wide falls back to the fraction.
      frame = slot.recordedFrame->offsetBy(screen.frame.x(), screen.frame.y());
    } else {
      frame = slot.frameFraction.frame(screen.visibleFrame);
    }
    // Clipping uses the usable area of the display being edited, so a block never reaches beyond
    // it, and a slot lying wholly outside gives no block.
    const Rect clipped = frame.intersection(display.screen.visibleFrame);
    if (clipped.isEmpty()) continue;
    out.push_back(Block{slot.id, clipped, slot.app.bundleID});
  }
  return out;
}

std::optional<std::size_t> G::displayPosition(Point point, const std::vector<Display>& displays) {
  // Answers a position in the list, not a saved display index. The full frame is tested, so menu
  // bar and dock areas count too; a point between displays gives none.
  for (std::size_t i = 0; i < displays.size(); ++i)
    if (displays[i].screen.frame.contains(point)) return i;
  return std::nullopt;
}

// ---- The pointer

Point G::handlePoint(Handle handle, const Rect& r) {
  // Y grows downwards: top handles lie on minY and bottom ones on maxY.
  switch (handle) {
    case Handle::topLeft: return {r.minX(), r.minY()};
    case Handle::top: return {r.midX(), r.minY()};
    case Handle::topRight: return {r.maxX(), r.minY()};
    case Handle::right: return {r.maxX(), r.midY()};
    case Handle::bottomRight: return {r.maxX(), r.maxY()};
    case Handle::bottom: return {r.midX(), r.maxY()};
    case Handle::bottomLeft: return {r.minX(), r.maxY()};
    case Handle::left: return {r.minX(), r.midY()};
  }
  return {r.minX(), r.minY()};
}

// Finds a handle from a band around the border that reaches 6 points outwards. Corners are tested
// before sides because their areas overlap. In a 300 by 200 block at the origin, (5, 20) is
// topLeft, while (5, 50) is left.
std::optional<G::Handle> G::edgeHandle(Point p, const Rect& r) {
  const Rect grown = r.insetBy(-6, -6);
  if (!(p.x >= grown.minX() && p.x <= grown.maxX() && p.y >= grown.minY() && p.y <= grown.maxY())) return std::nullopt;
  const double w = r.width(), h = r.height();
  // The band is at most 14 deep and a corner reaches at most 24 along the edge. Capping both at a
  // third of the shorter side keeps the middle of a small block free for dragging: at 30 by 30
  // both are 10, leaving a 10 by 10 centre.
  const double e = std::min({w / 3, h / 3, 14.0});
  const double c = std::min({w / 3, h / 3, 24.0});
  const double x = p.x, y = p.y;
  if ((x < r.minX() + e && y < r.minY() + c) || (y < r.minY() + e && x < r.minX() + c)) return Handle::topLeft;
  if ((x > r.maxX() - e && y < r.minY() + c) || (y < r.minY() + e && x > r.maxX() - c)) return Handle::topRight;
  if ((x < r.minX() + e && y > r.maxY() - c) || (y > r.maxY() - e && x < r.minX() + c)) return Handle::bottomLeft;
  if ((x > r.maxX() - e && y > r.maxY() - c) || (y > r.maxY() - e && x > r.maxX() - c)) return Handle::bottomRight;
  if (x < r.minX() + e) return Handle::left;
  if (x > r.maxX() - e) return Handle::right;
  if (y < r.minY() + e) return Handle::top;
  if (y > r.maxY() - e) return Handle::bottom;
  return std::nullopt;
}

// The order of the tests sets the priority. Remove buttons come first because they can lie outside
// their own block and over another one. Handles of the selected block follow, so they stay
// reachable even where a block in front covers them. Last come the blocks, front to back.
G::Hit G::hit(Point p, const std::vector<Block>& blocks, const std::optional<UUID>& selectedSlotID, const Rect& bounds) {
  const auto laidOut = contents(blocks, bounds);
  for (const auto& b : blocks) {
    const auto it = laidOut.find(b.slotID);
    if (it != laidOut.end() && it->second.removeButton && it->second.removeButton->contains(p)) return Hit::removeButton(b.slotID);
  }
  if (selectedSlotID) {
    const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.slotID == *selectedSlotID; });
    if (it != blocks.end()) {
      for (Handle h : allHandles) {
        const Point hp = handlePoint(h, it->rect);
        if (std::abs(p.x - hp.x) <= 8 && std::abs(p.y - hp.y) <= 8) return Hit::onHandle(it->slotID, h);
      }
    }
  }
  for (const auto& b : blocks) {
    // Edge and interior are tested together for each block, so the edge of a block further back
    // cannot win over the interior of one in front.
    if (const auto h = edgeHandle(p, b.rect)) return Hit::onHandle(b.slotID, *h);
    if (b.rect.contains(p)) return Hit::block(b.slotID);
  }
  return Hit::empty();
}

// Lays out each block within its largest part not covered by blocks in front. A block that is
// fully covered, or too small for an icon and without room for a button, gets no entry, so callers
// must look up IDs rather than assume one.
std::map<UUID, G::BlockContent> G::contents(const std::vector<Block>& blocks, const Rect& bounds) {
  std::map<UUID, BlockContent> out;
  std::vector<Rect> before;       // the blocks in front, as they are
  std::vector<Rect> obstacles;    // the same, grown by 5
  for (const auto& block : blocks) {
    const auto free = WorkspaceCanvasGeometry::largestFreeRect(block.rect, obstacles);
    if (free) {
      // The shorter side of the free part picks the icon size. Below 48 there is no icon and no
      // text, just the remove button outside the block if a place is found.
      const double side = std::min(free->width(), free->height());
      double s = 0;
      if (side >= 360) s = 64;
      else if (side >= 180) s = 48;
      else if (side >= 64) s = 32;
      else if (side >= 48) s = 24;
      if (s == 0) {
        if (auto button = removeButtonPlacement(block.rect, before, bounds)) {
          BlockContent c;
          c.removeButton = button;
          out.emplace(block.slotID, c);
        }
      } else {
        const Size button = removeButtonSize();
        // The stack height must equal the sum of the gaps and frames below, or the group is no
        // longer centred: 8 + 16 + 2 + 14 = 40 with a name, 4 + 14 = 18 without. At side 200 the
        // icon is 48 and the button adds 24 + 12, so the stack is 124 and starts 62 above the
        // middle.
        double stack = s >= 48 ? s + 40 : s + 18;
        if (side >= 180) stack += button.height + 12;
        const double top = free->midY() - stack / 2;
        BlockContent c;
        c.icon = WorkspaceCanvasGeometry::IconPlacement{Point{free->midX(), top + s / 2}, s};
        double y = top + s;
        // Labels keep 10 points clear on either side; the floor of 0 prevents a negative width.
        const double w = std::max(free->width() - 20, 0.0);
        double gap = 4;
        if (s >= 48) {
          c.nameFrame = Rect{free->midX() - w / 2, y + 8, w, 16};
          y = c.nameFrame->maxY();
          gap = 2;
        }
        c.sizeFrame = Rect{free->midX() - w / 2, y + gap, w, 14};
        y = c.sizeFrame->maxY();
        // The same limit of 180 decides on the 48-point icon, so a button inside the block always
        // goes with a name. Smaller blocks have their button placed outside, and bottom then ends
        // at the size label.
        if (side >= 180) {
          c.removeButton = Rect{free->midX() - button.width / 2, y + 12, button.width, button.height};
          c.bottom = c.removeButton->maxY();
        } else {
          c.removeButton = removeButtonPlacement(block.rect, before, bounds);
          c.bottom = c.sizeFrame->maxY();
        }
        out.emplace(block.slotID, c);
      }
    }
    // Added only after the block's own layout, so a block never counts as its own obstacle. Labels
    // keep 5 points away from blocks in front, whereas the button search uses the true rectangles.
    before.push_back(block.rect);
    obstacles.push_back(block.rect.insetBy(-5, -5));
  }
  return out;
}

// Tries 8 points below the block, then 8 points above, and answers none when blocks in front cover
// each candidate. Only the rectangles passed in are avoided; blocks further back may end up under
// the button.
std::optional<Rect> G::removeButtonPlacement(const Rect& block, const std::vector<Rect>& avoiding, const Rect& bounds) {
  const Size size = removeButtonSize();
  // Centred on the block but held within the bounds: with bounds from 0 to 1000 and a button 82
  // wide, a block centred at 20 gives -21, which becomes 0. The inner maximum aligns the button
  // left when the bounds are narrower than it.
  const double x = std::min(std::max(bounds.minX(), block.midX() - size.width / 2), std::max(bounds.minX(), bounds.maxX() - size.width));
  const Rect below{x, block.maxY() + 8, size.width, size.height};
  const Rect above{x, block.minY() - 8 - size.height, size.width, size.height};
  std::vector<Rect> candidates;
  if (below.maxY() > bounds.maxY()) candidates = {above};
  else candidates = {below, above};
  for (const auto& c : candidates) {
    const bool blocked = std::any_of(avoiding.begin(), avoiding.end(), [&](const Rect& r) { return r.intersects(c); });
    if (!blocked) return c;
  }
  return std::nullopt;
}

std::pair<int, int> G::sizePercent(const Rect& block, const Rect& bounds) {
  // Guards the division; written as a negation so that NaN is caught as well as zero and negative
  // sizes.
  if (!(bounds.width() > 0) || !(bounds.height() > 0)) return {0, 0};
  return {static_cast<int>(std::round(block.width() / bounds.width() * 100)), static_cast<int>(std::round(block.height() / bounds.height() * 100))};
}

// ---- The picker

std::vector<WorkspaceWindowSnapshot> G::windows(const Rect& rect, const std::vector<WorkspaceWindowSnapshot>& windows, std::size_t limit) {
  // Picks the windows that match a rectangle best, at most limit of them. The sort works on
  // pointers into the caller's list, and the snapshots are copied only at the end.
  const double a = area(rect);
  if (!(a > 0)) return {};
  struct Scored {
    const WorkspaceWindowSnapshot* window;
    double score;
  };
  std::vector<Scored> kept;
  for (const auto& w : windows) {
    const Rect inter = w.frame.intersection(rect);
    const double i = area(inter), wa = area(w.frame);
    if (!(i > 0) || !(wa > 0)) continue;
    // Half of either area is enough, so a small window inside a large rectangle qualifies, as does
    // a large window covering a small one.
    if (!(i >= a * 0.5 || i >= wa * 0.5)) continue;
    // Overlap divided by the union, which favours windows of similar size. For a rectangle of 100
    // by 100, a window of 50 by 50 inside it scores 2500 / 10000 = 0.25, an exact match 1.
    kept.push_back({&w, i / (wa + a - i)});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Scored& l, const Scored& r) {
    // Equal scores fall back to the lower zIndex, with windows lacking one last. The stable sort
    // keeps the input order for whatever is still equal.
    if (l.score != r.score) return l.score > r.score;
    if (l.window->zIndex && r.window->zIndex) return *l.window->zIndex < *r.window->zIndex;
    return l.window->zIndex.has_value() && !r.window->zIndex.has_value();
  });
  std::vector<WorkspaceWindowSnapshot> out;
  for (std::size_t i = 0; i < kept.size() && i < limit; ++i) out.push_back(*kept[i].window);
  return out;
}

std::vector<G::PickerApp> G::pickerApps(const std::vector<PickerApp>& apps, const std::vector<WorkspaceWindowSnapshot>& windows) {
  std::vector<const WorkspaceWindowSnapshot*> ordered;
  for (const auto& w : windows)
    if (w.zIndex) ordered.push_back(&w);
  std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return *a->zIndex < *b->zIndex; });
  std::map<std::string, std::size_t> rank;
  // An application ranks by its window with the lowest zIndex, as emplace ignores a bundle ID
  // already present. Windows of A, B and A in that order give A rank 0 and B rank 1.
  for (auto* w : ordered) rank.emplace(w->bundleID, rank.size());
  std::vector<PickerApp> unique;
  std::set<std::string> seen;
  for (const auto& app : apps)
    if (seen.insert(app.bundleID).second) unique.push_back(app);
  // Applications with a ranked window come first in window order, the rest follow by name. The
  // mixed case must be settled before names are compared, or the ordering would be inconsistent.
  std::stable_sort(unique.begin(), unique.end(), [&](const PickerApp& a, const PickerApp& b) {
    const auto ra = rank.find(a.bundleID), rb = rank.find(b.bundleID);
    const bool ha = ra != rank.end(), hb = rb != rank.end();
    if (ha && hb) return ra->second < rb->second;
    if (ha != hb) return ha;
    return platform::UnicodeText::standardCompare(a.name, b.name) < 0;
  });
  return unique;
}

std::vector<G::PickerApp> G::filteredPickerApps(const std::vector<PickerApp>& apps, const std::string& query) {
  // A query of nothing but whitespace lists everything. Matches on name or bundle ID keep the
  // incoming order.
  const std::string q = trimmed(query);
  if (q.empty()) return apps;
  std::vector<PickerApp> out;
  for (const auto& app : apps)
    if (platform::UnicodeText::standardContains(app.name, q) || platform::UnicodeText::standardContains(app.bundleID, q)) out.push_back(app);
  return out;
}

// ---- Snapping and resizing

std::vector<G::SnapLine> G::xSnapLines(const std::vector<Rect>& blocks, const std::vector<Rect>& windows, double origin, double length) {
  return snapLines(blocks, windows, origin, length, true);
}

std::vector<G::SnapLine> G::ySnapLines(const std::vector<Rect>& blocks, const std::vector<Rect>& windows, double origin, double length) {
  return snapLines(blocks, windows, origin, length, false);
}

std::optional<double> G::nearestSnapLine(double v, const std::vector<SnapLine>& lines, double threshold) {
  const SnapLine* best = nullptr;
  double bestDistance = 0;
  for (const auto& line : lines) {
    const double d = std::abs(line.value - v);
    if (!(d <= threshold)) continue;
    // A line exactly at the threshold still counts. At equal distance the kind with the lower enum
    // value wins, so the order of the enumerators is part of the behaviour; within one kind the
    // earlier line stays.
    if (!best || d < bestDistance || (d == bestDistance && line.kind < best->kind)) {
      best = &line;
      bestDistance = d;
    }
  }
  if (!best) return std::nullopt;
  return best->value;
}

// Used to shift a whole rectangle: each edge looks for its nearest line and the smallest shift
// wins, returned together with that line. Edges 103 and 303 with lines at 100 and 305 in reach
// give shifts of -3 and 2, so the answer is 2 and 305. On a tie the earlier edge stays.
std::optional<std::pair<double, double>> G::snapOffset(const std::vector<double>& edges, const std::vector<SnapLine>& lines) {
  std::optional<std::pair<double, double>> kept;
  for (double edge : edges) {
    const auto line = nearestSnapLine(edge, lines, snapDistance);
    if (!line) continue;
    const double shift = *line - edge;
    if (!kept || std::abs(shift) < std::abs(kept->first)) kept = std::pair{shift, *line};
  }
  return kept;
}

std::pair<Rect, G::Guides> G::resized(const Rect& r, Handle handle, Point p, const std::vector<SnapLine>& xLines,
                                      const std::vector<SnapLine>& yLines, bool snaps, const Rect& b, Size minimumSize) {
  // The pointer is held within the bounds before snapping, so dragging past the border still snaps
  // to lines near it.
  double px = std::min(std::max(p.x, b.minX()), b.maxX());
  double py = std::min(std::max(p.y, b.minY()), b.maxY());
  std::optional<double> xGuide, yGuide;
  if (snaps) {
    // Top and bottom handles move no vertical edge, so an x snap would be meaningless for them;
    // the y test below mirrors this.
    if (handle != Handle::top && handle != Handle::bottom) {
      if (auto line = nearestSnapLine(px, xLines, snapDistance)) px = *line, xGuide = line;
    }
    if (handle != Handle::left && handle != Handle::right) {
      if (auto line = nearestSnapLine(py, yLines, snapDistance)) py = *line, yGuide = line;
    }
  }
  // The moving edge stops where the minimum size is reached and the opposite edge stays put. With
  // edges at 100 and 400, a minimum width of 200 and the pointer at 300, the left edge stops at
  // 200.
  const double left = movesLeft(handle) ? std::min(px, r.maxX() - minimumSize.width) : r.minX();
  const double top = movesTop(handle) ? std::min(py, r.maxY() - minimumSize.height) : r.minY();
  const double right = movesRight(handle) ? std::max(px, left + minimumSize.width) : r.maxX();
  const double bottom = movesBottom(handle) ? std::max(py, top + minimumSize.height) : r.maxY();
  // The bounds take precedence over the minimum size: a left edge at 900 with a minimum width of
  // 200 puts the right edge at 1100, and bounds ending at 1000 cut it back to there.
  const Rect result = Rect{left, top, right - left, bottom - top}.intersection(b);
  Guides guides;
  // A guide is shown only if the finished rectangle has an edge on the line. In the case above, a
  // snap to 300 that was held back to 200 shows none.
  if (xGuide && (*xGuide == result.minX() || *xGuide == result.maxX())) guides.xs.push_back(*xGuide);
  if (yGuide && (*yGuide == result.minY() || *yGuide == result.maxY())) guides.ys.push_back(*yGuide);
  return {result, guides};
}

// Moves without resizing: within 0 to 1000, a rectangle 300 wide at 850 goes to 700. One larger
// than the bounds is aligned with their top or left edge and runs over on the other side.
Rect G::clamped(const Rect& r, const Rect& b) {
  const double x = std::min(std::max(r.minX(), b.minX()), std::max(b.minX(), b.maxX() - r.width()));
  const double y = std::min(std::max(r.minY(), b.minY()), std::max(b.minY(), b.maxY() - r.height()));
  return Rect{x, y, r.width(), r.height()};
}

}  // namespace quillmere
