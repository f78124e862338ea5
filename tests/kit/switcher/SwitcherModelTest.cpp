/*
 * Checks the observable state that the switcher's views draw from, without a service or a view.
 * Tests write through the model's fields and setters, read back with `peek()` and count
 * notifications, since a needless one would make observers work again. Two rules recur: an equal
 * write is silent unless the value is treated as a change every time, and gesture state belongs to
 * one card, which alone can clear it. The last test connects the icon cell feedback to the model
 * through a callback and the action registry.
 */
#include "kit/switcher/SwitcherModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"

namespace quillmere {
namespace {

// The key serves as both the item's window id and its window number, so `item(1, 7)` is found by
// lookups of either kind. Tests that need the two to differ change one afterwards.
SwitcherItem item(std::int32_t pid, std::int64_t key) {
  SwitcherItem result;
  result.pid = pid;
  result.window.id = key;
  result.window.windowID = static_cast<std::uint32_t>(key);
  return result;
}

// Keys start at 1, so index 0 selects key 1. The selection is stored unchecked, which lets tests
// build sessions whose index is out of range.
SwitcherSession sessionOf(std::int64_t count, std::int64_t selected) {
  SwitcherSession session;
  for (std::int64_t i = 0; i < count; ++i) session.items.push_back(item(100, i + 1));
  session.selectedIndex = selected;
  return session;
}

// Counts the notifications of one observable.
template <class T>
struct Counter {
  // The callback holds `this`, so a counter has to stay where it was built. `count` is declared
  // before `token` and is therefore zero before observing begins. The value present at that moment
  // is not counted.
  explicit Counter(const platform::Observable<T>& value) : token(value.observe([this](const T&) { ++count; })) {}
  int count{0};
  platform::Subscription token;
};

const ActionID kLeft{"layout.place.preset.leftHalf"};
const ActionID kRight{"layout.place.preset.rightHalf"};

// Before any session the geometry is a resting value with an empty window frame and cells of zero
// size, so views can read it without asking first whether a session exists.
TEST(SwitcherModel, StartsClosedWithTheRestingGeometry) {
  SwitcherModel model;
  EXPECT_FALSE(model.session.peek());
  const SwitcherGeometry& g = model.geometry.peek();
  EXPECT_EQ(g.presentation, SwitcherPresentation::windowCards);
  EXPECT_EQ(g.windowFrame, platform::Rect{});
  EXPECT_EQ(g.contentHeight, 0);
  EXPECT_EQ(g.grid, (DockPreviewGrid{1, 1, platform::Size{144, 90}}));
  EXPECT_EQ(g.cells, (SwitcherCellGrid{1, 1, platform::Size{0, 0}, 0}));
  EXPECT_EQ(model.scale.peek(), 1.0);
  EXPECT_EQ(model.scrollOffset.peek(), 0.0);
  EXPECT_EQ(model.gesturePreviews.peek(), DockCardGesturePreviews<SwitcherItem::ID>{});
  model.onHoverItem({1, 2});  // both callbacks do nothing until set
  model.onChooseItem({1, 2});
}

// An observable compares the new value with the old one and stays silent when they are equal. NaN
// is not equal to itself, so writing it twice notifies twice; the 4 that follows counts once and
// its repeat does not, which gives 3.
TEST(SwitcherModel, EqualWritesAreSilentAndNaNAlwaysCounts) {
  SwitcherModel model;
  Counter sessions(model.session);
  model.session.set(sessionOf(3, 1));
  model.session.set(sessionOf(3, 1));
  EXPECT_EQ(sessions.count, 1) << "the same session twice";
  model.session.set(sessionOf(3, 2));
  EXPECT_EQ(sessions.count, 2) << "a moved selection";

  Counter offsets(model.scrollOffset);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  model.scrollOffset.set(nan);
  model.scrollOffset.set(nan);
  EXPECT_EQ(offsets.count, 2) << "a NaN is a change every time";
  model.scrollOffset.set(4);
  model.scrollOffset.set(4);
  EXPECT_EQ(offsets.count, 3);

  Counter geometries(model.geometry);
  const platform::Rect visible{0, 25, 1440, 875};
  model.geometry.set(SwitcherGeometry(3, SwitcherPresentation::windowCards, visible));
  model.geometry.set(SwitcherGeometry(3, SwitcherPresentation::windowCards, visible));
  EXPECT_EQ(geometries.count, 1) << "a recomputed equal geometry leaves the model alone";
}

// The selected index is checked against the list: with three items, 0 gives key 1 and 2 gives key
// 3, while 3 and -1 give nothing. An empty session has no selected item even at index 0.
TEST(SwitcherModel, SelectedItemAndImageLookups) {
  SwitcherModel model;
  EXPECT_FALSE(model.selectedItemID()) << "no session";
  struct Case {
    std::int64_t count, index;
    std::optional<std::int64_t> key;
  };
  for (const Case& c : {Case{3, 0, 1}, Case{3, 2, 3}, Case{3, 3, std::nullopt}, Case{3, -1, std::nullopt},
                        Case{0, 0, std::nullopt}}) {
    model.session.set(sessionOf(c.count, c.index));
    const auto id = model.selectedItemID();
    EXPECT_EQ(id ? std::optional<std::int64_t>(id->windowKey) : std::nullopt, c.key) << c.count << " " << c.index;
  }

  DockPreviewImage picture;
  picture.size = platform::Size{10, 10};
  model.images.set({{7, picture}});
  EXPECT_EQ(model.image(item(1, 7)), picture);
  EXPECT_FALSE(model.image(item(1, 8))) << "no image for that window";
  // Still has the window id 7, yet finds no picture: images are looked up by window number, and an
  // item without one has no image.
  SwitcherItem numberless = item(1, 7);
  numberless.window.windowID.reset();
  EXPECT_FALSE(model.image(numberless)) << "no window number";
}

// Setting the same action twice notifies twice, unlike an equal session. Clearing is tied to the
// cell: a call for cell A neither changes nor announces anything while the gesture belongs to B.
TEST(SwitcherModel, IconCellGestureBelongsToOneCell) {
  SwitcherModel model;
  const SwitcherItem::ID a{1, 10}, b{1, 11};
  Counter gestures(model.iconCellGesture);
  model.setIconCellGesture(kLeft, b);
  model.setIconCellGesture(kLeft, b);
  EXPECT_EQ(gestures.count, 2) << "an action is always a change";
  EXPECT_EQ(model.iconCellGestureAction(b), kLeft);
  EXPECT_FALSE(model.iconCellGestureAction(a));

  model.setIconCellGesture(std::nullopt, a);
  EXPECT_EQ(model.iconCellGestureAction(b), kLeft) << "clearing A leaves B's gesture";
  EXPECT_EQ(gestures.count, 2);
  model.setIconCellGesture(std::nullopt, b);
  EXPECT_FALSE(model.iconCellGesture.peek());
}

// When the pointer moves from one card to another, the old card's clearing may come after the new
// card's setting. Each clear therefore names its card and is ignored unless that card owns the
// state.
TEST(SwitcherModel, CoverAndPreviewAreClearedOnlyByTheirOwnCard) {
  SwitcherModel model;
  const SwitcherItem::ID a{1, 10}, b{1, 11};
  model.setCovered(true, a);
  model.setCovered(false, b);
  EXPECT_EQ(model.gesturePreviews.peek().coveredID, a);
  model.setCovered(false, a);
  EXPECT_FALSE(model.gesturePreviews.peek().coveredID);

  // The target of 72 x 90 is the left half of a miniature 144 x 90.
  const DockCardGesturePreview preview{DockCardMiniature{{0, 0, 144, 90}, {10, 10, 50, 40}}, {0, 0, 72, 90}};
  model.setGesturePreview(preview, a);
  model.setGesturePreview(std::nullopt, b);
  EXPECT_EQ(model.gesturePreviews.peek().cardID, a);
  model.setGesturePreview(std::nullopt, a);
  EXPECT_FALSE(model.gesturePreviews.peek().preview);
}

// A reset drops what belongs to one session: the items, pictures, places, scroll offset and
// gesture state. Geometry, icons, application names, scale and the callbacks stay. Gesture state
// goes whichever card owns it, unlike in the setters above.
TEST(SwitcherModel, ResetClosesButKeepsWhatTheNextSessionReuses) {
  SwitcherModel model;
  const platform::Rect visible{0, 25, 1440, 875};
  const SwitcherGeometry geometry(3, SwitcherPresentation::iconCells, visible);
  // Every field is given a value other than its initial one, so a field that was kept can be told
  // from one that was cleared.
  model.session.set(sessionOf(3, 1));
  model.geometry.set(geometry);
  model.icons.set({{100, DockPreviewImage{{}, {56, 56}, "com.example.a"}}});
  model.appNames.set({{100, "Alpha"}});
  model.images.set({{1, DockPreviewImage{}}});
  model.places.set({{1, DockCardWindowPlace{}}});
  model.scale.set(0.97);
  model.scrollOffset.set(30);
  model.setCovered(true, {100, 1});
  model.setIconCellGesture(kRight, {100, 2});
  int chosen = 0;
  model.onChooseItem = [&](const SwitcherItem::ID&) { ++chosen; };

  // Created after the session was set, so it counts what the resets cause. The second reset writes
  // an empty session over an empty one and stays silent.
  Counter sessions(model.session);
  model.reset();
  EXPECT_EQ(sessions.count, 1);
  model.reset();
  EXPECT_EQ(sessions.count, 1) << "no session: nothing to tell";
  EXPECT_FALSE(model.session.peek());
  EXPECT_TRUE(model.images.peek().empty());
  EXPECT_TRUE(model.places.peek().empty());
  EXPECT_EQ(model.scrollOffset.peek(), 0);
  EXPECT_EQ(model.gesturePreviews.peek(), DockCardGesturePreviews<SwitcherItem::ID>{});
  EXPECT_FALSE(model.iconCellGesture.peek());
  EXPECT_EQ(model.geometry.peek(), geometry);
  EXPECT_EQ(model.icons.peek().size(), 1u);
  EXPECT_EQ(model.appNames.peek().at(100), "Alpha");
  EXPECT_EQ(model.scale.peek(), 0.97);
  model.onChooseItem({100, 1});
  EXPECT_EQ(chosen, 1);
}

// The result tells whether an action is now shown. An action without a descriptor in the registry
// is treated like no action: the callback gets nullopt and the cell is cleared, so an earlier
// action does not remain visible.
TEST(SwitcherIconCellGestureFeedback, ShowsOnlyActionsTheRegistryKnows) {
  ActionRegistry registry(std::make_shared<ActionCatalog>());
  // The provider refers to the local registry, so it must be cleared before the test returns. The
  // checks in between are all EXPECT, which continue after a failure and so reach that line.
  ActionRegistry::setCurrentProvider([&] { return &registry; });
  SwitcherModel model;
  const SwitcherItem::ID id{1, 10};
  SwitcherIconCellGestureFeedback feedback([&](const std::optional<ActionID>& a) { model.setIconCellGesture(a, id); });

  EXPECT_TRUE(feedback.showAction(kLeft));
  EXPECT_EQ(model.iconCellGestureAction(id), kLeft);
  EXPECT_FALSE(feedback.showAction(ActionID{"layout.place.preset.noSuchLayout"})) << "unknown to the registry";
  EXPECT_FALSE(model.iconCellGesture.peek()) << "an unknown action clears the cell";
  // Shown again so that the following nullopt has something to clear.
  EXPECT_TRUE(feedback.showAction(kLeft));
  EXPECT_FALSE(feedback.showAction(std::nullopt));
  EXPECT_FALSE(model.iconCellGesture.peek());
  ActionRegistry::setCurrentProvider({});
  // The same action was accepted before, so the refusal comes from the absent registry and not
  // from the action.
  EXPECT_FALSE(feedback.showAction(kLeft)) << "no registry: no descriptor";
}

}  // namespace
}  // namespace quillmere
