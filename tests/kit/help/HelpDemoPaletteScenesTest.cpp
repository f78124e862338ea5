// The demos that draw the palette: the demo palette's geometry, contents, target card and drop point;
// the execution-mode columns for the swipe and the drag; the palette drag and palette editing scenes as
// tables of phase against state; and the palette pieces' drawn extent.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/help/ExecutionModesDemo.h"
#include "kit/help/HelpDemo.h"
#include "kit/help/HelpDemoParts.h"
#include "kit/help/PaletteDragDemo.h"
#include "kit/help/PaletteEditingDemo.h"
#include "kit/ui/AddActionTile.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;
using Mode = HelpDemoExecutionMode;
using Kind = HelpDemoPointer::Kind;

void expectRect(const Rect& actual, const Rect& expected, const std::string& what, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << what;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << what;
  EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << what;
  EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << what;
}

void expectPoint(Point actual, Point expected, const std::string& what, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// The registry the cards are resolved through, made current for the test.
class WithRegistry : public ::testing::Test {
 protected:
  WithRegistry() { ActionRegistry::setCurrentProvider([this] { return &registry; }); }
  ~WithRegistry() override { ActionRegistry::setCurrentProvider({}); }
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
};

TEST(HelpDemoPaletteGeometry, FourCardsOnTheDemoMetrics) {
  const HelpDemoPaletteLayout layout = HelpDemoPalette::layout(1);
  EXPECT_EQ(layout.geometry.columns, 4);
  EXPECT_EQ(layout.geometry.totalRows, 1);
  EXPECT_EQ(layout.geometry.totalWidth, 440);
  EXPECT_EQ(layout.geometry.visibleHeight, 95);
  EXPECT_EQ(layout.geometry.cornerRadius, 47.5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(layout.geometry.itemFrame(i), (Rect{20 + 104.0 * i, 20, 88, 55})) << i;
  EXPECT_DOUBLE_EQ(HelpDemoPalette::layoutFittingWidth(110).scale, 0.25);
  EXPECT_DOUBLE_EQ(HelpDemoPalette::layoutFittingWidth(110).plateSize().width, 110);
  // The full flavour's list begins fill, centre sixty percent, left half.
  EXPECT_EQ(HelpDemoPalette::highlightedIndex(), 2);
  // The closed hand's image is 16 x 16, 12 x 12 at 0.75: a card narrower than the hand is aimed lower.
  expectPoint(HelpDemoPalette::dropPoint({0, 0, 24, 15}), {12, 15 * 24.0 / 36 - 6}, "wide card");
  expectPoint(HelpDemoPalette::dropPoint({10, 20, 8, 5}), {14, 20 + 5.0 / 3 - 6}, "narrow card");
}

TEST_F(WithRegistry, ThePaletteShowsTheResolvedDefaultActions) {
  EXPECT_EQ(HelpDemoPalette::actionIDs().size(), 4u);
  const std::vector<ActionViewContent> items = HelpDemoPalette::items();
  ASSERT_EQ(items.size(), 4u);
  const LayoutPreviewContent* third = items[2].get<LayoutPreviewContent>();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(*third->preset(), PresetLayout::leftHalf);
}

TEST(HelpDemoPaletteContents, WithoutARegistryThePaletteIsEmptyButItsTargetStands) {
  EXPECT_TRUE(HelpDemoPalette::items().empty());
  // The drop point and the hovered card come from the four-slot geometry, not from the contents.
  EXPECT_EQ(PaletteDragDemo(0.5).state().hoveredCard, 2);
  expectPoint(PaletteDragDemo(0.55).state().pointer, HelpDemoPalette::dropPoint(PaletteDragDemo::cardRect(2)), "0.55");
}

TEST(ExecutionModesScene, CanvasesAndRanges) {
  EXPECT_EQ(ExecutionModesDemo::canvasSize(), (Size{384, 136}));
  EXPECT_DOUBLE_EQ(PaletteExecutionModesDemo::canvasSize().width, 2 * (352.0 / 3) + 24);
  EXPECT_EQ(PaletteExecutionModesDemo::canvasSize().height, 136);
  EXPECT_DOUBLE_EQ(HelpDemoExecutionModeColumns::desktopHeight(), 352.0 / 3 * 0.625);
  // Three fixed entries, then per mode the trigger's shared entries and the mode's own.
  EXPECT_EQ(ExecutionModesDemo::motionRanges().size(), 3u + (7 + 1) + (7 + 1) + (7 + 3));
  EXPECT_EQ(PaletteExecutionModesDemo::motionRanges().size(), 3u + (6 + 1) + (6 + 3));
  // The player cuts each demo where its own scene moves.
  EXPECT_EQ(helpDemoInfo(HelpDemo::executionModes).motionRanges, &ExecutionModesDemo::motionRanges());
  EXPECT_EQ(helpDemoInfo(HelpDemo::paletteExecutionModes).motionRanges, &PaletteExecutionModesDemo::motionRanges());
  expectPoint(HelpDemoExecutionModeColumns::trackpadOrigin(3), {171, 102.25}, "trackpad");
  expectPoint(HelpDemoExecutionModeColumns::columnOrigin(1, HelpDemoExecutionTrigger::drag),
              {8 + 352.0 / 3 + 8, (136 - (352.0 / 3 * 0.625 + 18)) / 2}, "drag column");
}

TEST(ExecutionModesScene, SwipeColumnsAgainstPhase) {
  using C = HelpDemoExecutionModeColumns;
  const Rect r0 = C::startRect(), g = C::targetRect();
  const Point pointer{r0.origin.x + 0.68 * r0.size.width, r0.origin.y + 5};
  struct Row {
    double t;
    double direct, animated, preview;  // each window's progress from R0 to the left half
    double outline, pointerOpacity, cursorPreview;
  };
  const std::vector<Row> rows{
      {0, 0, 0, 0, 0, 0, 0},
      {0.2, 0, 0, 0, 1, 1, 0},
      // The swipe has ended: instant is on the left half, animated a third of its way, preview first
      // still at its start under the outline; the cursor card stands in for the pointer.
      {0.3, 1, HelpDemoCurve::easeInOut(1.0 / 3), 0, 1, 0, 1},
      {0.58, 1, 1, HelpDemoCurve::easeInOut(0.5), 1, 1, 0},
      {0.7, 1, 1, 1, 0, 1, 0},
      {0.96, 0, 0, 0, 0, 0, 0},  // faded out and back at the start for the next loop
      {0.99, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const C::State s = ExecutionModesDemo(r.t).state();
    ASSERT_EQ(s.columns.size(), 3u);
    const double progress[3] = {r.direct, r.animated, r.preview};
    for (int i = 0; i < 3; ++i) {
      expectRect(s.columns[i].window, lerpRect(r0, g, progress[i]), std::to_string(r.t) + " column " + std::to_string(i));
      expectPoint(s.columns[i].pointer, pointer, std::to_string(r.t));
      EXPECT_NEAR(s.columns[i].pointerOpacity, r.pointerOpacity * s.scenePresence, 1e-9) << r.t;
      EXPECT_NEAR(s.columns[i].cursorPreviewOpacity, r.cursorPreview * s.scenePresence, 1e-9) << r.t;
    }
    EXPECT_NEAR(s.columns[2].outlineOpacity, r.outline, 1e-9) << r.t;
    EXPECT_EQ(s.columns[0].outlineOpacity, 0) << r.t;
  }
  EXPECT_NEAR(ExecutionModesDemo(0.96).state().scenePresence, 0, 1e-12);
}

TEST(ExecutionModesScene, DragColumnsAgainstPhase) {
  using C = HelpDemoExecutionModeColumns;
  const Rect r0 = C::startRect(), g = C::targetRect();
  const Point grab{0.5 * r0.size.width, 0.85 * r0.size.height};
  const Point drop = HelpDemoPalette::dropPoint(C::highlightedCard());
  const Rect hanging{drop.x - grab.x, drop.y - grab.y, r0.size.width, r0.size.height};

  // At 0.4 the closed hand holds the window over the lit left-half card.
  const C::State held = PaletteExecutionModesDemo(0.4).state();
  ASSERT_EQ(held.columns.size(), 2u);
  for (const C::Column& c : held.columns) {
    EXPECT_EQ(c.pointerKind, Kind::closedHand);
    expectPoint(c.pointer, drop, "0.4");
    EXPECT_EQ(c.hoveredCard, HelpDemoPalette::highlightedIndex());
    expectRect(c.window, hanging, "0.4");
    EXPECT_EQ(c.paletteOpacity, 1);
  }
  EXPECT_EQ(held.columns[1].outlineOpacity, 1);
  // At 0.55 instant sits on the left half while preview first is on its way there.
  const C::State released = PaletteExecutionModesDemo(0.55).state();
  expectRect(released.columns[0].window, g, "0.55 instant");
  expectRect(released.columns[1].window, lerpRect(hanging, g, HelpDemoCurve::easeInOut(0.125)), "0.55 preview");
  EXPECT_EQ(released.columns[0].pointerKind, Kind::arrow);
  EXPECT_FALSE(released.columns[0].hoveredCard);
  // Before the grab the pointer holds the window at its grab point, an arrow.
  const C::State before = PaletteExecutionModesDemo(0.08).state();
  EXPECT_EQ(before.columns[0].pointerKind, Kind::arrow);
  expectRect(before.columns[0].window, r0, "0.08");
  // The plate is 0.6 of a column wide and stands 4 points above the desktop's bottom.
  const HelpDemoPaletteLayout& layout = C::paletteLayout();
  EXPECT_NEAR(layout.plateSize().width, 0.6 * C::columnWidth(), 1e-9);
  EXPECT_NEAR(C::paletteOrigin().y + layout.plateSize().height, C::desktopHeight() - 4, 1e-9);
}

TEST(PaletteDragScene, PhaseAgainstState) {
  const Rect start = PaletteDragDemo::windowStart(), half = PaletteDragDemo::leftHalf();
  const Point drop = HelpDemoPalette::dropPoint(PaletteDragDemo::cardRect(2));
  const Rect over{drop.x - 52, drop.y - 56, 104, 58};
  struct Row {
    double t;
    Kind kind;
    std::optional<int> hovered;
    std::optional<Rect> window;
    double palette, outline, scene;
  };
  const std::vector<Row> rows{
      {0, Kind::arrow, std::nullopt, start, 0, 0, 0},
      // The hand has closed but the drag only starts at 0.2: the window has not moved.
      {0.15, Kind::closedHand, std::nullopt, start, 0.125, 0, 1},
      {0.19, Kind::closedHand, std::nullopt, start, 0.625, 0, 1},
      {0.5, Kind::closedHand, 2, over, 1, 2.0 / 3, 1},
      {0.55, Kind::closedHand, 2, over, 1, 1, 1},  // the still picture
      // Hover ends at 0.6, the window starts to leave the pointer; the grab ends at 0.61.
      {0.6, Kind::closedHand, std::nullopt, over, 1, 1, 1},
      {0.61, Kind::arrow, std::nullopt, std::nullopt, 1, 1, 1},
      {0.74, Kind::arrow, std::nullopt, half, 0, 1.0 / 3, 1},
      {0.96, Kind::arrow, std::nullopt, half, 0, 0, 0.5},
  };
  for (const Row& r : rows) {
    const PaletteDragDemo::State s = PaletteDragDemo(r.t).state();
    EXPECT_EQ(s.pointerKind, r.kind) << r.t;
    EXPECT_EQ(s.hoveredCard, r.hovered) << r.t;
    if (r.window) expectRect(s.window, *r.window, std::to_string(r.t), 1e-6);
    EXPECT_NEAR(s.paletteOpacity, r.palette, 1e-9) << r.t;
    EXPECT_NEAR(s.outlineOpacity, r.outline, 1e-9) << r.t;
    EXPECT_NEAR(s.sceneOpacity, r.scene, 1e-9) << r.t;
  }
  // On its way into the outline at 0.61, neither under the pointer nor there yet.
  const Rect moving = PaletteDragDemo(0.61).state().window;
  EXPECT_LT(moving.origin.x, over.origin.x);
  EXPECT_GT(moving.origin.x, half.origin.x);
  expectPoint(PaletteDragDemo::plateOrigin(), {54, 113.5}, "plate");
  expectRect(PaletteDragDemo::cardRect(1), {91.2, 119.5, 26.4, 16.5}, "slot 1", 1e-9);
}

TEST(PaletteEditingScene, PhaseAgainstState) {
  expectPoint(PaletteEditingDemo::plateOrigin(), {21, 99.25}, "plate");
  EXPECT_EQ(PaletteEditingDemo::cardSize(), (Size{39.6, 24.75}));
  expectPoint(PaletteEditingDemo::cardCentre(1), {96.6, 120.625}, "M(1)");
  expectPoint(PaletteEditingDemo::cardCentre(3), {190.2, 120.625}, "M(3)");

  // The still picture: card 1 already the bottom half, the pointer on card 2's remove badge.
  const PaletteEditingDemo::State still = PaletteEditingDemo(0.4).state();
  EXPECT_EQ(still.cardOneChange, 1);
  EXPECT_TRUE(still.hoverCardTwo);
  EXPECT_EQ(still.badgeOpacity, 1);
  expectPoint(still.pointer, {124.6, 109.25}, "0.4");

  // At 0.5 card 2 is gone at 80 %, the badge with it, and card 3 has begun to slide as the tile fades in.
  const PaletteEditingDemo::State half = PaletteEditingDemo(0.5).state();
  EXPECT_EQ(half.cardTwoOpacity, 0);
  EXPECT_DOUBLE_EQ(half.cardTwoScale, 0.8);
  EXPECT_EQ(half.badgeOpacity, 0);
  EXPECT_NEAR(half.slide, HelpDemoCurve::easeInOut(0.2), 1e-9);
  EXPECT_NEAR(half.addTileOpacity, half.slide, 1e-9);

  // From 0.78 the new card is whole, the tile gone, card 3 in slot 2, until the scene fades out.
  for (double t : {0.78, 0.85, 0.95}) {
    const PaletteEditingDemo::State s = PaletteEditingDemo(t).state();
    EXPECT_EQ(s.newCard, 1) << t;
    EXPECT_EQ(s.newCardScale, 1) << t;
    EXPECT_EQ(s.addTileOpacity, 0) << t;
    expectPoint(s.laterCardOrigin(3), PaletteEditingDemo::cardOrigin(2), std::to_string(t));
  }
  // And the next loop starts with every card in its first place.
  const PaletteEditingDemo::State next = PaletteEditingDemo(0).state();
  expectPoint(next.laterCardOrigin(3), PaletteEditingDemo::cardOrigin(3), "0");
  EXPECT_EQ(next.cardOneChange, 0);
  EXPECT_EQ(next.cardTwoOpacity, 1);

  struct Step {
    double t;
    bool hover1, click1, hover2, badge, hover3, press3;
  };
  for (const Step& r : std::vector<Step>{{0.13, true, false, false, false, false, false},
                                         {0.19, true, true, false, false, false, false},
                                         {0.22, true, false, false, false, false, false},
                                         {0.27, false, false, false, false, false, false},
                                         {0.41, false, false, true, true, false, false},
                                         {0.48, false, false, false, false, false, false},
                                         {0.7, false, false, false, false, true, true},
                                         {0.75, false, false, false, false, false, false}}) {
    const PaletteEditingDemo::State s = PaletteEditingDemo(r.t).state();
    EXPECT_EQ(s.hoverCardOne, r.hover1) << r.t;
    EXPECT_EQ(s.clickCardOne, r.click1) << r.t;
    EXPECT_EQ(s.hoverCardTwo, r.hover2) << r.t;
    EXPECT_EQ(s.clickBadge, r.badge) << r.t;
    EXPECT_EQ(s.hoverAddTile, r.hover3) << r.t;
    EXPECT_EQ(s.pressAddTile, r.press3) << r.t;
  }
  EXPECT_EQ(PaletteEditingDemo(0.42).state().badgeOpacity, 0.75);
  EXPECT_EQ(PaletteEditingDemo(0.2).state().cardOneScale, 0.96);
  EXPECT_EQ(PaletteEditingDemo::motionRanges().size(), 9u + 12u);
}

// What a piece draws, at scale 2 on a transparent bitmap: the box around every pixel it touched.
class PalettePiecesTest : public WithRegistry {
 protected:
  Rect drawnExtent(ui::View view) {
    ui::ViewHostOptions options;
    options.loop = &loop;
    options.environment = options.environment.setting(ui::env::displayScale, 2.0);
    ui::ViewHost host(ui::ZStack({view}, ui::Alignment::topLeading()).frame(80, 80, ui::Alignment::topLeading()).padding(10), options);
    host.setProposal(Size{100, 100});
    host.updateIfNeeded();
    loop.advance(platform::seconds(1));
    host.updateIfNeeded();
    last = host.render(2);
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    for (int y = 0; y < last.pixelHeight(); ++y) {
      for (int x = 0; x < last.pixelWidth(); ++x) {
        if (last.pixel(x, y).alpha < 0.5) continue;
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
      }
    }
    if (maxX < 0) return {};
    return {minX / 2.0 - 10, minY / 2.0 - 10, (maxX + 1 - minX) / 2.0, (maxY + 1 - minY) / 2.0};
  }
  ActionViewContent leftHalf{LayoutPreviewContent(PresetLayout::leftHalf)};
  platform::VirtualMainLoop loop;
  ui::Bitmap last;
};

TEST_F(PalettePiecesTest, TheWidthAloneScalesTheNativeCard) {
  // Half scale: the whole card, its top-left on the cell's, whether the frame is 27.5 or 40 high.
  for (double height : {27.5, 40.0}) {
    const Rect extent = drawnExtent(ui::View(HelpDemoPaletteCell{leftHalf, false, {44, height}}));
    expectRect(extent, {0, 0, 44, 27.5}, "cell 44 x " + std::to_string(height), 1);
  }
  EXPECT_EQ((HelpDemoPaletteCell{leftHalf, false, {44, 40}}.scale()), 0.5);
}

TEST_F(PalettePiecesTest, TheHoverGlowFadesInAcrossFrames) {
  // A scene passes a new hover state from one frame to the next: the glow beside the card fades in, as
  // on the palette, rather than switching.
  auto cell = [this](bool hovered) { return ui::View(HelpDemoPaletteCell{leftHalf, hovered, {44, 27.5}}); };
  ui::ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(ui::env::displayScale, 2.0);
  ui::ViewHost host(cell(false).padding(10), options);
  host.setProposal(Size{64, 47.5});
  host.updateIfNeeded();
  // A point 2 points right of the card's middle, inside the glow's reach.
  auto glow = [&host] { return host.render(2).colorAt({10 + 44 + 2, 10 + 13.75}).alpha; };
  const double resting = glow();
  host.setRootView(cell(true).padding(10));
  host.updateIfNeeded();
  const double atChange = glow();
  loop.advance(platform::seconds(0.05));
  host.updateIfNeeded();
  const double during = glow();
  loop.advance(platform::seconds(1));
  host.updateIfNeeded();
  const double settled = glow();
  EXPECT_GT(settled, resting + 0.02);
  EXPECT_LT(atChange, settled);
  EXPECT_GT(during, atChange);
  EXPECT_LT(during, settled);
}

TEST_F(PalettePiecesTest, AnAddTileAtNativeSizeIsTheEditorsTile) {
  const Rect demo = drawnExtent(ui::View(HelpDemoPaletteAddTile{false, {88, 55}}));
  const ui::Bitmap demoPixels = std::move(last);
  const Rect editor = drawnExtent(ui::View(AddActionTile{false}).frame(88, 55));
  expectRect(demo, editor, "extent", 1e-9);
  for (int y = 0; y < demoPixels.pixelHeight(); y += 3)
    for (int x = 0; x < demoPixels.pixelWidth(); x += 3) ASSERT_EQ(demoPixels.pixel(x, y), last.pixel(x, y)) << x << "," << y;
}

TEST_F(PalettePiecesTest, ThePlateIsFramedToItsSize) {
  const Rect extent = drawnExtent(ui::View(HelpDemoPalettePlate{{60, 20}, 10}));
  // The shadow (radius 5, 2 down) reaches past the plate; the plate itself starts at the frame.
  EXPECT_LE(extent.origin.x, 0);
  EXPECT_GE(extent.origin.x, -6);
  EXPECT_GE(extent.size.width, 60);
  EXPECT_LE(extent.size.width, 72);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// A scene's pixels at `phase` after a host drew `before` first (whatever pieces it kept), or drawn on a
// thread of its own, where nothing drawn before is kept.
std::vector<ui::RGBA> scenePixels(HelpDemo demo, std::optional<double> before, double phase, bool freshThread) {
  std::vector<ui::RGBA> pixels;
  auto draw = [&] {
    ActionRegistry registry{std::make_shared<ActionCatalog>()};
    ActionRegistry::setCurrentProvider([&registry] { return &registry; });
    platform::VirtualMainLoop loop;
    ui::ViewHostOptions options;
    options.loop = &loop;
    options.environment = options.environment.setting(ui::env::displayScale, 2.0);
    const Size canvas = helpDemoInfo(demo).canvasSize;
    ui::ViewHost host(helpDemoScene(demo, before.value_or(phase)), options);
    host.setProposal(canvas);
    host.updateIfNeeded();
    if (before) {
      (void)host.render(2);
      loop.advance(platform::seconds(1));
      host.setRootView(helpDemoScene(demo, phase));
      host.updateIfNeeded();
    }
    const ui::Bitmap image = host.render(2);
    for (int y = 0; y < image.pixelHeight(); ++y)
      for (int x = 0; x < image.pixelWidth(); ++x) pixels.push_back(image.pixel(x, y));
    ActionRegistry::setCurrentProvider({});
  };
  if (freshThread) {
    std::thread(draw).join();
  } else {
    draw();
  }
  return pixels;
}

TEST(HelpDemoKeptDrawings, AFrameDrawsAlikeWithOrWithoutTheLastFramesPieces) {
  struct Case {
    HelpDemo demo;
    double before, phase;
  };
  // The linked resize widens a window that keeps its place; the switcher's windows stand still while
  // its highlight slides; the palette's cards stand still while the window moves over them.
  for (const Case& c : {Case{HelpDemo::linkedResize, 0.30, 0.3004}, Case{HelpDemo::switcher, 0.39, 0.40},
                        Case{HelpDemo::paletteDrag, 0.3, 0.31}, Case{HelpDemo::paletteEditing, 0.49, 0.5}}) {
    EXPECT_EQ(scenePixels(c.demo, c.before, c.phase, false), scenePixels(c.demo, std::nullopt, c.phase, true)) << c.demo.name();
  }
}

}  // namespace
}  // namespace quillmere
