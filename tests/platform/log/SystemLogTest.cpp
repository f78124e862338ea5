/*
 * Checks that SystemLog keeps log entries and signposts in memory and gives them back filtered by
 * category or subsystem. LogHandle and Signposter each hold a fixed subsystem and category and
 * pass their records on to the log. The log stamps them with the time of the loop it was given and
 * numbers its entries in order. Tests advance that virtual loop by exact amounts, so times can be
 * compared for equality.
 */
#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

TEST(SystemLogTest, KeepsEntriesWithTheirFlagsAndAnswersByCategory) {
  VirtualMainLoop loop;
  SystemLog log(&loop);
  LogHandle app(log, "com.brindlow.quillmere", "app");
  LogHandle login(log, "com.brindlow.quillmere", "login-item");
  app.log(LogType::error, "secret line");
  loop.advance(seconds(1.5));
  // The last argument marks the message public. The call above leaves it out, and its entry comes
  // back private.
  login.log(LogType::info, "registered", true);
  log.log("other.subsystem", "app", LogType::fault, "x", true);

  auto all = log.entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].message, "secret line");  // the real text is kept; the flag says it is private
  EXPECT_FALSE(all[0].isPublic);
  EXPECT_EQ(all[0].type, LogType::error);
  EXPECT_EQ(all[0].timestamp, loop.now() - seconds(1.5));
  EXPECT_EQ(all[1].timestamp, loop.now());
  EXPECT_LT(all[0].sequence, all[1].sequence);
  // A category alone matches across subsystems, so "app" finds two entries; naming the subsystem
  // as well narrows it to one.
  EXPECT_EQ(log.entries("app").size(), 2u);
  EXPECT_EQ(log.entries("com.brindlow.quillmere", "app").size(), 1u);
  EXPECT_EQ(log.entries("login-item")[0].message, "registered");
}

TEST(SystemLogTest, IsBoundedToTheNewestEntries) {
  // Room for three and no loop. Of the messages 0 to 4 the oldest two are dropped, which leaves 2,
  // 3 and 4. Sequence numbers start at 1 and go on counting past dropped entries, so the last one
  // is 5.
  SystemLog log(nullptr, 3);
  for (int i = 0; i < 5; ++i) log.log("s", "c", LogType::notice, std::to_string(i));
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.front().message, "2");
  EXPECT_EQ(entries.back().message, "4");
  EXPECT_EQ(entries.back().sequence, 5u);
  EXPECT_EQ(SystemLog().capacity(), 10000u);
}

TEST(SystemLogTest, TheEchoHidesPrivateMessages) {
  VirtualMainLoop loop;
  SystemLog log(&loop);
  std::vector<std::string> lines;
  log.log("s", "c", LogType::info, "before the echo", true);
  log.setEchoSink([&](const std::string& line) { lines.push_back(line); });
  log.log("com.brindlow.quillmere", "app", LogType::error, "user path /home/u", false);
  log.log("com.brindlow.quillmere", "app", LogType::notice, "public text", true);
  // An empty function takes the sink away. Of the four messages logged, the two sent while it was
  // set are echoed.
  log.setEchoSink({});
  log.log("s", "c", LogType::info, "after", true);
  ASSERT_EQ(lines.size(), 2u);
  // Privacy affects the echoed line, not the stored entry. LogType::notice is printed as
  // "Default", and both stamps are equal because the loop has not moved.
  EXPECT_EQ(lines[0], "2026-01-01 00:00:00.000 Error [com.brindlow.quillmere:app] <private>");
  EXPECT_EQ(lines[1], "2026-01-01 00:00:00.000 Default [com.brindlow.quillmere:app] public text");
}

TEST(SystemLogTest, TypesBelowTheMinimumAreDisabledAndDropped) {
  SystemLog log;
  EXPECT_TRUE(log.isEnabled(LogType::debug));
  log.setMinimumType(LogType::info);
  EXPECT_FALSE(log.isEnabled(LogType::debug));
  EXPECT_TRUE(log.isEnabled(LogType::fault));
  // The entry is discarded when it is logged, not hidden when read, so it takes no room in the
  // store.
  log.log("s", "c", LogType::debug, "dropped");
  log.log("s", "c", LogType::info, "kept");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].message, "kept");
}

TEST(SystemLogTest, SignpostIntervalsCarryTheirClockTimes) {
  VirtualMainLoop loop;
  SystemLog log(&loop);
  Signposter launch(log, "com.brindlow.quillmere", "Launch");
  SignpostID outer = launch.beginInterval("applicationDidFinishLaunching");
  loop.advance(seconds(0.25));
  // An ID passed in is handed back unchanged; without one, as for the outer interval, the call
  // picks an ID itself.
  SignpostID exclusive = launch.beginInterval("Library open", SignpostID::exclusive());
  EXPECT_EQ(exclusive, SignpostID::exclusive());
  loop.advance(seconds(0.5));
  launch.endInterval("Library open", exclusive);
  launch.event("Triggers");
  SignpostID neverEnded = launch.beginInterval("Permissions");
  launch.endInterval("applicationDidFinishLaunching", outer);
  // Begun in another category and never ended: it counts among all the intervals but not among
  // those of "Launch".
  Signposter(log, "com.brindlow.quillmere", "Other").beginInterval("Elsewhere");

  EXPECT_NE(outer, neverEnded);
  auto intervals = log.intervals("Launch");
  // Intervals come in order of their beginning, so the outer one is first although it ended after
  // the one inside it.
  ASSERT_EQ(intervals.size(), 3u);
  EXPECT_EQ(intervals[0].name, "applicationDidFinishLaunching");
  EXPECT_EQ(intervals[0].begin, seconds(0));
  EXPECT_EQ(intervals[0].end, seconds(0.75));
  EXPECT_EQ(intervals[1].name, "Library open");
  EXPECT_EQ(intervals[1].begin, seconds(0.25));
  EXPECT_EQ(intervals[1].end, seconds(0.75));
  EXPECT_EQ(intervals[2].name, "Permissions");
  // An interval that was never ended is still listed, with no end time.
  EXPECT_FALSE(intervals[2].end);
  EXPECT_EQ(log.intervals().size(), 4u);

  auto records = log.signposts();
  // Five begins, two ends and one event would make eight, but "Permissions" and "Elsewhere" have
  // no end: the four begins, two ends and one event make seven. The event is the fourth record,
  // after the first begin and the library's begin and end, and it produces no interval.
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[3].kind, SignpostRecord::Kind::event);
  EXPECT_EQ(records[3].name, "Triggers");
}

TEST(SystemLogTest, NestedIntervalsOfOneNameMatchTheirOwnEnds) {
  VirtualMainLoop loop;
  SystemLog log(&loop);
  Signposter s(log, "sub", "cat");
  auto first = s.beginInterval("phase", SignpostID::exclusive());
  loop.advance(seconds(1));
  // Both intervals have the same name and the same ID, so an end can be matched by nesting alone:
  // it closes the latest one still open. The second therefore ends at 2 seconds and the first at
  // 3.
  auto second = s.beginInterval("phase", SignpostID::exclusive());
  loop.advance(seconds(1));
  s.endInterval("phase", second);
  loop.advance(seconds(1));
  s.endInterval("phase", first);
  auto intervals = log.intervals();
  ASSERT_EQ(intervals.size(), 2u);
  EXPECT_EQ(intervals[0].end, seconds(3));
  EXPECT_EQ(intervals[1].end, seconds(2));
}

TEST(SystemLogTest, ManyThreadsLogWithoutLosingEntries) {
  SystemLog log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 500; ++i) log.log("s", "thread" + std::to_string(t), LogType::info, "line");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(log.entries().size(), 2000u);
  EXPECT_EQ(log.entries("thread2").size(), 500u);
  // The newest entry carries number 2000, so no number was skipped or given twice, and numbers
  // follow the stored order.
  EXPECT_EQ(log.entries().back().sequence, 2000u);
}

}  // namespace
}  // namespace quillmere::platform
