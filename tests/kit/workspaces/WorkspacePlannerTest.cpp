/*
 * Checks how the planner turns a workspace's slots, the screens, the running applications and
 * their windows into one plan per slot. A plan carries the screen, frame and desktop to use, the
 * window assigned, and either notes or a failure. The fixture holds a single input that tests
 * change step by step, planning again after each change. Title scoring is tested separately, since
 * it decides which window goes to which slot before the tie-breakers count. Window ids serve as
 * the answer: a test asks which id a slot received.
 */
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspacePlanner.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Note = WorkspacePlacementNote;
using Failure = WorkspaceSlotFailure;

// One primary 1000 x 825 screen (visible 1000 x 800 below the menu bar) and the applications A and B.
class PlannerTest : public ::testing::Test {
 protected:
  WorkspacePlannerInput input;
  PlannerTest() {
    input.screens = {screen(Rect(0, 0, 1000, 825))};
    input.runningApps = {app(1, "A", "Alpha"), app(2, "B", "Beta")};
  }
  // Plans afresh from the current input, so tests can edit the input between calls.
  std::vector<WorkspaceSlotPlan> plan() { return WorkspacePlanner::plan(input); }
  // Gives -1 for a slot without a window; the ids used in these tests start at 1.
  static std::int64_t assigned(const WorkspaceSlotPlan& p) { return p.targets.empty() ? -1 : p.targets.front().window.snapshotID; }
};

TEST_F(PlannerTest, NoScreenFailsEverySlotAndNoSlotsGiveNoPlans) {
  // The screen is there but the content has no slots, so there is nothing to plan.
  EXPECT_TRUE(plan().empty());
  input.content = content({slot("A"), slot("Nope")});
  input.windows = {window(1, "A")};
  input.screens.clear();
  for (const auto& p : plan()) {
    // The missing display is reported for both slots, even for the one whose application is not
    // running.
    EXPECT_EQ(p.failure, Failure::displayMissing);
    EXPECT_FALSE(p.screen);
    EXPECT_FALSE(p.frame);
    EXPECT_TRUE(p.targets.empty());
  }
}

TEST(PlannerTitleTest, NormalisationScoresAndBigrams) {
  // The application name is removed together with its separator, a hyphen or an em dash, ignoring
  // case; the rest is trimmed and lower-cased.
  EXPECT_EQ(WorkspacePlanner::normalizedTitle(std::string("Report.txt - Editor"), std::string("Editor")), "report.txt");
  EXPECT_EQ(WorkspacePlanner::normalizedTitle(std::string("  Notes \u2014 EDITOR \n"), std::string("Editor")), "notes");
  // Trimming comes first and leaves "- Editor", 8 characters, which cannot end in the 9-character
  // suffix " - Editor".
  EXPECT_EQ(WorkspacePlanner::normalizedTitle(std::string(" - Editor"), std::string("Editor")), "- editor")
      << "the trimmed title is not longer than the suffix";
  EXPECT_EQ(WorkspacePlanner::normalizedTitle(std::string("\u00C9T\u00C9"), std::nullopt), "\u00E9t\u00E9");
  EXPECT_EQ(WorkspacePlanner::normalizedTitle(std::nullopt, std::string("Editor")), "");

  // Of four bigrams on either side just "ht" is shared: 2 * 1 / (4 + 4) = 0.25.
  EXPECT_DOUBLE_EQ(WorkspacePlanner::bigramSimilarity("night", "nacht"), 0.25);
  // Three copies of "aa" against one: 2 * 1 / (3 + 1) = 0.5.
  EXPECT_DOUBLE_EQ(WorkspacePlanner::bigramSimilarity("aaaa", "aa"), 0.5) << "bigrams count with repetition";
  // Single characters have no bigrams, so equal strings need an answer of their own.
  EXPECT_DOUBLE_EQ(WorkspacePlanner::bigramSimilarity("a", "a"), 1.0);
  // A flag of two regional indicators is one character: "x🇫🇷" has one bigram, not three.
  EXPECT_DOUBLE_EQ(WorkspacePlanner::bigramSimilarity("x\U0001F1EB\U0001F1F7", "x\U0001F1EB\U0001F1F7y"), 2.0 / 3.0);

  struct Case {
    const char* window;
    const char* snapshot;
    double score;
  };
  // Equal titles score 1. When one contains the other, the score is 0.5 plus 0.4 times the ratio
  // of lengths: 0.5 + 0.4 * 6 / 12 = 0.7 for "report". Otherwise it is half the bigram similarity,
  // 0.25 / 2 = 0.125 for "night". Counting bytes would make the accented case 5 / 10 instead of 4
  // / 9.
  const Case cases[] = {
      {"Report.txt - Editor", "Report.txt", 1.0},
      {"report", "report final", 0.7},
      {"night", "nacht", 0.125},
      {"", "anything", 0.0},
      {"caf\u00E9", "caf\u00E9 menu", 0.5 + 0.4 * 4 / 9},  // lengths in characters, not bytes
  };
  for (const auto& c : cases) {
    WindowSelector selector;
    selector.titleSnapshot = c.snapshot;
    auto w = window(1, "E", std::string(c.window));
    w.appName = "Editor";
    EXPECT_NEAR(WorkspacePlanner::titleScore(selector, std::string("Editor"), w), c.score, 1e-12) << c.window << " / " << c.snapshot;
  }
  WindowSelector contains;
  contains.titleMatch = WindowSelector::TitleMatch::contains;
  // In contains mode the title is a filter rather than a score, so with no pattern set the window
  // gets the full 1.0.
  EXPECT_EQ(WorkspacePlanner::titleScore(contains, std::nullopt, window(1, "E", std::string("x"))), 1.0);
}

TEST_F(PlannerTest, GreedyAcrossSlotsGivesTheBestPairFirst) {
  // Slot 0 scores W1 at 0.6... and W2 lower; slot 1 matches W1 exactly.
  input.content = content({slot("A", "report draft two"), slot("A", "report")});
  input.windows = {window(1, "A", "report"), window(2, "A", "draft")};
  auto plans = plan();
  // Slot 0 would take window 1 too, at 0.5 + 0.4 * 6 / 16 = 0.65 against 0.625 for window 2. Slot
  // 1 scores 1.0 on window 1 and is served first, so slot 0 gets window 2.
  EXPECT_EQ(assigned(plans[1]), 1);
  EXPECT_EQ(assigned(plans[0]), 2);
  EXPECT_FALSE(plans[0].failure);
}

TEST_F(PlannerTest, EqualBestKeysServeTheLowerSlotFirst) {
  input.content = content({slot("A", "x"), slot("A", "x")});
  input.windows = {window(1, "A", "x", Rect(0, 25, 500, 800), 0)};
  auto plans = plan();
  EXPECT_EQ(assigned(plans[0]), 1);
  EXPECT_EQ(plans[1].failure, Failure::noMatchingWindow);
}

TEST_F(PlannerTest, VisibilityDesktopAndWindowOrderBreakTies) {
  auto s = slot("A", "doc");
  input.content = content({s});
  auto minimized = window(1, "A", "doc", Rect(0, 25, 500, 800));
  minimized.isMinimized = true;
  // The minimized window already sits on the slot's target frame and the other is far off, so this
  // passes only if visibility is compared before distance.
  input.windows = {minimized, window(2, "A", "doc", Rect(300, 300, 10, 10))};
  EXPECT_EQ(assigned(plan()[0]), 2) << "a visible window beats a minimized one before distance counts";

  input.spaces = WorkspaceSpacesLayout{{{std::nullopt, {{11, "d1", false}, {12, "d2", false}}, 11}}};
  // Arranged the same way: the window on the other desktop has the ideal frame and must still
  // lose.
  auto other = window(3, "A", "doc", Rect(0, 25, 500, 800));
  other.space = WorkspaceWindowSpace{12, WorkspaceDesktop{"d2", 2}, false};
  auto current = window(4, "A", "doc", Rect(300, 300, 10, 10));
  current.space = WorkspaceWindowSpace{11, WorkspaceDesktop{"d1", 1}, true};
  input.windows = {other, current};
  EXPECT_EQ(assigned(plan()[0]), 4) << "without a desktop target, the current desktop wins";
  // Removes the desktops so that the next comparisons depend on window order alone.
  input.spaces.reset();

  // Same title and frame, so the order values 3 and 1 decide and the lower one wins.
  input.windows = {window(5, "A", "doc", Rect(0, 25, 500, 800), 3), window(6, "A", "doc", Rect(0, 25, 500, 800), 1)};
  auto p = plan()[0];
  EXPECT_EQ(assigned(p), 6);
  EXPECT_TRUE(p.notes.count(Note::assignedByWindowOrder));
  input.windows = {window(7, "A", "doc", Rect(0, 25, 500, 800)), window(8, "A", "doc", Rect(0, 25, 500, 800))};
  p = plan()[0];
  EXPECT_EQ(assigned(p), 7) << "inventory order decides last";
  EXPECT_TRUE(p.notes.count(Note::assignedByWindowOrder));
  input.windows = {window(9, "A", "doc", Rect(0, 25, 500, 800))};
  EXPECT_FALSE(plan()[0].notes.count(Note::assignedByWindowOrder)) << "a single candidate is no tie";
}

TEST_F(PlannerTest, TargetsKeepTheSizeOfFixedWindowsAndCarryTheirSteps) {
  input.content = content({slot("A")});
  auto w = window(1, "A", std::nullopt, Rect(10, 40, 300, 200));
  w.isResizable = false;
  w.isMinimized = true;
  w.isAppHidden = true;
  input.windows = {w};
  auto p = plan()[0];
  ASSERT_EQ(p.targets.size(), 1u);
  // The origin comes from the target, (0, 25) below the menu bar, while the size stays at the
  // window's own 300 x 200 because it cannot be resized.
  EXPECT_EQ(p.targets[0].frame, Rect(0, 25, 300, 200));
  EXPECT_EQ(p.targets[0].notes, (std::set<Note>{Note::moveOnly, Note::unminimize, Note::unhide}));
  EXPECT_EQ(p.allNotes(), p.targets[0].notes);
}

TEST_F(PlannerTest, FailuresAndShortfalls) {
  auto filtered = slot("A", "nothing like it");
  filtered.windowSelector.titleMatch = WindowSelector::TitleMatch::contains;
  input.content = content({slot("A", "one"), slot("A", "two"), slot("A", "three"), slot("Gone"), filtered});
  input.windows = {window(1, "A", "one"), window(2, "A", "two")};
  auto plans = plan();
  EXPECT_EQ(plans[2].failure, Failure::noMatchingWindow);
  // Two windows for four slots of A: the filtered slot counts as well, the slot for the other
  // application does not.
  EXPECT_EQ(plans[2].shortfall, (WorkspaceWindowShortfall{2, 4}));
  EXPECT_EQ(plans[3].failure, Failure::appNotRunning);
  // A shortfall is about windows of a running application, so none is given here.
  EXPECT_FALSE(plans[3].shortfall);
  EXPECT_EQ(plans[4].failure, Failure::noMatchingWindow);

  input.content = content({slot("A"), slot("A", "x")});
  auto s = input.content.slots[1];
  s.windowSelector.titleMatch = WindowSelector::TitleMatch::contains;
  input.content.slots[1] = s;
  input.windows = {window(1, "A", "a"), window(2, "A", "b")};
  EXPECT_FALSE(plan()[1].shortfall) << "two windows for two slots: the filter, not a shortfall, is why";

  input.content = content({slot("B")});
  auto fixed = window(3, "B");
  fixed.isMovable = false;
  input.windows = {fixed};
  // The application has a window, so the failure names the reason it cannot be used instead of
  // saying that none matched.
  EXPECT_EQ(plan()[0].failure, Failure::windowNotMovable);
  EXPECT_FALSE(plan()[0].shortfall);
  // isMovable is still false here; being full screen outweighs it.
  fixed.isFullScreen = true;
  input.windows = {fixed};
  EXPECT_FALSE(plan()[0].failure) << "a full-screen window is placeable";
}

TEST_F(PlannerTest, ContainsWithoutPatternAcceptsEveryWindowOfTheApplication) {
  auto s = slot("A");
  s.windowSelector.titleMatch = WindowSelector::TitleMatch::contains;
  input.content = content({s});
  input.windows = {window(1, "A", "anything")};
  EXPECT_EQ(assigned(plan()[0]), 1);
  // The pattern is trimmed and compared without case, so it is found inside "Work Inbox".
  s.windowSelector.titlePattern = "  INBOX ";
  input.content = content({s});
  input.windows = {window(1, "A", "Drafts"), window(2, "A", "Work Inbox")};
  EXPECT_EQ(assigned(plan()[0]), 2);
}

TEST_F(PlannerTest, NameMatchingOnlyWhenTheBundleIsNotRunning) {
  auto w = window(1, "com.new.alpha");
  w.appName = "Alpha";
  input.windows = {w};
  input.runningApps = {app(1, "com.new.alpha", "Alpha")};
  input.content = content({slot("com.old.alpha", std::nullopt, "Alpha")});
  // The saved bundle id is not running, so the application's name leads to the window of the new
  // bundle.
  EXPECT_EQ(assigned(plan()[0]), 1);
  input.runningApps.push_back(app(2, "com.old.alpha", "Alpha"));
  // Once the saved bundle runs, its id alone counts. It has no window, and the window of its
  // namesake is no longer considered.
  EXPECT_EQ(plan()[0].failure, Failure::noMatchingWindow);
}

TEST_F(PlannerTest, FramesFromLayoutsRecordedFramesAndFractions) {
  // The saved display is 1008 wide and the present screen 1000, which is just within the tolerance
  // of 8 points.
  const Rect savedFrame(0, 0, 1008, 825);
  auto s = slot("A");
  s.recordedFrame = Rect(10, 20, 300, 400);
  s.frameFraction = NormalizedRect(0.5, 0, 0.5, 0.5);
  input.content = content({s});
  input.content.displayTopology = DisplayTopology{{{savedFrame, true, std::nullopt, std::nullopt, std::nullopt}}};
  input.screens = {screen(Rect(100, 0, 1000, 825))};
  // The recorded frame moves with its display: the screen now starts at x = 100, so 10 becomes
  // 110.
  EXPECT_EQ(plan()[0].frame, Rect(110, 20, 300, 400)) << "8 points apart: the recorded frame";
  input.content.displayTopology->displays[0].frame = Rect(0, 0, 1008.01, 825);
  // The fraction is applied to the visible area, which starts at (100, 25) and measures 1000 x
  // 800: x = 100 + 0.5 * 1000 = 600, and the size is 500 x 400.
  EXPECT_EQ(plan()[0].frame, Rect(600, 25, 500, 400)) << "8.01 points apart: the fraction";

  input.content.slots[0].placementLayoutID = ActionID("layout.left");
  input.placementLayouts.layouts[ActionID("layout.left")] = {"Left", NormalizedRect(0, 0, 0.5, 1)};
  // A known placement layout takes precedence over the slot's own fraction: the left half instead
  // of the upper right quarter.
  EXPECT_EQ(plan()[0].frame, Rect(100, 25, 500, 800));
}

TEST_F(PlannerTest, MappedSlotsUseThePrimaryScreenAndIgnoreTheirSavedDesktop) {
  auto s = slot("A");
  s.displayIndex = 1;
  s.recordedFrame = Rect(0, 0, 10, 10);
  s.desktop = WorkspaceDesktop{"d2", 2};
  input.content = content({s, slot("A")});
  // The primary screen is second in the list, so a planner that simply took index 0 would pick the
  // wrong one.
  input.screens = {screen(Rect(-500, 0, 500, 400), false, "S"), screen(Rect(0, 0, 1000, 825), true, "P")};
  input.spaces = WorkspaceSpacesLayout{{{std::string("P"), {{11, "d1", false}, {12, "d2", false}}, 11}}};
  auto plans = plan();
  EXPECT_EQ(plans[0].screen->uuid, "P");
  EXPECT_TRUE(plans[0].notes.count(Note::mapped));
  EXPECT_EQ(plans[0].frame, Rect(0, 25, 500, 800)) << "a mapped slot never uses its recorded frame";
  // The slot asked for d2, but that desktop belonged to a display that is gone, so the current
  // desktop of the primary screen is used, without a fallback flag.
  EXPECT_EQ(plans[0].desktop, (WorkspaceDesktopTarget{11, 1, 11, false}));
  EXPECT_FALSE(plans[1].notes.count(Note::mapped)) << "index 0 without a saved display list";

  input.content.displayTopology = DisplayTopology{};
  EXPECT_TRUE(plan()[1].notes.count(Note::mapped)) << "an empty saved list maps every slot";
}

TEST_F(PlannerTest, DesktopFallbackIsNoted) {
  auto s = slot("A");
  s.desktop = WorkspaceDesktop{"gone", 2};
  input.content = content({s});
  input.screens = {screen(Rect(0, 0, 1000, 825), true, "P")};
  input.spaces = WorkspaceSpacesLayout{{{std::string("P"), {{11, "d1", false}, {12, "d2", false}}, 11}}};
  auto p = plan()[0];
  // The desktop id is unknown, so the saved ordinal 2 picks the second desktop, d2 with id 12; the
  // final true marks the fallback.
  EXPECT_EQ(p.desktop, (WorkspaceDesktopTarget{12, 2, 11, true}));
  EXPECT_TRUE(p.notes.count(Note::desktopNotFound));
}

TEST(PlacementNoteTest, RawValuesRoundTrip) {
  EXPECT_EQ(rawValue(WorkspacePlacementNote::desktopMoveFailed), "desktopMoveFailed");
  EXPECT_EQ(workspacePlacementNoteFromRawValue("moveOnly"), WorkspacePlacementNote::moveOnly);
  // Raw values are matched with case, so an unknown spelling gives nothing rather than a near
  // match.
  EXPECT_FALSE(workspacePlacementNoteFromRawValue("MoveOnly"));
}

}  // namespace
}  // namespace quillmere
