/*
 * Tests the reader that walks over the running applications and gathers their windows, with its
 * three dependencies replaced by functions that follow a Script. The session function hands out
 * prepared answers, the application read returns a prepared outcome or falls back on the default
 * Accessibility read, and the on-screen read passes through to the desktop; all three note their
 * calls. A test sets up the script before it starts the reader, then compares both the result and
 * what the script noted.
 */
#include "kit/workspaces/WorkspaceWindowReader.h"

#include <gtest/gtest.h>

#include "WorkspaceIOFixture.h"
#include "platform/runloop/Cancellation.h"

namespace quillmere {
namespace {

using platform::Rect;

// The session answers, in order (success once they run out), and what was asked.
struct Script {
  std::vector<WindowWriteResult> sessionAnswers;
  std::map<pid_t, WorkspaceAppRead> reads;  // missing: the default Accessibility read
  int sessionChecks{0};
  int onScreenReads{0};
  std::vector<pid_t> readPIDs;
  platform::TaskHandle* cancelOnRead{nullptr};
};

// Takes the script by pointer, as the counts have to reach the fixture, so the script must outlive
// the running coroutine. Answers are used up from the front: the second check gets the second
// entry.
platform::Task<WindowWriteResult> scriptedSession(Script* s) {
  ++s->sessionChecks;
  if (s->sessionAnswers.empty()) co_return WindowWriteResult::success;
  WindowWriteResult answer = s->sessionAnswers.front();
  s->sessionAnswers.erase(s->sessionAnswers.begin());
  co_return answer;
}

// Takes app and lookup by value, because a coroutine keeps its parameters in its own frame, where
// a reference could dangle once the caller's arguments are gone.
platform::Task<WorkspaceAppRead> scriptedRead(Script* s, WorkspaceRunningApp app, std::optional<Window::WindowIDLookup> lookup) {
  s->readPIDs.push_back(app.pid);
  // Cancels in the middle of an application's read, after its pid is noted, so the interrupted
  // read still shows in readPIDs.
  if (s->cancelOnRead) s->cancelOnRead->cancel();
  if (auto it = s->reads.find(app.pid); it != s->reads.end()) co_return it->second;
  co_return LiveWorkspaceWindowReader::readAccessibilityApp(app.pid, lookup);
}

class WorkspaceWindowReaderTest : public WorkspaceIOTest {
 protected:
  LiveWorkspaceWindowReader reader() {
    // The closures hold a pointer to the member and not a copy, so their counts are the ones the
    // tests look at.
    Script* s = &script;
    return LiveWorkspaceWindowReader(
        [s](WorkspaceRunningApp app, std::optional<Window::WindowIDLookup> lookup) { return scriptedRead(s, std::move(app), std::move(lookup)); },
        [s] { return scriptedSession(s); },
        [s] {
          ++s->onScreenReads;
          return WorkspaceOnScreenWindow::current();
        });
  }
  WorkspaceWindowReadResult read(std::vector<WorkspaceRunningApp> apps) {
    live = reader();
    auto result = testing::runTask(loop, live.readWindows(std::move(apps), std::nullopt));
    // ASSERT returns without a value and cannot stand in a function that has a result, so a
    // failure is noted here and the test goes on with an empty one.
    EXPECT_TRUE(result.has_value());
    return result.value_or(WorkspaceWindowReadResult{});
  }
  WorkspaceRunningApp runningApp(pid_t pid, const std::string& bundleID) { return {pid, bundleID, bundleID, false}; }
  static WorkspaceAXWindowFacts facts(std::int64_t id) {
    WorkspaceAXWindowFacts f;
    f.snapshotID = id;
    f.role = "AXWindow";
    f.subrole = "AXStandardWindow";
    return f;
  }

  // Declared before live and so destroyed after it, as the reader's functions point to the script.
  Script script;
  LiveWorkspaceWindowReader live;
};

TEST_F(WorkspaceWindowReaderTest, WithNoApplicationsTheSessionIsCheckedTwiceAndTheScreenIsRead) {
  launch("com.example.a", {standardWindow("A")});
  const auto result = read({});
  // One check comes before the applications and one before the on-screen read, even with nothing
  // to read between them.
  EXPECT_EQ(script.sessionChecks, 2);
  EXPECT_TRUE(result.factsByPID.empty());
  EXPECT_EQ(result.onScreenWindows.size(), 1u);
  EXPECT_TRUE(result.timedOutPIDs.empty());
  EXPECT_EQ(result.refusal, WindowWriteResult::success);
}

TEST_F(WorkspaceWindowReaderTest, SessionRefusalsKeepWhatTheyMust) {
  const pid_t a = launch("com.example.a", {standardWindow("A")});
  const pid_t b = launch("com.example.b", {standardWindow("B")});
  struct Case {
    const char* name;
    std::vector<WindowWriteResult> sessionAnswers;
    std::map<pid_t, WorkspaceAppRead> reads;
    std::vector<pid_t> readPIDs;
    std::set<pid_t> factsFor;
    bool onScreen;
    std::set<pid_t> timedOut;
    WindowWriteResult refusal;
  };
  // A refusal at the first check stops everything. One from a's own read ends the walk, so b is
  // not read, and marks a as timed out, but the screen is still read. One at the last check comes
  // after both reads, so their facts stay and only the on-screen read is left out.
  const std::vector<Case> cases{
      {"refused before the first application", {WindowWriteResult::automationNotPermitted}, {}, {}, {}, false, {},
       WindowWriteResult::automationNotPermitted},
      {"an application's read refused", {}, {{a, WorkspaceAppRead::refused(WindowWriteResult::scriptMissing)}}, {a}, {},
       true, {a}, WindowWriteResult::scriptMissing},
      {"lost by the end", {WindowWriteResult::success, WindowWriteResult::sessionUnavailable}, {}, {a, b}, {a, b}, false,
       {}, WindowWriteResult::sessionUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the counts and noted pids, which would otherwise add up over the cases.
    script = Script{};
    script.sessionAnswers = c.sessionAnswers;
    script.reads = c.reads;
    const auto result = read({runningApp(a, "com.example.a"), runningApp(b, "com.example.b")});
    EXPECT_EQ(script.readPIDs, c.readPIDs);
    std::set<pid_t> withFacts;
    for (const auto& [pid, list] : result.factsByPID) withFacts.insert(pid);
    EXPECT_EQ(withFacts, c.factsFor);
    EXPECT_EQ(!result.onScreenWindows.empty(), c.onScreen);
    // The count tells a screen that was not read from one that was read and found empty.
    EXPECT_EQ(script.onScreenReads, c.onScreen ? 1 : 0);
    EXPECT_EQ(result.timedOutPIDs, c.timedOut);
    EXPECT_EQ(result.refusal, c.refusal);
  }
}

// A key in factsByPID means that a read delivered: b has no windows and keeps an empty list, while
// c does not answer and has no key. The partial read of d counts both ways, as its one window is
// kept and d is marked as timed out.
TEST_F(WorkspaceWindowReaderTest, TimeOutsAndPartialReadsAreNotedAndEmptyListsKept) {
  const pid_t a = launch("com.example.a", {standardWindow("A")});
  const pid_t b = launch("com.example.b");
  const pid_t c = launch("com.example.c", {standardWindow("C")});
  const pid_t d = launch("com.example.d", {standardWindow("D")});
  desktop.setApplicationFaults(c, sim::AppFaults{.answersAccessibility = false});
  script.reads[d] = WorkspaceAppRead::partial({facts(0)});
  const auto result =
      read({runningApp(a, "com.example.a"), runningApp(b, "com.example.b"), runningApp(c, "com.example.c"),
            runningApp(d, "com.example.d")});
  EXPECT_EQ(result.factsByPID.count(a), 1u);
  ASSERT_EQ(result.factsByPID.count(b), 1u);
  EXPECT_TRUE(result.factsByPID.at(b).empty());
  EXPECT_EQ(result.factsByPID.count(c), 0u);
  EXPECT_EQ(result.factsByPID.at(d).size(), 1u);
  EXPECT_EQ(result.timedOutPIDs, (std::set<pid_t>{c, d}));
  EXPECT_EQ(result.refusal, WindowWriteResult::success);
}

// Each default read counts from 0, so a and b both come back with 0 and 1. The reader moves b's
// ids to 2 and 3, which makes them unique within the result.
TEST_F(WorkspaceWindowReaderTest, TheDefaultReadNumbersEachApplicationFromZeroAndTheReaderMovesLaterOnesBehind) {
  const pid_t a = launch("com.example.a", {standardWindow("A1"), standardWindow("A2")});
  const pid_t b = launch("com.example.b", {standardWindow("B1"), standardWindow("B2")});
  const auto result = read({runningApp(a, "com.example.a"), runningApp(b, "com.example.b")});
  std::vector<std::int64_t> ids;
  for (pid_t pid : {a, b})
    for (const auto& f : result.factsByPID.at(pid)) ids.push_back(f.snapshotID);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 2, 3}));
  // Without a window-id lookup the read knows no ids; only the inventory's frame match can give them.
  for (const auto& f : result.factsByPID.at(a)) {
    EXPECT_FALSE(f.windowID.has_value());
    EXPECT_TRUE(f.allowsFrameIdentityFallback);
    EXPECT_EQ(f.role, "AXWindow");
    EXPECT_EQ(f.subrole, "AXStandardWindow");
    EXPECT_TRUE(f.isMovable);
    EXPECT_TRUE(f.hasCloseButton);
  }
}

// The used set carries over from call to call. After {4, 5} the highest id is 5, so the repeat in
// {7, 7, 8} renumbers that list from 6. Then 8 is the highest, and {0, 5} becomes {9, 10} because
// 5 is taken, though 0 alone was free. With nothing used, numbering starts at 0.
TEST(WorkspaceSnapshotIDs, DistinctUnusedIdsStayAndAnyRepeatRenumbersTheWholeList) {
  const auto ids = [](std::vector<std::int64_t> list, std::set<std::int64_t>& used) {
    std::vector<WorkspaceAXWindowFacts> facts;
    for (auto id : list) {
      WorkspaceAXWindowFacts f;
      f.snapshotID = id;
      facts.push_back(f);
    }
    std::vector<std::int64_t> out;
    for (const auto& f : LiveWorkspaceWindowReader::normalizeSnapshotIDs(facts, used)) out.push_back(f.snapshotID);
    return out;
  };
  std::set<std::int64_t> used;
  EXPECT_EQ(ids({4, 5}, used), (std::vector<std::int64_t>{4, 5}));
  EXPECT_EQ(ids({7, 7, 8}, used), (std::vector<std::int64_t>{6, 7, 8}));
  EXPECT_EQ(ids({0, 5}, used), (std::vector<std::int64_t>{9, 10}));
  EXPECT_EQ(used, (std::set<std::int64_t>{4, 5, 6, 7, 8, 9, 10}));
  std::set<std::int64_t> none;
  EXPECT_EQ(ids({3, 3}, none), (std::vector<std::int64_t>{0, 1}));
}

TEST_F(WorkspaceWindowReaderTest, CancellationIsTheOnlyFailure) {
  const pid_t a = launch("com.example.a", {standardWindow("A")});
  const pid_t b = launch("com.example.b", {standardWindow("B")});
  platform::TaskHandle handle;
  script.cancelOnRead = &handle;
  // Starts the reader without read(), which passes no handle to runTask; the cancel call reaches
  // the task through that handle.
  live = reader();
  EXPECT_THROW(testing::runTask(loop, live.readWindows({runningApp(a, "com.example.a"), runningApp(b, "com.example.b")},
                                                       std::nullopt),
                                platform::seconds(10), &handle),
               platform::CancellationError);
  // The cancellation during a's read takes effect before the next application, so b is not asked.
  EXPECT_EQ(script.readPIDs, std::vector<pid_t>{a});
}

}  // namespace
}  // namespace quillmere
