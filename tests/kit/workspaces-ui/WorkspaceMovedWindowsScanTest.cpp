// The moved-window scan over the simulated desktop's live windows: open and moved slots, the 1% of the
// screen's perimeter that a window may stray, full screen, apps not running, no Accessibility, an app
// whose windows could not be read keeping its slots' previous state, the refresh's 0.1 s pause on the
// virtual clock and its cancellation; the window ids of a read; the moved section's count text and the
// badge's geometry.
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/services/AppPreferences.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/workspaces-ui/WorkspaceSlotRow.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "tests/support/ViewHarness.h"
#include "kit/workspaces/WorkspaceMovedWindows.h"
#include "platform/ui/Node.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

using Result = WorkspaceMovedWindowsScan::Result;
using IDs = std::set<UUID>;

}  // namespace
}  // namespace quillmere::testing

namespace quillmere {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of the scan class, outside the tests' unnamed one. A failure then reads, for instance, "moved {
// 1A2B3C4D } open { }".
void PrintTo(const WorkspaceMovedWindowsScan::Result& r, std::ostream* os) {
  *os << "moved {";
  for (const auto& id : r.moved) *os << " " << id.uppercaseText().substr(0, 8);
  *os << " } open ";
  // An absent set means the open slots are not known, while an empty one means that none is open.
  // The tests tell the two apart, so the printed text does too.
  if (!r.open) {
    *os << "unknown";
    return;
  }
  *os << "{";
  for (const auto& id : *r.open) *os << " " << id.uppercaseText().substr(0, 8);
  *os << " }";
}
}  // namespace quillmere

namespace quillmere::testing {
namespace {

// The outer optional stays empty until the coroutine has finished; the inner one is the answer
// itself, empty after a cancellation. The content is taken by value so that it lives in the
// coroutine frame across the pause, and the variable behind out must outlive the task.
platform::Task<void> refresh(WorkspaceContent content, std::optional<std::optional<Result>>* out) {
  IDs moved;
  std::optional<Result> answer = co_await WorkspaceMovedWindowsScan::refresh(std::move(content), std::move(moved), std::nullopt);
  *out = answer;
}

// Passes a non-empty moved set and a known open set, so that an answer of nothing moved and open
// unknown cannot simply be the previous state handed back.
platform::Task<void> refreshNone(std::optional<std::optional<Result>>* out) {
  IDs moved{UUID::random()};
  std::optional<IDs> open = IDs{};
  std::optional<Result> answer = co_await WorkspaceMovedWindowsScan::refresh(std::nullopt, std::move(moved), std::move(open));
  *out = answer;
}

// The editor's document window, saved where it stands on the 1440 × 900 display (perimeter 4680, so a
// window may stray by 46.8 points of summed edge offsets), and a notes slot whose app is not running.
class MovedScanTest : public WorkspaceSettingsTest {
 protected:
  // The window is created at the same frame that its slot records, so each test begins with
  // nothing moved and displaces the window itself. The topology is read from the simulated
  // desktop, so the record and the live screen agree.
  MovedScanTest() {
    editor = launch("com.example.editor", {spec("Plan", kSaved)});
    window = firstWindow(editor);
    content.displayTopology = currentDisplayTopology();
    content.slots = {slot("com.example.editor", "Plan", kSaved), slot("com.example.notes", "Todo", Rect(720, 25, 720, 875))};
  }
  WorkspaceSlot slot(std::string bundleID, std::string title, Rect frame) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = std::move(bundleID);
    s.windowSelector.titleSnapshot = std::move(title);
    s.recordedFrame = frame;
    // The fractions are tied to the 1440 × 900 display; kSaved, for example, gets a width of 700 /
    // 1440 and a height of 600 / 900. A test on another screen size would need other divisors.
    s.frameFraction = NormalizedRect{frame.minX() / 1440, frame.minY() / 900, frame.width() / 1440, frame.height() / 900};
    return s;
  }
  // Calls the scan directly, without the refresh's pause. A run that gave no answer and an answer
  // that is itself empty both come back as nullopt. The defaults stand for no slot shown as moved
  // and no open state known.
  std::optional<Result> scan(IDs moved = {}, std::optional<IDs> open = std::nullopt) {
    auto answer = run(WorkspaceMovedWindowsScan::scan(content, std::make_shared<LiveWorkspaceWindowEnvironment>(), moved, open));
    return answer ? *answer : std::nullopt;
  }
  // Relies on the editor's slot being first in the content; the notes slot follows it.
  UUID editorSlot() const { return content.slots[0].id; }
  // A derived destructor's body runs before the base destructor, so the shared runner is reset
  // while the base fixture still exists.
  ~MovedScanTest() override { WorkspaceCommandRunner::resetShared(); }

  static constexpr Rect kSaved{100, 100, 700, 600};
  pid_t editor{0};
  std::uint32_t window{0};
  WorkspaceContent content;
};

TEST_F(MovedScanTest, OpenAndMovedFromTheLiveWindows) {
  EXPECT_EQ(scan(), (Result{{}, IDs{editorSlot()}})) << "in place; notes is not running";

  struct Case {
    const char* what;
    Rect frame;
    bool moved;
  };
  // The stray is the sum of how far all four edges moved. 23 points right shifts the left and
  // right edges, 23 + 23 = 46, under the 46.8 limit; 24 gives 48, over it. 12 up and 12 left
  // shifts four edges by 12, again 48, and growing by 20 shifts two edges, 40.
  const Case cases[] = {
      {"23 points right: 46 of 4680", {123, 100, 700, 600}, false},
      {"24 points right: 48 of 4680", {124, 100, 700, 600}, true},
      {"12 up and 12 left: 48", {88, 88, 700, 600}, true},
      {"grown by 20 at the right and bottom: 40", {100, 100, 720, 620}, false},
  };
  for (const auto& c : cases) {
    // The frames are absolute and the record does not change, so each case is measured from kSaved
    // and not from the case before.
    desktop.setWindowFrame(window, c.frame);
    loop.runUntilIdle();
    const auto answer = scan();
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->moved, c.moved ? IDs{editorSlot()} : IDs{}) << c.what;
    // A displaced window still counts as open: moved slots are part of the open set, not an
    // alternative to it.
    EXPECT_EQ(answer->open, IDs{editorSlot()}) << c.what;
  }
}

TEST_F(MovedScanTest, TheFullFlavoursWindowIDsReachTheScan) {
  // As the full flavour does at start-up: window ids come from the private element lookup, a closure that
  // holds state of its own (a copy destroyed twice would free it twice).
  const auto calls = std::make_shared<int>(0);
  // Sixty-four characters exceed the small-string buffers of the common standard libraries, so
  // each copy of the closure owns heap memory.
  const std::string resolver(64, 'x');
  Window::setWindowIDLookup([calls, resolver](const AXUIElement& element) -> std::optional<std::uint32_t> {
    ++*calls;
    return platform::Platform::current().accessibility->windowNumber(element.element());
  });
  EXPECT_EQ(scan(), (Result{{}, IDs{editorSlot()}}));
  desktop.setWindowFrame(window, Rect(300, 100, 700, 600));
  loop.runUntilIdle();
  EXPECT_EQ(scan(), (Result{IDs{editorSlot()}, IDs{editorSlot()}}));
  // Shows that the scan really asked the installed lookup; the results alone would be the same
  // with another source of window ids.
  EXPECT_GT(*calls, 0);
  // The lookup is global, so it is cleared here: later tests must not inherit it, and the count
  // below can drop to 1, the test's own pointer, once the stored closure is destroyed.
  Window::setWindowIDLookup({});
  EXPECT_EQ(calls.use_count(), 1) << "every copy of the lookup is gone, once";
}

TEST_F(MovedScanTest, FullScreenCountsAgainstTheRecord) {
  desktop.setFullScreen(window, true);
  // Gives the simulated change to full screen time to complete on the virtual clock before the
  // window is read.
  loop.advance(platform::seconds(2));
  loop.runUntilIdle();
  EXPECT_EQ(scan()->moved, IDs{editorSlot()}) << "a slot without a full-screen record whose window is in full screen";
  // The same window, still in full screen, now agrees with its record. The state has to match in
  // both directions, so leaving full screen further down makes the slot moved again.
  content.slots[0].isFullScreen = true;
  EXPECT_EQ(scan()->moved, IDs{}) << "both in full screen on the planned screen, whatever the frame";
  desktop.setFullScreen(window, false);
  loop.advance(platform::seconds(2));
  loop.runUntilIdle();
  EXPECT_EQ(scan()->moved, IDs{editorSlot()}) << "the window left full screen";
}

TEST_F(MovedScanTest, NothingToReadGivesNothing) {
  const IDs shown{editorSlot()};
  WorkspaceContent empty;
  // The scan() helper uses the fixture's content, so the empty workspace is passed directly. The
  // previous state is non-empty in all three parts, which shows that none of it is carried over.
  auto answer = run(WorkspaceMovedWindowsScan::scan(empty, std::make_shared<LiveWorkspaceWindowEnvironment>(), shown, shown));
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, (Result{{}, std::nullopt})) << "no slots";

  desktop.setAccessibilityTrusted(false);
  EXPECT_EQ(scan(shown, shown), (Result{{}, std::nullopt})) << "no Accessibility";
  // Access is restored before the next part; without it the answer would be an unknown open set,
  // not the known empty one expected when no app runs.
  desktop.setAccessibilityTrusted(true);

  desktop.quitApplication(editor);
  loop.runUntilIdle();
  EXPECT_EQ(scan(shown, shown), (Result{{}, IDs{}})) << "no app of the workspace runs";
}

TEST_F(MovedScanTest, AnAppReadOnlyInPartKeepsItsSlotsState) {
  // 200 points to the right shifts two edges by 200 each, 400 in all and far beyond the 46.8
  // limit, so a full read could not report the window as in place.
  desktop.setWindowFrame(window, Rect(300, 100, 700, 600));
  loop.runUntilIdle();
  sim::AppFaults faults;
  // The editor keeps running but stops answering Accessibility requests. That differs from an app
  // that has quit, whose slots are known not to be open.
  faults.answersAccessibility = false;
  desktop.setApplicationFaults(editor, faults);
  // Read in full the slot would be moved and open.
  EXPECT_EQ(scan(IDs{}, IDs{}), (Result{{}, IDs{}})) << "shown as neither moved nor open: it stays so";
  // The moved set and the open set are kept independently: the slot stays moved although the
  // previous open set does not contain it.
  EXPECT_EQ(scan(IDs{editorSlot()}, IDs{}), (Result{IDs{editorSlot()}, IDs{}}));
  EXPECT_EQ(scan(IDs{}, std::nullopt), (Result{{}, IDs{editorSlot()}})) << "with no open state known, its slots count as open";
}

TEST_F(MovedScanTest, TheRefreshWaitsATenthOfASecondOnTheLoopClock) {
  desktop.setWindowFrame(window, Rect(300, 100, 700, 600));
  loop.runUntilIdle();
  std::optional<std::optional<Result>> answer;
  platform::spawn(loop, refresh(content, &answer));
  loop.runUntilIdle();
  EXPECT_FALSE(answer) << "nothing read before the pause ends";
  loop.advance(platform::seconds(0.09));
  EXPECT_FALSE(answer);
  // 0.09 + 0.02 = 0.11 s, just past the pause, so the reading may now take place.
  loop.advance(platform::seconds(0.02));
  loop.runUntilIdle();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, (Result{IDs{editorSlot()}, IDs{editorSlot()}}));

  // Cancelled while it sleeps: no answer, nothing read.
  answer.reset();
  auto handle = platform::spawn(loop, refresh(content, &answer));
  loop.advance(platform::seconds(0.05));
  // Cleared after the task has started and before it is cancelled, so the zero expected below
  // covers the whole time in which the pause would have ended.
  recorder.clear();
  handle.cancel();
  loop.advance(platform::seconds(0.2));
  loop.runUntilIdle();
  // A cancelled refresh still completes its coroutine: the outer optional is filled, and the inner
  // one is empty. Checking only the inner level would confuse this with a task that never
  // finished.
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::nullopt);
  EXPECT_EQ(recorder.calls, 0);

  // An entry that is not a workspace: empty and not known at once.
  answer.reset();
  // The clock is not advanced here, so an answer can arrive only if this case skips the pause.
  platform::spawn(loop, refreshNone(&answer));
  loop.runUntilIdle();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, (Result{{}, std::nullopt}));
}

TEST_F(MovedScanTest, TheMovedSectionUpdatesThePositions) {
  AppPreferences::setEnabled(true);  // the program registers this default at launch
  const std::string id = save("Desk", content);
  desktop.setWindowFrame(window, Rect(300, 100, 700, 600));
  loop.runUntilIdle();
  namespace ui = platform::ui;
  WorkspaceMovedWindowsSection section{action(id), 1, &router};
  WorkspaceSlotRow card{stored(id).slots[0], WorkspaceSlotRowText{"Editor", std::string("Plan"), std::nullopt, std::nullopt}, false, true, true,
                        [] {}, [] {}, [] {}};
  // Draws the badge over a 44-point icon, apart from the form, so that the optional snapshot shows
  // both the section and the badge.
  ui::View badged = ui::View(WorkspaceSlotIcon{stored(id).slots[0]})
                        .frame(44, 44)
                        .overlay(ui::View(WorkspaceMovedBadge{44}), ui::Alignment::bottomTrailing())
                        .accessibilityIdentifier("badged");
  ui::ViewHarness h(loop,
                    ui::VStack({settingsFormStyle(ui::Form({section.section(), ui::Section({ui::View(card)})}), WideGroupedFormMetrics::paneInsets)
                                    .frame(std::nullopt, 260),
                                badged},
                               0),
                    ui::HarnessOptions(platform::Size{640, 340}));
  // A picture is written only when the environment variable names a directory; the expectations do
  // not depend on it.
  if (const char* dir = std::getenv("QUILLMERE_SNAPSHOT_DIR")) h.writePNG(std::string(dir) + "/workspace-moved-section.png");
  EXPECT_EQ(h.find("workspace.detail.movedCount").text(), "1 window moved");

  // Without Accessibility the runner refuses, and nothing is written.
  desktop.setAccessibilityTrusted(false);
  h.click(h.find("workspace.detail.updatePositions"));
  loop.runUntilIdle();
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(router.pendingNotice()->text, WorkspaceApplyRefusal(WorkspaceApplyRefusal::noAccessibility).localizedMessage());
  // The refusal must come before any write: the stored record still has the old frame although the
  // window stands elsewhere.
  EXPECT_EQ(stored(id).slots[0].recordedFrame, kSaved);
  desktop.setAccessibilityTrusted(true);

  // Clears the failure notice, so that the next expectations cannot be met by a notice left from
  // the refused click.
  router.setPendingNotice(std::nullopt);
  h.click(h.find("workspace.detail.updatePositions"));
  loop.advance(platform::seconds(1));
  loop.runUntilIdle();
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::success);
  // The expected text is built from the counts by the function that words such results: the
  // editor's slot is updated, and the notes slot finds no window.
  WorkspaceUpdateResult one;
  one.updatedSlotCount = 1;
  one.unmatchedSlotCount = 1;  // notes is not running
  EXPECT_EQ(router.pendingNotice()->text, updatePositionsResultText(one));
  EXPECT_EQ(router.pendingNotice()->host, std::nullopt);
  EXPECT_EQ(stored(id).slots[0].recordedFrame, (Rect{300, 100, 700, 600}));

  // One slot: already in place now, reported with the toast's kind.
  router.setPendingNotice(std::nullopt);
  // Calls the single-slot update without going through the view. The stored record already equals
  // the window's frame after the click above.
  run(WorkspaceMovedWindowsSection::updateSlotPosition(ActionID(id), "Desk", stored(id).slots[0].id, &router));
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_FALSE(router.pendingNotice()->text.empty());
  EXPECT_NE(router.pendingNotice()->kind, InlineToastMessage::Kind::failure);
}

TEST(WorkspaceMovedWindowsTest, WindowIDsOfARead) {
  auto facts = [](std::optional<std::uint32_t> id) {
    WorkspaceAXWindowFacts f;
    f.windowID = id;
    return f;
  };
  const std::map<pid_t, std::vector<WorkspaceAXWindowFacts>> read{{40, {facts(9), facts(std::nullopt), facts(3)}}, {12, {facts(7)}}, {50, {}}};
  // The order follows the map's ascending process ids, then each app's own window order: 12 gives
  // 7, and 40 gives 9 and 3. The window without an id is skipped, and the app without windows adds
  // nothing.
  EXPECT_EQ(WorkspaceMovedWindows::windowIDs(read), (std::vector<std::uint32_t>{7, 9, 3}));
  EXPECT_TRUE(WorkspaceMovedWindows::windowIDs({}).empty());
}

TEST(WorkspaceMovedWindowsTest, CountTextAndBadgeGeometry) {
  EXPECT_EQ(movedWindowsCountText(1), "1 window moved");
  EXPECT_EQ(movedWindowsCountText(2), "2 windows moved");
  // The expected sides fit 6/11 of the icon's side, rounded to a whole point: 22 × 6 / 11 = 12,
  // and 24.75 × 6 / 11 = 13.5, which becomes 14.
  EXPECT_EQ(WorkspaceMovedBadge::side(22), 12);
  EXPECT_DOUBLE_EQ(WorkspaceMovedBadge::offset(22), 3);
  EXPECT_EQ(WorkspaceMovedBadge::side(33), 18) << "18 exactly";
  EXPECT_EQ(WorkspaceMovedBadge::side(11), 6);
  EXPECT_EQ(WorkspaceMovedBadge::side(29.33), 16) << "15.998 rounds up";
  EXPECT_EQ(WorkspaceMovedBadge::side(23.83), 13) << "12.998 rounds up";
  EXPECT_EQ(WorkspaceMovedBadge::side(24.75), 14) << "13.5: half away from zero";
}

}  // namespace
}  // namespace quillmere::testing
