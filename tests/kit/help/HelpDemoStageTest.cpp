// The help demos' stage and shared pieces: the window's sidebar and title bar, the key capsule's caption
// and size, the Dock's magnified icon, icon wrapping, the pointer's hot spot, the preview panel's size and
// highlight, the window stack's layers and the panel presence.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Node.h"
#include "kit/help/HelpDemoParts.h"
#include "kit/help/HelpDemoStage.h"

namespace quillmere {
namespace {

TEST(HelpDemoStagePieces, WindowDockAndIcons) {
  // The 48 is a threshold that has to be exceeded: 48 itself hides the sidebar and 48.5 shows it.
  const HelpDemoWindow window{platform::ui::Color::accent(), true, 48};
  EXPECT_FALSE(window.showsSidebar(48));
  EXPECT_TRUE(window.showsSidebar(48.5));
  EXPECT_EQ(HelpDemoWindow::titleBarHeight(8), 8);
  EXPECT_EQ(HelpDemoWindow::titleBarHeight(10), 10);
  EXPECT_EQ(HelpDemoWindow::titleBarHeight(60), 10);

  const HelpDemoDock dock{5, HelpDemoDock::Highlight{2, 1}, 16};
  // The highlight names icon 2 at full strength, which enlarges it to 1.2. Its neighbour stays at
  // 1, and so does icon 2 itself once the strength is 0.
  EXPECT_DOUBLE_EQ(dock.iconScale(2), 1.2);
  EXPECT_EQ(dock.iconScale(1), 1);
  EXPECT_EQ((HelpDemoDock{5, HelpDemoDock::Highlight{2, 0}, 16}.iconScale(2)), 1);
  EXPECT_EQ(dock.size(), (platform::Size{98, 22}));

  // Five icons wrap in both directions. In C++ -1 % 5 is -1, so a plain remainder would give an
  // index outside the list here instead of 4.
  EXPECT_EQ(HelpDemoStage::wrappedIconIndex(-1), 4);
  EXPECT_EQ(HelpDemoStage::wrappedIconIndex(6), 1);
  EXPECT_EQ(HelpDemoStage::wrappedIconIndex(7), 2);
  EXPECT_EQ(HelpDemoStage::appIcons().size(), 5u);
}

TEST(HelpDemoStagePieces, KeyCapsule) {
  using HUD = HelpDemoShortcutHUD;
  EXPECT_EQ(HUD::modifierName("\u2303"), "control");
  EXPECT_EQ(HUD::modifierName("\u2325"), "option");
  EXPECT_EQ(HUD::modifierName("\u2318"), "command");
  EXPECT_EQ(HUD::modifierName("\u21E7"), "shift");
  EXPECT_FALSE(HUD::modifierName("K"));
  // A single modifier gets a caption. A second key removes it, and a single letter has no modifier
  // name to show.
  EXPECT_EQ(HUD::caption({{"\u2318", true}}), "command");
  EXPECT_FALSE(HUD::caption({{"\u2318", true}, {"K", false}}));
  EXPECT_FALSE(HUD::caption({{"K", true}}));
  EXPECT_EQ(HUD::size({}), (platform::Size{16, 20}));
  // A lone modifier makes room for its name; the size is whole points plus the padding.
  const platform::Size lone = HUD::size({"\u2318"});
  const platform::Size withKey = HUD::size({"\u2318", "K"});
  EXPECT_EQ(lone.height, 20);
  EXPECT_EQ(lone.width, std::ceil(lone.width));
  EXPECT_GT(lone.width, withKey.width - 1);
}

TEST(HelpDemoStagePieces, PointerHotSpotLandsOnThePlacedPoint) {
  for (auto kind : {HelpDemoPointer::Kind::arrow, HelpDemoPointer::Kind::closedHand, HelpDemoPointer::Kind::resizeLeftRight}) {
    const HelpDemoPointer pointer{kind, 0.75};
    const auto image = HelpDemoPointer::image(kind);
    const platform::Point origin = pointer.imageOrigin();
    // The origin has to be minus the scaled hot spot: a hot spot at x 4 drawn at 0.75 needs an
    // origin of -3 to fall on 0.
    EXPECT_DOUBLE_EQ(origin.x + image.hotSpot.x * 0.75, 0);
    EXPECT_DOUBLE_EQ(origin.y + image.hotSpot.y * 0.75, 0);
  }
}

TEST(HelpDemoParts, PanelCardsStackAndPresence) {
  const HelpDemoPreviewCard card{{60, 38}, HelpDemoPreviewCard::AppIcon{1}, 1, platform::ui::Color::accent(), 1, {0, 0, 1, 1}, 48, 1, false};
  EXPECT_EQ(card.cellSize(), (platform::Size{66, 54}));
  const HelpDemoPreviewPanel panel{{60, 38}, {card, card, card}, 1, 1};
  // Three cells of 66 make 198 and the panel adds 5 on each side, giving 208; the height is 54
  // plus the same 10.
  EXPECT_EQ(panel.size(), (platform::Size{208, 64}));
  EXPECT_EQ(panel.highlightOrigin(), (platform::Point{71, 5}));
  // A highlight between two cells moves in proportion: 5 + 0.5 * 66 = 38, against 5 + 66 = 71 for
  // cell 1.
  EXPECT_EQ((HelpDemoPreviewPanel{{60, 38}, {card, card}, 0.5, 1}.highlightOrigin()), (platform::Point{38, 5}));

  HelpDemoPreviewCard scaled = card;
  scaled.windowScale = 0.5;
  // Half the scale doubles the layout size, 60 / 0.5 = 120, while the rectangle below stays 60 by
  // 38.
  EXPECT_EQ(scaled.windowLayoutSize(), (platform::Size{120, 76}));
  EXPECT_EQ(scaled.windowRect(), (platform::Rect{0, 0, 60, 38}));

  const HelpDemoWindowStack stack{{{0, 0, 10, 10}, {5, 5, 10, 10}, {8, 8, 10, 10}}, {}, 1, 0};
  // The chosen index moves to the end and the others keep their order.
  EXPECT_EQ(stack.order(0), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(stack.order(1), (std::vector<int>{0, 2, 1}));
  EXPECT_FALSE(stack.drawsRaisedLayer());

  // At full presence there is no scale at all rather than 1. Below that it runs linearly from 0.9,
  // so 0.5 gives 0.9 + 0.5 * 0.1 = 0.95.
  EXPECT_FALSE((HelpDemoPanelPresence{1, 0.9, {}}.scale()));
  EXPECT_DOUBLE_EQ(*(HelpDemoPanelPresence{0.5, 0.9, {}}.scale()), 0.95);
  EXPECT_DOUBLE_EQ(*(HelpDemoPanelPresence{0, 0.9, {}}.scale()), 0.9);
}

}  // namespace
}  // namespace quillmere

#include "kit/help/HelpDemoThumbnail.h"

namespace quillmere {
namespace {

TEST(HelpDemoThumbnailFit, ScalesTheCanvasIntoTheBox) {
  struct Case {
    platform::Size canvas, box;
    double scale;
    platform::Rect frame;
  };
  // The smaller of the two side ratios wins and the leftover is split evenly. For 384 by 136 in
  // 240 by 150 that is min(0.625, 1.10), so the height is 85 and the top gap 65 / 2 = 32.5.
  const std::vector<Case> cases{
      {{240, 150}, {120, 75}, 0.5, {0, 0, 120, 75}},
      {{240, 150}, {100, 100}, 100.0 / 240, {0, (100 - 62.5) / 2.0, 100, 62.5}},
      {{384, 136}, {240, 150}, 0.625, {0, (150 - 85) / 2.0, 240, 85}},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(HelpDemoThumbnail::scale(c.canvas, c.box), c.scale);
    const platform::Rect f = HelpDemoThumbnail::demoFrame(c.canvas, c.box);
    EXPECT_NEAR(f.origin.x, c.frame.origin.x, 1e-9);
    EXPECT_NEAR(f.origin.y, c.frame.origin.y, 1e-9);
    EXPECT_NEAR(f.size.width, c.frame.size.width, 1e-9);
    EXPECT_NEAR(f.size.height, c.frame.size.height, 1e-9);
  }
}

}  // namespace
}  // namespace quillmere
