// The helper channel over a real child process: the platform's user-script task with pipes, read on the
// main loop, written through its serial queue, and a helper that ends mid-request or has already gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <future>

#include "core/backends/WindowHelperChannel.h"
#include "core/backends/WindowHelperProcess.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ScriptTask.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/RealMainLoop.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/core/backends/HelperTestSupport.h"

namespace quillmere {
namespace {

using testing::CapturedLog;

// Answers {"id":N,"ok":true,"value":N} to every request with an id; "exit" ends it with status 3.
constexpr const char* kEchoHelper = R"(#!/bin/bash
while IFS= read -r line; do
  [[ $line =~ \"id\":([0-9]+) ]] || continue
  id=${BASH_REMATCH[1]}
  case $line in *'"op":"exit"'*) exit 3;; esac
  printf '{"id":%s,"ok":true,"value":%s}\n' "$id" "$id"
done
)";

// Runs real child processes while the main loop keeps virtual time. The two meet in
// runUntilSettled(), which also waits for output a child still owes, so answers are not missed
// merely because the virtual clock stands still.
class UserScriptTaskTest : public ::testing::Test {
 protected:
  // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. The owner's
  // execute permission set below is what lets the file be started.
  std::filesystem::path script(const std::string& name, const std::string& text) {
    auto path = dir / name;
    EXPECT_TRUE(platform::writeFileAtomically(path, text));
    ::chmod(path.c_str(), 0700);
    return path;
  }
  // Builds a channel whose launcher starts real processes. The launcher captures the fixture and
  // uses its loop, so a channel must not outlive the test; each test holds its own as a local.
  std::shared_ptr<WindowHelperChannel> channel(const std::filesystem::path& path) {
    WindowHelperChannel::Launcher launch = [this](const std::filesystem::path& url, WindowHelperProcessEvents events)
        -> platform::Expected<std::shared_ptr<WindowHelperProcess>, DomainError> {
      auto process = UserUnixTaskHelperProcess::start(url, std::move(events), loop, launcher);
      if (!process) return platform::unexpected(process.error());
      // Turns the concrete process into the interface the channel works with.
      return std::shared_ptr<WindowHelperProcess>(process.value());
    };
    return WindowHelperChannel::make(path, launch, WindowHelperChannel::defaultTimeout, &loop);
  }

  CapturedLog log;
  platform::TemporaryDirectory dir{"quillmere-script-task"};
  platform::VirtualMainLoop loop;
  platform::ProcessScriptTaskLauncher launcher{loop};
};

TEST_F(UserScriptTaskTest, RequestsAndAnswersTravelThroughTheChildsPipes) {
  auto helper = channel(script("echo", kEchoHelper));
  std::vector<std::int64_t> values;
  // The channel numbers its requests from 1 and the helper returns each number as the value, so 1,
  // 2, 3 shows both the pairing and the order.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(helper->sendForValue({.op = "ping"}, [&](std::optional<std::int64_t> v, std::optional<DomainError> e) {
      EXPECT_FALSE(e);
      // A missing value would show up as -1 instead of being dropped.
      values.push_back(v.value_or(-1));
    }));
  }
  loop.runUntilSettled();
  EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(helper->isRunning());
  helper->shutDown();
  loop.runUntilSettled();
}

TEST_F(UserScriptTaskTest, AHelperThatEndsMidRequestFailsItAndTheNextRequestStartsAnother) {
  auto helper = channel(script("echo", kEchoHelper));
  std::optional<DomainError> error;
  // The script exits with status 3 without answering, so the request can only be ended by the
  // channel noticing the exit.
  ASSERT_TRUE(helper->send({.op = "exit"}, [&](auto, std::optional<DomainError> e) { error = e; }));
  loop.runUntilSettled();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "Quillmere.WindowHelper");
  // The channel's own code, not the child's exit status.
  EXPECT_EQ(error->code, 1);
  EXPECT_FALSE(helper->isRunning());
  std::optional<std::int64_t> value;
  ASSERT_TRUE(helper->sendForValue({.op = "ping"}, [&](auto v, auto) { value = v; }));
  loop.runUntilSettled();
  // The numbering continues across helpers: the failed request was 1, so the first one to the new
  // process is 2. A late answer from the old helper could not be mistaken for it.
  EXPECT_EQ(value, 2);
  helper->shutDown();
  loop.runUntilSettled();
}

TEST_F(UserScriptTaskTest, AScriptThatCannotRunStartsNothing) {
  auto path = script("plain", "not a program");
  ::chmod(path.c_str(), 0600);
  auto started = UserUnixTaskHelperProcess::start(path, {}, loop, launcher);
  ASSERT_FALSE(started);
  // The reason comes back from start() itself, with no process object and no events to wait for.
  EXPECT_EQ(started.error().code, EACCES);
  EXPECT_FALSE(UserUnixTaskHelperProcess::start(dir / "missing", {}, loop, launcher));
}

TEST_F(UserScriptTaskTest, WritingToAScriptThatHasGoneFailsQuietly) {
  auto path = script("gone", "#!/bin/bash\nexit 0\n");
  // A promise, because the failure is reported from the serial write queue and not from the loop
  // this test drives.
  std::promise<std::string> failure;
  bool ended = false;
  platform::ScriptTaskEvents events;
  // An empty chunk marks the end of the output.
  events.output = [&](std::string chunk) { ended = ended || chunk.empty(); };
  events.writeFailed = [&](std::string description) {
    // A second failure would make set_value throw, so only the first description is kept.
    try {
      failure.set_value(description);
    } catch (const std::future_error&) {
    }
  };
  auto task = launcher.start(path, {}, std::move(events));
  ASSERT_TRUE(task);
  {
    // While this object lives, the loop treats output as still due and waits for it. Its scope
    // ends before the write, so nothing is owed after that.
    auto owed = task.value()->expectOutput();  // the end of its output
    loop.runUntilSettled();
  }
  ASSERT_TRUE(ended);
  // Without the write queue's SIGPIPE guard this would end the test program.
  task.value()->write(std::string(1 << 16, 'x') + "\n");
  auto answer = failure.get_future();
  // Real time, as the virtual loop plays no part here. The assertion also keeps get() below from
  // blocking for ever if no failure is reported.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), std::strerror(EPIPE));
}

TEST_F(UserScriptTaskTest, TheEndIsReportedOnceAndAfterTheLastAnswer) {
  // Answers one request and exits at once, so the last answer and the end arrive close together.
  auto path = script("last", "#!/bin/bash\nread -r line\nprintf '{\"id\":1,\"ok\":true}\\n'\nexit 1\n");
  std::vector<std::string> events;
  WindowHelperProcessEvents handlers;
  handlers.output = [&](std::string chunk) { events.push_back("output " + chunk); };
  handlers.exit = [&] { events.push_back("exit"); };
  auto process = UserUnixTaskHelperProcess::start(path, std::move(handlers), loop, launcher);
  ASSERT_TRUE(process);
  {
    // Keeps the loop waiting for the child's reply; without it the loop could settle before the
    // child had read the request.
    auto owed = process.value()->expectAnswer();
    process.value()->write("{\"id\":1,\"op\":\"ping\"}\n");
    loop.runUntilSettled();
  }
  {
    // Waits once more, this time for the end of the process.
    auto owed = process.value()->expectAnswer();
    loop.runUntilSettled();
  }
  // Terminating a process that has already ended must not report the end again.
  process.value()->terminate();
  loop.runUntilSettled();
  loop.advance(platform::seconds(0.3));  // the completion's delayed report finds the end reported already
  // Exactly two events, with the answer first: an exit reported earlier would fail a request whose
  // answer was already in the pipe.
  EXPECT_EQ(events, (std::vector<std::string>{"output {\"id\":1,\"ok\":true}\n", "exit"}));
  EXPECT_TRUE(process.value()->hasExited());
}

// On the real loop, a helper that floods its output with answers to nothing cannot hold a request past its
// time-out: each wake-up reads a bounded amount, and the timers run between.
TEST(UserScriptTaskFlood, AFloodingHelperStillLetsTheRequestTimeOut) {
  CapturedLog log;
  platform::TemporaryDirectory dir{"quillmere-script-flood"};
  const auto path = dir / "flood";
  ASSERT_TRUE(platform::writeFileAtomically(path, "#!/bin/sh\nexec yes '{\"id\":999,\"ok\":true}'\n"));
  ::chmod(path.c_str(), 0700);
  platform::RealMainLoop loop;
  platform::ProcessScriptTaskLauncher launcher{loop};
  WindowHelperChannel::Launcher launch = [&](const std::filesystem::path& url, WindowHelperProcessEvents events)
      -> platform::Expected<std::shared_ptr<WindowHelperProcess>, DomainError> {
    auto process = UserUnixTaskHelperProcess::start(url, std::move(events), loop, launcher);
    if (!process) return platform::unexpected(process.error());
    return std::shared_ptr<WindowHelperProcess>(process.value());
  };
  // The limit can depend on the operation; here it is 0.2 seconds for each.
  auto helper = WindowHelperChannel::make(path, launch, [](std::string_view) { return platform::seconds(0.2); }, &loop);
  std::optional<DomainError> error;
  bool done = false;
  ASSERT_TRUE(helper->send({.op = "ping"}, [&](auto, std::optional<DomainError> e) {
    error = e;
    done = true;
  }));
  // The 20 seconds only bound the test if the time-out never fires.
  EXPECT_TRUE(loop.runUntil([&] { return done; }, platform::seconds(20)));
  ASSERT_TRUE(error);
  // The code a request gets when it times out. The flood's answers carry id 999, which belongs to
  // no request, so none of them completes this one.
  EXPECT_EQ(error->code, -1712);
  helper->shutDown();
  // Released here, while the loop and the launcher it uses still exist.
  helper.reset();
}

}  // namespace
}  // namespace quillmere
