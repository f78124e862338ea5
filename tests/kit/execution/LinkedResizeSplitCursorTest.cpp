// The split cursor: shown only over a border shared with neighbours that can move, with the arrows the
// minimum sizes leave, resolved off the pointer path and re-asserted at a bounded rate.
#include "kit/execution/LinkedResizeSplitCursor.h"

#include <gtest/gtest.h>

#include "LinkedResizeFixture.h"
#include "platform/appkit/Workspace.h"

namespace quillmere::testing {
namespace {

// Drives a LinkedResizeSplitCursor over simulated windows and compares what it shows with what it
// told a recording controller. A test opens windows, moves the pointer through the fixture's hover
// helper, and reads the answer from shown(). The controller keeps a log in which an arrow is a
// default Call, so a restored arrow can be told from no call at all. Pointer moves, resolution and
// re-assertion share one simulated loop, so time passes just when a test advances it.
struct RecordingController final : CursorShapeControlling {
  struct Call {
    bool split{false};
    SplitCursorAxis axis{SplitCursorAxis::horizontal};
    SplitCursorDirections directions;
    friend bool operator==(const Call&, const Call&) = default;
  };
  void showSplitCursor(SplitCursorAxis axis, SplitCursorDirections directions) override {
    calls.push_back({true, axis, directions});
  }
  void showArrow() override { calls.push_back({}); }
  std::vector<Call> calls;
};

class LinkedResizeSplitCursorTest : public LinkedResizeTest {
 protected:
  LinkedResizeSplitCursorTest() {
    LinkedResizeSplitCursor::Dependencies d;
    d.coordinator = &coordinator;
    // The callbacks read the fixture's members when they are called, so a test can flip
    // protectedPointer or active between two hovers without building a new cursor.
    d.controller = [this]() -> CursorShapeControlling& { return controller; };
    d.isPointerProtected = [this](Point) { return protectedPointer; };
    d.isActive = [this] { return active; };
    d.loop = &loop;
    cursor = LinkedResizeSplitCursor::make(d);
    cursor->start();
  }
  // Hovers, lets the minimum sizes resolve, and answers what is shown.
  std::optional<SplitCursorChoice> hover(Point p) {
    // The wait comes before the move, so the hover sees changes the test has just made to the
    // windows.
    loop.advance(platform::seconds(0.3));  // a fresh window list
    cursor->pointerMoved(p);
    loop.runUntilIdle();
    return cursor->shown();
  }
  static SplitCursorChoice horizontal(SplitCursorDirections d) { return {SplitCursorAxis::horizontal, d}; }

  RecordingController controller;
  bool protectedPointer{false};
  bool active{true};
  // Declared after the state its callbacks reach, so the fixture gives up its reference before
  // that state is destroyed.
  std::shared_ptr<LinkedResizeSplitCursor> cursor;
};

TEST_F(LinkedResizeSplitCursorTest, TheFirstHoverResolvesAndShowsWithoutFurtherMovement) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  loop.advance(platform::seconds(0.3));
  cursor->pointerMoved({718, 400});
  // The first move over a new arrangement leaves the resolving to the loop, so neither a choice
  // nor a controller call exists yet. Running the loop completes it without a second pointerMoved.
  EXPECT_FALSE(cursor->shown());  // resolving
  EXPECT_TRUE(controller.calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(cursor->shown(), horizontal(SplitCursorDirections::both()));
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0], (RecordingController::Call{true, SplitCursorAxis::horizontal, SplitCursorDirections::both()}));
}

TEST_F(LinkedResizeSplitCursorTest, OnlyOverASharedBorder) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  struct Case {
    const char* name;
    Point p;
    bool split;
  };
  // The shared border is at x = 720, and 4 points to either side still count while 5 do not. The
  // point (718, 834) is near that border but also 2 points from the bottom edge at 24 + 812 = 836,
  // so it counts as a corner and gets no split cursor.
  const Case cases[] = {
      {"4 inside the right border", {716, 400}, true},
      {"4 outside it", {724, 400}, true},
      {"5 inside", {715, 400}, false},
      {"the interior", {300, 400}, false},
      {"a border without a neighbour", {2, 400}, false},
      {"the corner", {718, 834}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hover(c.p).has_value(), c.split);
  }
  // Above and below: the vertical axis.
  auto stacked = open({{0, 24, 1440, 400}, {0, 424, 1440, 412}});
  (void)stacked;
  // The upper window ends at y = 24 + 400 = 424, so the pointer is one point inside it.
  EXPECT_EQ(hover({300, 423}), (SplitCursorChoice{SplitCursorAxis::vertical, SplitCursorDirections::both()}));
}

TEST_F(LinkedResizeSplitCursorTest, AFloatingPanelOverTheBorderHidesIt) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  // The panel covers x 650 to 790 and y 300 to 500. It hides the border at (718, 400), but (718,
  // 600) lies below it.
  sim::WindowSpec panel = spec("Palette", {650, 300, 140, 200});
  panel.layer = 3;
  panel.subrole = "AXFloatingWindow";
  launch("com.example.panels", {panel});
  EXPECT_FALSE(hover({718, 400}));
  EXPECT_TRUE(hover({718, 600}));
}

TEST_F(LinkedResizeSplitCursorTest, ArrowsPointOnlyWhereTheBorderCanStillMove) {
  auto ids = open({{0, 24, 1339, 812}, {1339, 24, 101, 812}});
  // The right window is 101 points wide and has no room to give, so the border can go left but not
  // right.
  EXPECT_EQ(hover({1337, 400}), horizontal(SplitCursorDirections::leftOrUp()));
  sim::WindowRules nearlyMinimal;
  // A width of 1339.5 against a minimum of 1338 leaves 1.5 points, too little to offer a move to
  // the left. With the right window stuck as well, no direction remains.
  nearlyMinimal.minimumSize = {1338, 100};
  desktop.setWindowRules(ids[0], nearlyMinimal);
  userMoves(ids[0], Rect{0, 24, 1339.5, 812});  // a new arrangement, resolved anew
  EXPECT_FALSE(hover({1337, 400}));
  EXPECT_EQ(controller.calls.back(), RecordingController::Call{});  // the arrow came back
}

TEST_F(LinkedResizeSplitCursorTest, ChoiceFromSizes) {
  using Candidate = AdjacentEdgeGeometry::Candidate;
  const Candidate w{1, {0, 0, 500, 500}, {}};
  const std::vector<Candidate> roomy{{2, {500, 0, 400, 500}, {}}};
  // 400 wide with a minimum of 399: the single spare point counts as no room.
  const std::vector<Candidate> tight{{2, {500, 0, 400, 500}, Size{399, 0}}};
  using S = LinkedResizeSplitCursor;
  EXPECT_EQ(S::choiceFromSizes(w, Edge::maxX, std::nullopt, roomy), horizontal(SplitCursorDirections::both()));
  EXPECT_EQ(S::choiceFromSizes(w, Edge::maxX, std::nullopt, tight), horizontal(SplitCursorDirections::leftOrUp()));
  // With the neighbour beyond the left edge, its lack of room blocks the move to the left, so the
  // same sizes give the opposite arrow.
  EXPECT_EQ(S::choiceFromSizes(w, Edge::minX, std::nullopt, tight), horizontal(SplitCursorDirections::rightOrDown()));
  // The window is 500 high and must keep 499, so its top edge cannot move down. The neighbour has
  // no known minimum and can yield upwards.
  EXPECT_EQ(S::choiceFromSizes(w, Edge::minY, Size{0, 499}, roomy),
            (SplitCursorChoice{SplitCursorAxis::vertical, SplitCursorDirections::leftOrUp()}));
  // Neither side can shrink, so there is no choice; the next line shows that an edge without
  // neighbours gives none either.
  EXPECT_FALSE(S::choiceFromSizes(w, Edge::maxX, Size{499, 0}, tight));
  EXPECT_FALSE(S::choiceFromSizes(w, Edge::maxX, std::nullopt, {}));
}

TEST_F(LinkedResizeSplitCursorTest, OwnWindowsAndLinkedResizingOffGiveTheArrow) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  ASSERT_TRUE(hover({718, 400}));
  protectedPointer = true;
  EXPECT_FALSE(hover({718, 400}));
  EXPECT_EQ(controller.calls.back(), RecordingController::Call{});
  protectedPointer = false;
  ASSERT_TRUE(hover({718, 400}));
  active = false;
  EXPECT_FALSE(hover({718, 400}));
  EXPECT_FALSE(hover({718, 500}));
}

TEST_F(LinkedResizeSplitCursorTest, APressFreezesTheShapeUntilTheRelease) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  ASSERT_TRUE(hover({718, 400}));
  cursor->setPressed(true);
  // While pressed, the split shape stays even over a window's interior, yet the pointer position
  // is still recorded. The release judges that last position again, so the split cursor goes
  // without another move.
  EXPECT_TRUE(hover({300, 400}));
  EXPECT_EQ(cursor->lastPointer(), (Point{300, 400}));
  cursor->mouseReleased();
  EXPECT_FALSE(cursor->isPressed());
  EXPECT_FALSE(cursor->shown());
}

TEST_F(LinkedResizeSplitCursorTest, AnUnchangedCursorIsReassertedAtABoundedRate) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  ASSERT_TRUE(hover({718, 400}));
  controller.calls.clear();
  // Ten moves 1 ms apart span 10 ms, which is more than one interval of 1/120 s (about 8.3 ms) but
  // less than two, so one call is due. Once the pointer rests, one more follows and then none.
  for (int i = 0; i < 10; ++i) {
    cursor->pointerMoved({718, 400.0 + i});
    loop.advance(platform::seconds(0.001));
  }
  EXPECT_EQ(controller.calls.size(), 1u);  // once 1/120 s had passed
  loop.advance(platform::seconds(1.0 / 60));
  EXPECT_EQ(controller.calls.size(), 2u);  // the trailing re-assertion
  loop.advance(platform::seconds(1));
  EXPECT_EQ(controller.calls.size(), 2u);

  // A hide makes a scheduled re-assertion stale.
  cursor->show(horizontal(SplitCursorDirections::both()));
  loop.advance(platform::seconds(0.001));
  cursor->show(horizontal(SplitCursorDirections::both()));
  cursor->hide();
  // Counted after hide(), so the arrow that hide() may send is included and a later call could
  // come just from the pending re-assertion.
  const auto count = controller.calls.size();
  loop.advance(platform::seconds(1));
  EXPECT_EQ(controller.calls.size(), count);
}

TEST_F(LinkedResizeSplitCursorTest, ADesktopChangeOrAnActivationRestoresTheArrow) {
  open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  for (const char* name : {platform::Workspace::kActiveSpaceDidChange, platform::Workspace::kDidActivateApplication}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(hover({718, 400}));
    sim.workspace().notificationCenter().post(name);
    // The loop is not run after the post, so the split cursor must go while the notification is
    // being delivered.
    EXPECT_FALSE(cursor->shown());
  }
  ASSERT_TRUE(hover({718, 400}));
  sim.notifications().post(LinkedResizeSplitCursor::willTerminateNotification);
  EXPECT_FALSE(cursor->shown());
  cursor->stop();
  EXPECT_FALSE(cursor->isStarted());
  EXPECT_EQ(cursor->cacheSize(), 0u);
  EXPECT_FALSE(cursor->lastPointer());
}

TEST_F(LinkedResizeSplitCursorTest, TheCacheIsEmptiedBeforeThe65thArrangement) {
  auto ids = open({{0, 24, 720, 812}, {720, 24, 720, 812}});
  // Heights 812 down to 749 make 64 different arrangements, each adding one cache entry. Height
  // 700 is a new one, so the full cache is cleared before it is stored and the size becomes 1. The
  // pointer at y = 400 stays on the shared border throughout.
  for (int i = 0; i < 64; ++i) {
    userMoves(ids[1], Rect{720, 24, 720, 812.0 - i});
    hover({718, 400});
  }
  EXPECT_EQ(cursor->cacheSize(), 64u);
  userMoves(ids[1], Rect{720, 24, 720, 700});
  hover({718, 400});
  EXPECT_EQ(cursor->cacheSize(), 1u);
}

}  // namespace
}  // namespace quillmere::testing
