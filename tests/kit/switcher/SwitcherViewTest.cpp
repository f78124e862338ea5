// The switcher's view against its geometry: cells where the geometry puts them in both presentations,
// scrolling only when the content is taller than the box (the selection scrolled into view, the offset
// mirrored into the model), hover and choice reported by identity, and the cells' texts and labels.
#include "kit/switcher/SwitcherView.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/appkit/ApplicationColour.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "tests/support/BitmapBytes.h"
#include "tests/kit/switcher/SwitcherUIFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Rect;

class SwitcherViewTest : public SwitcherUITest {
 protected:
  std::unique_ptr<ui::ViewHarness> mount() {
    const Rect& frame = model->geometry.peek().windowFrame;
    auto h = std::make_unique<ui::ViewHarness>(loop, ui::View(SwitcherView{model}), ui::HarnessOptions(frame.size));
    h->finishAnimations();
    return h;
  }
  // A cell rectangle of the geometry in the panel's own coordinates.
  Rect inPanel(const Rect& r) const {
    const Rect& frame = model->geometry.peek().windowFrame;
    return Rect{r.minX() - frame.minX(), r.minY() - frame.minY(), r.width(), r.height()};
  }
  // The pictures' colours: an application icon's tile and a thumbnail's border and inside.
  static ui::RGBA iconColour(const std::string& bundleID) {
    const platform::ApplicationColour c = platform::applicationColour(bundleID);
    return {c.red, c.green, c.blue, 1};
  }
  static constexpr ui::RGBA kBorder{0, 1, 0, 1};
  static constexpr ui::RGBA kInside{0, 0, 1, 1};
  static bool near(const ui::RGBA& a, const ui::RGBA& b) {
    return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05 &&
           a.alpha > 0.95;
  }
  // Where the pixels of `colour` lie in `area` (points): their bounding box, empty when there are none.
  static Rect extentOf(const ui::Bitmap& b, const ui::RGBA& colour, const Rect& area) {
    const double scale = b.pixelWidth() / b.size().width;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    for (int y = int(area.minY() * scale); y < int(area.maxY() * scale); ++y)
      for (int x = int(area.minX() * scale); x < int(area.maxX() * scale); ++x) {
        if (!near(b.pixel(x, y), colour)) continue;
        if (minX < 0 || x < minX) minX = x;
        if (minY < 0 || y < minY) minY = y;
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
    if (minX < 0) return {};
    return Rect{minX / scale, minY / scale, (maxX - minX + 1) / scale, (maxY - minY + 1) / scale};
  }
  // A captured window picture: a green border a tenth of its width around a blue inside.
  static DockPreviewImage thumbnail(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const int b = width / 10;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool border = x < b || y < b || x >= width - b || y >= height - b;
        pixels[static_cast<std::size_t>(y) * width + x] = border ? 0xFF00FF00u : 0xFF0000FFu;
      }
    DockPreviewImage image;
    image.bitmap = platform::CapturedImage(width, height, std::move(pixels));
    image.size = platform::Size{width / 2.0, height / 2.0};
    return image;
  }
  // A captured window picture of one colour.
  static DockPreviewImage solid(std::uint32_t argb) {
    DockPreviewImage image;
    image.bitmap = platform::CapturedImage(160, 120, std::vector<std::uint32_t>(160 * 120, argb));
    image.size = platform::Size{80, 60};
    return image;
  }
  // The icons of applications the simulated system has installed (one never installed has none).
  void giveIcons() {
    for (const char* id : {"com.example.app100", "com.example.app101", "com.example.app102", "com.example.other"}) {
      sim::AppSpec app;
      app.bundleIdentifier = id;
      if (!desktop.installedApplication(id)) desktop.installApplication(app);
    }
    std::map<std::int32_t, DockPreviewImage> icons;
    for (std::int32_t pid : {100, 101, 102}) icons[pid].bundleIdentifier = "com.example.app" + std::to_string(pid);
    model->icons.set(icons);
  }
  std::vector<Rect> expectedCells() const {
    std::vector<Rect> result;
    for (const auto& [item, rect] : model->geometry.peek().visibleCells(model->session.peek()->items, model->scrollOffset.peek()))
      result.push_back(inPanel(rect));
    return result;
  }
};

TEST_F(SwitcherViewTest, IconCellsSitWhereTheGeometrySays) {
  show(session(12, 0), SwitcherPresentation::iconCells);
  auto h = mount();
  const auto cells = expectedCells();
  ASSERT_EQ(cells.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const auto node = h->find("Window " + std::to_string(i + 1));
    ASSERT_TRUE(node.exists()) << i;
    EXPECT_EQ(node.frame(), cells[i]) << "cell " << i << "\n" << h->dumpTree();
  }
  EXPECT_EQ(cells[0].size, (platform::Size{104, 96}));
}

TEST_F(SwitcherViewTest, WindowCardsSitInTheirCells) {
  show(session(5, 2), SwitcherPresentation::windowCards);
  auto h = mount();
  const auto cells = expectedCells();
  for (int i = 0; i < 5; ++i) {
    // The title follows the 14-point title icon inside the card's 6-point padding, in the top row.
    const Rect title = h->findText("Window " + std::to_string(i + 1)).frame();
    const Rect& cell = cells[i];
    EXPECT_NEAR(title.minX(), cell.minX() + 6 + 14 + 6, 0.5) << i;
    EXPECT_GE(title.minY(), cell.minY() + 6) << i;
    EXPECT_LE(title.maxY(), cell.minY() + 6 + 14) << i;
  }
}

TEST_F(SwitcherViewTest, ContentAsTallAsTheBoxDoesNotScroll) {
  show(session(12, 0), SwitcherPresentation::iconCells);
  ASSERT_EQ(model->geometry.peek().contentHeight, model->geometry.peek().container.height());
  auto h = mount();
  const Rect first = h->find("Window 1").frame();
  h->scroll(first.center(), 0, -60);
  h->settle();
  EXPECT_EQ(h->find("Window 1").frame(), first);
  EXPECT_EQ(model->scrollOffset.peek(), 0);
}

TEST_F(SwitcherViewTest, TallContentScrollsAndFollowsTheSelection) {
  show(session(200, 0), SwitcherPresentation::iconCells);
  const SwitcherGeometry& g = model->geometry.peek();
  ASSERT_GT(g.contentHeight, g.container.height());
  auto h = mount();
  const Rect box = inPanel(g.container);
  EXPECT_EQ(model->scrollOffset.peek(), 0);

  h->scroll(h->find("Window 1").frame().center(), 0, -100);
  h->settle();
  EXPECT_EQ(model->scrollOffset.peek(), 100) << "the scroll position is mirrored into the model";

  auto moved = *model->session.peek();
  moved.selectedIndex = 190;
  model->session.set(moved);
  h->settle();
  const Rect selected = h->find("Window 191").frame();
  EXPECT_LE(selected.maxY(), box.maxY() + 0.5) << "scrolled just far enough to show it";
  EXPECT_GE(selected.minY(), box.minY());
  EXPECT_GT(model->scrollOffset.peek(), 100);
  const auto visible = g.visibleCells(moved.items, model->scrollOffset.peek());
  bool listed = false;
  for (const auto& [item, rect] : visible) listed = listed || item.window.id == 191;
  EXPECT_TRUE(listed) << "the selected cell is a gesture target at the mirrored offset";
}

// Tall content makes at an open only the rows the box shows and a margin below them; the user's scroll
// makes the rows it brings into reach, and the accessibility tree still names every window.
TEST_F(SwitcherViewTest, AnOpenMakesTheRowsInReachOfTheBoxAndScrollingMakesMore) {
  show(session(200, 0), SwitcherPresentation::iconCells);
  const SwitcherGeometry& g = model->geometry.peek();
  const std::size_t columns = static_cast<std::size_t>(g.cells.columns);
  auto h = mount();
  // The titles made so far, one to a cell, counted without the lookups that make every cell.
  auto madeCells = [&] {
    std::size_t count = 0;
    std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
      count += n.view().implPointer() && n.view().typeName() == "Text";
      for (const auto& c : n.children()) walk(*c);
    };
    if (h->host().root()) walk(*h->host().root());
    return count;
  };
  const std::size_t shown = g.visibleCells(model->session.peek()->items, 0).size();
  const std::size_t atOpen = madeCells();
  EXPECT_GE(atOpen, shown);
  EXPECT_LE(atOpen, shown + 2 * columns) << "a row or two below the box at most";
  EXPECT_EQ(atOpen % columns, 0u) << "whole rows";

  h->scroll(inPanel(g.container).center(), 0, -300);
  h->settle();
  const std::size_t scrolled = madeCells();
  EXPECT_GT(scrolled, atOpen);
  EXPECT_LT(scrolled, 200u);

  const ui::AXElement tree = h->accessibility();
  for (int window : {1, 100, 200}) EXPECT_TRUE(tree.findByLabel("Window " + std::to_string(window))) << window;
}

TEST_F(SwitcherViewTest, HoverAndChoiceAreReportedByIdentity) {
  std::vector<SwitcherItem::ID> hovered, chosen;
  model->onHoverItem = [&](const SwitcherItem::ID& id) { hovered.push_back(id); };
  model->onChooseItem = [&](const SwitcherItem::ID& id) { chosen.push_back(id); };
  for (SwitcherPresentation presentation : {SwitcherPresentation::iconCells, SwitcherPresentation::windowCards}) {
    hovered.clear();
    chosen.clear();
    show(session(3, 0), presentation);
    auto h = mount();
    h->hover(h->find("Window 2"));
    h->exitMouse();
    EXPECT_EQ(hovered, (std::vector<SwitcherItem::ID>{{101, 2}})) << "entering only";
    h->click(h->find("Window 3"));
    EXPECT_EQ(chosen, (std::vector<SwitcherItem::ID>{{102, 3}}));
  }
}

TEST_F(SwitcherViewTest, LabelsNameTheApplicationTitleAndState) {
  SwitcherSession s;
  s.items = {item(100, 1, ""), item(100, 2, "Min"), item(101, 3, "Hid"), item(101, 4, "Both"), item(100, 5, "Entry")};
  s.items[1].window.isMinimized = true;
  s.items[2].window.isAppHidden = true;
  s.items[3].window.isMinimized = true;
  s.items[3].window.isAppHidden = true;
  s.items[4].isAppEntry = true;
  model->appNames.set({{100, "Alpha"}, {101, "Beta"}});
  for (SwitcherPresentation presentation : {SwitcherPresentation::iconCells, SwitcherPresentation::windowCards}) {
    show(s, presentation);
    auto h = mount();
    for (const char* label : {"Alpha, Untitled Window", "Alpha, Min, Minimized", "Beta, Hid, Hidden",
                              "Beta, Both, Minimized", "Entry"}) {
      EXPECT_TRUE(h->has(label)) << label << (presentation == SwitcherPresentation::iconCells ? " (icons)" : " (cards)");
    }
  }
}

TEST_F(SwitcherViewTest, AnIconCellAnnouncesTheGestureActionItWouldRun) {
  show(session(2, 0), SwitcherPresentation::iconCells);
  model->setIconCellGesture(ActionID{"layout.place.preset.leftHalf"}, {101, 2});
  auto h = mount();
  auto descriptor = actionViewDescriptor(ActionID{"layout.place.preset.leftHalf"});
  ASSERT_TRUE(descriptor);
  EXPECT_TRUE(h->has("Window 2, " + descriptor->accessibilityLabel));
  model->setIconCellGesture(ActionID{"layout.place.preset.nothingLikeThis"}, {101, 2});
  h->settle();
  EXPECT_TRUE(h->has("Window 2")) << "an unknown action adds nothing";
}

// Icons are stretched to the frames around them: 56 points in an icon cell, 14 in a card's title row.
TEST_F(SwitcherViewTest, IconsFillTheirFrames) {
  giveIcons();
  show(session(3, 1), SwitcherPresentation::iconCells);
  auto h = mount();
  ui::Bitmap picture = h->render();
  const Rect cell = h->find("Window 1").frame();
  // The icon is the top 56 points of the cell below its 10-point padding; its tile is 0.9 of it.
  const Rect tile = extentOf(picture, iconColour("com.example.app100"), cell);
  EXPECT_NEAR(tile.width(), 56 * 0.9, 1.5) << tile.width();
  EXPECT_NEAR(tile.midX(), cell.midX(), 1);
  EXPECT_NEAR(tile.midY(), cell.minY() + 10 + 28, 1);

  show(session(3, 1), SwitcherPresentation::windowCards);
  h = mount();
  picture = h->render();
  const Rect card = expectedCells()[0];
  const Rect title{card.minX(), card.minY(), card.width(), 6 + 14 + 3};
  const Rect small = extentOf(picture, iconColour("com.example.app100"), title);
  EXPECT_NEAR(small.width(), 14 * 0.9, 1) << "the title icon keeps to its 14 points";
  EXPECT_GE(small.minX(), card.minX() + 6 - 0.5) << "and to the card";
}

// A window's picture is fitted into its card and fills its miniature on the display, whatever the size
// it was captured at: its border shows at the edges.
TEST_F(SwitcherViewTest, ThumbnailsAreScaledIntoTheirPlaces) {
  giveIcons();
  show(session(2, 0), SwitcherPresentation::windowCards);
  const platform::Size slot = model->geometry.peek().grid.thumbnailSlot;
  model->images.set({{1u, thumbnail(1600, 1200)}});
  auto h = mount();
  ui::Bitmap picture = h->render();
  const Rect card = expectedCells()[0];
  const Rect border = extentOf(picture, kBorder, card);
  ASSERT_FALSE(border.isEmpty()) << "the picture's border is drawn";
  const double fitted = std::min(slot.width / 800, slot.height / 600);
  EXPECT_NEAR(border.width(), std::round(800 * fitted), 1.5);
  EXPECT_NEAR(border.height(), std::round(600 * fitted), 1.5);

  // On its display: a 720 x 450 window in the middle of the 1440 x 900 display takes half the miniature.
  DockCardWindowPlace place;
  place.display = {Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}};
  place.frame = Rect{360, 250, 720, 450};
  model->places.set({{1u, place}});
  h = mount();
  picture = h->render();
  const auto miniature = DockCardMiniature::make(place, slot);
  ASSERT_TRUE(miniature);
  const Rect shown = extentOf(picture, kBorder, card);
  ASSERT_FALSE(shown.isEmpty()) << "the miniature shows the picture, not the middle of it";
  EXPECT_NEAR(shown.width(), miniature->window.width(), 1.5);
  EXPECT_NEAR(shown.height(), miniature->window.height(), 1.5);
  EXPECT_FALSE(extentOf(picture, kInside, card).isEmpty());
}

// The cells stay mounted between sessions, and the next session shows exactly its own items: a renamed
// window under its new title, a new picture, no cell for a window that is gone, and no body evaluated for
// a cell whose content is unchanged.
// An open showing what the last one showed gets the grid it made then; anything that differs is drawn.
TEST_F(SwitcherViewTest, AReopenedGridShowsEveryChangeAndOtherwiseTheSamePicture) {
  auto samePixels = [](const ui::Bitmap& a, const ui::Bitmap& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const int stride = cairo_image_surface_get_stride(a.surface());
    return stride == cairo_image_surface_get_stride(b.surface()) &&
           std::memcmp(cairo_image_surface_get_data(a.surface()), cairo_image_surface_get_data(b.surface()),
                       static_cast<std::size_t>(stride) * a.pixelHeight()) == 0;
  };
  giveIcons();
  const SwitcherSession first = session(30, 1);
  show(first, SwitcherPresentation::iconCells);
  auto h = mount();
  const ui::Bitmap before = h->render();
  const Rect firstCell = expectedCells().at(0);
  auto reopen = [&](const SwitcherSession& s, const std::function<void()>& more) {
    model->reset();
    h->settle();
    show(s, SwitcherPresentation::iconCells);
    if (more) more();
    h->settle();
    h->finishAnimations();
    return h->render();
  };
  auto renamed = first;
  renamed.items[0].window.title = "Renamed";
  auto longer = first;
  longer.items.push_back(item(100, 31, "Window 31"));
  struct Case {
    const char* what;
    SwitcherSession session;
    std::function<void()> more;
    std::function<void(const ui::Bitmap&)> check;
  };
  const std::vector<Case> cases = {
      {"the selection moves", session(30, 2), {}, {}},
      {"a title changes", renamed, {}, [&](const ui::Bitmap&) { EXPECT_TRUE(h->findText("Renamed").exists()); }},
      {"one more window", longer, {}, [&](const ui::Bitmap&) { EXPECT_TRUE(h->findText("Window 31").exists()); }},
      {"an icon changes", first,
       [&] {
         auto icons = model->icons.peek();
         icons[100].bundleIdentifier = "com.example.other";
         model->icons.set(icons);
       },
       [&](const ui::Bitmap& picture) {
         EXPECT_FALSE(extentOf(picture, iconColour("com.example.other"), firstCell).isEmpty());
         giveIcons();
       }},
      {"a gesture shows on a cell", first,
       [&] { model->setIconCellGesture(ActionID{"layout.place.preset.leftHalf"}, first.items[0].id()); },
       [&](const ui::Bitmap&) { model->setIconCellGesture(std::nullopt, first.items[0].id()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::Bitmap changed = reopen(c.session, c.more);
    EXPECT_FALSE(samePixels(changed, before));
    if (c.check) c.check(changed);
    EXPECT_TRUE(samePixels(reopen(first, {}), before)) << "back as it was";
  }
}

TEST_F(SwitcherViewTest, TheNextSessionReusesOnlyTheCellsThatDidNotChange) {
  giveIcons();
  for (SwitcherPresentation presentation : {SwitcherPresentation::iconCells, SwitcherPresentation::windowCards}) {
    const char* name = presentation == SwitcherPresentation::iconCells ? "icons" : "cards";
    SwitcherSession first = session(30, 0);
    show(first, presentation);
    model->images.set({{1u, solid(0xFF0000FFu)}});
    auto h = mount();
    if (presentation == SwitcherPresentation::windowCards) {
      EXPECT_FALSE(extentOf(h->render(), kInside, expectedCells()[0]).isEmpty()) << "the first picture shows";
    }
    const std::uint64_t firstOpen = h->host().bodyEvaluations();

    model->reset();
    h->settle();
    EXPECT_LE(h->host().bodyEvaluations() - firstOpen, 3u) << name << ": only the panel and its grid look again while hidden";

    SwitcherSession next = first;
    next.items[1].window.title = "Renamed";
    next.items.erase(next.items.begin() + 3);  // "Window 4" closed
    const std::uint64_t beforeNext = h->host().bodyEvaluations();
    show(next, presentation);
    model->images.set({{1u, solid(0xFFFF0000u)}});
    h->settle();
    EXPECT_TRUE(h->has("Renamed")) << name;
    EXPECT_FALSE(h->findText("Window 2").exists()) << name << ": no old title";
    EXPECT_FALSE(h->findText("Window 4").exists()) << name << ": the closed window's cell is gone";
    for (const char* title : {"Window 1", "Window 3", "Window 5", "Window 30"}) EXPECT_TRUE(h->findText(title).exists()) << name;
    // Built again: the grid, the renamed cell, the one with the new picture (cards) and the cells that
    // moved into another row when Window 4 left.
    EXPECT_LT(h->host().bodyEvaluations() - beforeNext, firstOpen / 3) << name << ": unchanged cells are not built again";
    const auto cells = expectedCells();
    ASSERT_GE(cells.size(), 2u);
    if (presentation == SwitcherPresentation::windowCards) {
      const ui::Bitmap picture = h->render();
      EXPECT_FALSE(extentOf(picture, ui::RGBA{1, 0, 0, 1}, cells[0]).isEmpty()) << "the new picture shows";
      EXPECT_TRUE(extentOf(picture, kInside, cells[0]).isEmpty()) << "the old one does not";
    }
  }
}


// An open that shows what the last one showed draws the picture of then; one with another item selected
// or a window renamed shows that, as a panel mounted afresh draws it.
TEST_F(SwitcherViewTest, AnOpenLikeTheLastDrawsItsPictureAndAChangedOneShowsTheChange) {
  giveIcons();
  ui::KeptLayerCache::current().removeAll();
  const SwitcherSession first = session(30, 1);
  show(first, SwitcherPresentation::iconCells);
  auto h = mount();
  auto picture = [](ui::ViewHarness& harness) {
    harness.finishAnimations();
    return testing::bitmapBytes(harness.render());
  };
  const std::vector<unsigned char> shown = picture(*h);
  struct Change {
    const char* name;
    std::function<void(SwitcherSession&)> apply;
  };
  const Change changes[] = {
      {"the same", [](SwitcherSession&) {}},
      {"another selected", [](SwitcherSession& s) { s.selectedIndex = 2; }},
      {"renamed", [](SwitcherSession& s) { s.items[0].window.title = "Renamed"; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    model->reset();
    h->settle();
    SwitcherSession next = first;
    change.apply(next);
    show(next, SwitcherPresentation::iconCells);
    const std::vector<unsigned char> again = picture(*h);
    ui::KeptLayerCache::current().removeAll();
    auto fresh = mount();
    EXPECT_EQ(again, picture(*fresh));
    EXPECT_EQ(again == shown, std::string(change.name) == "the same");
  }
  ui::KeptLayerCache::current().removeAll();
}

}  // namespace
}  // namespace quillmere
