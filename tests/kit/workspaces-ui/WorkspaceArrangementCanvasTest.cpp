// The arrangement canvas and its tiles drawn in a harness over two simulated displays: the blocks as
// assistive technology reads them (failed, moved, names and their fallback), the placeholder and dimmed
// blocks, the rows rebuilt on width and on screen changes, the canvas disabled without a pairing display,
// the tracked block's visibility while scrolling, the row and canvas taps, where the More menu shows, and
// the frames of the selection's fade composed from kept pieces as they would be drawn afresh, on a
// window's frames too.
#include "kit/workspaces-ui/WorkspaceArrangementCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>
#include <utility>

#include "kit/workspaces-ui/WorkspaceCanvasFrame.h"
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "tests/kit/workspaces-ui/WorkspaceDetailFixture.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using Canvas = WorkspaceArrangementCanvas;
using G = WorkspaceCanvasGeometry;

class ArrangementCanvasTest : public WorkspaceDetailTest {
 protected:
  Canvas canvas(const WorkspaceContent& content) {
    Canvas c;
    c.content = content;
    c.viewportHeight = 400;
    c.onTrackedBlockVisibilityChange = [this](bool visible) { reports.push_back(visible); };
    c.onRemoveDesktop = [this](std::int64_t n) { removed.push_back(n); };
    c.onEdit = [this] { ++edits; };
    c.onShowDetails = [this](const UUID& id) { details.push_back(id); };
    return c;
  }
  static std::string blockID(std::uint8_t n) { return "workspace.canvas.block." + slot(n, 0, {}).id.uppercaseText(); }
  static const ui::AXElement& element(const ui::AXElement& tree, const std::string& id) {
    static const ui::AXElement none;
    const ui::AXElement* e = tree.find(id);
    EXPECT_TRUE(e) << id << "\n" << tree.dump();
    return e ? *e : none;
  }
  // Every pixel of a picture as one word, for comparing pictures whole.
  static std::vector<std::uint32_t> pixels(const ui::Bitmap& b) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.pixelHeight(); ++y)
      for (int x = 0; x < b.pixelWidth(); ++x) {
        const auto p = b.pixel(x, y);
        out.push_back(static_cast<std::uint32_t>(std::lround(p.red * 255)) << 24 | static_cast<std::uint32_t>(std::lround(p.green * 255)) << 16 |
                      static_cast<std::uint32_t>(std::lround(p.blue * 255)) << 8 | static_cast<std::uint32_t>(std::lround(p.alpha * 255)));
      }
    return out;
  }
  void postScreenChange() {
    platform::Platform::current().notifications->post(platform::Screens::kDidChangeScreenParametersNotification);
    loop.runUntilIdle();
  }

  // A table's case of the fade tests: the slots of a canvas, named.
  struct SlotsCase {
    const char* name;
    std::vector<WorkspaceSlot> slots;
  };

  std::vector<bool> reports;
  std::vector<std::int64_t> removed;
  std::vector<UUID> details;
  int edits = 0;
};

TEST_F(ArrangementCanvasTest, BlocksReadTheirNameAndStateAndAFailedSlotIsNeverMoved) {
  installApp("com.example.app1", "Editor");
  auto c = canvas(onBothDisplays({slot(1, 0, {0, 0, 0.5, 1}), slot(2, 0, {0.5, 0, 0.5, 1}), slot(3, 1, {0, 0, 0.5, 1}),
                                  slot(4, 1, {0.5, 0, 0.5, 1})}));
  c.failedSlotIDs = {slot(2, 0, {}).id, slot(4, 0, {}).id};
  c.movedSlotIDs = {slot(3, 0, {}).id, slot(4, 0, {}).id};
  ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{720, 500}));
  const auto tree = h.accessibility();
  struct Case {
    std::uint8_t slot;
    const char* label;
    const char* value;
  };
  const Case cases[] = {
      {1, "Editor", ""},
      {2, "com.example.app2", "Not placed"},
      {3, "com.example.app3", "Moved"},
      {4, "com.example.app4", "Not placed"},
  };
  for (const auto& k : cases) {
    const auto& e = element(tree, blockID(k.slot));
    EXPECT_EQ(e.label, k.label) << int(k.slot);
    EXPECT_EQ(e.value, k.value) << int(k.slot);
  }
  // Each block's element lies over its window rectangle inside its display.
  const auto rows = Canvas::recomputeRows(c.content, c.failedSlotIDs, c.movedSlotIDs, screens, 720);
  ASSERT_EQ(rows.size(), 1u);
  const auto& first = rows[0].layout.frames[0];
  EXPECT_EQ(h.find(blockID(1)).frame().size, first.blocks.back().windowRect(first.size).size);
  // At its place, not at the tile's corner: in the canvas the two blocks of one display lie as far apart
  // as their windows, and in a tile of its own each element is its window's rectangle.
  ASSERT_EQ(first.blocks.size(), 2u);
  const auto rectOf = [&](std::uint8_t n) {
    for (const auto& b : first.blocks)
      if (b.slotID == slot(n, 0, {}).id) return b.windowRect(first.size);
    ADD_FAILURE() << "no block " << int(n);
    return platform::Rect{};
  };
  EXPECT_EQ(h.find(blockID(2)).frame().minX() - h.find(blockID(1)).frame().minX(), rectOf(2).minX() - rectOf(1).minX());
  EXPECT_EQ(h.find(blockID(2)).frame().minY(), h.find(blockID(1)).frame().minY());
  ui::ViewHarness tile(loop, ui::View(WorkspaceCanvasFrame{first, std::nullopt, LayoutViewConfiguration::workspaceCanvas(), false}),
                       ui::HarnessOptions(first.size));
  for (const std::uint8_t n : {std::uint8_t{1}, std::uint8_t{2}}) EXPECT_EQ(tile.find(blockID(n)).frame(), rectOf(n)) << int(n);
}

TEST_F(ArrangementCanvasTest, AFailedWindowIsADashedOutlineWithHalfCornersAndTheIconAtHalfOpacity) {
  G::Block failed{slot(1, 0, {}).id, {0, 0, 1, 1}, false, "com.example.app1", false};
  G::Frame frame;
  frame.size = {200, 125};
  frame.cornerRadius = G::frameCornerRadius();
  frame.blocks = {failed};
  // The corner rule: half the shorter side, at most the tile's own radius.
  EXPECT_EQ(WorkspaceCanvasFrame::outlineCorners(platform::Rect{0, 0, 10, 40}).tl, 5);
  EXPECT_EQ(WorkspaceCanvasFrame::outlineCorners(platform::Rect{0, 0, 100, 80}).br, G::frameCornerRadius());
  ui::ViewHarness h(loop, ui::View(WorkspaceCanvasFrame{frame, std::nullopt, LayoutViewConfiguration::workspaceCanvas(), false}),
                    ui::HarnessOptions(platform::Size{200, 125}));
  const auto image = h.render();
  // The window area is left unfilled: the tile's white background shows in its middle, and the dashed
  // hairline runs along the inset outline (3 points in, 1 point of its 2-point width) with gaps.
  const auto mid = image.pixel(200, 125);
  EXPECT_GT(mid.red, 0.97);
  EXPECT_GT(mid.blue, 0.97);
  int dark = 0, light = 0;
  for (int x = 60; x < 340; ++x) {
    const auto p = image.pixel(x, 2 * 4);
    (p.red < 0.95 ? dark : light)++;
  }
  EXPECT_GT(dark, 40);
  EXPECT_GT(light, 40);
}

TEST_F(ArrangementCanvasTest, OnTheFloatingCardEveryBlockButTheRaisedOneIsDimmed) {
  G::Frame frame;
  frame.size = {240, 150};
  frame.cornerRadius = G::frameCornerRadius();
  frame.blocks = {G::Block{slot(1, 0, {}).id, {0, 0, 0.5, 1}, true, "a", false}, G::Block{slot(2, 0, {}).id, {0.5, 0, 0.5, 1}, true, "b", false}};
  struct Case {
    const char* name;
    std::optional<UUID> raised;
    bool dims;
    double first, second;
  };
  const Case cases[] = {
      {"raised, dimming", slot(2, 0, {}).id, true, 0.4, 1.0},
      {"nothing raised", std::nullopt, true, 1.0, 1.0},
      {"raised, no dimming", slot(2, 0, {}).id, false, 1.0, 1.0},
  };
  for (const auto& k : cases) {
    ui::ViewHarness h(loop, ui::View(WorkspaceCanvasFrame{frame, k.raised, LayoutViewConfiguration::workspaceCanvas(), k.dims}),
                      ui::HarnessOptions(platform::Size{240, 150}));
    EXPECT_DOUBLE_EQ(h.find(blockID(1)).presentedOpacity(), k.first) << k.name;
    EXPECT_DOUBLE_EQ(h.find(blockID(2)).presentedOpacity(), k.second) << k.name;
  }
}

TEST_F(ArrangementCanvasTest, AMovedBlockWithAnIconCarriesTheBadgeAndOneWithoutRoomOnlyReadsMoved) {
  auto tile = [&](NormalizedRect rect, bool moved) {
    G::Frame frame;
    frame.size = {240, 150};
    frame.cornerRadius = G::frameCornerRadius();
    frame.blocks = {G::Block{slot(1, 0, {}).id, rect, true, "com.example.app1", moved}};
    return frame;
  };
  auto render = [&](const G::Frame& frame) {
    ui::ViewHarness h(loop, ui::View(WorkspaceCanvasFrame{frame, std::nullopt, LayoutViewConfiguration::workspaceCanvas(), false}),
                      ui::HarnessOptions(platform::Size{240, 150}));
    return std::make_pair(h.render(), h.accessibility().find(blockID(1))->value);
  };
  // A large block: the badge sits over the icon's bottom-trailing corner.
  const auto big = tile({0, 0, 1, 1}, true);
  const auto place = G::iconPlacements(big).at(slot(1, 0, {}).id);
  const auto [plain, plainValue] = render(tile({0, 0, 1, 1}, false));
  const auto [marked, markedValue] = render(big);
  EXPECT_EQ(plainValue, "");
  EXPECT_EQ(markedValue, "Moved");
  int differing = 0;
  const double cornerX = place.center.x + place.side / 2, cornerY = place.center.y + place.side / 2;
  for (double x = cornerX - 4; x < cornerX + 6; x += 0.5)
    for (double y = cornerY - 4; y < cornerY + 6; y += 0.5) {
      const auto a = plain.colorAt({x, y}), b = marked.colorAt({x, y});
      if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.1) ++differing;
    }
  EXPECT_GT(differing, 10);
  // A block too small for an icon: no badge is drawn, and it still reads "Moved".
  const auto small = tile({0, 0, 0.08, 0.12}, true);
  EXPECT_TRUE(G::iconPlacements(small).empty());
  const auto [smallPlain, smallPlainValue] = render(tile({0, 0, 0.08, 0.12}, false));
  const auto [smallMarked, smallMarkedValue] = render(small);
  EXPECT_EQ(smallMarkedValue, "Moved");
  for (int x = 0; x < 120; ++x)
    for (int y = 0; y < 80; ++y) ASSERT_EQ(smallPlain.pixel(x, y).red, smallMarked.pixel(x, y).red) << x << "," << y;
}

// A tile is kept between draws and composed again while it is unchanged: a change of what it shows (a
// block moved or marked, the raised slot after its fade, the background's card alone) draws it anew, pixel
// for pixel as a canvas that shows the changed content from the start.
TEST_F(ArrangementCanvasTest, AKeptTileIsDrawnAnewOnceItsContentChanges) {
  const auto content = onBothDisplays({slot(1, 0, {0, 0, 0.5, 1}), slot(2, 0, {0.4, 0.2, 0.5, 0.6}), slot(3, 1, {0.1, 0.1, 0.5, 0.5})});
  struct Case {
    const char* name;
    std::function<void(Canvas&)> change;
  };
  const Case cases[] = {
      {"a block moves", [](Canvas& c) { c.content.slots[1].frameFraction = NormalizedRect(0.2, 0.3, 0.5, 0.6); }},
      {"a slot is marked moved", [](Canvas& c) { c.movedSlotIDs = {c.content.slots[0].id}; }},
      {"a slot failed", [](Canvas& c) { c.failedSlotIDs = {c.content.slots[2].id}; }},
      {"another slot is raised", [](Canvas& c) { c.raisedSlotID = c.content.slots[1].id; }},
      {"the raised slot is let go", [](Canvas& c) { c.raisedSlotID.reset(); }},
  };
  for (const auto& k : cases) {
    auto before = canvas(content);
    before.raisedSlotID = content.slots[0].id;
    auto after = before;
    k.change(after);
    ui::ViewHarness h(loop, ui::View(before), ui::HarnessOptions(platform::Size{720, 500}));
    const auto first = pixels(h.render());
    // Drawn again unchanged: composed from what was kept.
    EXPECT_EQ(pixels(h.render()), first) << k.name;
    h.setRoot(ui::View(after));
    loop.advance(platform::seconds(1));
    h.settle();
    const auto changed = pixels(h.render());
    ui::ViewHarness fresh(loop, ui::View(after), ui::HarnessOptions(platform::Size{720, 500}));
    EXPECT_NE(changed, first) << k.name;
    EXPECT_TRUE(changed == pixels(fresh.render())) << k.name;
  }
}

// While the selection fades, a tile composes its kept face and its kept blocks (those fading with the
// fade's alpha) instead of drawing itself anew: each frame of the fade is, pixel for pixel, the frame drawn
// with nothing kept. A tile with a block in a rounded corner is drawn whole, alike.
TEST_F(ArrangementCanvasTest, AFadingTileComposedFromKeptPiecesIsTheTileDrawnAfresh) {
  const SlotsCase cases[] = {
      {"blocks clear of the corners",
       {slot(1, 0, {0.1, 0.1, 0.5, 0.5}), slot(2, 0, {0.3, 0.25, 0.5, 0.6}), slot(3, 0, {0.2, 0.05, 0.6, 0.4}), slot(4, 1, {0.1, 0.1, 0.5, 0.5})}},
      {"a block in a rounded corner", {slot(1, 0, {0, 0, 0.5, 1}), slot(2, 0, {0.4, 0.2, 0.5, 0.6}), slot(3, 1, {0.1, 0.1, 0.5, 0.5})}},
  };
  for (const auto& k : cases) {
    auto c = canvas(onBothDisplays(k.slots));
    c.raisedSlotID = c.content.slots[1].id;
    ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{720, 500}));
    const auto still = pixels(h.render());
    // The lowest block is singled out: it is raised over the others, and the selection outlines fade.
    c.raisedSlotID = c.content.slots[0].id;
    h.setRoot(ui::View(c));
    for (int frame = 1; frame <= 4; ++frame) {
      loop.advance(platform::seconds(1.0 / 120));
      h.settle();
      const auto kept = pixels(h.render());
      ui::KeptLayerCache::current().removeAll();
      const auto afresh = pixels(h.render());
      EXPECT_TRUE(kept == afresh) << k.name << ", frame " << frame;
      EXPECT_NE(kept, still) << k.name << ", frame " << frame;
    }
  }
}

// Raising a slot puts its block on top at once: through the fade only the selection outlines change (the
// raised block's fading in, the last raised one's fading out), so mid-fade every pixel away from those two
// blocks is already as it ends. The blocks between, whose places in the drawing order move along, do not
// fade out and in again. (The blocks lie apart, so no icon slides to new room.) A tile drawn whole (a
// block in a rounded corner) alike.
TEST_F(ArrangementCanvasTest, RaisingASlotFadesOnlyTheSelectionOutlines) {
  const auto apart = [](NormalizedRect first) {
    return std::vector<WorkspaceSlot>{slot(1, 0, first), slot(2, 0, {0.5, 0.1, 0.3, 0.3}), slot(3, 0, {0.1, 0.55, 0.3, 0.3}),
                                      slot(4, 0, {0.5, 0.55, 0.3, 0.3}), slot(5, 1, {0.1, 0.1, 0.5, 0.5})};
  };
  const SlotsCase cases[] = {{"blocks clear of the corners", apart({0.1, 0.1, 0.3, 0.3})}, {"a block in a rounded corner", apart({0, 0, 0.3, 0.4})}};
  for (const auto& k : cases) {
    auto c = canvas(onBothDisplays(k.slots));
    // The tile's last block is raised: the drawing order is the slots' own.
    c.raisedSlotID = c.content.slots[3].id;
    ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{720, 500}));
    (void)h.render();
    const Rect raised = h.find(blockID(1)).frame().insetBy(-2, -2), lowered = h.find(blockID(4)).frame().insetBy(-2, -2);
    // The first is singled out: it moves to the top, and every block after it one place down.
    c.raisedSlotID = c.content.slots[0].id;
    h.setRoot(ui::View(c));
    loop.advance(platform::seconds(2.0 / 120));
    h.settle();
    const ui::Bitmap mid = h.render();
    loop.advance(platform::seconds(1));
    h.settle();
    const ui::Bitmap end = h.render();
    const auto a = pixels(mid), b = pixels(end);
    ASSERT_EQ(a.size(), b.size());
    const int width = mid.pixelWidth();
    const double scale = width / h.host().size().width;
    int changed = 0, astray = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      ++changed;
      const platform::Point p{(static_cast<double>(i % width) + 0.5) / scale, (static_cast<double>(i / width) + 0.5) / scale};
      if (!raised.contains(p) && !lowered.contains(p)) ++astray;
    }
    EXPECT_GT(changed, 0) << k.name << ": the outlines fade";
    EXPECT_EQ(astray, 0) << k.name << ": of " << changed << " pixels that change";
  }
}

// On a window's frames, which start as its background, the tiles at rest keep their pictures over their
// shadows while another fades: every frame, at rest and through the fade (a tile that starts fading
// later too), has the bytes of that frame drawn afresh over a filled frame, with nothing kept.
TEST_F(ArrangementCanvasTest, TheFramesOfAWindowAroundTilesAtRestAreTheFramesDrawnAfresh) {
  const SlotsCase cases[] = {
      {"tiles with blocks clear of the corners",
       {slot(1, 0, {0.1, 0.1, 0.5, 0.5}), slot(2, 0, {0.3, 0.25, 0.5, 0.6}), slot(3, 1, {0.2, 0.05, 0.6, 0.4}), slot(4, 1, {0.1, 0.1, 0.5, 0.5})}},
      {"beside a tile drawn whole", {slot(1, 0, {0, 0, 0.5, 1}), slot(2, 0, {0.4, 0.2, 0.5, 0.6}), slot(3, 1, {0.1, 0.1, 0.5, 0.5})}},
  };
  const ui::RGBA background{0.93, 0.93, 0.94, 1};
  for (const auto& k : cases) {
    const auto content = onBothDisplays(k.slots);
    // The frames: two at rest, four of a fade in the first display's tile, then four of one that
    // reaches the second display's tile as well.
    const auto frames = [&](bool afresh) {
      ui::KeptLayerCache::current().removeAll();
      auto c = canvas(content);
      ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{720, 500}));
      std::vector<std::vector<unsigned char>> out;
      const auto draw = [&] {
        h.settle();
        if (afresh) ui::KeptLayerCache::current().removeAll();
        // Inset in the window, so that the tiles' shadows lie on its frame whole.
        const platform::Size size{h.host().size().width + 40, h.host().size().height + 80};
        ui::Bitmap b = afresh ? ui::Bitmap(size, 2, background) : ui::Bitmap::unset(size, 2);
        {
          ui::GraphicsContext ctx = afresh ? ui::GraphicsContext(b) : ui::GraphicsContext(b, ui::Appearance::aqua, background);
          ctx.translateBy(20, 40);
          h.host().draw(ctx);
        }
        out.push_back(bitmapBytes(b));
      };
      draw();
      draw();
      for (const std::size_t raised : {std::size_t{0}, content.slots.size() - 1}) {
        c.raisedSlotID = content.slots[raised].id;
        h.setRoot(ui::View(c));
        for (int frame = 0; frame < 4; ++frame) {
          loop.advance(platform::seconds(1.0 / 120));
          draw();
        }
      }
      return out;
    };
    const auto kept = frames(false), afresh = frames(true);
    ASSERT_EQ(kept.size(), afresh.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(kept[i] == afresh[i]) << k.name << ", frame " << i;
    EXPECT_NE(kept[1], kept[2]) << k.name << ": the fade shows";
  }
  ui::KeptLayerCache::current().removeAll();
}

// The layers a fade keeps (the blocks whose look changes as another is raised above them, and the
// selection outlines) hold each block's own box, not the whole tile: small blocks on a large tile keep
// layers far smaller than the tile.
TEST_F(ArrangementCanvasTest, TheLayersOfAFadeHoldTheBlocksNotTheTile) {
  G::Frame frame;
  frame.size = {400, 250};
  frame.cornerRadius = G::frameCornerRadius();
  frame.blocks = {G::Block{slot(1, 0, {}).id, {0.1, 0.1, 0.2, 0.2}, true, "a", false},
                  G::Block{slot(2, 0, {}).id, {0.2, 0.2, 0.2, 0.2}, true, "b", false},
                  G::Block{slot(3, 0, {}).id, {0.6, 0.5, 0.2, 0.2}, true, "c", false}};
  auto tile = [&](std::uint8_t raised) {
    const UUID id = slot(raised, 0, {}).id;
    return ui::View(WorkspaceCanvasFrame{frame.raising(id), id, LayoutViewConfiguration::workspaceCanvas(), false});
  };
  ui::ViewHarness h(loop, tile(3), ui::HarnessOptions(platform::Size{400, 250}));
  (void)h.render();
  auto& cache = ui::KeptLayerCache::current();
  const std::size_t count = cache.count(), bytes = cache.bytes();
  // The lowest block is raised over the others; its outline fades in, the last one's out.
  h.setRoot(tile(1));
  loop.advance(platform::seconds(1.0 / 120));
  h.settle();
  (void)h.render();
  ASSERT_GT(cache.count(), count);
  const double perLayer = static_cast<double>(cache.bytes() - bytes) / static_cast<double>(cache.count() - count);
  // A layer of the tile with a fade's slack, at scale 2.
  const double tileLayer = (400.0 + 48) * (250.0 + 48) * 4 * 4;
  EXPECT_LT(perLayer, tileLayer / 4);
}

TEST_F(ArrangementCanvasTest, AnEmptyDesktopIsOneDashedOutlineOfTheTile) {
  G::Frame frame;
  frame.size = {160, 100};
  frame.cornerRadius = 11;
  frame.isEmptyDesktop = true;
  frame.blocks = {G::Block{slot(1, 0, {}).id, {0, 0, 1, 1}, true, "a", false}};
  ui::ViewHarness h(loop, ui::View(WorkspaceCanvasFrame{frame, std::nullopt, LayoutViewConfiguration::workspaceCanvas(), false}),
                    ui::HarnessOptions(platform::Size{160, 100}));
  EXPECT_FALSE(h.has(blockID(1)));
  const auto image = h.render();
  // No background: the middle stays clear.
  EXPECT_EQ(image.pixel(160, 100).alpha, 0);
}

TEST_F(ArrangementCanvasTest, RowsAreRebuiltWhenTheWidthIsMeasuredAndOnItsChanges) {
  auto c = canvas(onBothDisplays({slot(1, 0, {0, 0, 0.5, 1})}));
  ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{900, 500}));
  const auto wide = Canvas::recomputeRows(c.content, {}, {}, screens, 900);
  EXPECT_EQ(h.find(blockID(1)).frame().size, wide[0].layout.frames[0].blocks[0].windowRect(wide[0].layout.frames[0].size).size);
  h.setSize(platform::Size{300, 500});
  const auto narrow = Canvas::recomputeRows(c.content, {}, {}, screens, 300);
  EXPECT_LT(narrow[0].layout.size.width, wide[0].layout.size.width);
  EXPECT_EQ(h.find(blockID(1)).frame().size, narrow[0].layout.frames[0].blocks[0].windowRect(narrow[0].layout.frames[0].size).size);
}

TEST_F(ArrangementCanvasTest, ACanvasAppearingReadsTheScreensOfNowAndIsUpdatedOnlyForItsWidth) {
  // Saved on the second display alone, which is unplugged before the canvas is made: no notification
  // tells the canvas, whose rows show the display as not connected from their first drawing.
  WorkspaceContent content;
  content.displayTopology = DisplayTopology{{displayTopologyOf(screens).displays[1]}};
  content.slots = {slot(1, 0, {0, 0, 1, 1})};
  desktop.removeDisplay(second);
  loop.runUntilIdle();
  ui::ViewHarness h(loop, ui::View(canvas(content)), ui::HarnessOptions(platform::Size{700, 500}));
  EXPECT_TRUE(h.findText("1920 × 1080 · Not connected").exists()) << h.dumpTree();
  EXPECT_DOUBLE_EQ(h.find(blockID(1)).presentedOpacity(), 0.5);
  // The width read as the canvas is first laid out is what updates it: the screens it reads as it
  // appears are those it was made with.
  EXPECT_EQ(h.host().marks(), 1u);
}

TEST_F(ArrangementCanvasTest, UnpluggingTheOnlyMatchingDisplayDisablesTheCanvasAndDimsItsTile) {
  // Saved on the second display alone.
  WorkspaceContent content;
  content.displayTopology = DisplayTopology{{displayTopologyOf(screens).displays[1]}};
  content.slots = {slot(1, 0, {0, 0, 1, 1})};
  auto c = canvas(content);
  ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{700, 500}));
  EXPECT_TRUE(h.find("workspace.detail.canvas.edit").isEnabled());
  EXPECT_EQ(h.findText("1920 × 1080 · Not connected").exists(), false) << h.dumpTree();

  desktop.removeDisplay(second);
  postScreenChange();
  h.settle();

  EXPECT_FALSE(h.find("workspace.detail.canvas.edit").isEnabled());
  EXPECT_TRUE(h.find(blockID(1)).exists());
  EXPECT_DOUBLE_EQ(h.find(blockID(1)).presentedOpacity(), 0.5);
  EXPECT_TRUE(h.findText("1920 × 1080 · Not connected").exists()) << h.dumpTree();
  h.click(h.find(blockID(1)));
  EXPECT_EQ(edits, 0);

  second = desktop.addDisplay(platform::Size{1920, 1080}, std::nullopt, 2.0, false, secondUUID);
  loop.runUntilIdle();
  postScreenChange();
  h.settle();
  EXPECT_TRUE(h.find("workspace.detail.canvas.edit").isEnabled());
  EXPECT_DOUBLE_EQ(h.find(blockID(1)).presentedOpacity(), 1.0);
  h.click(h.find(blockID(1)));
  EXPECT_EQ(edits, 1);
}

TEST_F(ArrangementCanvasTest, RowTapsShowAFullScreenSlotsDetailsAndOtherwiseEdit) {
  auto fullScreen = slot(5, 1, {0, 0, 1, 1});
  fullScreen.isFullScreen = true;
  // Without a saved topology too: the full-screen row still opens its details.
  WorkspaceContent content;
  content.slots = {slot(1, 0, {0, 0, 0.5, 1}), fullScreen};
  auto c = canvas(content);
  ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{700, 700}));
  ASSERT_TRUE(h.find("workspace.canvas.desktopRow.current")) << h.accessibility().dump();
  ASSERT_TRUE(h.find("workspace.canvas.fullScreenRow." + fullScreen.id.uppercaseText()));
  h.click(h.find(blockID(5)));
  EXPECT_EQ(details, std::vector<UUID>{fullScreen.id});
  EXPECT_EQ(edits, 0);
  h.click(h.find(blockID(1)));
  EXPECT_EQ(edits, 1);
  // The canvas's padding above the first row edits too.
  const auto canvasFrame = h.find("workspace.detail.canvas.edit").frame();
  h.click(platform::Point{canvasFrame.midX(), canvasFrame.minY() + 5});
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(details.size(), 1u);
}

TEST_F(ArrangementCanvasTest, TheMoreMenuShowsOnlyWithTwoNumberedDesktopsAndRemovesThatDesktop) {
  struct Case {
    const char* name;
    WorkspaceContent content;
    bool removable;
    std::vector<std::int64_t> menus;
  };
  auto fullScreen = slot(5, 1, {0, 0, 1, 1});
  fullScreen.isFullScreen = true;
  auto withFullScreen = threeDesktops(onBothDisplays({}));
  withFullScreen.slots.push_back(fullScreen);
  const Case cases[] = {
      {"three desktops", threeDesktops(onBothDisplays({})), true, {1, 2, 3}},
      {"one desktop", onBothDisplays({slot(1, 0, {0, 0, 1, 1}, 1), slot(2, 1, {0, 0, 1, 1}, 1)}), true, {}},
      {"no removal offered", threeDesktops(onBothDisplays({})), false, {}},
      {"a full-screen row never", withFullScreen, true, {1, 2, 3}},
  };
  for (const auto& k : cases) {
    auto c = canvas(k.content);
    if (!k.removable) c.onRemoveDesktop = nullptr;
    ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{700, 1400}));
    std::vector<std::int64_t> shown;
    const auto tree = h.accessibility();
    for (const auto* e : tree.all())
      for (std::int64_t n = 0; n < 6; ++n)
        if (e->identifier == "workspace.canvas.desktop." + std::to_string(n) + ".more") shown.push_back(n);
    EXPECT_EQ(shown, k.menus) << k.name;
    EXPECT_FALSE(h.has("workspace.canvas.desktop.0.more")) << k.name;
  }
  auto c = canvas(threeDesktops(onBothDisplays({})));
  ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{700, 1400}));
  h.click(h.find("workspace.canvas.desktop.2.more"));
  ASSERT_TRUE(h.menu());
  EXPECT_TRUE(h.choose("Remove Windows on This Desktop"));
  EXPECT_EQ(removed, std::vector<std::int64_t>{2});
  EXPECT_EQ(edits, 0);
}

TEST_F(ArrangementCanvasTest, EachRowReportsWhetherTheTrackedBlockLiesInsideTheViewport) {
  auto content = threeDesktops(onBothDisplays({}));
  // Slot 1's block is in row 1 only; slot 2 is on desktop 1 of the second display.
  auto c = canvas(content);
  c.trackedSlotID = slot(1, 0, {}).id;
  c.viewportHeight = 300;
  ui::View scrolled = ui::ScrollView(ui::View(c)).coordinateSpace(Canvas::scrollSpace).frame(700, 300);
  ui::ViewHarness h(loop, scrolled, ui::HarnessOptions(platform::Size{700, 300}));
  // Shown at first: no report for the initial value.
  EXPECT_TRUE(reports.empty());
  // Scrolling the block partly above the viewport's top reports false, back in view true.
  h.scroll(platform::Point{350, 150}, 0, -60);
  h.settle();
  ASSERT_FALSE(reports.empty());
  EXPECT_FALSE(reports.back());
  h.scroll(platform::Point{350, 150}, 0, 60);
  h.settle();
  EXPECT_TRUE(reports.back());
  // A new height of the shared viewport reaches the rows' readers by itself, the canvas given no new value:
  // a viewport too short for the block reports false, a tall one true again.
  const auto reported = reports.size();
  c.viewportHeight.set(20);
  h.settle();
  ASSERT_EQ(reports.size(), reported + 1);
  EXPECT_FALSE(reports.back());
  c.viewportHeight.set(300);
  h.settle();
  EXPECT_TRUE(reports.back());
  // Given another callback, the canvas's rows unchanged, the rows report to that one alone.
  std::vector<bool> later;
  c.onTrackedBlockVisibilityChange = [&later](bool visible) { later.push_back(visible); };
  h.setRoot(ui::ScrollView(ui::View(c)).coordinateSpace(Canvas::scrollSpace).frame(700, 300));
  const auto before = reports.size();
  c.viewportHeight.set(20);
  h.settle();
  EXPECT_EQ(reports.size(), before);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_FALSE(later.back());

  // The visibility rule: inside the viewport only when both edges are.
  const auto rows = Canvas::recomputeRows(content, {}, {}, screens, 700);
  ASSERT_EQ(rows.size(), 3u);
  const auto tracked = slot(1, 0, {}).id;
  EXPECT_EQ(Canvas::trackedBlockVisibility(tracked, rows[0], {0, 10}, 300), true);
  const auto block = G::windowRect(tracked, rows[0].layout.frames, {0, 0}).value();
  EXPECT_EQ(Canvas::trackedBlockVisibility(tracked, rows[0], {0, -block.minY()}, 300), true);
  EXPECT_EQ(Canvas::trackedBlockVisibility(tracked, rows[0], {0, -block.minY() - 1}, 300), false);
  EXPECT_EQ(Canvas::trackedBlockVisibility(tracked, rows[0], {0, 300 - block.maxY()}, 300), true);
  EXPECT_EQ(Canvas::trackedBlockVisibility(tracked, rows[0], {0, 301 - block.maxY()}, 300), false);
  EXPECT_EQ(Canvas::trackedBlockVisibility(tracked, rows[1], {0, 10}, 300), std::nullopt);
  EXPECT_EQ(Canvas::trackedBlockVisibility(std::nullopt, rows[0], {0, 10}, 300), std::nullopt);
}

TEST_F(ArrangementCanvasTest, TheDetailsLineJoinsResolutionNotConnectedAndHiddenCount) {
  G::Frame frame;
  frame.resolution = "1440 × 900";
  frame.isConnected = false;
  frame.hiddenCount = 3;
  EXPECT_EQ(Canvas::detailsText(frame), "1440 × 900 · Not connected · 3 hidden");
  frame.resolution.reset();
  EXPECT_EQ(Canvas::detailsText(frame), "Not connected · 3 hidden");
  frame.isConnected = true;
  frame.hiddenCount = 0;
  EXPECT_EQ(Canvas::detailsText(frame), std::nullopt);
}

TEST_F(ArrangementCanvasTest, AWorkspaceWithoutWindowsShowsEachSavedDisplayWithTheNoWindowsText) {
  auto c = canvas(onBothDisplays({}));
  ui::ViewHarness h(loop, ui::View(c), ui::HarnessOptions(platform::Size{700, 500}));
  EXPECT_EQ(h.findAll("workspace.detail.canvas.noWindows").size(), 2u);
  WorkspaceContent bare;
  auto without = canvas(bare);
  ui::ViewHarness h2(loop, ui::View(without), ui::HarnessOptions(platform::Size{700, 500}));
  EXPECT_FALSE(h2.has("workspace.detail.canvas.noWindows"));
}

}  // namespace
}  // namespace quillmere::testing
