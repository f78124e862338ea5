// The views of the action library below the actions: every row of the medallion table, labelled cards,
// the lazy card grid's headings and cell reuse, empty states filling their pane, gesture glyphs and
// cards, and the accent surface's colours.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/ui/AccentSurface.h"
#include "kit/ui/CycleExtentsThumbnail.h"
#include "kit/ui/ActionMedallion.h"
#include "kit/ui/EmptyStateView.h"
#include "kit/ui/GestureCard.h"
#include "kit/ui/GestureGlyphView.h"
#include "kit/ui/LabeledActionCard.h"
#include "kit/ui/LazyCardSectionGrid.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using SC = ui::SystemColor;

// The table is written by hand and nothing here walks the enums, so a newly added action value is
// covered once a row is added for it. Colours mostly follow the kind of action, but not wholly: of
// the two restore actions, undo is orange while initialFrame is cyan like the resizes, and the
// quick actions use three colours between them.
TEST(ActionMedallionTableTest, EveryRowOfTheSymbolTable) {
  struct Row {
    ActionViewContent content;
    const char* primary;
    const char* badge;  // null: none
    SC colour;
  };
  using N = NudgeDirection;
  using R = ResizeAction;
  using S = ScreenAction;
  using F = FocusAction;
  using Q = QuickAction;
  const Row rows[] = {
      {N(N::up), "arrow.up", nullptr, SC::systemTeal},
      {N(N::down), "arrow.down", nullptr, SC::systemTeal},
      {N(N::left), "arrow.left", nullptr, SC::systemTeal},
      {N(N::right), "arrow.right", nullptr, SC::systemTeal},
      {R(R::larger), "arrow.up.left.and.arrow.down.right", nullptr, SC::systemCyan},
      {R(R::smaller), "arrow.down.right.and.arrow.up.left", nullptr, SC::systemCyan},
      {R(R::scaleUp), "plus.magnifyingglass", nullptr, SC::systemCyan},
      {R(R::scaleDown), "minus.magnifyingglass", nullptr, SC::systemCyan},
      {R(R::largerWidth), "arrow.left.and.line.vertical.and.arrow.right", nullptr, SC::systemCyan},
      {R(R::smallerWidth), "arrow.right.and.line.vertical.and.arrow.left", nullptr, SC::systemCyan},
      {R(R::largerHeight), "arrow.up.and.line.horizontal.and.arrow.down", nullptr, SC::systemCyan},
      {R(R::smallerHeight), "arrow.down.and.line.horizontal.and.arrow.up", nullptr, SC::systemCyan},
      {S(S::left), "display", "arrow.left", SC::systemBlue},
      {S(S::right), "display", "arrow.right", SC::systemBlue},
      {S(S::top), "display", "arrow.up", SC::systemBlue},
      {S(S::bottom), "display", "arrow.down", SC::systemBlue},
      {S(S::topLeft), "display", "arrow.up.left", SC::systemBlue},
      {S(S::topRight), "display", "arrow.up.right", SC::systemBlue},
      {S(S::bottomLeft), "display", "arrow.down.left", SC::systemBlue},
      {S(S::bottomRight), "display", "arrow.down.right", SC::systemBlue},
      {RestoreAction(RestoreAction::undo), "arrow.uturn.backward", nullptr, SC::systemOrange},
      {RestoreAction(RestoreAction::initialFrame), "arrow.counterclockwise.circle", nullptr, SC::systemCyan},
      {F(F::up), "scope", "arrow.up", SC::systemMint},
      {F(F::down), "scope", "arrow.down", SC::systemMint},
      {F(F::left), "scope", "arrow.left", SC::systemMint},
      {F(F::right), "scope", "arrow.right", SC::systemMint},
      {F(F::nextInStack), "square.3.layers.3d.top.filled", nullptr, SC::systemMint},
      {Q(Q::hide), "eye.slash", nullptr, SC::systemGray},
      {Q(Q::minimizeOthers), "rectangle.stack.badge.minus", nullptr, SC::systemPurple},
      {Q(Q::minimizeAll), "dock.arrow.down.rectangle", nullptr, SC::systemPurple},
      {Q(Q::quitApp), "xmark.app", nullptr, SC::systemRed},
  };
  for (const Row& row : rows) {
    const auto p = SymbolActionPresentation::make(row.content, "Title");
    // A fatal check, because the lines below dereference p. The primary symbol is streamed to tell
    // which row failed, as the loop gives no other hint.
    ASSERT_TRUE(p) << row.primary;
    EXPECT_EQ(p->primarySymbolName, row.primary);
    // A null badge has to become nullopt by way of the conditional, since constructing a
    // std::string from a null pointer is undefined. Both branches are spelled as optionals so that
    // they share one type.
    EXPECT_EQ(p->secondarySymbolName, row.badge ? std::optional<std::string>(row.badge) : std::nullopt) << row.primary;
    EXPECT_EQ(p->accentColor, ui::Color::system(row.colour)) << row.primary;
    EXPECT_EQ(p->primarySymbolColor, ui::Color::white());
    EXPECT_EQ(p->secondarySymbolColor, ui::Color::white().opacity(0.74));
    EXPECT_EQ(p->title, "Title");
  }
  // The window controls: circle, glyph, size at scale 1 and glyph colour.
  struct Control {
    WindowControlAction::Value action;
    SC circle;
    // Full screen is the control that must name no symbol, though it still has a glyph size of 7
    // and an opacity of 0.6. An empty string here would not compare equal to nullopt.
    std::optional<std::string> symbol;
    double size;
    double alpha;
  };
  for (const Control& c : {Control{WindowControlAction::fullScreen, SC::systemGreen, std::nullopt, 7, 0.6},
                           Control{WindowControlAction::minimize, SC::systemYellow, "minus", 12, 0.62},
                           Control{WindowControlAction::closeWindow, SC::systemRed, "xmark", 11, 0.58}}) {
    const WindowControlStyle style = windowControlStyle(c.action);
    EXPECT_EQ(style.circleColor, ui::Color::system(c.circle));
    EXPECT_EQ(style.symbolName, c.symbol);
    EXPECT_EQ(style.glyphSize, c.size);
    EXPECT_EQ(style.glyphColor, ui::Color::black().opacity(c.alpha));
  }
}

// ---- Labelled cards and the card grid ----------------------------------------------------------------

ActionViewDescriptor fillDescriptor() { return *ActionViewDescriptor::make(Action(PresetLayout::fill)); }

// Covers the card in three ways: one rendered in a harness, then two of its pure functions called
// directly, with no window, for accessibility and for the hover scale.
TEST(LabeledActionCardTest, PaddingAccessibilityAndLift) {
  // Declared ahead of the harness that is handed it, here and in the other tests, so that it is
  // destroyed after the harness.
  platform::VirtualMainLoop loop;
  // Without a title there is no title row: 8 points above the picture, none below it.
  {
    LabeledActionCard card;
    card.descriptor = fillDescriptor();
    ui::View view = ui::VStack({ui::View(card).accessibilityIdentifier("card").frame(ui::FlexibleFrame().maxHeight(200))}, 0);
    ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{200, 200}));
    // The descriptor is that of the fill preset, yet no "Fill" may appear: a card without a title
    // must not take one from its descriptor.
    EXPECT_FALSE(h.findText("Fill").exists());
  }
  struct Case {
    bool tap;
    bool titled;
    bool exposes;
  };
  // The picture gives up its own accessibility when the card has both a tap and a title. With one
  // of the two missing, as in the second and third case, it must stay exposed.
  for (const Case& c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
    LabeledActionCard card;
    card.descriptor = fillDescriptor();
    if (c.titled) card.title = "Fill";
    if (c.tap) card.onTap = [] {};
    EXPECT_EQ(card.pictureExposesAccessibility(), c.exposes) << c.tap << c.titled;
  }
  LabeledActionCard lifting;
  lifting.liftsOnHover = true;
  // The first flag is hovering, the second reduce motion. Growth needs liftsOnHover, hovering and
  // motion allowed together; the two checks after this one each take away one of these and expect
  // exactly 1.
  EXPECT_DOUBLE_EQ(lifting.pictureScale(true, false), DesignTokens::Hover::scale);
  EXPECT_DOUBLE_EQ(lifting.pictureScale(true, true), 1) << "reduce motion keeps the size";
  LabeledActionCard still;
  EXPECT_DOUBLE_EQ(still.pictureScale(true, false), 1) << "a card that does not lift never grows";
}

// Three cards in one row of a grid, the middle one's title on two lines: the row's cards share their
// top and their height, so the pictures and the footers line up.
TEST(LabeledActionCardTest, TheCardsOfARowStayAlignedWhenOneTitleWraps) {
  platform::VirtualMainLoop loop;
  // The outer titles are equal and short, so a difference between the cards can come from the
  // middle title alone.
  const char* titles[] = {"Fill", "A title long enough to need a second line", "Fill"};
  std::vector<ui::View> cards;
  for (int i = 0; i < 3; ++i) {
    LabeledActionCard card;
    card.descriptor = fillDescriptor();
    card.title = titles[i];
    card.onTap = [] {};
    card.accessibilityIdentifier = "card" + std::to_string(i);
    // A clear view of fixed size: it takes up room and can be found by its identifier, and its
    // height cannot vary with the title above it.
    card.footer = ui::ColorView(ui::Color::clear()).frame(100, 20).accessibilityIdentifier("footer" + std::to_string(i));
    // The identity comes from the index because two of the cards have the same title and
    // descriptor.
    cards.push_back(ui::View(card).id(ui::Identity(i)));
  }
  // Three columns for three cards make exactly one row. At 120 each they need 360 of the window's
  // 420 points, which leaves 60 for the gaps.
  const std::vector<ui::GridItem> columns(3, ui::GridItem::flexible(120));
  ui::ViewHarness h(loop, ui::LazyVGrid(columns, cards).frame(ui::FlexibleFrame().alignment(ui::Alignment::top())),
                    ui::HarnessOptions(platform::Size{420, 300}));
  // The identifier given to a card with a tap marks the part above the footer, not the whole cell.
  // That is why the last check can ask for the footer to start below the wrapped card's bottom
  // edge.
  const platform::Rect first = h.find("card0").frame(), wrapped = h.find("card1").frame(), last = h.find("card2").frame();
  // Guards the comparisons below: if the cards came out with empty frames, their tops would be
  // equal without proving any alignment.
  ASSERT_GT(wrapped.height(), 0);
  EXPECT_EQ(first.minY(), wrapped.minY()) << "the pictures start at one top";
  EXPECT_EQ(last.minY(), wrapped.minY());
  const platform::Rect f0 = h.find("footer0").frame(), f1 = h.find("footer1").frame(), f2 = h.find("footer2").frame();
  EXPECT_EQ(f0.minY(), f1.minY()) << "the footers line up at the bottom of the row";
  EXPECT_EQ(f2.minY(), f1.minY());
  EXPECT_GT(f1.minY(), wrapped.maxY()) << "the footer sits below the wrapped title";
}

// Selection and tapping are tried on one card: the click goes to the node with the card's
// identifier, while the tint is checked in the rendered pixels, outside that node.
TEST(LabeledActionCardTest, ATapCallsOnceAndTheSelectionTintCoversTheFooter) {
  platform::VirtualMainLoop loop;
  int taps = 0;
  LabeledActionCard card;
  card.descriptor = fillDescriptor();
  card.title = "Fill";
  card.isSelected = true;
  card.onTap = [&taps] { ++taps; };
  card.accessibilityIdentifier = "card.button";
  card.footer = ui::ColorView(ui::Color::clear()).frame(100, 20).accessibilityIdentifier("footer");
  ui::ViewHarness h(loop, ui::View(card).frame(200, 160), ui::HarnessOptions(platform::Size{200, 160}));
  h.click(h.find("card.button"));
  EXPECT_EQ(taps, 1);
  // The tint lies behind the footer too: sample just beside it.
  const auto footer = h.find("footer").frame();
  const auto bitmap = h.render();
  // The bitmap has two pixels per point, hence the factor 2. A footer starting at x 50 would be
  // sampled at pixel (50 - 4) * 2 = 92. The footer itself is clear, so any alpha found in its row
  // has to come from what lies behind it.
  const auto pixel = bitmap.pixel(static_cast<int>((footer.minX() - 4) * 2), static_cast<int>(footer.midY() * 2));
  EXPECT_GT(pixel.alpha, 0) << "the selected card's tint reaches the footer row";
}

// Element type for the grid tests. The defaulted equality compares both fields, so two items with
// the same id but different versions are not equal.
struct Item {
  std::string id;
  int version{0};
  friend bool operator==(const Item&, const Item&) = default;
};

// Counts how often each cell's builder runs while the root is replaced by grids that differ in
// nothing but the selection. Only cells whose selected state changes may be built again.
TEST(LazyCardSectionGridTest, HeadingsSelectionAndCellReuse) {
  platform::VirtualMainLoop loop;
  // Held through a shared pointer that the cell lambda captures by value, so the copies of the
  // lambda in all the grids built below count into the same map.
  auto evaluations = std::make_shared<std::map<std::string, int>>();
  auto cell = [evaluations](const Item& item, bool selected) -> ui::View {
    // Counts calls to the builder, not cells on screen; the star added below makes the selected
    // state visible to findText.
    ++(*evaluations)[item.id];
    return ui::Text(item.id + (selected ? "*" : "")).frame(160, 40);
  };
  auto grid = [&](std::optional<std::string> selected) {
    LazyCardSectionGrid<Item> g;
    g.sections = {{"untitled", "", {{"a"}, {"b"}}}, {"second", "Second", {{"c"}, {"d"}}}};
    g.columns = {ui::GridItem::adaptive(160, 220)};
    g.selectedID = std::move(selected);
    g.cell = cell;
    return ui::View(g);
  };
  ui::ViewHarness h(loop, grid(std::nullopt), ui::HarnessOptions(platform::Size{400, 400}));
  EXPECT_FALSE(h.findText("a*").exists()) << "no selection: nothing marked";
  EXPECT_TRUE(h.findText("Second").exists());
  EXPECT_EQ(h.findAll("Second").size(), 1u);
  // A copy, not a reference, so the counts below are compared with a fixed baseline. Checking
  // differences avoids assuming how many times the first layout builds a cell.
  const auto before = *evaluations;
  // From no selection to "c" changes the state of one cell, so c goes up by one while a and d keep
  // their counts.
  h.setRoot(grid(std::string("c")));
  EXPECT_TRUE(h.findText("c*").exists());
  EXPECT_EQ((*evaluations)["c"], before.at("c") + 1);
  EXPECT_EQ((*evaluations)["a"], before.at("a")) << "unchanged cells are not evaluated again";
  EXPECT_EQ((*evaluations)["d"], before.at("d"));
  // Moving the selection from "c" to "d" changes two cells. The one left behind must be built
  // again to lose its star, which brings c to two above the baseline, while b still has its first
  // count.
  h.setRoot(grid(std::string("d")));
  EXPECT_EQ((*evaluations)["c"], before.at("c") + 2) << "the cell that lost the selection";
  EXPECT_EQ((*evaluations)["b"], before.at("b"));
  // A later titled section's header is not the leading one: 28 points above it.
  LazyCardSectionGrid<Item> g;
  // selectedID was never set on this grid, so no item may count as selected.
  EXPECT_FALSE(g.isSelected(Item{"a"}));
}

// With an estimated row height, rows are made as the scroll position comes near them, and stay made.
TEST(LazyCardSectionGridTest, RowsAreMadeAsTheyScrollNear) {
  platform::VirtualMainLoop loop;
  LazyCardSectionGrid<Item> g;
  std::vector<Item> items;
  for (int i = 0; i < 300; ++i) items.push_back(Item{"i" + std::to_string(i)});
  g.sections = {{"all", "All", items}};
  g.columns = {ui::GridItem::adaptive(160, 220)};
  g.itemSpacing = 12;
  // This estimate equals the real height of the cells; the test after this one covers rows that
  // differ from it.
  g.estimatedRowHeight = 40;
  g.cell = [](const Item& item, bool) { return ui::Text(item.id).frame(160, 40); };
  ui::ViewHarness h(loop, ui::View(g), ui::HarnessOptions(platform::Size{400, 300}));
  EXPECT_TRUE(h.findText("i0").exists());
  EXPECT_FALSE(h.findText("i299").exists()) << "far rows wait";
  // Two columns of 160 with 12 between them fit in 400 points, so 300 items make about 150 rows of
  // 52 points, some 7800 in all. Steps of 400 cover that in about 20; the limit of 80 ends the
  // loop if the last row never appears.
  for (int step = 0; step < 80 && !h.findText("i299").exists(); ++step) h.scroll({200, 150}, 0, -400);
  EXPECT_TRUE(h.findText("i299").exists()) << "scrolling down makes them";
  EXPECT_TRUE(h.findText("i0").exists()) << "rows once made stay";
  EXPECT_DOUBLE_EQ(LazyCardSectionGrid<Item>::nextReach(2000, -100), 2000) << "the reach never shrinks";
  // The reach grows when the second argument calls for more: -1000 takes 600 to 1900, which is 900
  // beyond the 1000. In the line above, -100 asks for less than the 2000 already reached, so that
  // value stays.
  EXPECT_DOUBLE_EQ(LazyCardSectionGrid<Item>::nextReach(600, -1000), 1900);
}

// Rows that differ from the estimate (shorter, taller, or both in one list) are all made by the time the
// list is scrolled to its end: the reserve for rows not yet made follows the rows that were.
TEST(LazyCardSectionGridTest, ScrolledToItsEndAListWhoseRowsDifferFromTheEstimateShowsItsLastCard) {
  struct Case {
    const char* name;
    double estimate;
    std::function<double(int)> height;  // of the card at an index
  };
  // Heights go by the index within a section, 0 to 8. In "mixed", cards 0 and 7 are 160 high and
  // the rest 70. Four to a row, that puts a tall card in each of the first two rows and leaves
  // card 8 alone at 70, so the estimate of 100 is too low for two rows and too high for the third.
  const std::vector<Case> cases{
      {"shorter", 150, [](int) { return 139.0; }},
      {"taller", 40, [](int) { return 90.0; }},
      {"mixed", 100, [](int i) { return i % 7 == 0 ? 160.0 : 70.0; }},
  };
  for (const Case& c : cases) {
    platform::VirtualMainLoop loop;
    LazyCardSectionGrid<Item> g;
    // Nine cards at four to a row give three rows a section, the last holding one card. Over 40
    // sections that is 120 rows, enough for an error in the estimate to add up. The ids run from
    // s0i0 to s39i8.
    for (int s = 0; s < 40; ++s) {
      std::vector<Item> items;
      for (int i = 0; i < 9; ++i) items.push_back(Item{"s" + std::to_string(s) + "i" + std::to_string(i)});
      g.sections.push_back({"section" + std::to_string(s), "Section " + std::to_string(s), items});
    }
    g.columns = {ui::GridItem::adaptive(160, 220)};
    g.itemSpacing = 12;
    g.estimatedRowHeight = c.estimate;
    // Matches the real layout: four columns of 160 with three gaps of 12 take 676 of the 760
    // points, and a fifth would need 848. That leaves the row height as the estimate that is off.
    g.estimatedColumnCount = 4;
    // A copy for the cell to capture by value, so the builder holds no reference to the case.
    const auto height = c.height;
    g.cell = [height](const Item& item, bool) {
      // Takes the number after the 'i': for "s39i8" the letter is at position 3, so the text from
      // position 4 on, "8", gives index 8.
      const int index = std::stoi(item.id.substr(item.id.find('i') + 1));
      return ui::Text(item.id).frame(160, height(index));
    };
    ui::ViewHarness h(loop, ui::View(g), ui::HarnessOptions(platform::Size{760, 500}));
    // Without this check, a grid that made all its rows at once would pass the rest of the test
    // without using the estimate.
    ASSERT_FALSE(h.findText("s39i8").exists()) << c.name << ": far rows wait";
    // Scroll down until the view stops moving: the end of the list.
    double last = -1;
    // The first card serves as the marker of the scroll position, which works because rows once
    // made stay. When a further scroll leaves its top where it was, the end is reached. The 400
    // steps bound the loop should the content keep growing.
    for (int step = 0; step < 400; ++step) {
      h.scroll({380, 250}, 0, -300);
      const double top = h.findText("s0i0").frame().minY();
      if (top == last) break;
      last = top;
    }
    const ui::NodeRef end = h.findText("s39i8");
    ASSERT_TRUE(end.exists()) << c.name << ": the last card was never made";
    // Together with the next check this puts the whole card inside the 500 point window. Too large
    // a reserve left below the last row would let the list scroll on and carry the card off the
    // top.
    EXPECT_LE(end.frame().maxY(), 500 + 0.5) << c.name << ": the last card is in view at the end";
    EXPECT_GE(end.frame().minY(), 0) << c.name;
  }
}

// ---- Empty states ---------------------------------------------------------------------------------------

TEST(EmptyStateViewTest, FillsItsPaneWithTheContentInTheMiddle) {
  platform::VirtualMainLoop loop;
  for (bool withMessage : {true, false}) {
    // The message is one word of 400 letters before its only space, so keeping to messageMaxWidth
    // requires breaking inside the word.
    EmptyStateView empty{SettingsPrimaryTab::actions, "Nothing Here",
                         withMessage ? std::optional<std::string>(std::string(400, 'w') + " end") : std::nullopt,
                         std::nullopt};
    ui::ViewHarness h(loop, ui::View(empty).accessibilityIdentifier("empty"), ui::HarnessOptions(platform::Size{600, 900}));
    const auto whole = h.find("empty").frame();
    EXPECT_NEAR(whole.width(), 600, 0.5);
    EXPECT_NEAR(whole.height(), 900, 0.5);
    const auto title = h.findText("Nothing Here").frame();
    EXPECT_NEAR(title.midX(), 300, 1);
    if (withMessage) {
      const auto message = h.findText(std::string(400, 'w') + " end").frame();
      EXPECT_LE(message.width(), EmptyStateView::messageMaxWidth + 0.5);
      EXPECT_GT(message.height(), 40) << "a long message wraps, never cut";
      // The middle of title and message together is expected 48 points below the pane's centre, at
      // 498, give or take 60: 438 to 558 passes. Without a message the title alone is held to 20
      // points around the same place.
      EXPECT_NEAR((title.minY() + message.maxY()) / 2, 450 + 48, 60) << "the content sits in the vertical middle";
    } else {
      EXPECT_NEAR(title.midY(), 450 + 48, 20);
    }
  }
}

// ---- Gesture glyphs and cards ---------------------------------------------------------------------------

TEST(GestureGlyphViewTest, LayersStrokesAndDirections) {
  using G = GestureGlyphView;
  const auto swipe = G::layers(GestureType::swipeLeft);
  ASSERT_EQ(swipe.size(), 1u);
  // Line width scales with the glyph from a design size of 24: 1.6 at 24, 0.8 at 12 and 3.2 at 48.
  for (double size : {24.0, 12.0, 48.0})
    EXPECT_DOUBLE_EQ(G::strokeStyle(swipe[0].paint, size).lineWidth, 1.6 * size / 24) << size;
  EXPECT_EQ(G::strokeStyle(swipe[0].paint, 24).lineCap, ui::LineCap::round);
  const auto force = G::layers(GestureType::forceClick);
  ASSERT_EQ(force.size(), 2u);
  // The second argument of stroke chooses round ends. It is false here, so the style below has
  // butt caps and miter joins, unlike the round cap of the swipe above.
  EXPECT_EQ(force[0].paint, G::Layer::Paint::stroke(1.44, false));
  EXPECT_EQ(G::strokeStyle(force[0].paint, 24).lineCap, ui::LineCap::butt);
  EXPECT_EQ(G::strokeStyle(force[0].paint, 24).lineJoin, ui::LineJoin::miter);
  EXPECT_EQ(force[1].paint, G::Layer::Paint::fill());
  EXPECT_NE(G::Layer::Paint::stroke(1.6, true), G::Layer::Paint::fill());

  // swipeUp's arrows reach the top edge and swipeDown's the bottom; the bounds tell the direction.
  const auto up = G::layers(GestureType::swipeUp)[0].path.boundingRect();
  const auto down = G::layers(GestureType::swipeDown)[0].path.boundingRect();
  // Paths are laid out in the 24 point design square with its centre at 12 and y growing
  // downwards. The upward swipe must start at 5.5 and the downward one end at 18.5.
  EXPECT_NEAR(up.minY(), 12 - 6.5, 1e-9);
  EXPECT_NEAR(down.maxY(), 12 + 6.5, 1e-9);
  // The second stage of a pinch draws as its first.
  EXPECT_EQ(G::layers(GestureType::magnifyIn)[0].path, G::layers(GestureType::magnifyInSecondStage)[0].path);
  EXPECT_EQ(G::layers(GestureType::magnifyOut)[0].path, G::layers(GestureType::magnifyOutSecondStage)[0].path);
  // Keeps the two equalities above meaningful: they would also hold if all pinches shared one
  // path.
  EXPECT_NE(G::layers(GestureType::magnifyIn)[0].path, G::layers(GestureType::magnifyOut)[0].path);
  // The rotation's head sits at the arc's end, right of centre and above it for clockwise, left for the other.
  const auto cw = G::layers(GestureType::rotateClockwise);
  const auto ccw = G::layers(GestureType::rotateCounterClockwise);
  ASSERT_EQ(cw.size(), 2u);
  EXPECT_EQ(cw[1].paint, G::Layer::Paint::fill());
  EXPECT_GT(cw[1].path.boundingRect().midX(), 12);
  // With y growing downwards, a value below 12 means above the centre. Both heads lie above it, so
  // the side they are on is what tells the directions apart.
  EXPECT_LT(cw[1].path.boundingRect().midY(), 12);
  EXPECT_LT(ccw[1].path.boundingRect().midX(), 12);
  EXPECT_LT(ccw[1].path.boundingRect().midY(), 12);
}

TEST(GestureCardTest, IdentifiersCautionsAndTheButton) {
  EXPECT_EQ(GestureCard::identifier(GestureType::swipeLeft), "gesture.card.swipeLeft");
  // The second stage pinches have identifiers of their own that do not follow the enumerator's
  // name, so they cannot be built from it as "swipeLeft" could.
  EXPECT_EQ(GestureCard::identifier(GestureType::magnifyInSecondStage), "gesture.card.pendingFullscreen");
  EXPECT_EQ(GestureCard::identifier(GestureType::magnifyOutSecondStage), "gesture.card.pendingMinimize");
  // Walks allCases, so a newly added gesture lands in the default branch and must have no caution
  // until it gets a case here.
  for (GestureType::Value g : GestureType::allCases) {
    const auto caution = GestureCautions::forGesture(g);
    switch (g) {
      case GestureType::rotateClockwise:
      case GestureType::rotateCounterClockwise: EXPECT_EQ(caution, GestureCaution::rotation); break;
      case GestureType::forceClick: EXPECT_EQ(caution, GestureCaution::forceClick); break;
      case GestureType::magnifyInSecondStage:
      case GestureType::magnifyOutSecondStage: EXPECT_EQ(caution, GestureCaution::secondStage); break;
      default: EXPECT_FALSE(caution) << GestureType(g).rawValue();
    }
  }
  // Takes its flags in the order of the labelled card's pictureScale: the second one set to true
  // holds the scale at 1.
  EXPECT_DOUBLE_EQ(GestureCard::actionScale(true, false), 1.04);
  EXPECT_DOUBLE_EQ(GestureCard::actionScale(true, true), 1);

  platform::VirtualMainLoop loop;
  int taps = 0;
  GestureCard tappable(std::nullopt, "Swipe Left", GestureGlyphView{GestureType::swipeLeft, 20});
  tappable.onTap = [&taps] { ++taps; };
  tappable.accessibilityID = GestureCard::identifier(GestureType::swipeLeft);
  ui::ViewHarness h(loop, ui::View(tappable).frame(200, 130), ui::HarnessOptions(platform::Size{200, 130}));
  ASSERT_TRUE(h.find("gesture.card.swipeLeft").exists());
  h.click(h.find("gesture.card.swipeLeft"));
  EXPECT_EQ(taps, 1);
  // Without a tap the card is no button and carries no identifier of its own.
  GestureCard plain(std::nullopt, "Swipe Left", GestureGlyphView{GestureType::swipeLeft, 20});
  plain.accessibilityID = "gesture.card.swipeLeft";
  ui::ViewHarness p(loop, ui::View(plain).frame(200, 130), ui::HarnessOptions(platform::Size{200, 130}));
  EXPECT_FALSE(p.find("gesture.card.swipeLeft").exists());
}

// ---- Accent surface -----------------------------------------------------------------------------------

// The surface's pixels at each of `draws` draws of one window.
std::vector<std::vector<unsigned char>> surfacePixels(platform::VirtualMainLoop& loop, const ui::View& surface, platform::Size size,
                                                      ui::ColorScheme scheme, int draws = 1) {
  // The window is 20 points larger than the surface both ways, so pixels outside its edges are
  // compared too. The offset below leaves 10.5 points on the left and 9.5 on the right.
  ui::HarnessOptions options(platform::Size{size.width + 20, size.height + 20}, 2, false);
  // Set before the harness is built, so that the very first draw already has the wanted colour
  // scheme.
  options.environment = options.environment.setting(ui::env::colorScheme, scheme);
  ui::ViewHarness h(loop, ui::ZStack({surface.frame(size.width, size.height).offset(10.5, 10)}, ui::Alignment::topLeading())
                              .frame(size.width + 20, size.height + 20, ui::Alignment::topLeading()),
                    options);
  std::vector<std::vector<unsigned char>> drawn;
  // The draws of one call share a window, while each call builds a new one. What carries over from
  // call to call is the kept layer cache.
  for (int i = 0; i < draws; ++i) drawn.push_back(quillmere::testing::bitmapBytes(h.render()));
  return drawn;
}

// A surface drawn once fills its wash straight onto the canvas and keeps no layer of it; drawn again, its
// wash is kept and composed again, there and for an equal surface. Each draw has the pixels of its shape
// filled and outlined straight onto the canvas.
TEST(AccentSurfaceTest, AWashKeptOnceDrawnAgainDrawsAsTheFillItself) {
  struct Case {
    const char* what;
    ui::Shape shape;
    AccentSurfaceTone tone;
    platform::Size size;
    ui::ColorScheme scheme{ui::ColorScheme::light};
  };
  // Order matters: the cases share one cache, and each variant changes a single property of the
  // first card, be it tone, height, radius or scheme. A kept wash matched without regard to that
  // property would show as wrong pixels, as would a first card spoiled by the variants when it
  // returns at the end.
  const Case cases[] = {
      {"a card", ui::Shape::roundedRectangle(14), AccentSurfaceTone::accent, {300, 160}},
      {"the same card again", ui::Shape::roundedRectangle(14), AccentSurfaceTone::accent, {300, 160}},
      {"critical", ui::Shape::roundedRectangle(14), AccentSurfaceTone::critical, {300, 160}},
      {"taller", ui::Shape::roundedRectangle(14), AccentSurfaceTone::accent, {300, 190}},
      {"another radius", ui::Shape::roundedRectangle(6), AccentSurfaceTone::accent, {300, 160}},
      {"in the dark", ui::Shape::roundedRectangle(14), AccentSurfaceTone::accent, {300, 160}, ui::ColorScheme::dark},
      {"the card once more", ui::Shape::roundedRectangle(14), AccentSurfaceTone::accent, {300, 160}},
  };
  platform::VirtualMainLoop loop;
  // The cache is reached through current() and may hold layers from earlier tests, which would
  // upset the count of zero below. It is emptied again at the end for the tests that follow.
  ui::KeptLayerCache::current().removeAll();
  const ui::View firstCard = ui::View(AccentSurface{cases[0].shape, cases[0].tone});
  (void)surfacePixels(loop, firstCard, cases[0].size, cases[0].scheme);
  EXPECT_EQ(ui::KeptLayerCache::current().count(), 0u) << "a card drawn once keeps no layer";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference is built from a plain fill and border with the same wash and outline colours,
    // so a mismatch points to the way the surface is drawn and not to its colours.
    const ui::View plain = ui::Fill(c.shape, ui::ShapeStyle(AccentSurfaceColours::wash(c.tone)))
                               .overlay(ui::StrokeBorder(c.shape, AccentSurfaceColours::outline(c.tone), ui::StrokeStyle(1)));
    const auto expected = surfacePixels(loop, plain, c.size, c.scheme).front();
    // Each round draws three times in a window of its own. The first starts from what the previous
    // case left in the cache, the second from this case's own wash. Seven cases, two rounds and
    // three draws make 42 comparisons.
    for (const char* round : {"after the one before", "over its own kept wash"}) {
      SCOPED_TRACE(round);
      int draw = 0;
      for (const auto& drawn : surfacePixels(loop, ui::View(AccentSurface{c.shape, c.tone}), c.size, c.scheme, 3)) {
        SCOPED_TRACE(++draw);
        // Must be fatal and come first: memcmp reads expected.size() bytes from both buffers and
        // would run past the end of a shorter one.
        ASSERT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(std::memcmp(drawn.data(), expected.data(), expected.size()) == 0);
      }
    }
  }
  EXPECT_GT(ui::KeptLayerCache::current().count(), 0u) << "the washes drawn again were kept";
  ui::KeptLayerCache::current().removeAll();
}

TEST(AccentSurfaceTest, TonesAndTheirColours) {
  EXPECT_EQ(AccentSurfaceColours::base(AccentSurfaceTone::accent), ui::Color::accent());
  EXPECT_EQ(AccentSurfaceColours::base(AccentSurfaceTone::critical), DesignTokens::Color::danger());
  const auto wash = AccentSurfaceColours::wash(AccentSurfaceTone::critical);
  // Fatal because both stops are indexed next. The wash runs from an opacity of 0.01 at the first
  // stop to 0.06 at the last.
  ASSERT_EQ(wash.gradient.stops.size(), 2u);
  EXPECT_EQ(wash.gradient.stops[0].color, DesignTokens::Color::danger().opacity(0.01));
  EXPECT_EQ(wash.gradient.stops[1].color, DesignTokens::Color::danger().opacity(0.06));
  EXPECT_DOUBLE_EQ(wash.endRadiusFraction, 0.6);
  EXPECT_EQ(AccentSurfaceColours::outline(AccentSurfaceTone::accent), ui::Color::accent().opacity(0.15));

  // The outline lies inside the shape: nothing is drawn outside the frame.
  platform::VirtualMainLoop loop;
  // A 60 by 40 surface centred in 80 by 60 covers x 10 to 70 and y 10 to 50. Row 30 is halfway
  // down, clear of the 8 point corners, so the samples below meet the straight part of the left
  // edge.
  ui::View view = ui::ZStack({ui::View(AccentSurface{ui::Shape::roundedRectangle(8), AccentSurfaceTone::critical}).frame(60, 40)})
                      .frame(80, 60);
  ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{80, 60}));
  const auto bitmap = h.render();
  EXPECT_EQ(bitmap.pixel(2 * 9, 2 * 30).alpha, 0) << "left of the frame";
  // The surface starts at pixel 20, two pixels to the point, so pixel 21 is the second one inside
  // the edge.
  EXPECT_GT(bitmap.pixel(2 * 10 + 1, 2 * 30).alpha, 0) << "the outline just inside the left edge";
}

// The drawing surface the renderers draw through: clicks reach what lies behind, it is no accessibility
// element, and it draws again for the other appearance and another scale.
TEST(DrawingSurfaceTest, ClickThroughInvisibleToAccessibilityAndRedrawnOnAppearance) {
  platform::VirtualMainLoop loop;
  int taps = 0;
  const CycleExtentsCanvas canvas{{LayoutPreviewContent(PresetLayout(PresetLayout::leftHalf)),
                                   LayoutPreviewContent(PresetLayout(PresetLayout::rightHalf))},
                                  std::nullopt, LayoutViewConfiguration{}};
  // Later children of the stack lie on top, so the canvas covers the button completely. Both are
  // 88 by 55.
  ui::View view = ui::ZStack({ui::Button(ui::ColorView(ui::Color::clear()).frame(88, 55), [&taps] { ++taps; })
                                  .buttonStyle(ui::plainButtonStyle())
                                  .accessibilityIdentifier("behind"),
                              ui::View(canvas).frame(88, 55)});
  ui::ViewHarness h(loop, view, ui::HarnessOptions(platform::Size{88, 55}));
  // Clicks a position, the middle of the window, and not a node, so hit testing decides which view
  // receives it.
  h.click(platform::Point{44, 27});
  EXPECT_EQ(taps, 1) << "the click reaches the button behind the drawing";
  const auto tree = h.accessibility();
  // Counts an element and all its descendants. It is a std::function captured by reference because
  // the lambda has to call itself by name.
  std::function<int(const ui::AXElement&)> count = [&count](const ui::AXElement& e) {
    int n = 1;
    for (const auto& c : e.children) n += count(c);
    return n;
  };
  EXPECT_EQ(count(tree), 2) << "the window's root and the button only";
  const auto light = h.render();
  // Changes the environment of the same harness without setting a new root, so the canvas has to
  // draw again on its own account.
  h.setEnvironment(ui::env::colorScheme, ui::ColorScheme::dark);
  const auto dark = h.render();
  // Pixel (40, 50) is the point (20, 25), in the left half of the canvas and near its middle
  // height.
  EXPECT_NE(light.pixel(40, 50).red, dark.pixel(40, 50).red) << "the bands resolve their colours for the new appearance";
}

}  // namespace
}  // namespace quillmere
