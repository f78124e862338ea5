// The workspace card's geometry: the miniature's scaling and label placement, the block frames of one
// display with their insets, the raised slots, the desktop queries of the card, the displays a card
// hands its area, the icon row's flow, and the canvas outline's stroke.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/appearance/DesignTokensColor.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"
#include "kit/workspaces-ui/WorkspaceCardIconRow.h"
#include "kit/workspaces-ui/WorkspaceListArrangementArea.h"
#include "kit/workspaces-ui/WorkspaceListPreview.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing {
namespace {

using platform::Rect;
using Block = WorkspaceCanvasGeometry::Block;
using Geometry = WorkspaceListPreviewGeometry;
using Area = WorkspaceListArrangementArea;
using RowID = WorkspaceDesktopPresentation::Row::ID;
using Placement = WorkspaceCanvasGeometry::LabelPlacement;

// The expected values below are rounded to three decimals, hence the tolerance. The whole
// rectangle is printed on failure, since one wrong side alone says little.
void expectRect(const Rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.minX(), x, 0.001) << r;
  EXPECT_NEAR(r.minY(), y, 0.001) << r;
  EXPECT_NEAR(r.size.width, w, 0.001) << r;
  EXPECT_NEAR(r.size.height, h, 0.001) << r;
}

// The display is scaled to 109 points high and loses 2 on each side, which leaves 105. The width
// follows as 1920 * 109 / 1080 - 4 = 189.778. The name starts 6 points below and is 14 high, so
// the whole is 105 + 6 + 14 = 125.
TEST(WorkspaceListPreviewGeometryTest, OneDisplayScalesToItsHeightWithTheNameBelow) {
  const auto layout = Geometry::layout({Rect{0, 0, 1920, 1080}}, 300);
  ASSERT_EQ(layout.frames.size(), 1u);
  expectRect(layout.frames[0], 0, 0, 189.778, 105);
  EXPECT_EQ(layout.labels[0].placement, Placement::below);
  expectRect(layout.labels[0].rect, 0, 111, 189.778, 14);
  EXPECT_NEAR(layout.size.width, 189.778, 0.001);
  EXPECT_NEAR(layout.size.height, 125, 0.001);
}

// The insets at the two outer edges are not counted in the width, so the scale is 304 / 3360. The
// first display is then 173.714 - 4 = 169.714 wide, and the second starts 180 units lower, at
// 16.286.
TEST(WorkspaceListPreviewGeometryTest, TwoDisplaysSpanTheAvailableWidth) {
  const auto layout = Geometry::layout({Rect{0, 0, 1920, 1080}, Rect{1920, 180, 1440, 900}}, 300);
  ASSERT_EQ(layout.frames.size(), 2u);
  expectRect(layout.frames[0], 0, 0, 169.714, 93.714);
  expectRect(layout.frames[1], 173.714, 16.286, 126.286, 77.429);
  EXPECT_NEAR(layout.frames[1].maxX() - layout.frames[0].minX(), 300, 0.001);
}

TEST(WorkspaceListPreviewGeometryTest, WidthRulesAndCaps) {
  struct Case {
    const char* what;
    std::vector<Rect> usable;
    double width;
    // Includes the loss of 4 points for the insets: 64 gives 60, and half of the 160 cap gives 80
    // - 4 = 76.
    double tallestFrameHeight;  // the first display's frame height
  };
  // Neither value can be used for scaling. Both must give the same result as no width at all, and
  // a plain comparison with NaN is false, which makes it easy to let one through.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"no width", {Rect{0, 0, 1920, 1080}}, 0, 105},
      {"negative width", {Rect{0, 0, 1920, 1080}}, -20, 105},
      {"infinite width", {Rect{0, 0, 1920, 1080}}, inf, 105},
      {"not a number", {Rect{0, 0, 1920, 1080}}, nan, 105},
      // Far too narrow: the tallest display keeps 64 points, less the insets.
      {"narrow card", {Rect{0, 0, 1920, 1080}, Rect{1920, 0, 1920, 1080}, Rect{3840, 0, 1920, 1080}}, 40, 60},
      // A tall stack is capped at 160 points in all.
      {"tall stack", {Rect{0, 0, 1000, 1000}, Rect{0, 1000, 1000, 1000}}, 0, 76},
  };
  for (const auto& c : cases) {
    const auto layout = Geometry::layout(c.usable, c.width);
    // The height check reads the first frame, so an empty layout has to stop the test here.
    ASSERT_FALSE(layout.frames.empty()) << c.what;
    EXPECT_NEAR(layout.frames[0].size.height, c.tallestFrameHeight, 0.001) << c.what;
  }
}

// One display with a zero or negative side empties the whole miniature, not just its own place.
// The rest would otherwise show an arrangement that was not saved.
TEST(WorkspaceListPreviewGeometryTest, AnyDisplayWithoutAreaEmptiesTheMiniature) {
  for (const auto& usable : {std::vector<Rect>{}, std::vector<Rect>{Rect{0, 0, 1920, 1080}, Rect{1920, 0, 0, 900}},
                             std::vector<Rect>{Rect{0, 0, 1440, -900}}}) {
    const auto layout = Geometry::layout(usable, 300);
    EXPECT_TRUE(layout.frames.empty());
    EXPECT_TRUE(layout.labels.empty());
    EXPECT_EQ(layout.size, (platform::Size{0, 0}));
  }
}

TEST(WorkspaceListPreviewGeometryTest, ALabelThatWouldOverlapGoesAboveItsDisplay) {
  // The second display sits right under the first one's name.
  const auto layout = Geometry::layout({Rect{0, 0, 1000, 1000}, Rect{0, 1100, 1000, 500}}, 0);
  // With the stack capped at 160 points for 1600 units, the frames lie 14 points apart. A name
  // below needs 6 + 14 = 20 and would run into the second display.
  ASSERT_EQ(layout.labels.size(), 2u);
  // Accepts any place other than below.
  EXPECT_NE(layout.labels[0].placement, Placement::below);
}

// The same rule as on the canvas with smaller numbers: 2 points at the display's edge and 1 at an
// inner side, so neighbours are 2 apart. For the right half of 200, the left side is 100 + 1 and
// the width 100 - 1 - 2 = 97. A window smaller than its insets gets size zero, not a negative one.
TEST(WorkspaceListPreviewTest, BlockFramesKeepTwoPointsFromTheDisplayEdges) {
  struct Case {
    NormalizedRect rect;
    platform::Size size;
    double x, y, w, h;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, {189.78, 105}, 2, 2, 185.78, 101},
      {{0, 0, 0.5, 1}, {200, 100}, 2, 2, 97, 96},
      {{0.5, 0, 0.5, 1}, {200, 100}, 101, 2, 97, 96},
      {{0.25, 0.25, 0.5, 0.5}, {200, 100}, 51, 26, 98, 48},
      {{0.5, 0.5, 0.001, 0.001}, {200, 100}, 101, 51, 0, 0},  // too small for both insets
  };
  for (const auto& c : cases) {
    Block b;
    b.rect = c.rect;
    expectRect(WorkspaceListPreview::blockFrame(b, c.size), c.x, c.y, c.w, c.h);
  }
}

TEST(WorkspaceListPreviewTest, RaisedSlotsAreTheHoveredAppsWindows) {
  Block a, b, c;
  // The IDs must differ, because raising goes by slot and two of the blocks share an app.
  a.slotID = UUID::random();
  a.bundleID = "com.example.editor";
  b.slotID = UUID::random();
  b.bundleID = "com.example.mail";
  c.slotID = UUID::random();
  c.bundleID = "com.example.editor";
  const std::vector<Block> blocks{a, b, c};
  EXPECT_TRUE(WorkspaceListPreview::raisedSlotIDs(blocks, std::nullopt).empty());
  EXPECT_TRUE(WorkspaceListPreview::raisedSlotIDs(blocks, "com.example.notes").empty());
  // Bundle IDs are compared exactly, so another letter case matches nothing.
  EXPECT_TRUE(WorkspaceListPreview::raisedSlotIDs(blocks, "COM.EXAMPLE.EDITOR").empty());
  const auto raised = WorkspaceListPreview::raisedSlotIDs(blocks, "com.example.editor");
  EXPECT_EQ(raised, (std::set<UUID>{a.slotID, c.slotID}));
  // The set carries no order. raisedOrder takes it from the blocks, so both editor windows come
  // last in the order they had.
  const auto order = WorkspaceCanvasGeometry::raisedOrder(blocks, raised);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].slotID, b.slotID);
  EXPECT_EQ(order[1].slotID, a.slotID);
  EXPECT_EQ(order[2].slotID, c.slotID);
}

// Pins down values the two drawings must keep apart or share: the fill at rest and the background
// are the same, while the miniature brightens less under the pointer.
TEST(WorkspaceListPreviewTest, ConfigurationsOfTheMiniatureAndTheCanvas) {
  const auto& canvas = LayoutViewConfiguration::workspaceCanvas();
  EXPECT_FALSE(canvas.showName);
  EXPECT_FALSE(canvas.allowHoverScale);
  EXPECT_EQ(canvas.fillStyle, LayoutFillStyle::solid);
  EXPECT_EQ(canvas.solidFillOpacity, 0.1);
  EXPECT_EQ(canvas.solidFillHoverOpacity, 0.3);
  EXPECT_EQ(canvas.backgroundColor, platform::ui::Color::white());
  const auto& mini = WorkspaceListPreview::configuration();
  EXPECT_EQ(mini.solidFillOpacity, 0.10);
  EXPECT_EQ(mini.solidFillHoverOpacity, 0.18);
  EXPECT_EQ(mini.resolvedBorder().width, 0.5);
  EXPECT_EQ(mini.resolvedBorder().color, DesignTokens::Color::separator());
  EXPECT_EQ(mini.backgroundColor, canvas.backgroundColor);
  EXPECT_EQ(WorkspaceListPreview::blockBand().width, 2);
  EXPECT_EQ(WorkspaceListPreview::blockBand().windowCornerRadius, 6.0);
}

// Each call gives a new ID, so two slots of one app stay two windows. Without a desktop number the
// slot belongs to no desktop, and the display index is left at its default.
WorkspaceSlot slotOf(const std::string& bundleID, std::optional<std::int64_t> desktop = std::nullopt, bool fullScreen = false) {
  WorkspaceSlot s;
  s.id = UUID::random();
  s.app.bundleID = bundleID;
  s.frameFraction = NormalizedRect{0, 0, 0.5, 1};
  if (desktop) s.desktop = WorkspaceDesktop{"d" + std::to_string(*desktop), *desktop};
  if (fullScreen) s.isFullScreen = true;
  return s;
}

TEST(WorkspaceListArrangementAreaTest, DesktopsAndTheirApps) {
  WorkspaceContent oneDesktop;
  oneDesktop.slots = {slotOf("com.example.editor"), slotOf("com.example.mail"), slotOf("com.example.editor")};
  EXPECT_TRUE(Area::desktopIDs(oneDesktop).empty());
  EXPECT_TRUE(Area::desktopIDs(std::nullopt).empty());
  // An app with several windows is listed once, at the place of its first slot.
  EXPECT_EQ(Area::appBundleIDs(oneDesktop, std::nullopt), (std::vector<std::string>{"com.example.editor", "com.example.mail"}));
  EXPECT_TRUE(Area::appBundleIDs(std::nullopt, std::nullopt).empty());

  WorkspaceContent two;
  two.slots = {slotOf("com.example.editor", 1), slotOf("com.example.mail", 3), slotOf("com.example.notes", 3)};
  const auto ids = Area::desktopIDs(two);
  // Desktops 1 and 3 give two rows; the unused number 2 does not make a row.
  ASSERT_EQ(ids.size(), 2u);
  // An empty result here means that a desktop must be chosen first, unlike the content without
  // desktops above, where no choice gives all apps.
  EXPECT_TRUE(Area::appBundleIDs(two, std::nullopt).empty());  // rows, but none chosen
  EXPECT_EQ(Area::appBundleIDs(two, ids[0]), (std::vector<std::string>{"com.example.editor"}));
  EXPECT_EQ(Area::appBundleIDs(two, ids[1]), (std::vector<std::string>{"com.example.mail", "com.example.notes"}));

  // The pager: no wrap-around; a stale choice falls back to the first row.
  EXPECT_EQ(Area::neighbourDesktop(ids[0], -1, ids), std::nullopt);
  EXPECT_EQ(Area::neighbourDesktop(ids[0], 1, ids), ids[1]);
  EXPECT_EQ(Area::neighbourDesktop(ids[1], 1, ids), std::nullopt);
  // A desktop that is not in the list has no neighbours. effectiveDesktop has to replace a stale
  // choice before the pager can step from it.
  EXPECT_EQ(Area::neighbourDesktop(RowID::desktop(7), 1, ids), std::nullopt);
  EXPECT_EQ(Area::effectiveDesktop(std::nullopt, ids), ids[0]);
  EXPECT_EQ(Area::effectiveDesktop(ids[1], ids), ids[1]);
  EXPECT_EQ(Area::effectiveDesktop(RowID::desktop(7), ids), ids[0]);
  // With no rows the choice is dropped, even one that was valid before.
  EXPECT_EQ(Area::effectiveDesktop(ids[1], {}), std::nullopt);

  WorkspaceContent withFullScreen;
  withFullScreen.slots = {slotOf("com.example.editor"), slotOf("com.example.video", std::nullopt, true)};
  // The full-screen window makes a row of its own, and the window without a desktop needs a second
  // one beside it. One full-screen slot is thus enough to turn a plain content into one with rows.
  EXPECT_EQ(Area::desktopIDs(withFullScreen).size(), 2u);
}

// A window on the main display and one on the second, with no topology of the displays.
WorkspaceContent onTwoDisplays() {
  WorkspaceContent content;
  auto second = slotOf("com.example.mail");
  second.displayIndex = 1;
  content.slots = {slotOf("com.example.editor"), second};
  return content;
}

// Guards against a width kept from an earlier area. The same area value is shown again and again,
// each time in a new harness but on one loop, and each result must depend on its own width alone.
TEST(WorkspaceListArrangementAreaTest, EachAreaLaysItsMiniatureOutAtItsOwnWidthWhateverTheLastOneReported) {
  const WorkspaceContent content = onTwoDisplays();
  const auto displays = Area::displays(content, {}, std::nullopt);
  ASSERT_TRUE(displays);
  Area area;
  area.content = content;
  // A constant binding ignores writes, so the choice stays empty for every harness.
  area.selectedSpaceID = platform::ui::Binding<std::optional<RowID>>::constant(std::nullopt);
  // Areas opened one after another, wider, narrower and at the same width as the one before: where the
  // second display's name starts follows the area's own width (centred once the miniature is capped).
  struct Case {
    double width;
    double secondNameX;
  };
  platform::VirtualMainLoop loop;
  // Between 420 and 520 the start moves by 50, half the extra width, as centring gives. At 240 and
  // 320 it stays the same. Both repeats and changes of width occur, so a value left over from the
  // area before would show.
  for (const Case& c : {Case{420, 220.5095}, Case{240, 201.0095}, Case{240, 201.0095}, Case{420, 220.5095}, Case{320, 201.0095},
                        Case{520, 270.5095}, Case{520, 270.5095}}) {
    platform::ui::ViewHarness h(loop, platform::ui::View(area), platform::ui::HarnessOptions(platform::Size{c.width, 200}));
    const auto names = h.findAll((*displays)[1].name);
    // The name searched for must occur twice; the check reads the later one.
    ASSERT_EQ(names.size(), 2u) << c.width;
    EXPECT_NEAR(names[1].frame().minX(), c.secondNameX, 0.001) << c.width;
  }
}

// An area handed the displays of every slot shows them while no desktop is chosen (a content without
// desktops), and works out those of the desktop shown where there is one.
TEST(WorkspaceListArrangementAreaTest, DisplaysHandedInStandForEverySlotsOnlyWithoutADesktop) {
  platform::VirtualMainLoop loop;
  WorkspaceContent twoDesktops;
  twoDesktops.slots = {slotOf("com.example.editor", 1), slotOf("com.example.mail", 3)};
  for (const WorkspaceContent& content : {onTwoDisplays(), twoDesktops}) {
    const bool desktops = !Area::desktopIDs(content).empty();
    SCOPED_TRACE(desktops ? "desktops" : "no desktops");
    // Worked out for no chosen desktop, so these are the displays of all slots together. The first
    // is then renamed to a text the area would not produce itself, which shows whose displays were
    // drawn.
    auto handed = Area::displays(content, {}, std::nullopt);
    ASSERT_TRUE(handed);
    (*handed)[0].name = "Handed In";
    Area area;
    area.content = content;
    // Nothing is chosen in either content. With desktops the area falls back to the first row, so
    // displays made for every slot would be wrong there.
    area.selectedSpaceID = platform::ui::Binding<std::optional<RowID>>::constant(std::nullopt);
    area.everySlotDisplays = handed;
    platform::ui::ViewHarness h(loop, platform::ui::View(area), platform::ui::HarnessOptions(platform::Size{420, 200}));
    EXPECT_EQ(h.has("Handed In"), !desktops);
  }
}

TEST(WorkspaceListArrangementAreaTest, DisplaysWithoutATopologyArePlaceholdersSideBySide) {
  const WorkspaceContent content = onTwoDisplays();
  const auto displays = Area::displays(content, {}, std::nullopt);
  ASSERT_TRUE(displays);
  ASSERT_EQ(displays->size(), 2u);
  expectRect((*displays)[0].usable, 0, 0, 1.6, 1.0);
  // Units are heights of a placeholder. Drawn 105 points high, one is 1.6 * 105 = 168 wide, and
  // the second starts at 184, which leaves a gap of 16.
  expectRect((*displays)[1].usable, 184.0 / 105.0, 0, 1.6, 1.0);
  // No content gives no list at all, which callers can tell from an empty one.
  EXPECT_FALSE(Area::displays(std::nullopt, {}, std::nullopt));
}

TEST(WorkspaceIconRowLayoutTest, IconsWrapIntoRowsOfTheWidth) {
  // Icons of 40 points, 2 apart in a row, with 4 between rows.
  const WorkspaceIconRowLayout::Style style{40, 2, 4};
  const auto six = WorkspaceIconRowLayout::layout(6, 200, style);
  ASSERT_EQ(six.positions.size(), 6u);
  // Four icons take 4 * 40 + 3 * 2 = 166; a fifth would need 208 and wraps. The next row starts at
  // 40 + 4 = 44.
  const std::vector<platform::Point> expected{{0, 0}, {42, 0}, {84, 0}, {126, 0}, {0, 44}, {42, 44}};
  EXPECT_EQ(six.positions, expected);
  // The width is that of the longest row, not the 200 offered, and there is no gap after the last
  // row: 40 + 4 + 40 = 84.
  EXPECT_EQ(six.size, (platform::Size{166, 84}));

  const auto none = WorkspaceIconRowLayout::layout(0, 200, style);
  EXPECT_TRUE(none.positions.empty());
  EXPECT_EQ(none.size, (platform::Size{0, 0}));

  const auto narrow = WorkspaceIconRowLayout::layout(3, 10, style);
  // A width smaller than one icon still places one in each row, so the third starts at 2 * 44 =
  // 88.
  EXPECT_EQ(narrow.positions[2], (platform::Point{0, 88}));
  EXPECT_EQ(narrow.size, (platform::Size{40, 128}));

  const auto unbounded = WorkspaceIconRowLayout::layout(5, std::numeric_limits<double>::infinity(), style);
  // An infinite width keeps all icons in one row, and the size must stay finite: 5 * 40 + 4 * 2 =
  // 208.
  EXPECT_EQ(unbounded.size, (platform::Size{5 * 42 - 2, 40}));
}

// The pointer can enter the next icon before the leave of the last one arrives. A leave therefore
// clears the value only if it still names the icon being left.
TEST(WorkspaceCardIconRowTest, ALateLeaveKeepsTheNewerHover) {
  std::optional<std::string> hovered;
  platform::ui::Binding<std::optional<std::string>> binding([&] { return hovered; }, [&](std::optional<std::string> v) { hovered = v; });
  WorkspaceCardIconRow::hover(binding, "a", true);
  WorkspaceCardIconRow::hover(binding, "b", true);
  WorkspaceCardIconRow::hover(binding, "a", false);
  EXPECT_EQ(hovered, "b");
  WorkspaceCardIconRow::hover(binding, "b", false);
  EXPECT_EQ(hovered, std::nullopt);
}

// A stroke is drawn half to each side of its path, so the path moves in by half the line width to
// keep the whole stroke within the window.
TEST(WorkspaceCanvasOutlineTest, StrokesLieInsideTheWindow) {
  const WorkspaceCanvasOutline selected{Rect{10, 10, 100, 50}, {6, 6, 6, 0.5}, 8, WorkspaceCanvasOutline::Style::selected};
  const auto s = selected.outline();
  EXPECT_EQ(s.lineWidth, 1.5);
  expectRect(s.rect, 10.75, 10.75, 98.5, 48.5);
  // The path moves in by 0.75, and each radius shrinks with it: 6 becomes 5.25, while 0.5 would
  // turn negative and becomes 0.
  EXPECT_EQ(s.corners, (CanvasLayoutRenderer::Corners{5.25, 5.25, 5.25, 0}));
  EXPECT_TRUE(s.dash.empty());
  EXPECT_EQ(s.color, WorkspaceCanvasOutline::selectedBorder().color);

  const WorkspaceCanvasOutline placeholder{Rect{0, 0, 100, 50}, {8, 8, 8, 8}, 8, WorkspaceCanvasOutline::Style::placeholder};
  const auto p = placeholder.outline();
  EXPECT_EQ(p.lineWidth, 2);
  // The line is 2 wide here, so the path moves in by 1 and each side loses 2.
  expectRect(p.rect, 1, 1, 98, 48);
  EXPECT_EQ(p.dash, (std::vector<double>{4, 3}));
  EXPECT_EQ(p.color, DesignTokens::Color::hairlineStrong());
}

}  // namespace
}  // namespace quillmere::testing
