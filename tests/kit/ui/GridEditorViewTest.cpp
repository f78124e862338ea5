// The custom layout editor's grid canvas on the editor's own size (a 552 x 345 grid inside the 32-point
// padding): drawing by cell drags, moving and resizing by the body and the handles, the arrow keys and
// VoiceOver's edits, the read-only preview, the corner radii of displayed rectangles, what the drawn
// pixels show of a selection and of a drag not yet released, and an accessibility frame that is the
// drawn grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "kit/ui/CanvasGridDots.h"
#include "kit/ui/GridEditorView.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using Handle = GridEditorView::ResizeHandle;

constexpr double kWidth = 552 + 64, kHeight = 345 + 64;
constexpr double kCell = 552.0 / 12, kRow = 345.0 / 12;

// Superview that records the keys the grid passed on.
class KeySink final : public ui::PlatformView {
 public:
  void keyDown(const ui::KeyEvent& e) override { passed.push_back(e.keyCode); }
  std::vector<uint16_t> passed;
};

class GridEditorViewTest : public ::testing::Test {
 protected:
  GridEditorViewTest() {
    auto view = std::make_unique<GridEditorView>(Rect{0, 0, kWidth, kHeight});
    grid = view.get();
    sink.setFrame(Rect{0, 0, kWidth, kHeight});
    sink.addSubview(std::move(view));
    grid->onSelectionChanged = [this](const std::optional<GridRect>& r) { reports.push_back(r); };
  }

  // Window coordinates (y down) of a canvas point given in the grid's y-up canvas space.
  static Point window(Point canvas) { return {32 + canvas.x, kHeight - (32 + canvas.y)}; }
  // The centre of a cell (rows from the top).
  static Point cellCentre(int64_t column, int64_t row) {
    return window({(static_cast<double>(column) + 0.5) * kCell, 345 - (static_cast<double>(row) + 0.5) * kRow});
  }
  static ui::MouseEvent mouse(ui::MouseEvent::Type type, Point at) {
    ui::MouseEvent e;
    e.type = type;
    e.location = at;
    return e;
  }
  void press(Point at) { grid->mouseDown(mouse(ui::MouseEvent::Type::down, at)); }
  void dragTo(Point at) { grid->mouseDragged(mouse(ui::MouseEvent::Type::dragged, at)); }
  void release(Point at) { grid->mouseUp(mouse(ui::MouseEvent::Type::up, at)); }
  void drag(Point from, Point to) {
    press(from);
    dragTo(to);
    release(to);
  }
  void key(uint16_t code, uint64_t flags = 0) {
    ui::KeyEvent e;
    e.keyCode = code;
    e.modifierFlags = flags;
    grid->keyDown(e);
  }
  Point handleAt(const GridRect& r, Handle h) {
    return window(grid->handleCenters(r)[static_cast<std::size_t>(h)]);
  }
  ui::Bitmap render() {
    ui::Bitmap b(platform::Size{kWidth, kHeight}, 1);
    ui::GraphicsContext ctx(b);
    grid->display(ctx);
    return b;
  }

  KeySink sink;
  GridEditorView* grid{nullptr};
  std::vector<std::optional<GridRect>> reports;
};

TEST_F(GridEditorViewTest, DrawingByCellDrags) {
  // A click selects the cell under it, told twice: nothing at the press, the cell at the release.
  press(cellCentre(4, 7));
  release(cellCentre(4, 7));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{4, 7, 1, 1}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[0]);
  EXPECT_EQ(reports[1], (GridRect{4, 7, 1, 1}));

  struct Case {
    const char* what;
    GridPoint from, to;
    GridRect expected;
  } cases[] = {
      {"upwards and to the left", {2, 3}, {0, 1}, {0, 1, 3, 3}},
      {"the bottom row is row 11", {0, 11}, {0, 11}, {0, 11, 1, 1}},
      {"the top row is row 0", {11, 0}, {11, 0}, {11, 0, 1, 1}},
      {"the whole left column", {0, 0}, {0, 11}, {0, 0, 1, 12}},
      {"the left five twelfths", {0, 0}, {4, 11}, {0, 0, 5, 12}},
  };
  for (const auto& c : cases) {
    grid->selectedGridRect.reset();
    drag(cellCentre(c.from.column, c.from.row), cellCentre(c.to.column, c.to.row));
    EXPECT_EQ(grid->selectedGridRect, c.expected) << c.what;
  }

  // Past the canvas's edges a drag keeps to the outermost cells.
  grid->selectedGridRect.reset();
  drag(cellCentre(3, 3), window({-200, -300}));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{0, 3, 4, 9}));
}

TEST_F(GridEditorViewTest, ResizingByHandlesAndMovingByTheBody) {
  const GridRect start{2, 2, 4, 4};
  struct Case {
    const char* what;
    Handle handle;
    Point to;  // canvas space
    GridRect expected;
  } cases[] = {
      {"bottom right past the opposite corner stops a cell short", Handle::bottomRight, {-100, 400}, {2, 2, 1, 1}},
      {"top left past the opposite corner", Handle::topLeft, {600, -50}, {5, 5, 1, 1}},
      {"top centre changes neither x nor width", Handle::topCenter, {500, 345}, {2, 0, 4, 6}},
      {"middle right to the grid's edge", Handle::middleRight, {552, 200}, {2, 2, 10, 4}},
      {"bottom centre down to the last line", Handle::bottomCenter, {0, -80}, {2, 2, 4, 10}},
  };
  for (const auto& c : cases) {
    grid->selectedGridRect = start;
    reports.clear();
    press(handleAt(start, c.handle));
    dragTo(window(c.to));
    release(window(c.to));
    EXPECT_EQ(grid->selectedGridRect, c.expected) << c.what;
    EXPECT_FALSE(reports.empty()) << c.what;
  }

  // A selection as wide as the grid only moves up and down, and never out of the grid.
  const GridRect band{0, 3, 12, 4};
  grid->selectedGridRect = band;
  const Point centre = window({276, 345 - 5 * kRow});
  press(centre);
  dragTo(window({276 + 3 * kCell, 345 - 7 * kRow}));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{0, 5, 12, 4}));
  dragTo(window({800, -900}));
  release(window({800, -900}));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{0, 8, 12, 4}));
}

TEST_F(GridEditorViewTest, ArrowKeysAndVoiceOverEdits) {
  using K = platform::KeyCode;
  constexpr uint64_t shift = ui::modifiers::shift;
  // Any arrow with no selection selects the left half.
  key(K::downArrow);
  EXPECT_EQ(grid->selectedGridRect, (GridRect{0, 0, 6, 12}));

  struct Case {
    const char* what;
    GridRect start;
    uint16_t key;
    uint64_t flags;
    GridRect expected;
  } cases[] = {
      {"right moves", {0, 0, 6, 12}, K::rightArrow, 0, {1, 0, 6, 12}},
      {"left at the edge stays", {0, 0, 6, 12}, K::leftArrow, 0, {0, 0, 6, 12}},
      {"shift right widens", {0, 0, 6, 6}, K::rightArrow, shift, {0, 0, 7, 6}},
      {"shift right at the right edge stays", {6, 0, 6, 6}, K::rightArrow, shift, {6, 0, 6, 6}},
      {"shift left on one column stays", {3, 0, 1, 6}, K::leftArrow, shift, {3, 0, 1, 6}},
      {"shift up shortens, keeping the top", {0, 2, 6, 6}, K::upArrow, shift, {0, 2, 6, 5}},
      {"shift down grows to the bottom only", {0, 6, 6, 6}, K::downArrow, shift, {0, 6, 6, 6}},
      {"down moves", {0, 2, 6, 6}, K::downArrow, 0, {0, 3, 6, 6}},
  };
  for (const auto& c : cases) {
    grid->selectedGridRect = c.start;
    reports.clear();
    key(c.key, c.flags);
    EXPECT_EQ(grid->selectedGridRect, c.expected) << c.what;
    EXPECT_EQ(reports.size(), c.start == c.expected ? 0u : 1u) << c.what << ": an unchanged rectangle tells nobody";
  }

  // Option, Command and Caps Lock arrows are not the grid's: they go on to the superview.
  grid->selectedGridRect = GridRect{0, 0, 6, 12};
  for (uint64_t flags : {ui::modifiers::option, ui::modifiers::command, ui::modifiers::capsLock}) key(K::rightArrow, flags);
  EXPECT_EQ(grid->selectedGridRect, (GridRect{0, 0, 6, 12}));
  EXPECT_EQ(sink.passed.size(), 3u);

  // VoiceOver's eight actions, in their order, do what the keys do.
  const auto actions = grid->accessibilityCustomActions();
  ASSERT_EQ(actions.size(), 8u);
  grid->selectedGridRect = GridRect{2, 2, 4, 4};
  EXPECT_TRUE(actions[1].perform());  // move right
  EXPECT_TRUE(actions[4].perform());  // wider
  EXPECT_EQ(grid->selectedGridRect, (GridRect{3, 2, 5, 4}));
}

TEST_F(GridEditorViewTest, ReadOnlyPreview) {
  grid->visualStyle = GridEditorView::VisualStyle::readOnlyPreview;
  grid->selectedGridRect = GridRect{0, 0, 6, 6};
  key(platform::KeyCode::rightArrow);
  EXPECT_EQ(grid->selectedGridRect, (GridRect{0, 0, 6, 6}));
  EXPECT_TRUE(grid->accessibilityCustomActions().empty());
  EXPECT_TRUE(grid->accessibilityHelp().empty());
  EXPECT_FALSE(grid->acceptsFirstResponder());
  // The mouse follows isInteractionEnabled alone: with it on, a press outside clears and draws.
  drag(cellCentre(8, 8), cellCentre(9, 9));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{8, 8, 2, 2}));
  grid->isInteractionEnabled = false;
  drag(cellCentre(1, 1), cellCentre(2, 2));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{8, 8, 2, 2}));

  // No handles drawn: the white of a handle's square is not there.
  grid->isInteractionEnabled = true;
  const GridRect r{2, 2, 4, 4};
  grid->selectedGridRect = r;
  const Point corner = handleAt(r, Handle::bottomCenter);
  EXPECT_LT(render().colorAt(corner).red, 0.9);
  grid->visualStyle = GridEditorView::VisualStyle::editable;
  EXPECT_GT(render().colorAt(corner).red, 0.95);
}

TEST_F(GridEditorViewTest, CornerRadiiFollowTheCanvas) {
  const double canvas = grid->canvasCornerRadius();
  EXPECT_NEAR(canvas, 16, 1e-9);
  const auto g = grid->displayGeometry(GridRect{0, 0, 6, 6}.normalized());
  EXPECT_NEAR(g.radii.topLeft, canvas, 1e-9);
  EXPECT_EQ(g.radii.topRight, 0);
  EXPECT_EQ(g.radii.bottomLeft, 0);
  EXPECT_EQ(g.radii.bottomRight, 12);  // its shorter side is 172.5 points
  EXPECT_EQ(g.rect, (Rect{0, 172.5, 276, 172.5}));
  // A small free-standing rectangle has radius 6, limited to half its shorter side.
  EXPECT_EQ(grid->displayGeometry(GridRect{5, 5, 1, 1}.normalized()).radii.topLeft, 6);
}

TEST_F(GridEditorViewTest, WhatTheDrawnPixelsShow) {
  const GridRect r{1, 1, 4, 4};
  const Point inside = cellCentre(3, 3);
  const Point outside = cellCentre(9, 9);
  const ui::RGBA empty = render().colorAt(inside);
  grid->selectedGridRect = r;
  const ui::RGBA selected = render().colorAt(inside);
  EXPECT_GT(selected.blue - selected.red, 0.5) << "the selection is blue";
  EXPECT_NEAR(render().colorAt(outside).blue, empty.blue, 0.02);

  // A drawn rectangle not yet released, with live preview off, is the selection's blue at 40 %.
  grid->selectedGridRect.reset();
  press(cellCentre(1, 1));
  dragTo(cellCentre(4, 4));
  const ui::RGBA dimmed = render().colorAt(inside);
  EXPECT_FALSE(grid->selectedGridRect);
  EXPECT_GT(dimmed.red, selected.red + 0.2);
  EXPECT_LT(dimmed.red, empty.red - 0.1);
  release(cellCentre(4, 4));
  EXPECT_EQ(grid->selectedGridRect, r);

  // With live preview the selection itself follows the pointer.
  grid->enablesLiveSelectionPreview = true;
  reports.clear();
  press(cellCentre(6, 6));
  dragTo(cellCentre(7, 8));
  EXPECT_EQ(grid->selectedGridRect, (GridRect{6, 6, 2, 3}));
  release(cellCentre(7, 8));
}

// VoiceOver's frame of the grid is the panel drawn, not the padding around it (where only the panel's
// shadow and the overhang of handles on its edge are drawn): the box of the opaque pixels, in points, of
// an empty grid and of one with a selection inside.
TEST_F(GridEditorViewTest, TheAccessibilityFrameIsTheDrawnGrid) {
  for (const std::optional<GridRect>& selection : {std::optional<GridRect>{}, std::optional<GridRect>{GridRect{3, 3, 6, 6}}}) {
    SCOPED_TRACE(selection ? "a selection" : "empty");
    grid->selectedGridRect = selection;
    const ui::Bitmap picture = render();
    int left = picture.pixelWidth(), top = picture.pixelHeight(), right = -1, bottom = -1;
    for (int y = 0; y < picture.pixelHeight(); ++y)
      for (int x = 0; x < picture.pixelWidth(); ++x)
        if (picture.pixel(x, y).alpha > 0.5) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "nothing drawn";
    const Rect drawn{double(left), double(top), double(right + 1 - left), double(bottom + 1 - top)};
    // As the window's accessibility tree places an element (the sheet's test reads it there).
    const Rect frame = grid->convertToWindow(grid->accessibilityFrame());
    EXPECT_EQ(frame, (Rect{32, 32, 552, 345}));
    EXPECT_EQ(frame, drawn) << "accessibility " << frame << ", drawn " << drawn;
  }
}

TEST(CanvasGridDotsTest, InteriorIntersections) {
  const auto dots = CanvasGridDots::points(12, 12, {552, 345});
  ASSERT_EQ(dots.size(), 121u);
  EXPECT_EQ(dots.front(), (Point{46, 28.75}));
  EXPECT_EQ(dots[1], (Point{46, 57.5}));  // column by column
  EXPECT_EQ(dots.back(), (Point{506, 316.25}));
  EXPECT_TRUE(CanvasGridDots::points(1, 12, {10, 10}).empty());
  EXPECT_TRUE(CanvasGridDots::points(12, 12, {0, 10}).empty());
  EXPECT_EQ(CanvasGridDots::points(2, 3, {10, 9}).size(), 2u);
}

}  // namespace
}  // namespace quillmere
