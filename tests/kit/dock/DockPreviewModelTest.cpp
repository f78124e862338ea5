// The preview model's cards, images, hover and rows; the grid fitting and content size; the card
// geometry of a gesture preview (places, miniatures, preview switching).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/HapticFeedback.h"
#include "kit/dock/DockCardGesturePreview.h"
#include "kit/dock/DockPreviewModel.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/dock/DockPreviewView.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/ViewHost.h"
#include "tests/support/BitmapBytes.h"
#include "platform/cg/WindowList.h"

namespace quillmere {
namespace {

using platform::Rect;
using platform::Size;

// A positive id doubles as the window number, while zero or a negative id leaves the window
// without one. An explicit windowID wins over both, which is how a test gets a window numbered 0.
DockPreviewWindow window(std::int64_t id, Size size = {800, 600}, std::optional<std::uint32_t> windowID = std::nullopt) {
  DockPreviewWindow w;
  w.id = id;
  w.windowID = windowID ? windowID : (id > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(id)) : std::nullopt);
  w.title = "W" + std::to_string(id);
  w.size = size;
  return w;
}

class CountingHaptics final : public HapticFeedbackPerforming {
 public:
  void perform(HapticPlace place) override {
    // Feedback for other places is let through uncounted, so the tests see the dock preview's
    // alone.
    if (place == HapticPlace::dockPreview) ++count;
  }
  int count{0};
};

TEST(DockPreviewCardTest, ThumbnailSizeIsFittedFlooredAndCappedBySlot) {
  struct Case {
    // The window is scaled by the tighter of the two ratios. For 2000x1000 in 144x90 these are
    // 0.072 and 0.09, and 0.072 gives 144x72. A very narrow window is widened to 24 points, unless
    // the slot itself is smaller.
    Size window, slot, expected;
  } cases[] = {
      {{2000, 1000}, {144, 90}, {144, 72}},
      {{100, 10000}, {144, 90}, {24, 90}},   // 0.9 rounds to 1, then the floor
      {{0, 500}, {144, 90}, {144, 90}},      // a zero side: the slot
      {{-5, 500}, {144, 90}, {144, 90}},
      {{100, 100}, {20, 20}, {20, 20}},      // the slot wins over the floor
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DockPreviewCard(window(1, c.window), {}, c.slot).thumbnailSize, c.expected)
        << c.window.width << "x" << c.window.height;
  }
}

TEST(DockPreviewCardTest, PlaceAndMiniatureOnlyForVisibleWindowsWithANumber) {
  // The display's full frame comes first, then its usable area, then the window's frame: here the
  // left half of the usable area.
  const DockCardWindowPlace place{{Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}}, Rect{0, 25, 720, 875}};
  std::map<std::uint32_t, DockCardWindowPlace> places{{7, place}};
  DockPreviewCard shown(window(7), places, {144, 90});
  ASSERT_TRUE(shown.place);
  ASSERT_TRUE(shown.miniature);
  // The miniature is drawn from the usable area, not the full frame. 1440x875 fits 144x90 at a
  // scale of 0.1, giving 144x87.5, and the spare 2.5 points are split into 1.25 above and below.
  // The window's y of 25 is the top of that area, so it maps to 1.25 as well.
  EXPECT_EQ(shown.miniature->display, (Rect{0, 1.25, 144, 87.5}));
  EXPECT_EQ(shown.miniature->window, (Rect{0, 1.25, 72, 87.5}));

  auto minimised = window(7);
  minimised.isMinimized = true;
  auto hidden = window(7);
  hidden.isAppHidden = true;
  auto zero = window(7, {800, 600}, 0u);
  // The minimised and the hidden window carry number 7, which has a place, so it is their flag
  // that withholds it. Numbers 0 and 8 have no entry in the map.
  for (const auto& w : {minimised, hidden, zero, window(8)}) {
    DockPreviewCard card(w, places, {144, 90});
    EXPECT_FALSE(card.place) << w.id;
    EXPECT_FALSE(card.miniature) << w.id;
  }
}

TEST(DockPreviewModelTest, UpdateKeepsTheStateOfCardsThatRemainAndDropsTheRest) {
  DockPreviewModel model;
  model.update({window(1), window(2)}, DockPreviewGrid{}, {});
  // Image and hover go to card 2, which survives the next update, and the gesture preview to card
  // 1, which does not. One update thus shows both what is kept and what is dropped.
  model.setImage(platform::CapturedImage(2, 2, std::vector<std::uint32_t>(4, 0xff0000ff)), 2);
  model.setHovered(true, 2);
  model.gesturePreviews.update([](auto& p) { p.setPreview(DockCardGesturePreview{}, 1); });

  model.update({window(2), window(3)}, DockPreviewGrid{}, {});
  EXPECT_EQ(model.hoveredCardID.peek(), 2);
  EXPECT_EQ(model.images.peek().count(2), 1u);
  EXPECT_EQ(model.gesturePreviews.peek(), DockCardGesturePreviews<std::int64_t>{});  // card 1 is gone

  // An empty list leaves nothing to hold on to: images and hover go along with the cards.
  model.update({}, DockPreviewGrid{}, {});
  EXPECT_TRUE(model.cards.peek().empty());
  EXPECT_TRUE(model.images.peek().empty());
  EXPECT_FALSE(model.hoveredCardID.peek());
}

TEST(DockPreviewModelTest, SetImageTakesTheCardsSizeReplacesAndIgnoresUnknownCards) {
  DockPreviewModel model;
  model.update({window(1, {2000, 1000})}, DockPreviewGrid{}, {});
  int notified = 0;
  auto token = model.images.observe([&](const auto&) { ++notified; });
  const platform::CapturedImage first(1, 1, {1}), second(1, 1, {2});
  // Card 9 doesn't exist, so the image is dropped and observers hear nothing. The count of 3 at
  // the end comes from the three calls for card 1.
  model.setImage(first, 9);
  EXPECT_TRUE(model.images.peek().empty());
  model.setImage(first, 1);
  model.setImage(second, 1);
  ASSERT_EQ(model.images.peek().count(1), 1u);
  EXPECT_EQ(model.images.peek().at(1).bitmap, second);
  // The size is the card's thumbnail size, 2000x1000 fitted to 144x72, and not the 1x1 of the
  // bitmap.
  EXPECT_EQ(model.images.peek().at(1).size, (Size{144, 72}));
  model.setImage(second, 1);  // unchanged, still notified
  EXPECT_EQ(notified, 3);
}

TEST(DockPreviewModelTest, HighlightAndHoverHaptics) {
  auto haptics = std::make_shared<CountingHaptics>();
  // The performer is shared by the whole process, so the test has to take its own out again at the
  // end or later tests would go on using it.
  HapticFeedback::setPerformer(haptics);
  DockPreviewModel model;
  model.update({window(1), window(2)}, DockPreviewGrid{}, {});
  // An id that matches no card falls back to the first card, and without cards there is no
  // highlight. Card 1 is therefore highlighted before the pointer has touched anything.
  EXPECT_EQ(DockPreviewModel::highlightedCardID(99, model.cards.peek()), 1);
  EXPECT_EQ(DockPreviewModel::highlightedCardID(std::nullopt, {}), std::nullopt);

  model.setHovered(true, 1);  // already the highlighted one
  EXPECT_EQ(haptics->count, 0);
  model.setHovered(true, 1);
  EXPECT_EQ(haptics->count, 0);
  // Feedback follows the highlight, not the hover: it moves from 1 to 2 here for the first time,
  // so this is the first tick.
  model.setHovered(true, 2);
  EXPECT_EQ(haptics->count, 1);
  // When the pointer crosses from one card to the next, the leave of the old card can arrive after
  // the enter of the new one. A leave only counts if it names the card that is hovered now.
  model.setHovered(false, 1);  // a stale leave
  EXPECT_EQ(model.hoveredCardID.peek(), 2);
  model.setHovered(false, 2);
  EXPECT_FALSE(model.hoveredCardID.peek());
  HapticFeedback::setPerformer(nullptr);
}

TEST(DockPreviewModelTest, CardRowsCutByColumns) {
  DockPreviewModel model;
  std::vector<DockPreviewWindow> windows;
  for (int i = 1; i <= 7; ++i) windows.push_back(window(i));
  model.update(windows, DockPreviewGrid{3, 3, {144, 90}}, {});
  // Seven cards in three columns are cut into rows of 3, 3 and 1; the last row stays short.
  auto rows = model.cardRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[2].size(), 1u);
  // A column count of 0 must not divide or loop forever: it is taken as one card per row, so seven
  // cards make seven rows.
  model.update(windows, DockPreviewGrid{0, 7, {144, 90}}, {});
  EXPECT_EQ(model.cardRows().size(), 7u);
  model.update({}, DockPreviewGrid{}, {});
  EXPECT_TRUE(model.cardRows().empty());
}

TEST(DockPreviewModelTest, CoverAndResetNotifyEvenWithoutAChange) {
  DockPreviewModel model;
  model.update({window(1), window(2)}, DockPreviewGrid{}, {});
  int notified = 0;
  auto token = model.gesturePreviews.observe([&](const auto&) { ++notified; });
  // Nothing is covered yet, so this changes nothing, but it still notifies. The five notifications
  // are three from setCovered() and two from resetTransientState(), the second reset being without
  // effect too.
  model.setCovered(false, 1);
  model.setCovered(true, 1);
  model.setCovered(false, 2);  // another card's cover stays
  EXPECT_EQ(model.gesturePreviews.peek().coveredID, 1);
  model.resetTransientState();
  EXPECT_EQ(model.gesturePreviews.peek(), DockCardGesturePreviews<std::int64_t>{});
  model.resetTransientState();
  EXPECT_EQ(notified, 5);
}

TEST(DockCardGesturePreviewsTest, SetPreviewMovesAndClearsPerCard) {
  // Works for any id type, here a plain int, without a model around it.
  DockCardGesturePreviews<int> previews;
  const DockCardGesturePreview p{{Rect{0, 0, 10, 10}, Rect{1, 1, 2, 2}}, Rect{0, 0, 5, 5}};
  previews.setPreview(p, 1);
  previews.coveredID = 2;
  // There is one preview for all cards, so giving it to card 2 takes it from card 1.
  previews.setPreview(p, 2);
  EXPECT_EQ(previews.cardID, 2);
  // Clearing by a card that no longer owns the preview is ignored. A late end of card 1's gesture
  // can't wipe what card 2 shows.
  previews.setPreview(std::nullopt, 1);
  EXPECT_EQ(previews.cardID, 2);
  EXPECT_EQ(previews.coveredID, 2);
  // The owner's clear also removes the cover on that card, which leaves the value equal to a fresh
  // one.
  previews.setPreview(std::nullopt, 2);
  EXPECT_EQ(previews, DockCardGesturePreviews<int>{});
}

// ---- Grid and panel geometry ----

TEST(DockPreviewGridTest, FittingOnA1440By875VisibleFrame) {
  struct Case {
    int windows;
    DockOrientation orientation;
    // Each expected grid is columns, rows and thumbnail slot.
    DockPreviewGrid expected;
  } cases[] = {
      {5, DockOrientation::bottom, {5, 1, {144, 90}}},
      {20, DockOrientation::bottom, {7, 3, {144, 90}}},
      {50, DockOrientation::bottom, {10, 5, {101, 63}}},
      {200, DockOrientation::bottom, {13, 16, {72, 45}}},  // overflows at the smallest step
      {5, DockOrientation::left, {1, 5, {144, 90}}},
      {12, DockOrientation::left, {3, 4, {144, 90}}},
      {0, DockOrientation::bottom, {1, 1, {144, 90}}},
      {1, DockOrientation::right, {1, 1, {144, 90}}},
  };
  for (const auto& c : cases) {
    // A card is 12 points wider and 32 taller than its slot. Twenty windows make 7 columns and 3
    // rows at full size. Fifty in 7 columns would need 8 rows, 8 x 122 + 20 = 996 points and more
    // than the 875 there are, so the slot shrinks to 101x63. For a Dock on a side the cards run
    // downwards first: five windows give one column of five. Zero windows still give a 1x1 grid.
    const auto grid = DockPreviewGrid::fitting(c.windows, c.orientation, {1440, 875});
    EXPECT_EQ(grid, c.expected) << c.windows << " windows: " << grid.columns << "x" << grid.rows << " at "
                                << grid.thumbnailSlot.width << "x" << grid.thumbnailSlot.height;
  }
  // Cards of 156x122 stand side by side without gaps, with 20 points of padding in total each way:
  // 5 x 156 + 20 = 800 and 122 + 20 = 142.
  EXPECT_EQ((DockPreviewGrid{5, 1, {144, 90}}.contentSize()), (Size{800, 142}));
  EXPECT_EQ((DockPreviewGrid{3, 2, {144, 90}}.contentSize()), (Size{488, 264}));
}

TEST(DockPreviewPanelGeometryTest, ContainerBesideTheIconOnEachSideAndClamped) {
  using P = DockPreviewPanelController::Placement;
  // Placement is worked out in coordinates with y growing downwards from the display's top left
  // corner.
  const Rect display{0, 0, 1440, 900};
  const Size content{800, 142};
  struct Case {
    P placement;
    // In the first case the icon's centre is 700 + 32 = 732, so 800 points of content start at
    // 332, and the bottom, 644 + 142 = 786, stays 44 above the icon's top of 830. With the extra
    // rectangle given, the container ends 8 points above that instead, at 782. On the sides the
    // same 44 points are kept horizontally and the centring is vertical. In the last case centring
    // would give 32 - 400 = -368, so the left edge is clamped to 8.
    Rect expected;
  } cases[] = {
      {{{700, 830, 64, 64}, DockOrientation::bottom, display, std::nullopt}, {332, 644, 800, 142}},
      {{{700, 830, 64, 64}, DockOrientation::bottom, display, Rect{690, 790, 80, 20}}, {332, 640, 800, 142}},
      {{{4, 400, 64, 64}, DockOrientation::left, display, std::nullopt}, {112, 361, 800, 142}},
      {{{1372, 400, 64, 64}, DockOrientation::right, display, std::nullopt}, {528, 361, 800, 142}},
      {{{0, 830, 64, 64}, DockOrientation::bottom, display, std::nullopt}, {8, 644, 800, 142}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DockPreviewPanelController::containerFrame(content, c.placement), c.expected);
  }
  // Wider than the display: the left edge stays 8 points inside.
  EXPECT_EQ(DockPreviewPanelController::containerFrame({1500, 142}, cases[0].placement).minX(), 8);
  // The panel is 24 points larger on each side and its y is counted from the bottom of the
  // display: the container ends at 786, 900 - 786 = 114, and 24 less is 90.
  EXPECT_EQ(DockPreviewPanelController::panelFrame({332, 644, 800, 142}, 900), (Rect{308, 90, 848, 190}));
}

TEST(DockPreviewDisplayTest, PickPrefersTheIconsDisplayThenThePointersThenTheFirst) {
  const DockPreviewDisplay a{{0, 0, 1440, 900}, {0, 25, 1440, 800}, 2};
  const DockPreviewDisplay b{{1440, 0, 1920, 1080}, {1440, 25, 1920, 1000}, 1};
  // Icon and pointer lie on different displays here, so the result shows that the icon is asked
  // first.
  EXPECT_EQ(DockPreviewDisplay::pick({1500, 1000, 64, 64}, {10, 10}, {a, b}), b);
  EXPECT_EQ(DockPreviewDisplay::pick({5000, 5000, 64, 64}, {1500, 10}, {a, b}), b);
  EXPECT_EQ(DockPreviewDisplay::pick({5000, 5000, 64, 64}, {-50, -50}, {a, b}), a);
  // Without displays there is no first one to fall back on, so the result is empty and callers
  // must handle that.
  EXPECT_EQ(DockPreviewDisplay::pick({0, 0, 1, 1}, {0, 0}, {}), std::nullopt);
}

// ---- Places and miniatures ----

platform::WindowDict description(std::int64_t number, Rect bounds) {
  // Number and bounds are all that places() needs to place a window; other keys are left out.
  return {{platform::WindowKey::number, number},
          {platform::WindowKey::bounds, platform::WindowValue::Dictionary{{"X", bounds.minX()}, {"Y", bounds.minY()},
                                                                           {"Width", bounds.width()}, {"Height", bounds.height()}}}};
}

TEST(DockCardWindowPlaceTest, PlacesByTheFrameCentreOnUsableDisplays) {
  const DockCardWindowPlace::Display left{{0, 0, 1000, 800}, {0, 25, 1000, 775}};
  const DockCardWindowPlace::Display right{{1000, 0, 1000, 800}, {1000, 25, 1000, 775}};
  // Has the same frame as the left display but no usable area. A window's centre falls into both,
  // so only the area can decide between them.
  const DockCardWindowPlace::Display emptyArea{{0, 0, 1000, 800}, {0, 0, 0, 0}};
  auto places = DockCardWindowPlace::places(
      {description(1, {900, 100, 200, 100}),    // centre exactly on the shared edge: the right display
       description(2, {100, 100, 0, 100}),      // empty
       description(3, {5000, 5000, 10, 10}),    // on no display
       description(4, {10, 10, 10, 10}), description(4, {1100, 10, 10, 10}),  // the later bounds win
       {{platform::WindowKey::number, std::int64_t{5}}}},                     // no bounds
      {left, right});
  // Of the five window numbers only 1 and 4 are placed. An empty frame, a centre off all displays
  // and missing bounds each drop a window without disturbing the others.
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places.at(1).display, right);
  EXPECT_EQ(places.at(4).display, right);
  EXPECT_EQ(places.at(4).frame, (Rect{1100, 10, 10, 10}));
  // A display with an empty area is passed over for the next one that holds the centre.
  EXPECT_EQ(DockCardWindowPlace::places({description(6, {10, 10, 10, 10})}, {emptyArea, left}).at(6).display, left);
  // The overload that takes window numbers: asked for none, it returns an empty map.
  EXPECT_TRUE(DockCardWindowPlace::places(std::vector<std::uint32_t>{}).empty());
}

TEST(DockCardMiniatureTest, FitsTheAreaAndMapsTheWindow) {
  const DockCardWindowPlace place{{Rect{0, 0, 200, 100}, Rect{0, 0, 200, 100}}, Rect{100, 50, 100, 50}};
  auto m = DockCardMiniature::make(place, {144, 90});
  ASSERT_TRUE(m);
  // 200x100 fits 144x90 at a scale of 0.72, giving 144x72 centred with 9 points above and below.
  // The window at 100, 50 then lands at 72 and 9 + 36 = 45.
  EXPECT_EQ(m->display, (Rect{0, 9, 144, 72}));
  EXPECT_EQ(m->window, (Rect{72, 45, 72, 36}));
  // A slot or an area with a zero side gives no usable scale, so there is no miniature rather than
  // one with broken numbers.
  EXPECT_FALSE(DockCardMiniature::make(place, {0, 90}));
  auto flat = place;
  flat.display.area = Rect{0, 0, 200, 0};
  EXPECT_FALSE(DockCardMiniature::make(flat, {144, 90}));
}

TEST(DockCardGestureFeedbackTest, CoversWithoutAPlanAndUncoversWithoutAnAction) {
  const DockCardWindowPlace place{{Rect{0, 0, 200, 100}, Rect{0, 0, 200, 100}}, Rect{0, 0, 100, 100}};
  // Both start empty, so a callback that was never called can be told from one that delivered
  // nothing or false.
  std::optional<DockCardGesturePreview> published;
  std::optional<bool> covered;
  auto planner = [&](const ActionID& id, const WindowRef&, const DockCardWindowPlace& p) -> std::optional<DockCardGestureFramePlan> {
    if (id.rawValue() != "layout.left") return std::nullopt;
    // The planned frame is half as high as the window's present one. The target checked below can
    // therefore only come from the plan.
    return DockCardGestureFramePlan{p, Rect{0, 0, 100, 50}};
  };
  DockCardGestureFeedback feedback(
      nullptr, [&] { return std::optional(place); }, planner, [] { return std::optional<Size>(Size{144, 90}); },
      [&](const auto& p) { published = p; }, [&](bool c) { covered = c; });
  // The result tells whether a preview is shown. 100x50 at the scale of 0.72 becomes 72x36 at y 9,
  // and a card with a preview isn't covered.
  EXPECT_TRUE(feedback.showAction(ActionID("layout.left")));
  ASSERT_TRUE(published);
  EXPECT_EQ(published->target, (Rect{0, 9, 72, 36}));
  EXPECT_EQ(covered, false);
  // An action the planner has no frame for clears the earlier preview and covers the card in its
  // place.
  EXPECT_FALSE(feedback.showAction(ActionID("core.window.minimize")));
  EXPECT_FALSE(published);
  EXPECT_EQ(covered, true);
  // With no action there is neither a preview nor a cover, so the card looks as it did before the
  // gesture.
  EXPECT_FALSE(feedback.showAction(std::nullopt));
  EXPECT_EQ(covered, false);
}

}  // namespace
}  // namespace quillmere

// ---- The panel view ----

namespace quillmere {
namespace {

TEST(DockPreviewViewTest, ThePanelContentIsTheGridsSizePlusTheShadowMargin) {
  // The host keeps a pointer to the loop, so the loop is declared first and outlives it.
  platform::VirtualMainLoop loop;
  auto model = std::make_shared<DockPreviewModel>();
  std::vector<DockPreviewWindow> windows;
  for (int i = 1; i <= 5; ++i) windows.push_back(window(i));
  model->update(windows, DockPreviewGrid{3, 2, {144, 90}}, {});
  platform::ui::ViewHostOptions options;
  options.loop = &loop;
  platform::ui::ViewHost host(DockPreviewView{model}, options);
  // The 48 is 24 points of margin on each side, the same amount by which panelFrame() enlarges the
  // container. If the two drifted apart, content and panel would no longer match.
  EXPECT_EQ(host.fittingSize(), (Size{488 + 48, 264 + 48}));
  EXPECT_EQ(DockPreviewCardView::outerSize({144, 90}), (Size{156, 122}));
  // The icon is limited by the slot's shorter side, and a negative side is raised to 0 so that no
  // negative size reaches the layout.
  EXPECT_EQ(DockPreviewCardView::placeholderIconSide({30, 20}), 20);
  EXPECT_EQ(DockPreviewCardView::placeholderIconSide({-4, 20}), 0);
}

// The panel keeps its drawing from one show to the next: drawn again after its cards, its highlight or
// the pointer over a card's window buttons changed, it draws what a panel drawn afresh draws.
TEST(DockPreviewViewTest, APanelDrawnAgainAfterAChangeDrawsWhatAFreshPanelDraws) {
  struct Case {
    const char* name;
    std::function<void(DockPreviewModel&, std::vector<DockPreviewWindow>&)> change;
    std::optional<platform::Point> pointer;  // over the first card's close button
    // Whether the change must be visible, that is, whether the second drawing has to differ from
    // the first.
    bool changes;
  };
  const Case cases[] = {
      {"nothing changed", [](DockPreviewModel&, std::vector<DockPreviewWindow>&) {}, std::nullopt, false},
      {"another card highlighted", [](DockPreviewModel& m, std::vector<DockPreviewWindow>&) { m.setHovered(true, 2); }, std::nullopt, true},
      {"a window retitled",
       [](DockPreviewModel& m, std::vector<DockPreviewWindow>& w) {
         w[0].title = "Renamed";
         // The model's own grid is handed back, so that the windows are the only thing that
         // changes.
         m.update(w, m.grid.peek(), {});
       },
       std::nullopt, true},
      {"the pointer over the window buttons", [](DockPreviewModel&, std::vector<DockPreviewWindow>&) {}, platform::Point{41, 41}, true},
      {"a narrower window's card moved to the front",
       [](DockPreviewModel& m, std::vector<DockPreviewWindow>& w) {
         // At 400x600 the thumbnail is 60x90 instead of the 120x90 of its neighbours, so the swap
         // moves a card of another width into the first place.
         w[1].size = {400, 600};
         std::swap(w[0], w[1]);
         m.update(w, m.grid.peek(), {});
       },
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::VirtualMainLoop loop;
    auto model = std::make_shared<DockPreviewModel>();
    std::vector<DockPreviewWindow> windows;
    for (int i = 1; i <= 3; ++i) windows.push_back(window(i));
    model->update(windows, DockPreviewGrid{3, 1, {144, 90}}, {});
    // Three cards of 156 with 20 of padding and 48 of margin make 536; one row makes 122 + 20 + 48
    // = 190.
    const platform::ui::HarnessOptions options(Size{536, 190});
    platform::ui::ViewHarness shown(loop, DockPreviewView{model}, options);
    const auto before = testing::bitmapBytes(shown.render());
    // Two drawings without a change must agree byte for byte; otherwise the comparisons below
    // would prove nothing.
    EXPECT_EQ(testing::bitmapBytes(shown.render()), before);
    c.change(*model, windows);
    if (c.pointer) shown.moveMouse(*c.pointer);
    // A second on the virtual clock lets whatever the change started come to rest before the
    // picture is taken.
    loop.advance(platform::seconds(1));
    const auto again = testing::bitmapBytes(shown.render());
    // Built on the same model after the change, the fresh panel has no earlier drawing to reuse.
    // It gets the same pointer position and the same second of time, so only kept drawing could
    // make the two differ.
    platform::ui::ViewHarness fresh(loop, DockPreviewView{model}, options);
    if (c.pointer) fresh.moveMouse(*c.pointer);
    loop.advance(platform::seconds(1));
    EXPECT_EQ(again, testing::bitmapBytes(fresh.render()));
    // Guards against a change that goes unseen in both panels, which the comparison above would
    // accept.
    if (c.changes) {
      EXPECT_NE(again, before);
    }
  }
}

// A change of the panel runs again the bodies of the cards it changes alone: a card left as it was keeps its
// views as they are, so the same change costs a panel of many cards what it costs one of two.
TEST(DockPreviewViewTest, AChangeRunsTheBodiesOfTheCardsItChangesAlone) {
  struct Case {
    const char* name;
    std::function<void(DockPreviewModel&, std::vector<DockPreviewWindow>&)> change;
  };
  const Case cases[] = {
      {"another card highlighted", [](DockPreviewModel& m, std::vector<DockPreviewWindow>&) { m.setHovered(true, 2); }},
      {"a window retitled",
       [](DockPreviewModel& m, std::vector<DockPreviewWindow>& w) {
         w[1].title = "Renamed";
         m.update(w, m.grid.peek(), {});
       }},
      {"the first two cards swapped",
       [](DockPreviewModel& m, std::vector<DockPreviewWindow>& w) {
         std::swap(w[0], w[1]);
         m.update(w, m.grid.peek(), {});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a panel of the given number of cards, applies the change and returns how many view
    // bodies ran because of it.
    const auto evaluationsOfChange = [&](int cards) {
      platform::VirtualMainLoop loop;
      auto model = std::make_shared<DockPreviewModel>();
      std::vector<DockPreviewWindow> windows;
      for (int i = 1; i <= cards; ++i) windows.push_back(window(i));
      model->update(windows, DockPreviewGrid{cards, 1, {144, 90}}, {});
      platform::ui::ViewHarness h(loop, DockPreviewView{model}, platform::ui::HarnessOptions(Size{48.0 + 156 * cards, 190}));
      // The first drawing evaluates every body once, so it has to happen before the counter is
      // read.
      h.render();
      const std::uint64_t before = h.host().bodyEvaluations();
      c.change(*model, windows);
      loop.advance(platform::seconds(1));
      h.render();
      return h.host().bodyEvaluations() - before;
    };
    const std::uint64_t few = evaluationsOfChange(2);
    // If the counter stood still, the comparison after it would hold as 0 == 0.
    EXPECT_GT(few, 0u);
    // Each change touches cards 1 and 2 alone, which both panels have. Four more cards must not
    // add a single evaluation.
    EXPECT_EQ(evaluationsOfChange(6), few);
  }
}

// A card is its window's along its row: moved there by a new order, it keeps its views (and what they
// hold) instead of being made anew; moved to another row, it is made anew there.
TEST(DockPreviewViewTest, ACardMovedAlongItsRowKeepsItsViews) {
  platform::VirtualMainLoop loop;
  auto model = std::make_shared<DockPreviewModel>();
  std::vector<DockPreviewWindow> windows;
  for (int i = 1; i <= 4; ++i) windows.push_back(window(i));
  // Three columns put 1, 2 and 3 in the first row and 4 in the second.
  model->update(windows, DockPreviewGrid{3, 2, {144, 90}}, {});
  platform::ui::ViewHarness h(loop, DockPreviewView{model}, platform::ui::HarnessOptions(Size{536, 312}));
  // The serial belongs to the view node: the same serial later means the same node, a different
  // one means it was made again. The close button stands in for its whole card.
  const auto serial = [&](int id) { return h.find("dock.preview.close." + std::to_string(id)).node()->serial(); };
  const auto frame = [&](int id) { return h.find("dock.preview.close." + std::to_string(id)).frame(); };
  // Serials and places are read before the update, since afterwards the old order can no longer be
  // asked for.
  const std::uint64_t second = serial(2), third = serial(3);
  const Rect firstPlace = frame(1), fourthPlace = frame(4);
  // 2 moves to the front of its row, 3 to the next row, 4 into the first.
  windows = {windows[1], windows[0], windows[3], windows[2]};
  model->update(windows, model->grid.peek(), {});
  loop.advance(platform::seconds(1));
  // Node and place are checked together: the card has really moved to where 1 was, and it took its
  // node along.
  EXPECT_EQ(serial(2), second);
  EXPECT_EQ(frame(2), firstPlace);
  // Card 3 shows up where 4 was, with a new node, because a card's identity holds within its row
  // only.
  EXPECT_NE(serial(3), third);
  EXPECT_EQ(frame(3), fourthPlace);
}

}  // namespace
}  // namespace quillmere
