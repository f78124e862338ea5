// The window drag watcher on the simulated desktop: its taps, its press machine from the press through
// 8 points of travel to the release, the palette's calls, and what it passes to linked resizing.
#include "kit/gestures/WindowDragWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WindowsFixture.h"

namespace quillmere::testing {
namespace {

using platform::MouseButton;
using Kind = WindowDragManager::FrameChangeKind;
using Edge = AdjacentEdgeGeometry::Edge;

// Logs its callbacks into a single list, so a test can check the order of calls across different
// callbacks, for example that "up" comes before "ended". A window without an id is logged as
// "started 0".
struct RecordingDelegate final : WindowDragManagerDelegate {
  void windowDragStarted(const WindowRef& window, std::optional<Rect> initialFrame) override {
    calls.push_back("started " + std::to_string(window->windowId().value_or(0)));
    startedFrame = initialFrame;
  }
  void paletteDragMoved() override { calls.push_back("moved"); }
  // The two strings tell apart a press that had a frame captured from one that ended with none, as
  // a plain click does.
  void mouseUp(Point, std::optional<Rect> dragInitialFrame) override {
    calls.push_back(dragInitialFrame ? "up with frame" : "up");
  }
  void windowDragEnded() override { calls.push_back("ended"); }
  std::vector<std::string> calls;
  std::optional<Rect> startedFrame;
};

// Stands in for linked resizing in both directions: it logs what the manager passes on, and hands
// back the edges and ids that a test has set. Drags are only counted, so calls.back() still shows
// the last press, release or stop however many moves came in between.
struct RecordingTracker final : LinkedDragTracking {
  void mouseDown(Point p) override { calls.push_back("down " + describe(p)); }
  void mouseDragged(Point) override { ++drags; }
  void mouseUp(Point) override { calls.push_back("up"); }
  void stop() override { calls.push_back("stop"); }
  AdjacentEdgeGeometry::EdgeSet followedEdges() const override { return edges; }
  std::set<std::uint32_t> followedWindowIDs() const override { return ids; }
  // The casts drop any fraction, so a press at 400.9 would read "400".
  static std::string describe(Point p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
  std::vector<std::string> calls;
  int drags{0};
  AdjacentEdgeGeometry::EdgeSet edges;
  std::set<std::uint32_t> ids;
};

struct RecordingCursorController final : CursorShapeControlling {
  void showSplitCursor(SplitCursorAxis axis, SplitCursorDirections) override {
    calls.push_back(axis == SplitCursorAxis::horizontal ? "split horizontal" : "split vertical");
  }
  void showArrow() override { calls.push_back("arrow"); }
  std::vector<std::string> calls;
};

class WindowDragWatcherTest : public WindowsTest {
 protected:
  // Builds the manager without installing taps; each test does that through updateObservers. The
  // callbacks read the flags when called, so a test changes a flag and calls updateObservers again
  // for the change to show.
  WindowDragWatcherTest() {
    pid = launch("com.example.editor", {spec("Doc", {200, 100, 600, 400})});
    doc = firstWindow(pid);
    WindowDragManager::Environment env = WindowDragManager::Environment::live();
    env.paletteEnabled = [this] { return paletteEnabled; };
    env.linkedResizeActive = [this] { return linkedActive; };
    env.isMonitoringAvailable = [] { return true; };
    env.canListen = [this] { return canListen; };
    LinkedResizeSplitCursor::Dependencies d;
    // Returns a reference to a member, which is why cursorController is declared before split and
    // manager: members are destroyed in reverse order, so it outlives both.
    d.controller = [this]() -> CursorShapeControlling& { return cursorController; };
    d.isActive = [this] { return linkedActive; };
    d.loop = &loop;
    split = LinkedResizeSplitCursor::make(d);
    manager = WindowDragManager::make(env, tracker, split);
    manager->setDelegate(delegate);
  }
  // Runs before any member or the base fixture is destroyed, so the taps go while the flags and
  // the simulated desktop that the callbacks use still exist.
  ~WindowDragWatcherTest() override {
    manager->setNeeds({});
    manager->removeTaps();
  }

  // Like press and release, drains the loop after the event, so that work queued by it is finished
  // before the next expectation.
  void move(Point p) {
    sim.events().moveMouse(p);
    loop.runUntilIdle();
  }
  void press() {
    sim.events().pressButton(MouseButton::left);
    loop.runUntilIdle();
  }
  void release() {
    sim.events().releaseButton(MouseButton::left);
    loop.runUntilIdle();
  }

  bool paletteEnabled{true};
  bool linkedActive{false};
  bool canListen{true};
  pid_t pid{0};
  std::uint32_t doc{0};
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
  RecordingCursorController cursorController;
  std::shared_ptr<LinkedResizeSplitCursor> split;
  std::shared_ptr<WindowDragManager> manager;
};

// With no movement between press and release there is no window lookup, so the delegate gets "up"
// without a frame and then "ended". The release also clears the recorded origin.
TEST_F(WindowDragWatcherTest, APlainClickEndsThePressWithoutAResolution) {
  manager->updateObservers(true);
  ASSERT_TRUE(manager->hasDragTap());
  // The drag tap alone serves the palette; the pointer tap is wanted only while linked resizing is
  // active.
  EXPECT_FALSE(manager->hasPointerTap());
  move({500, 300});
  press();
  EXPECT_EQ(manager->press().origin, (Point{500, 300}));
  release();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"up", "ended"}));
  EXPECT_FALSE(logged("[WindowDrag] Resolved dragged window"));
  EXPECT_FALSE(manager->press().origin);
}

// Distances count from the press at x = 500: 504 is 4 points and already resolves the window, 508
// is 8 points and still too near, 508.01 is past the limit and starts the drag.
TEST_F(WindowDragWatcherTest, TheTitleBarDragStartsThePaletteOnlyPastEightPoints) {
  manager->updateObservers(true);
  move({500, 110});  // the title bar
  press();
  move({504, 110});
  EXPECT_TRUE(logged("[WindowDrag] Resolved dragged window " + std::to_string(doc)));
  EXPECT_TRUE(manager->draggingWindow());
  move({508, 110});  // exactly 8 points: not far
  EXPECT_FALSE(manager->press().isDragging);
  EXPECT_FALSE(manager->press().travelledFar);
  move({508.01, 110});
  EXPECT_TRUE(manager->press().isDragging);
  EXPECT_TRUE(logged("[WindowDrag] Window drag started (movePosition)"));
  // The event that crosses the limit sends both calls, the start first.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"started " + std::to_string(doc), "moved"}));
  EXPECT_EQ(delegate->startedFrame, (Rect{200, 100, 600, 400})) << "the frame at the press, not after the first step";
  move({600, 200});
  EXPECT_EQ(delegate->calls.back(), "moved");
  release();
  EXPECT_EQ(delegate->calls.back(), "ended");
  EXPECT_EQ(delegate->calls[delegate->calls.size() - 2], "up with frame");
  EXPECT_FALSE(manager->draggingWindow());
}

// The window spans x 200 to 800, so the pointer pulls its right edge and the width grows from 600
// to 700. The 100 points of travel are far beyond eight, so only the kind of frame change keeps
// the palette closed.
TEST_F(WindowDragWatcherTest, ResizingByAnEdgeNeverStartsThePalette) {
  manager->updateObservers(true);
  move({800, 300});  // the right edge
  press();
  for (double x = 810; x <= 900; x += 10) move({x, 300});
  EXPECT_EQ(frameOf(doc), (Rect{200, 100, 700, 400}));
  EXPECT_FALSE(manager->press().isDragging);
  release();
  EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "started " + std::to_string(doc)), 0);
  EXPECT_EQ(delegate->calls.back(), "ended");
}

// The point (400, 200) lies inside both the program's own window and the document window beneath
// it, so the press would resolve to the document if the upper window were ignored.
TEST_F(WindowDragWatcherTest, APressOnTheProgramsOwnWindowIsAbandonedButLinkedResizingSeesIt) {
  linkedActive = true;
  sim::OwnWindow settings;
  settings.frame = {300, 150, 300, 200};
  settings.title = "Settings";
  desktop.addOwnWindow(settings);
  // Drops any window list cached before the window was added, so that the press is judged against
  // a list holding it.
  OwnWindowProtection::resetWindowListCache();
  manager->updateObservers(true);
  ASSERT_TRUE(manager->hasPointerTap());
  move({400, 200});
  press();
  EXPECT_TRUE(manager->press().abandoned);
  EXPECT_EQ(tracker->calls, (std::vector<std::string>{"down 400,200"}));
  EXPECT_TRUE(split->isPressed());
  move({500, 250});
  EXPECT_EQ(tracker->drags, 1);
  EXPECT_FALSE(manager->draggingWindow());
  release();
  EXPECT_EQ(tracker->calls.back(), "up");
  EXPECT_FALSE(split->isPressed());
}

// The manager never saw the button go down, so its first drag event at x = 520 becomes the origin
// and resolves nothing. The next, at 540, is 20 points away, which resolves the window and passes
// the limit in one step.
TEST_F(WindowDragWatcherTest, ATapInstalledDuringAPressFirstOnlyRecordsTheOrigin) {
  move({500, 110});
  press();  // before any tap
  manager->updateObservers(true);
  move({520, 110});
  EXPECT_EQ(manager->press().origin, (Point{520, 110}));
  EXPECT_FALSE(manager->draggingWindow());
  move({540, 110});
  EXPECT_TRUE(manager->draggingWindow());
  EXPECT_TRUE(manager->press().travelledFar);
  move({560, 110});
  EXPECT_TRUE(manager->press().isDragging);
}

TEST_F(WindowDragWatcherTest, AFollowedLinkedDragNeverOpensThePaletteAndShowsTheSplitCursor) {
  // The full flavour's id lookup: the dragged window's id is known at once.
  Window::setWindowIDLookup([this](const AXUIElement& e) { return sim.accessibility().windowNumber(e.element()); });
  linkedActive = true;
  manager->updateObservers(true);
  tracker->edges = {Edge::maxX};
  // The dragged window's id is among the followed ones, which keeps the palette closed although
  // the pointer ends 60 points from the press.
  tracker->ids = {doc, 99};
  move({500, 110});
  press();
  for (double x = 510; x <= 560; x += 10) move({x, 110});
  EXPECT_FALSE(manager->press().isDragging);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(cursorController.calls.front(), "split horizontal");
  // Edges of both axes: the split cursor is told nothing.
  cursorController.calls.clear();
  tracker->edges = {Edge::maxX, Edge::maxY};
  move({570, 110});
  EXPECT_TRUE(cursorController.calls.empty());
  release();
  EXPECT_EQ(cursorController.calls.back(), "arrow");
}

// Ending the palette's drag from updateObservers sends "ended" without an "up", because the button
// is still down. The later release must not reach the delegate a second time, yet linked resizing
// still gets it.
TEST_F(WindowDragWatcherTest, ThePaletteGoingAwayEndsItsDragAtOnce) {
  linkedActive = true;
  manager->updateObservers(true);
  move({500, 110});
  press();
  move({520, 110});
  move({540, 110});
  ASSERT_TRUE(manager->press().isDragging);
  delegate->calls.clear();
  manager->updateObservers(false);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"ended"}));
  EXPECT_FALSE(manager->press().isDragging);
  EXPECT_TRUE(manager->hasDragTap());  // linked resizing keeps it
  release();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"ended"}));
  EXPECT_EQ(tracker->calls.back(), "up");
}

// Goes through the states in turn: wanted but not permitted, permitted for both users, palette
// only, and nobody.
TEST_F(WindowDragWatcherTest, TapsFollowWhatWantsThem) {
  linkedActive = true;
  canListen = false;
  manager->updateObservers(true);
  EXPECT_FALSE(manager->hasDragTap());
  EXPECT_FALSE(manager->hasPointerTap());
  // The need is kept although no tap could be installed, and the next updateObservers call with
  // permission then installs both.
  EXPECT_TRUE(manager->needs().linkedResize);
  EXPECT_TRUE(logged("[WindowDrag] Event taps not permitted; drag taps not installed"));

  canListen = true;
  manager->updateObservers(true);
  EXPECT_TRUE(manager->hasDragTap());
  EXPECT_TRUE(manager->hasPointerTap());
  EXPECT_TRUE(split->isStarted());
  move({10, 10});
  EXPECT_EQ(split->lastPointer(), (Point{10, 10}));

  // Turning linked resizing off stops the tracker and removes the pointer tap, while the palette
  // keeps the drag tap.
  linkedActive = false;
  manager->updateObservers(true);
  EXPECT_EQ(tracker->calls.back(), "stop");
  EXPECT_TRUE(manager->hasDragTap());
  EXPECT_FALSE(manager->hasPointerTap());
  EXPECT_FALSE(split->isStarted());

  manager->updateObservers(false);
  EXPECT_FALSE(manager->hasDragTap());
  EXPECT_TRUE(logged("[WindowDrag] Removed drag taps"));
  move({20, 20});
  press();
  release();
  EXPECT_TRUE(delegate->calls.empty());
}

TEST(WindowDragFrameChangeTest, CornersAndSizesTellAMoveFromAResize) {
  const Rect r{100, 100, 400, 300};
  struct Case {
    const char* name;
    Rect current;
    Kind kind;
  };
  // The reference has its right edge at 500 and its bottom at 400. The frame (150, 150, 350, 300)
  // keeps the right edge at 500 but shifts the origin and narrows the window, so it is a move and
  // a resize; with the origin fixed, a wider or taller frame is a resize only.
  const Case cases[] = {
      {"unchanged", r, Kind::unchanged},
      {"within 2 points", Rect{102, 98, 400, 300}, Kind::unchanged},
      {"title bar 3 points in x", Rect{103, 100, 400, 300}, Kind::movePosition},
      {"right edge", Rect{100, 100, 450, 300}, Kind::resizeOnly},
      {"bottom edge", Rect{100, 100, 400, 340}, Kind::resizeOnly},
      {"moved and snapped to another size", Rect{150, 150, 350, 300}, Kind::moveAndResize},
      {"moved and taller", Rect{150, 150, 400, 310}, Kind::moveAndResize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowDragManager::frameChangeKind(c.current, r), c.kind);
  }
  EXPECT_STREQ(WindowDragManager::name(Kind::moveAndResize), "moveAndResize");
  // Opposite edges share an axis, so two edges collapse to one entry in the set; minX with minY
  // gives two, the case in which no split cursor is chosen.
  EXPECT_EQ(WindowDragManager::followingAxes({Edge::minX, Edge::maxX}), (std::set<SplitCursorAxis>{SplitCursorAxis::horizontal}));
  EXPECT_EQ(WindowDragManager::followingAxes({Edge::minX, Edge::minY}).size(), 2u);
}

}  // namespace
}  // namespace quillmere::testing
