// The canvas geometry's worked examples: displays side by side, stacked and without a topology, desktop
// rows, the three label places, the drawn window rectangles, free rectangles, covered windows, icon places
// and raising a block.
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillmere {
namespace {

using G = WorkspaceCanvasGeometry;
using platform::Rect;
using platform::Size;
using Place = G::LabelPlacement;

// Sets only the frame and the primary flag. A test that needs a usable area smaller than the frame
// sets visibleFrame itself.
DisplayTopology::DisplayInfo display(Rect frame, bool primary = false) {
  DisplayTopology::DisplayInfo d;
  d.frame = frame;
  d.isPrimary = primary;
  return d;
}

// The same n gives the same ID on every call, so a test can build a slot again just to look up its
// ID. n also names the app, and the desktop number gives the desktop its ID.
WorkspaceSlot slot(std::uint8_t n, std::int64_t displayIndex, NormalizedRect fraction, std::optional<std::int64_t> desktop = std::nullopt) {
  WorkspaceSlot s;
  char id[40];
  // n becomes the last two hex digits of a UUID of 36 characters, which fits the buffer with its
  // end mark.
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-0000000000%02X", n);
  s.id = UUID::parse(id).value();
  s.app.bundleID = "com.example.app" + std::to_string(n);
  s.displayIndex = displayIndex;
  s.frameFraction = fraction;
  if (desktop) s.desktop = WorkspaceDesktop{"desk-" + std::to_string(*desktop), *desktop};
  return s;
}

// Leaves the other inputs empty, so only the content, the width and the row if given decide the
// result.
G::Layout layout(const WorkspaceContent& content, double width, const std::optional<WorkspaceDesktopPresentation::Row>& row = std::nullopt) {
  return G::layout(content, {}, {}, {}, row, {}, width);
}

WorkspaceContent topology(std::vector<DisplayTopology::DisplayInfo> displays) {
  WorkspaceContent c;
  c.displayTopology = DisplayTopology{std::move(displays)};
  return c;
}

TEST(WorkspaceCanvasGeometryTest, SavedDisplaysScaleIntoTheRowWithTheirLabels) {
  struct Frame {
    Rect rect;
    Place place;
    Rect label;
  };
  struct Case {
    const char* name;
    std::vector<DisplayTopology::DisplayInfo> displays;
    double width;
    std::vector<Frame> frames;
    Size size;
  };
  // Labels are 36 high and 8 away from their display. In the stacked case the lower display starts
  // 4 points under the upper one, which leaves no room for a label. It goes on top instead and
  // pushes the upper display down to 36 + 8 = 44. The lower label then ends at 236 + 140 + 8 + 36
  // = 420, the full height.
  const Case cases[] = {
      {"one display", {display({0, 0, 1440, 900}, true)}, 600, {{{0, 0, 252, 156}, Place::below, {0, 164, 252, 36}}}, {252, 200}},
      {"side by side",
       {display({0, 0, 1920, 1080}, true), display({1920, 0, 1440, 900})},
       600,
       {{{0, 0, 337, 188}, Place::below, {0, 196, 337, 36}}, {{341, 0, 252, 156}, Place::below, {341, 164, 252, 36}}},
       {593, 232}},
      {"side by side, narrow",
       {display({0, 0, 1920, 1080}, true), display({1920, 0, 1440, 900})},
       400,
       {{{0, 0, 225, 125}, Place::below, {0, 133, 225, 36}}, {{229, 0, 167, 103}, Place::below, {229, 111, 167, 36}}},
       {396, 169}},
      {"stacked: the upper label goes above",
       {display({0, 0, 2560, 1440}, true), display({0, 1440, 1920, 1080})},
       0,
       {{{0, 44, 337, 188}, Place::above, {0, 0, 337, 36}}, {{0, 236, 252, 140}, Place::below, {0, 384, 252, 36}}},
       {337, 420}},
      {"a display of zero height: every rectangle zero, labels below",
       {display({0, 0, 1440, 0}, true), display({1440, 0, 1440, 900})},
       600,
       {{{0, 0, 0, 0}, Place::below, {0, 8, 0, 36}}, {{0, 0, 0, 0}, Place::below, {0, 8, 0, 36}}},
       {0, 44}},
  };
  for (const auto& c : cases) {
    const auto result = layout(topology(c.displays), c.width);
    // Stops here on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(result.frames.size(), c.frames.size()) << c.name;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const auto& f = result.frames[i];
      EXPECT_EQ(Rect(f.origin, f.size), c.frames[i].rect) << c.name << ' ' << i;
      EXPECT_EQ(f.label.placement, c.frames[i].place) << c.name << ' ' << i;
      EXPECT_EQ(f.label.rect, c.frames[i].label) << c.name << ' ' << i;
      // The radius is the same in every case, also for the narrow row and the zero-height display:
      // it does not follow the scale.
      EXPECT_NEAR(f.cornerRadius, 11.02, 0.01);
      EXPECT_FALSE(f.isEmptyDesktop);
    }
    EXPECT_EQ(result.size, c.size) << c.name;
  }
  // At 400 points for 1920 + 1440 = 3360 units the scale is about 0.119. The first display becomes
  // 228.6 by 128.6, loses 2 points on each side and rounds to 225 by 125. The layout above moves
  // these rectangles to start at zero, so the second display's 231 is 229 there.
  EXPECT_EQ(G::displayRects({{0, 0, 1920, 1080}, {1920, 0, 1440, 900}}, 400),
            (std::vector<Rect>{{2, 2, 225, 125}, {231, 2, 167, 103}}));
  // Each side rounds to the nearest whole number: 1439.5 goes up, 900.4 goes down.
  EXPECT_EQ(G::resolutionText(1439.5, 900.4), "1440 \u00D7 900");
}

TEST(WorkspaceCanvasGeometryTest, DisplaysAreLaidOutLeftToRightAndNamedByPosition) {
  // Saved with the right-hand display first: the row shows it second.
  auto content = topology({display({1440, 0, 1920, 1080}), display({0, 0, 1440, 900}, true)});
  const auto result = layout(content, 0);
  ASSERT_EQ(result.frames.size(), 2u);
  // displayIndex is the place in the saved topology, not in the drawn row. Slots refer to their
  // display by it, so sorting the row must not renumber it.
  EXPECT_EQ(result.frames[0].displayIndex, 1);
  EXPECT_EQ(result.frames[0].name, "Main Display");
  EXPECT_EQ(result.frames[0].resolution, "1440 \u00D7 900");
  // The name comes from where the display lies, although it was saved first.
  EXPECT_EQ(result.frames[1].name, "Right Display");
  EXPECT_EQ(result.frames[1].resolution, "1920 \u00D7 1080");
}

TEST(WorkspaceCanvasGeometryTest, WithoutATopologyEveryUsedDisplayIsAGenericColumn) {
  WorkspaceContent content;
  content.slots = {slot(1, 1, {0, 0, 0.5, 1}), slot(2, 0, {0.5, 0, 0.5, 1})};
  // Width 0 sets no limit here: the columns keep their full 256 by 160.
  auto result = layout(content, 0);
  ASSERT_EQ(result.frames.size(), 2u);
  EXPECT_EQ(Rect(result.frames[0].origin, result.frames[0].size), (Rect{0, 0, 256, 160}));
  // The second column starts after the first and a gap of 12: 256 + 12 = 268.
  EXPECT_EQ(Rect(result.frames[1].origin, result.frames[1].size), (Rect{268, 0, 256, 160}));
  EXPECT_EQ(result.frames[1].label.rect, (Rect{268, 168, 256, 36}));
  EXPECT_EQ(result.frames[0].name, "Display");
  // No display was recorded, so there is no resolution to show.
  EXPECT_EQ(result.frames[0].resolution, std::nullopt);
  EXPECT_EQ(result.size, (Size{524, 204}));
  // A narrow row shrinks both columns to fit with their gap.
  result = layout(content, 212);
  // 212 less the gap of 12 leaves 100 for each column. The height keeps the shape, 100 * 160 / 256
  // = 62.5, and rounds to 63.
  EXPECT_EQ(result.frames[1].size, (Size{100, 63}));
  // Without slots there is nothing to draw.
  EXPECT_EQ(layout(WorkspaceContent{}, 600), (G::Layout{}));
}

TEST(WorkspaceCanvasGeometryTest, DesktopRowsHoldTheirSlotsAndMarkEmptyDisplays) {
  auto content = topology({display({0, 0, 1440, 900}, true), display({1440, 0, 1440, 900})});
  content.slots = {slot(1, 0, {0, 0, 0.5, 1}, 1), slot(2, 0, {0.5, 0, 0.5, 1}, 2), slot(3, 1, {0, 0, 1, 1}, 1),
                   slot(4, 0, {0.2, 0.2, 0.5, 0.5}, 1)};
  // The full-screen slot has no desktop; it gets a row of its own after the desktops.
  content.slots.push_back(slot(5, 1, {0, 0, 1, 1}));
  content.slots.back().isFullScreen = true;
  // The first slot is passed as failed and as moved, the fourth as moved only, and display 1 as
  // disconnected. The checks below tell these three inputs apart.
  const auto rows = G::desktopRows(content, {content.slots[0].id}, {content.slots[0].id, content.slots[3].id}, {1}, {}, 600);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].title, "Desktop 1");
  EXPECT_EQ(rows[0].id(), WorkspaceDesktopPresentation::Row::ID::desktop(1));
  // The slot stored first is drawn last; failed slots are not placed and never moved.
  const auto& first = rows[0].layout.frames[0].blocks;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].slotID, content.slots[3].id);
  EXPECT_TRUE(first[0].isMoved);
  EXPECT_EQ(first[1].slotID, content.slots[0].id);
  EXPECT_FALSE(first[1].isPlaced);
  // Failed wins over moved when a slot is in both sets.
  EXPECT_FALSE(first[1].isMoved);
  EXPECT_FALSE(rows[0].layout.frames[1].isConnected);
  // Desktop 2 has nothing on the second display; the full-screen row shows its display alone.
  EXPECT_FALSE(rows[1].layout.frames[0].isEmptyDesktop);
  EXPECT_TRUE(rows[1].layout.frames[1].isEmptyDesktop);
  EXPECT_TRUE(rows[1].layout.frames[1].blocks.empty());
  EXPECT_EQ(rows[2].id(), WorkspaceDesktopPresentation::Row::ID::fullScreen(content.slots[4].id));
  // The other display is left out of a full-screen row, not drawn as an empty desktop.
  ASSERT_EQ(rows[2].layout.frames.size(), 1u);
  EXPECT_EQ(rows[2].layout.frames[0].displayIndex, 1);
  EXPECT_EQ(rows[2].layout.frames[0].blocks.at(0).rect, (NormalizedRect{0, 0, 1, 1}));

  // Without desktop rows: one untitled row of every slot that is not full screen.
  WorkspaceContent flat = topology({display({0, 0, 1440, 900}, true)});
  // No slot names a desktop, so the content falls into the single row for the current desktop.
  flat.slots = {slot(1, 0, {0, 0, 1, 1})};
  const auto single = G::desktopRows(flat, {}, {}, {}, {}, 600);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].title, std::nullopt);
  EXPECT_EQ(single[0].id(), WorkspaceDesktopPresentation::Row::ID::currentDesktop());
  EXPECT_FALSE(single[0].layout.frames[0].isEmptyDesktop);
}

// The order of choice is full screen, the layout, the recorded frame, then the fraction. The slot
// is changed step by step, so each check depends on the fields set before it.
TEST(WorkspaceCanvasGeometryTest, SlotRectangleTakesTheLayoutThenTheRecordedFrameThenTheFraction) {
  auto d = display({1440, 0, 1000, 800});
  // The usable area starts 25 points down and is 775 high. Results are fractions of this area, not
  // of the whole frame.
  d.visibleFrame = Rect{1440, 25, 1000, 775};
  const G::LayoutRects layouts{{ActionID("layout.place.leftHalf"), {"Left Half", NormalizedRect{0, 0, 0.5, 1}}}};
  auto s = slot(1, 0, {0.5, 0.5, 0.5, 0.5});
  EXPECT_EQ(G::slotRect(s, d, layouts), (NormalizedRect{0.5, 0.5, 0.5, 0.5}));
  s.recordedFrame = Rect{0, 25, 500, 387.5};  // relative to the display's frame
  // 25 - 25 = 0 for the top, 500 / 1000 and 387.5 / 775 for the sides: the upper left quarter.
  EXPECT_EQ(G::slotRect(s, d, layouts), (NormalizedRect{0, 0, 0.5, 0.5}));
  s.placementLayoutID = ActionID("layout.place.leftHalf");
  EXPECT_EQ(G::slotRect(s, d, layouts), (NormalizedRect{0, 0, 0.5, 1}));
  // A layout ID that the table does not hold falls back to the recorded frame.
  EXPECT_EQ(G::slotRect(s, d, {}), (NormalizedRect{0, 0, 0.5, 0.5}));
  s.placementLayoutID.reset();
  s.recordedFrame = Rect{-600, 25, 700, 387.5};  // clipped to the usable area
  // The window runs from -600 to 100, of which 0 to 100 is on the display: a tenth of its width.
  EXPECT_EQ(G::slotRect(s, d, layouts), (NormalizedRect{0, 0, 0.1, 0.5}));
  s.recordedFrame = Rect{2000, 25, 100, 100};  // outside
  // A recorded frame wholly outside gives no rectangle; the fraction is not used in its place.
  EXPECT_EQ(G::slotRect(s, d, layouts), std::nullopt);
  EXPECT_EQ(G::slotRect(s, display({0, 0, 0, 0}), layouts), std::nullopt);
  s.isFullScreen = true;
  // Full screen is decided before the display is measured, so even a display without area gives
  // the whole rectangle.
  EXPECT_EQ(G::slotRect(s, display({0, 0, 0, 0}), layouts), (NormalizedRect{0, 0, 1, 1}));
  // With no saved topology there is nothing to compare the screens with, so none counts as
  // disconnected.
  EXPECT_TRUE(G::disconnectedDisplayIndexes(std::nullopt, {WorkspaceScreenSnapshot{}}).empty());
}

// Only n decides the slot ID. block(1, anything) can stand for block 1 in a lookup.
G::Block block(std::uint8_t n, NormalizedRect rect, bool placed = true) { return G::Block{slot(n, 0, rect).id, rect, placed, "b", false}; }

// Blocks are drawn in the order given, so a later one lies over an earlier one. The size is that
// of a single 1440 by 900 display on the canvas.
G::Frame frame(std::vector<G::Block> blocks) {
  G::Frame f;
  f.size = {252, 156};
  f.blocks = std::move(blocks);
  return f;
}

// A side on the display's edge moves in by 3 points, an inner side by 1.5, so two neighbours
// together keep 3 between them. For the right half, 126 + 1.5 = 127.5 is the left side and 126 -
// 1.5 - 3 = 121.5 the width. A size that would turn negative becomes zero.
TEST(WorkspaceCanvasGeometryTest, WindowRectanglesKeepThreePointsFromEdgesAndEachOther) {
  const std::pair<NormalizedRect, Rect> cases[] = {
      {{0, 0, 1, 1}, {3, 3, 246, 150}},
      {{0.5, 0, 0.5, 1}, {127.5, 3, 121.5, 150}},
      {{0, 0, 0.5, 1}, {3, 3, 121.5, 150}},
      {{0.5, 0.5, 0.001, 0.001}, {127.5, 79.5, 0, 0}},  // narrower than its insets
  };
  for (const auto& [rect, expected] : cases) EXPECT_EQ(block(1, rect).windowRect({252, 156}), expected);
}

TEST(WorkspaceCanvasGeometryTest, FreeRectanglesCutObstaclesInStripOrder) {
  const Rect area{0, 0, 100, 100};
  EXPECT_EQ(G::subtract({100, 0, 50, 50}, area), std::vector<Rect>{area});  // touching cuts nothing
  // The strips above and below take the full width; those at the left and right only the
  // obstacle's height. The four do not overlap, and their order settles ties in largestFreeRect.
  EXPECT_EQ(G::subtract({40, 40, 20, 20}, area),
            (std::vector<Rect>{{0, 0, 100, 40}, {0, 60, 100, 40}, {0, 40, 40, 20}, {60, 40, 40, 20}}));
  // An empty area with no obstacles comes back as it is, while an area fully covered gives
  // nullopt.
  EXPECT_EQ(G::largestFreeRect({5, 5, 0, 0}, {}), (Rect{5, 5, 0, 0}));
  EXPECT_EQ(G::largestFreeRect(area, {{-10, -10, 120, 120}}), std::nullopt);
  // Equal shorter sides: the larger wins; equal in both: the first in strip order.
  EXPECT_EQ(G::largestFreeRect(area, {{0, 30, 100, 40}}), (Rect{0, 0, 100, 30}));
  // The strips left are 30 and 20 high; the one with the longer shorter side wins.
  EXPECT_EQ(G::largestFreeRect(area, {{0, 30, 100, 50}}), (Rect{0, 0, 100, 30}));
  // Obstacles cut one after another: the first leaves a column 30 wide at the right, the second
  // takes 10 off its top.
  EXPECT_EQ(G::largestFreeRect(area, {{0, 0, 70, 100}, {0, 0, 100, 10}}), (Rect{70, 10, 30, 90}));
  // The left column is cut to 30 by 50 and the right one stays 30 by 100. Their shorter sides are
  // equal, so the area decides.
  EXPECT_EQ(G::largestFreeRect(area, {{30, 0, 40, 100}, {0, 0, 30, 50}}), (Rect{70, 0, 30, 100}));
}

TEST(WorkspaceCanvasGeometryTest, CoveredWindowsAndIconPlacesFollowTheWindowsDrawnLater) {
  const auto full = NormalizedRect{0, 0, 1, 1};
  const auto inner = NormalizedRect{0.25, 0.25, 0.5, 0.5};
  EXPECT_EQ(G::hiddenWindowCount(frame({block(1, inner), block(2, full)})), 1);
  EXPECT_EQ(G::hiddenWindowCount(frame({block(1, inner), block(2, full, false)})), 0);  // an unplaced window covers nothing
  EXPECT_EQ(G::hiddenWindowCount(frame({block(1, inner, false), block(2, full)})), 0);  // and is never counted
  // The order matters: a small window drawn over a full one leaves it partly visible.
  EXPECT_EQ(G::hiddenWindowCount(frame({block(1, full), block(2, inner)})), 0);

  // The right half covers the left part of a full window: its icon sits in the free strip.
  auto icons = G::iconPlacements(frame({block(1, full), block(2, {0.5, 0, 0.5, 1})}));
  ASSERT_EQ(icons.size(), 2u);
  // The covering window counts with 3 points around it, so the free strip runs from 3 to 127.5 - 3
  // = 124.5 and its middle is 63.75.
  EXPECT_EQ(icons.at(block(1, full).slotID), (G::IconPlacement{{63.75, 78}, 20}));
  EXPECT_EQ(icons.at(block(2, full).slotID), (G::IconPlacement{{188.25, 78}, 20}));
  // A strip between 24 and 32 points gets the small icon; a covered window none.
  icons = G::iconPlacements(frame({block(1, full), block(2, {0, 0, 1, 0.8})}));
  EXPECT_EQ(icons.at(block(1, full).slotID).side, 16);
  // The upper window ends at 124.8 - 1.5 = 123.3. With 3 points more, the strip runs from 126.3 to
  // 153: 26.7 high, with its middle at 139.65.
  EXPECT_NEAR(icons.at(block(1, full).slotID).center.y, 139.65, 1e-9);
  icons = G::iconPlacements(frame({block(1, inner), block(2, full)}));
  // The lookup is for the covered inner window, which has number 1; the rectangle given here plays
  // no part.
  EXPECT_EQ(icons.count(block(1, full).slotID), 0u);
}

TEST(WorkspaceCanvasGeometryTest, RaisingDrawsTheSlotLastAndScalingKeepsTheBlocks) {
  const auto a = block(1, {0, 0, 1, 1}), b = block(2, {0, 0, 0.5, 1}), c = block(3, {0.5, 0, 0.5, 1});
  const auto f = frame({a, b, c});
  EXPECT_EQ(f.raising(a.slotID).blocks, (std::vector<G::Block>{b, c, a}));
  // A slot already last, no slot, or an ID not in the frame leaves the frame as it was.
  EXPECT_EQ(f.raising(c.slotID), f);
  EXPECT_EQ(f.raising(std::nullopt), f);
  EXPECT_EQ(f.raising(block(9, {}).slotID), f);
  // Raised blocks go to the end and keep their order among themselves, and so do the rest.
  EXPECT_EQ(G::raisedOrder({a, b, c}, {a.slotID, b.slotID}), (std::vector<G::Block>{c, a, b}));

  auto placed = f;
  placed.origin = {10, 20};
  placed.label.rect = {10, 180, 252, 36};
  placed.cornerRadius = 11;
  const auto half = placed.scaled(0.5);
  EXPECT_EQ(half.origin, (platform::Point{5, 10}));
  EXPECT_EQ(half.size, (Size{126, 78}));
  EXPECT_EQ(half.label.rect, (Rect{5, 90, 126, 18}));
  EXPECT_EQ(half.cornerRadius, 5.5);
  // Blocks hold fractions of the frame, so scaling them as well would shrink the windows twice.
  EXPECT_EQ(half.blocks, placed.blocks);

  // The frame's origin, the given offset and the inset place add up: 10 + 100 + 127.5 = 237.5
  // across, 20 + 0 + 3 = 23 down.
  EXPECT_EQ(G::windowRect(c.slotID, {placed}, {100, 0}), (Rect{237.5, 23, 121.5, 150}));
  EXPECT_EQ(G::windowRect(block(9, {}).slotID, {placed}, {0, 0}), std::nullopt);
}

}  // namespace
}  // namespace quillmere
