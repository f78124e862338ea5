// The switcher's view against its geometry: cells where the geometry puts them in both presentations,
// scrolling only when the content is taller than the box (the selection scrolled into view, the offset
// mirrored into the model), hover and choice reported by identity, and the cells' texts and labels.
#include "kit/switcher/SwitcherView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ViewHarness.h"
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

}  // namespace
}  // namespace quillmere
