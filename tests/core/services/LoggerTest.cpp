/*
 * Checks where a log record goes: the diagnostic file, the unified system log or the in-memory
 * history, depending on its level and on whether a debugger is attached. A virtual clock gives the
 * records fixed times, so whole lines can be compared. The later tests cover clearing, writing
 * from several threads at once, and the static calls, which go through a shared logger that the
 * test installs for its scope. The last test checks the launch intervals on the same simulated
 * log.
 */
#include "core/services/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/services/LaunchSignposts.h"
#include "platform/Platform.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

using platform::LogType;
using namespace std::chrono_literals;

std::vector<std::string> fileLines(const std::filesystem::path& path) {
  auto text = platform::readWholeFile(path);
  std::vector<std::string> lines;
  // A file that cannot be read gives no lines, so an empty result covers both "not created" and
  // "nothing written".
  if (!text) return lines;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LoggerTest : public ::testing::Test {
 protected:
  // Takes the debugger state as an argument, so that tests do not depend on how they are run. The
  // size limit is read here, so a test that wants another one must set maximumFileSize before it
  // calls this.
  Logger make(bool debuggerAttached, bool withFile = true) {
    Logger::Options options;
    options.debuggerAttached = debuggerAttached;
    options.systemLog = &systemLog;
    options.clock = &loop;
    options.echoToStandardOutput = false;
    if (withFile) options.diagnosticFile.emplace(directory / "Logs", maximumFileSize);
    return Logger(std::move(options));
  }
  std::filesystem::path logFile() const { return directory / "Logs" / "Quillix.log"; }

  std::int64_t maximumFileSize{DiagnosticLogFile::defaultMaximumFileSize};
  platform::VirtualMainLoop loop;  // wall date 2026-01-01T00:00:00Z
  // Takes its times from the loop, which is declared before it and so is built first and destroyed
  // last.
  platform::SystemLog systemLog{&loop};
  platform::TemporaryDirectory directory;
};

// Raw values run from 0 to 3, and a number outside that range gives no level.
TEST(LogLevelTest, RawValuesTextsAndOrder) {
  EXPECT_EQ(logLevelFromRawValue(0), LogLevel::debug);
  EXPECT_EQ(logLevelFromRawValue(3), LogLevel::error);
  EXPECT_EQ(logLevelFromRawValue(4), std::nullopt);
  EXPECT_EQ(logLevelFromRawValue(-1), std::nullopt);
  EXPECT_STREQ(logLevelText(LogLevel::warning), "WARNING");
  EXPECT_LT(rawValue(LogLevel::info), rawValue(LogLevel::warning));
}

TEST(LogEntryTest, FormattedLineAndJSON) {
  // The base time is midnight UTC, and 3723 s is 1 h 2 min 3 s, hence 01:02:03.045 in the line.
  // The formatted line keeps the last part of the path alone, while the JSON keeps all of it.
  LogEntry entry{std::chrono::system_clock::time_point(1767225600s + 3723s + 45ms), LogLevel::warning, "[X] hello",
                 "/src/core/services/Thing.cpp", "doIt", 42};
  EXPECT_EQ(entry.formattedLine(), "[WARNING] [01:02:03.045] [Thing.cpp:42] doIt - [X] hello");

  nlohmann::ordered_json json = entry;
  // The JSON time counts seconds from the start of 2001 instead of 1970: 1767225600 + 3723 -
  // 978307200 = 788922123.
  EXPECT_EQ(json.dump(),
            R"({"timestamp":788922123.045,"level":2,"message":"[X] hello","file":"/src/core/services/Thing.cpp",)"
            R"("function":"doIt","line":42})");
  // Decoding goes by key, so another order and an unknown key do no harm.
  auto parsed = nlohmann::json::parse(R"({"line":42,"extra":true,"function":"doIt","file":"/src/core/services/Thing.cpp",
                                          "message":"[X] hello","level":2,"timestamp":788922123.045})");
  LogEntry decoded = parsed.get<LogEntry>();
  // The time passes through a floating-point number, so it is compared with a tolerance and then
  // copied over, to let the equality check cover the other fields.
  EXPECT_LT(std::chrono::abs(decoded.timestamp - entry.timestamp), 1us);
  decoded.timestamp = entry.timestamp;
  EXPECT_EQ(decoded, entry);
  // A level outside the known range must fail as a JSON error and not yield an entry.
  parsed["level"] = 7;
  EXPECT_THROW(parsed.get<LogEntry>(), nlohmann::json::exception);
}

TEST_F(LoggerTest, ErrorWithoutDebuggerWritesOneFileLineAndOnePrivateErrorEntry) {
  Logger logger = make(false);
  loop.advance(platform::seconds(3723.5));  // 01:02:03.500
  logger.record("[Test] it broke", LogLevel::error, "/a/b/Source.cpp", "run", 7);

  const std::string formatted = "[ERROR] [01:02:03.500] [Source.cpp:7] run - [Test] it broke";
  // The file line has the date in front; the unified log entry has the same text without it.
  EXPECT_EQ(fileLines(logFile()), std::vector<std::string>{"2026-01-01 " + formatted});
  auto entries = systemLog.entries("com.brindlow.quillmere", "app");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, LogType::error);
  EXPECT_FALSE(entries[0].isPublic);
  EXPECT_EQ(entries[0].message, formatted);
  EXPECT_TRUE(logger.history().empty());
}

// Three rules make up the table. Debug records reach the unified log and the history when a
// debugger is attached, and do not reach the file. A warning is stored in the unified log under
// the error type. The history is filled with a debugger alone, which also makes the unified
// entries public.
TEST_F(LoggerTest, RoutingByLevelAndDebugger) {
  struct Case {
    bool debugger;
    LogLevel level;
    std::optional<LogType> unified;
    bool inFile;
    bool inHistory;
  };
  const Case cases[] = {
      {false, LogLevel::debug, std::nullopt, false, false},
      {false, LogLevel::info, LogType::info, true, false},
      {false, LogLevel::warning, LogType::error, true, false},
      {false, LogLevel::error, LogType::error, true, false},
      {true, LogLevel::debug, LogType::debug, false, true},
      {true, LogLevel::info, LogType::info, true, true},
      {true, LogLevel::warning, LogType::error, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(logLevelText(c.level)) + (c.debugger ? " with debugger" : " without debugger"));
    // A fresh folder and an emptied log for each case, so that the counts below are either 0 or 1.
    platform::TemporaryDirectory folder;
    systemLog.clear();
    Logger::Options options;
    options.debuggerAttached = c.debugger;
    options.systemLog = &systemLog;
    options.clock = &loop;
    options.echoToStandardOutput = false;
    options.diagnosticFile.emplace(folder.path());
    Logger logger(std::move(options));
    logger.record("m", c.level, "f.cpp", "fn", 1);

    auto entries = systemLog.entries();
    ASSERT_EQ(entries.size(), c.unified ? 1u : 0u);
    if (c.unified) {
      EXPECT_EQ(entries[0].type, *c.unified);
      EXPECT_EQ(entries[0].isPublic, c.debugger);
    }
    EXPECT_EQ(fileLines(folder / "Quillix.log").size(), c.inFile ? 1u : 0u);
    EXPECT_EQ(logger.history().size(), c.inHistory ? 1u : 0u);
  }
}

// The logger's level holds records back from the file and the history, but not from the unified
// log.
TEST_F(LoggerTest, RaisedLevelStillReachesTheUnifiedLogOnly) {
  Logger logger = make(true);
  logger.setLogLevel(LogLevel::error);
  logger.record("w", LogLevel::warning, "f.cpp", "fn", 1);
  EXPECT_EQ(systemLog.entries().size(), 1u);
  EXPECT_TRUE(fileLines(logFile()).empty());
  EXPECT_TRUE(logger.history().empty());
}

TEST_F(LoggerTest, HistoryKeepsTheNewestThousand) {
  Logger logger = make(true, false);
  // One record more than the limit, so that exactly the first, "0", must fall out.
  for (int i = 0; i < 1001; ++i) logger.record(std::to_string(i), LogLevel::debug, "f.cpp", "fn", i);
  auto history = logger.history();
  ASSERT_EQ(history.size(), Logger::historyLimit);
  EXPECT_EQ(history.front().message, "1");
  EXPECT_EQ(history.back().message, "1000");
}

TEST_F(LoggerTest, WithoutAFileTextIsEmptyAndClearOnlyEmptiesTheHistory) {
  Logger logger = make(true, false);
  logger.record("x", LogLevel::info, "f.cpp", "fn", 1);
  EXPECT_EQ(logger.diagnosticLogText(), "");
  EXPECT_EQ(logger.lastClearDate(), std::nullopt);
  // With no file to delete, clearing still counts as a success, but no clear date is kept.
  EXPECT_TRUE(logger.clear().hasValue());
  EXPECT_TRUE(logger.history().empty());
}

TEST_F(LoggerTest, ClearDeletesTheFilesWritesTheMarkerAndEmptiesTheHistory) {
  Logger logger = make(true);
  logger.record("before", LogLevel::info, "f.cpp", "fn", 1);
  loop.advance(10s);
  ASSERT_TRUE(logger.clear().hasValue());
  EXPECT_TRUE(logger.history().empty());
  EXPECT_FALSE(std::filesystem::exists(logFile()));
  // The marker holds the time of the clear on the virtual clock: ten seconds after its start, not
  // the time of the first record.
  EXPECT_EQ(logger.lastClearDate(), std::chrono::system_clock::time_point(1767225610s));
  logger.record("after", LogLevel::info, "f.cpp", "fn", 1);
  EXPECT_NE(logger.diagnosticLogText().find("fn - after\n"), std::string::npos);
  EXPECT_EQ(logger.diagnosticLogText().find("before"), std::string::npos);
}

// Clearing must empty the history after the file work has succeeded, not before; otherwise a
// failure would lose the entries as well. The record itself is kept in the history although its
// file line could not be written.
TEST_F(LoggerTest, FailedClearKeepsTheHistory) {
  // The logs folder's place is taken by a file, so the folder cannot be made.
  ASSERT_TRUE(platform::writeFileAtomically(directory / "Blocked", "x").hasValue());
  Logger::Options options;
  options.debuggerAttached = true;
  options.systemLog = &systemLog;
  options.echoToStandardOutput = false;
  options.diagnosticFile.emplace(directory / "Blocked" / "Logs");
  Logger logger(std::move(options));
  logger.record("kept", LogLevel::info, "f.cpp", "fn", 1);
  EXPECT_FALSE(logger.clear().hasValue());
  EXPECT_EQ(logger.history().size(), 1u);
}

TEST_F(LoggerTest, ConcurrentLoggersNeverInterleaveALine) {
  maximumFileSize = 64 << 20;  // no roll-over while the threads write
  Logger logger = make(false);
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has a letter and a length of its own: thread 3 writes 200 + 3 x 37 = 311 times
      // "d". A line mixed from two threads then shows up as a wrong length or a foreign letter.
      std::string payload(200 + t * 37, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) logger.record(payload, LogLevel::info, "f.cpp", "fn", t);
    });
  }
  for (auto& thread : threads) thread.join();
  auto lines = fileLines(logFile());
  // No line may be lost or split: 8 threads with 400 lines give 3200.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const std::string& line : lines) {
    auto dash = line.find(" - ");
    ASSERT_NE(dash, std::string::npos);
    std::string payload = line.substr(dash + 3);
    ASSERT_FALSE(payload.empty());
    // The first letter tells which thread wrote the line, and from it follow the expected length
    // and the source line number.
    int t = payload[0] - 'a';
    ASSERT_EQ(payload, std::string(200 + t * 37, payload[0])) << line;
    ASSERT_NE(line.find("[f.cpp:" + std::to_string(t) + "]"), std::string::npos);
  }
}

TEST_F(LoggerTest, StaticEntryPointsCaptureTheCallerAndDeferTheMessage) {
  Logger logger = make(false);
  Logger::ScopedShared scope(logger);
  int evaluated = 0;
  // Without a debugger a debug message is not needed anywhere, so its function must not run. The
  // final count of 1 comes from the info call.
  Logger::debug([&] {
    ++evaluated;
    return std::string("never");
  });
  // The expected source line is worked out from __LINE__ below, four lines after this one. Adding
  // or removing a line in between breaks the test.
  Logger::info([&] {
    ++evaluated;
    return std::string("[Test] deferred");
  });
  const int line = __LINE__ - 4;
  Logger::warning("[Test] plain");
  Logger::log("[Test] given", LogLevel::error);
  EXPECT_EQ(evaluated, 1);
  auto lines = fileLines(logFile());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("[INFO]"), std::string::npos);
  // "TestBody" is the method that the test macro defines, so it is the caller's function name
  // here.
  EXPECT_NE(lines[0].find("[LoggerTest.cpp:" + std::to_string(line) + "] TestBody - [Test] deferred"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("[WARNING]"), std::string::npos);
  EXPECT_NE(lines[2].find("[ERROR]"), std::string::npos);
  EXPECT_EQ(lines[2].substr(0, 11), "2026-01-01 ");
}

TEST_F(LoggerTest, DebugWithADebuggerEvaluatesAndKeepsTheEntry) {
  Logger logger = make(true);
  Logger::ScopedShared scope(logger);
  Logger::debug([] { return std::string("seen"); });
  ASSERT_EQ(logger.history().size(), 1u);
  EXPECT_EQ(logger.history()[0].message, "seen");
  EXPECT_TRUE(fileLines(logFile()).empty());
}

TEST(LaunchSignpostsTest, MeasureEmitsBeginAndEndButNoEndWhenTheBodyThrows) {
  platform::VirtualMainLoop loop;
  platform::SystemLog log(&loop);
  platform::Platform record;
  record.systemLog = &log;
  record.clock = &loop;
  // Makes the record above the current platform, so that the measuring code finds this log and
  // clock.
  platform::ScopedPlatform scope(record);

  EXPECT_EQ(LaunchSignposts::measure("Triggers", [] { return 7; }), 7);
  struct Failure {};
  // The exception must pass through to the caller, and the interval stays open: its begin is
  // recorded, its end is not.
  EXPECT_THROW(LaunchSignposts::measure("Permissions", []() -> int { throw Failure{}; }), Failure);
  auto intervals = log.intervals("Launch");
  ASSERT_EQ(intervals.size(), 2u);
  EXPECT_EQ(intervals[0].name, "Triggers");
  EXPECT_TRUE(intervals[0].end.has_value());
  EXPECT_EQ(intervals[1].name, "Permissions");
  EXPECT_FALSE(intervals[1].end.has_value());
}

}  // namespace
}  // namespace quillmere
