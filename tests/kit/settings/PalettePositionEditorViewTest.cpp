// The palette position editor: its canvas geometry (scale, preview, anchor dots, magnet and clamps), the
// selected anchor, and the sheet over a real library: anchors, Cancel, Save, and a failed save that
// announces nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SettingsPanesFixture.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/palette/PaletteConfigManager.h"
#include "kit/settings/PalettePositionEditorView.h"
#include "kit/settings/PositionCanvasGeometry.h"
#include "kit/ui/CanvasGridDots.h"
#include "platform/ui/Environment.h"
#include "platform/ui/View.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;
using testing_support::SettingsPanesFixture;

// Every geometry case starts here: the canvas is fixed at 552 × 345 and the pixel scale at 2, so
// sizes round to half points and the cases differ only in the visible frame and the number of
// cards.
PositionCanvasGeometry geometry(Rect visible, int cards = 1) {
  PositionCanvasGeometry g;
  g.canvasSize = {PalettePositionEditorView::canvasWidth, PalettePositionEditorView::canvasHeight};
  g.visibleFrame = visible;
  g.paletteSize = PositionCanvasGeometry::paletteSizeFor(cards);
  g.pixelScale = 2;
  return g;
}

TEST(PositionCanvasGeometryTest, SizesOfTheCanvasThePaletteAndThePreview) {
  EXPECT_DOUBLE_EQ(PositionCanvasGeometry::cornerRadius({552, 345}, 2), 16);
  EXPECT_DOUBLE_EQ(PositionCanvasGeometry::cornerRadius({20, 20}, 2), 7);  // t = 0.1: 16 × √0.19 = 6.97
  EXPECT_DOUBLE_EQ(PositionCanvasGeometry::cornerRadius({0, -3}, 2), 4);
  const struct {
    int cards;
    Size size;
  } palettes[] = {{0, {128, 95}}, {1, {128, 95}}, {6, {648, 95}}, {7, {719, 166}}, {12, {719, 166}}};
  // Zero cards measure the same as one. Up to six, each further card adds 104 points of width (128
  // + 5 × 104 = 648); the seventh brings the height to 166, and the size is then the same at
  // twelve.
  for (const auto& c : palettes) EXPECT_EQ(PositionCanvasGeometry::paletteSizeFor(c.cards), c.size) << c.cards;

  const PositionCanvasGeometry g = geometry(Rect(0, 0, 1920, 1080));
  // The tighter axis decides the scale: 552 / 1920 = 0.2875 against 345 / 1080 = 0.319.
  EXPECT_DOUBLE_EQ(g.scale(), 552.0 / 1920);
  // Rounding to half points: 128 × 0.2875 = 36.8 becomes 37, and 95 × 0.2875 = 27.31 becomes 27.5.
  EXPECT_EQ(g.previewSize(), (Size{std::round(128 * g.scale() * 2) / 2, std::round(95 * g.scale() * 2) / 2}));
  // The bottom-left of the area sits 24 and 80 screen points in from the screen's bottom-left.
  const Rect r = g.paletteRect(g.screenOrigin(0, 0));
  // The scaled screen is 310.5 tall and centred in 345, which leaves 17.25 above and below. Canvas
  // y grows downwards while screen y grows upwards, so the bottom margin is taken off the canvas
  // height: 345 − 17.25 − 23 = 304.75.
  const double offsetY = (345 - 1080 * g.scale()) / 2;
  EXPECT_NEAR(r.minX(), 24 * g.scale(), 1e-9);
  EXPECT_NEAR(r.maxY(), 345 - offsetY - 80 * g.scale(), 1e-9);
  // A frame without width gives the fixed scale 0.5 instead of 0, which matters because drags
  // divide by the scale.
  EXPECT_DOUBLE_EQ(geometry(Rect(0, 0, 0, 900)).scale(), 0.5);
  // Dots sit on inner grid lines only, so 12 × 12 cells give 11 × 11 = 121 of them, the first one
  // whole cell in from each edge: 120 / 12 = 10 and 60 / 12 = 5.
  EXPECT_EQ(CanvasGridDots::points(12, 12, {552, 345}).size(), 121u);
  EXPECT_EQ(CanvasGridDots::points(12, 12, {120, 60}).front(), (Point{10, 5}));
}

TEST(PositionCanvasGeometryTest, TheReferenceScreenFollowsTheMouse) {
  const platform::Screen left{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 60, "Left"};
  const platform::Screen right{2, Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1050), 1, 60, "Right"};
  // The order of choice is the screen under the mouse, then the screen passed as second argument,
  // then the first in the list, then a fixed 1920 × 1080 at the origin.
  EXPECT_EQ(PositionCanvasGeometry::referenceVisibleFrame({left, right}, left, {1500, 10}), right.visibleFrame);
  EXPECT_EQ(PositionCanvasGeometry::referenceVisibleFrame({left, right}, right, {-50, -50}), right.visibleFrame);
  EXPECT_EQ(PositionCanvasGeometry::referenceVisibleFrame({left, right}, std::nullopt, {-50, -50}), left.visibleFrame);
  EXPECT_EQ(PositionCanvasGeometry::referenceVisibleFrame({}, std::nullopt, {0, 0}), Rect(0, 0, 1920, 1080));
}

TEST(PositionCanvasGeometryTest, AnchorDotsSitOnThePlacedPaletteInsideTheCanvas) {
  const PositionCanvasGeometry g = geometry(Rect(0, 0, 1440, 875));
  for (const PaletteAnchor& a : PaletteAnchor::presets()) {
    const Rect r = g.paletteRect(g.screenOrigin(a.relativeX, a.relativeY));
    const Point p = g.anchorPoint(a);
    EXPECT_NEAR(p.x, std::clamp(r.minX() + r.width() * a.relativeX, 8.0, 544.0), 1e-9) << a.id;
    // The relative y counts from the bottom and canvas y from the top, hence 1 − relativeY. The
    // limits keep a dot 8 points inside the canvas: 552 − 8 = 544 and 345 − 8 = 337.
    EXPECT_NEAR(p.y, std::clamp(r.minY() + r.height() * (1 - a.relativeY), 8.0, 337.0), 1e-9) << a.id;
  }
  // A screen as wide as the canvas puts the left anchors' dots on the clamp.
  const PositionCanvasGeometry tight = geometry(Rect(0, 0, 552, 345));
  EXPECT_DOUBLE_EQ(tight.anchorPoint(PaletteAnchor::presets()[0]).x, 24);
}

TEST(PositionCanvasGeometryTest, DragsSnapWithinFourteenScreenPointsAndStayInTheArea) {
  const PositionCanvasGeometry g = geometry(Rect(0, 0, 1440, 875));
  const double s = g.scale();
  // Travel is the distance the palette's origin can move, in screen points: across, 1440 less two
  // 24-point margins and the 128-point palette is 1264. Canvas translations are divided by the
  // scale before they become fractions of it.
  const Size travel = g.travel();
  // Multiplying by s states a drag in screen points: 13 is inside the magnet's 14 and returns to
  // 0.5 exactly, while 14.5 stays at 0.5 + 14.5 / 1264 ≈ 0.5115. A positive height moves down the
  // canvas and so lowers the relative y.
  struct Case {
    const char* name;
    PaletteRelativePosition start;
    Size translation;  // canvas points
    PaletteRelativePosition expected;
  } cases[] = {
      {"back near the top centre snaps exactly", {0.5, 1}, {13 * s, 0}, {0.5, 1}},
      {"just past the magnet stays free", {0.5, 1}, {14.5 * s, 0}, {0.5 + 14.5 / travel.width, 1}},
      {"down and left within reach of bottom left", {0.01, 0.01}, {-1 * s, 1 * s}, {0, 0}},
      {"past the left and top edges clamps", {0.3, 0.7}, {-5000, -5000}, {0, 1}},
      {"past the right and bottom edges clamps", {0.3, 0.7}, {5000, 5000}, {1, 0}},
      {"a free move in both directions", {0.3, 0.3}, {100, -40},
       {0.3 + 100 / s / travel.width, 0.3 + 40 / s / travel.height}},
  };
  for (const Case& c : cases) {
    const PaletteRelativePosition r = g.dragResult(c.start, c.translation, PalettePositionEditorView::magnetThreshold);
    EXPECT_NEAR(r.x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(r.y, c.expected.y, 1e-9) << c.name;
    // The bounds are checked without tolerance, since the comparisons above would let a result
    // such as −1e-10 through.
    EXPECT_GE(r.x, 0) << c.name;
    EXPECT_LE(r.x, 1) << c.name;
    EXPECT_GE(r.y, 0) << c.name;
    EXPECT_LE(r.y, 1) << c.name;
  }
  // A screen whose area is narrower than twice the magnet: both top anchors are in reach, the first wins.
  PositionCanvasGeometry narrow = geometry(Rect(0, 0, 48 + 128 + 20, 875));
  // The area leaves 20 points of travel, so the palette starts 10 points from the left anchor and
  // 10 from the right, both under 14. It also starts exactly on the top centre, yet the top left
  // is returned: the search takes the first preset in reach, not the nearest.
  const PaletteRelativePosition both = narrow.dragResult({0.5, 1}, {0, 0}, 14);
  EXPECT_EQ(both, (PaletteRelativePosition{0, 1}));
  // No travel at all and no anchor in reach: the engine's fallback.
  PositionCanvasGeometry none = geometry(Rect(0, 0, 100, 875));
  // A palette of 500 in an area of 100 leaves no horizontal travel to divide by. The result is
  // then the bottom centre as a whole, so the starting y of 0.5 is not kept either.
  none.paletteSize = {500, 95};
  const PaletteRelativePosition fallback = none.dragResult({0.5, 0.5}, {0, 0}, 0);
  EXPECT_EQ(fallback, (PaletteRelativePosition{0.5, 0}));
}

TEST(PositionCanvasGeometryTest, TheSelectedAnchorIsTheFirstWithinAThousandth) {
  const struct {
    double x, y;
    const char* expected;
  } cases[] = {{0.0009, 0.9991, "topLeft"}, {0.002, 1, ""}, {0.5, 1, "topCenter"}, {1, 0, "bottomRight"}, {0.4, 0.5, ""}};
  // Both coordinates must be within 0.001 of the same anchor: (0.0009, 0.9991) still counts as the
  // top left, while an x of 0.002 is already too far. An empty string in the table stands for no
  // anchor.
  for (const auto& c : cases) {
    const auto anchor = PalettePositionEditorView::selectedAnchor(c.x, c.y);
    EXPECT_EQ(anchor ? anchor->id : "", c.expected) << c.x << "," << c.y;
  }
  // The result is the reciprocal of the argument, held between 1 and 10000: 0.00001 would give
  // 100000 and 4 would give 0.25.
  EXPECT_DOUBLE_EQ(PalettePositionEditorView::pixelScale(0.00001), 10000);
  EXPECT_DOUBLE_EQ(PalettePositionEditorView::pixelScale(0.5), 2);
  EXPECT_DOUBLE_EQ(PalettePositionEditorView::pixelScale(4), 1);
}

class PalettePositionEditorTest : public SettingsPanesFixture {
 protected:
  PalettePositionEditorTest() {
    token = notifications.addObserver(PaletteConfigManager::positionDidChangeNotification,
                                      [this](const platform::Notification&) { ++posted; });
  }
  LibraryRuntimeSnapshot::PaletteConfig stored() { return readSnapshot().paletteConfig; }
  // Writes through the service directly, which posts no position notification; the tests that call
  // this still expect a count of 0. Publishing afterwards lets a sheet opened next start from the
  // position, so call it before open().
  void storePosition(double x, double y) {
    LibraryServices::setPalettePosition(x, y);
    library().rebuildAndPublish();
  }
  // Both statements are refused because a save may update an existing row or insert the first one.
  // Reads keep working, so stored() can still be checked, but any position a test needs must be
  // written before this call.
  void refusePaletteWrites() {
    write([](DatabaseConnection& db) {
      db.execute("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON paletteLayoutPrefRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
      db.execute("CREATE TRIGGER refuseInsert BEFORE INSERT ON paletteLayoutPrefRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
  }
  // Dismissal only raises a counter here, so the sheet stays in the harness after Save or Cancel
  // and the tests can tell how often it asked to close.
  std::unique_ptr<ui::ViewHarness> open() {
    auto h = std::make_unique<ui::ViewHarness>(loop, ui::View(PalettePositionEditorView{}), options(600, 477));
    h->setEnvironment(ui::env::dismiss, ui::DismissAction([this] { ++dismissed; }));
    return h;
  }
  // An identifier that is not in the tree also gives false. The tree is kept in a local because
  // the found element points into it.
  static bool isSelected(ui::ViewHarness& h, const std::string& id) {
    const ui::AXElement tree = h.accessibility();
    const ui::AXElement* e = tree.find(id);
    return e && (e->traits & ui::kTraitSelected);
  }

  int posted{0};
  int dismissed{0};
  platform::ObserverToken token;
};

TEST_F(PalettePositionEditorTest, SavingWritesThePositionAndThenAnnouncesIt) {
  EXPECT_TRUE(PalettePositionEditorView::save(0.25, 0.75, LibraryWriteFeedback::shared(), &notifications));
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 0.25);
  EXPECT_DOUBLE_EQ(stored().customRelativeY, 0.75);
  EXPECT_EQ(posted, 1);
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(PalettePositionEditorTest, AFailedSaveAnnouncesNothingShowsTheToastAndKeepsThePosition) {
  storePosition(0.5, 1);
  refusePaletteWrites();
  EXPECT_FALSE(PalettePositionEditorView::save(1, 0, LibraryWriteFeedback::shared(), &notifications));
  EXPECT_EQ(posted, 0);
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 0.5);
  EXPECT_DOUBLE_EQ(stored().customRelativeY, 1);
  const auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  // Only the start of the line is compared, as what follows the colon is the database's own
  // reason.
  EXPECT_EQ(errors[0].rfind("PalettePositionEditorView palette-position update failed: ", 0), 0u) << errors[0];
  ASSERT_TRUE(LibraryWriteFeedback::shared().message().has_value());
}

TEST_F(PalettePositionEditorTest, TheSheetOpensOnTheStoredPositionAndSavesAClickedAnchor) {
  storePosition(0.5, 1);
  auto h = open();
  EXPECT_EQ(h->find("palette.position.editor.preview").frame().size, PalettePositionEditorView::currentGeometry(2).previewSize());
  EXPECT_EQ(PalettePositionEditorView::currentGeometry(2).visibleFrame, Rect(0, 0, 1920, 1080));  // no screen
  EXPECT_TRUE(isSelected(*h, "palette.position.editor.topCenter"));
  EXPECT_FALSE(isSelected(*h, "palette.position.editor.bottomRight"));
  {
    // What a click does not answer offers no press: the selected anchor, and the palette's cards in the preview.
    const ui::AXElement tree = h->accessibility();
    // Stops the test if the element is missing, since the next lines dereference the pointer.
    ASSERT_NE(tree.find("palette.position.editor.topCenter"), nullptr);
    EXPECT_FALSE(tree.find("palette.position.editor.topCenter")->hasDefaultAction);
    EXPECT_TRUE(tree.find("palette.position.editor.bottomRight")->hasDefaultAction);
    const Rect preview = h->find("palette.position.editor.preview").frame();
    int cards = 0;
    // Counts pressable elements whose centre falls inside the preview. The editor's own controls
    // are left out by their prefix, because an anchor dot may lie over the preview.
    for (const ui::AXElement* e : tree.all()) {
      if (!e->hasDefaultAction || e->identifier.rfind("palette.position.editor.", 0) == 0) continue;
      if (preview.contains(Point{e->frame.midX(), e->frame.midY()})) ++cards;
    }
    EXPECT_EQ(cards, 0);
  }
  h->click(h->find("palette.position.editor.bottomRight"));
  h->settle();
  EXPECT_TRUE(isSelected(*h, "palette.position.editor.bottomRight"));
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 0.5);  // nothing written before Save
  EXPECT_EQ(posted, 0);
  h->click(h->find("palette.position.editor.save"));
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 1);
  EXPECT_DOUBLE_EQ(stored().customRelativeY, 0);
  EXPECT_FALSE(stored().followsMouse);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(PalettePositionEditorTest, CancelAfterDragsWritesAndAnnouncesNothing) {
  storePosition(0.3, 0.3);
  auto h = open();
  const Rect before = h->find("palette.position.editor.preview").frame();
  const Point centre{before.minX() + before.width() / 2, before.minY() + before.height() / 2};
  // The movement is √(6² + 2²) ≈ 6.3 points, so the drag never begins and the frame must stay
  // exactly as it was.
  h->drag(centre, {centre.x + 6, centre.y + 2});  // under the gesture's 10 points
  EXPECT_EQ(h->find("palette.position.editor.preview").frame(), before);
  // At a scale of 0.2875 these 60 canvas points are about 209 screen points, far more than the
  // magnet's reach.
  h->drag(centre, {centre.x + 60, centre.y});
  EXPECT_GT(h->find("palette.position.editor.preview").frame().minX(), before.minX() + 50);
  h->click(h->find("palette.position.editor.cancel"));
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 0.3);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(PalettePositionEditorTest, SaveFromTheSheetAfterAFailedWriteStillClosesButPostsNothing) {
  auto h = open();
  h->click(h->find("palette.position.editor.topLeft"));
  // The write is refused only once the sheet is open and an anchor is picked, so Save is the step
  // that fails. The sheet closes whatever the result, which leaves the feedback message as the
  // user's only sign of it.
  refusePaletteWrites();
  h->click(h->find("palette.position.editor.save"));
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(dismissed, 1);
  ASSERT_TRUE(LibraryWriteFeedback::shared().message().has_value());
}

}  // namespace
}  // namespace quillmere
