// WindowHelperChannel: ids, matching, time-outs, helper ends and resends, shut-downs, idle retirement and
// bad input from the helper.
#include "core/backends/WindowHelperChannel.h"

#include <gtest/gtest.h>

#include "platform/runloop/VirtualMainLoop.h"
#include "tests/core/backends/HelperTestSupport.h"

namespace quillmere {
namespace {

using testing::CapturedLog;
using testing::FakeLauncher;
using Response = WindowHelperChannel::Response;

// What one completion delivered. A failed request has the error set, and a successful one has the
// response.
struct Outcome {
  std::optional<Response> response;
  std::optional<DomainError> error;
};

class WindowHelperChannelTest : public ::testing::Test {
 protected:
  // Time-outs and idle retirement run on the fixture's virtual loop, so a test reaches them with
  // loop.advance() instead of waiting.
  std::shared_ptr<WindowHelperChannel> make() { return WindowHelperChannel::make("/scripts/helper", launcher.launcher(), WindowHelperChannel::defaultTimeout, &loop); }

  // Sends `op` and records its outcome under `name`, in completion order.
  void send(WindowHelperChannel& channel, const std::string& op, const std::string& name) {
    // The completion writes into the fixture through `this`. That holds because the channel is a
    // local of the test body and the fixture outlives it.
    auto sent = channel.send({.op = op}, [this, name](std::optional<Response> r, std::optional<DomainError> e) {
      order.push_back(name);
      outcomes[name] = Outcome{std::move(r), std::move(e)};
    });
    // A failed ASSERT here returns from send() only; the calling test goes on.
    ASSERT_TRUE(sent);
  }
  // For failed requests only: at() throws if `name` has not completed, and the error is
  // dereferenced without a check.
  std::int64_t code(const std::string& name) { return outcomes.at(name).error->code; }

  CapturedLog log;
  platform::VirtualMainLoop loop;
  FakeLauncher launcher;
  std::map<std::string, Outcome> outcomes;
  std::vector<std::string> order;
};

TEST_F(WindowHelperChannelTest, IdsStartAtOneAndKeepCountingAcrossHelpers) {
  auto channel = make();
  send(*channel, "ping", "a");
  EXPECT_EQ(launcher.last().lines, (std::vector<std::string>{"{\"id\":1,\"op\":\"ping\"}\n"}));
  channel->shutDown();
  send(*channel, "ping", "b");
  ASSERT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.last().lines, (std::vector<std::string>{"{\"id\":2,\"op\":\"ping\"}\n"}));
  // Code 2 is what a request gets when shutDown() ends it. A helper that exits by itself gives
  // code 1 in the tests below.
  EXPECT_EQ(code("a"), 2);
  EXPECT_EQ(outcomes["a"].error->domain, "Quillmere.WindowHelper");
}

TEST_F(WindowHelperChannelTest, AnswersAreMatchedByIdAcrossChunks) {
  auto channel = make();
  send(*channel, "listWindows", "one");
  send(*channel, "version", "two");
  auto& helper = launcher.last();
  // The chunk breaks off inside the key "value", so the channel has to keep the partial line until
  // its newline arrives.
  helper.say("{\"id\":2,\"ok\":true,\"val");
  EXPECT_TRUE(order.empty());
  // One chunk with four lines: the rest of answer 2, a line that is not JSON, an answer to the
  // unknown id 77, and the answer to id 1. The two bad lines must not stop the last one from being
  // read, and completions run in the order of the answers, not of the sends.
  helper.say("ue\":13}\nnot json\n{\"id\":77,\"ok\":true}\n{\"id\":1,\"ok\":false,\"error\":-1728,\"message\":\"gone\"}\n");
  EXPECT_EQ(order, (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(outcomes["two"].response->result.value(), 13);
  const DomainError& e = *outcomes["one"].error;
  // A plain numeric error from the helper becomes an OSStatus error, with the helper's message as
  // its failure reason.
  EXPECT_EQ(e.domain, DomainError::osStatusDomain);
  EXPECT_EQ(e.code, -1728);
  EXPECT_EQ(e.failureReason, "gone");
  // A second answer to the same id is dropped.
  helper.say("{\"id\":2,\"ok\":true}\n");
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(channel->pendingCount(), 0u);
}

TEST_F(WindowHelperChannelTest, SessionFailuresBecomeTheSessionError) {
  auto channel = make();
  send(*channel, "raiseWindow", "r");
  // The helperError name decides the result here. Without one, a numeric error is reported as it
  // came, as for -1728 above.
  launcher.last().say("{\"id\":1,\"ok\":false,\"error\":-2700,\"message\":\"locked\",\"helperError\":\"sessionUnavailable\"}\n");
  EXPECT_EQ(*outcomes["r"].error, WindowHelperChannel::sessionUnavailableError());
}

TEST_F(WindowHelperChannelTest, EventTimesAreLogged) {
  auto channel = make();
  send(*channel, "setWindowFrame", "w");
  launcher.last().say("{\"id\":1,\"ok\":true,\"events\":[12,3]}\n");
  EXPECT_TRUE(log.contains("[SE] helper setWindowFrame Apple events: 12+3ms"));
}

TEST_F(WindowHelperChannelTest, TimeOutsRetireTheHelperAfterSettlingTheOthers) {
  auto channel = make();
  send(*channel, "ping", "ping");            // 5 s
  send(*channel, "setWindowFrame", "frame");  // 30 s
  auto first = launcher.started.front();
  // At 4.9 s neither limit is reached. The next step goes to 5.1 s, past the 5 s of ping but far
  // from the 30 s of setWindowFrame, so the frame request ends because its helper is retired and
  // not because of its own limit.
  loop.advance(platform::seconds(4.9));
  EXPECT_TRUE(order.empty());
  loop.advance(platform::seconds(0.2));
  // The other request is not a lookup: it fails with "exited" before the timed-out one hears -1712.
  EXPECT_EQ(order, (std::vector<std::string>{"frame", "ping"}));
  EXPECT_EQ(code("frame"), 1);
  EXPECT_EQ(code("ping"), -1712);
  EXPECT_EQ(outcomes["ping"].error->localizedDescription, "The window helper did not answer in time.");
  EXPECT_TRUE(first->terminated);
  EXPECT_TRUE(log.contains("[SE] helper did not answer ping in time; retiring it"));
  // A late answer of the retired helper is dropped.
  first->say("{\"id\":1,\"ok\":true}\n");
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(WindowHelperChannelTest, ALongOpWaitsThirtySeconds) {
  auto channel = make();
  send(*channel, "setWindowFrame", "frame");
  // 29.9 s is still inside the limit, and 0.2 s more makes 30.1 s.
  loop.advance(platform::seconds(29.9));
  EXPECT_TRUE(order.empty());
  loop.advance(platform::seconds(0.2));
  EXPECT_EQ(code("frame"), -1712);
}

TEST_F(WindowHelperChannelTest, LookupsAreResentOnceWhenTheHelperEnds) {
  auto channel = make();
  send(*channel, "setWindowFrame", "frame");
  send(*channel, "listWindows", "list");
  // When the helper ends, the pending requests are split. setWindowFrame fails at once with code
  // 1, since it is not resent, while listWindows goes to a new helper and keeps its id 2.
  launcher.last().end();
  EXPECT_EQ(order, (std::vector<std::string>{"frame"}));
  EXPECT_EQ(code("frame"), 1);
  ASSERT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.last().lines, (std::vector<std::string>{"{\"id\":2,\"op\":\"listWindows\"}\n"}));
  EXPECT_TRUE(log.contains("[SE] window helper exited; restarting it for unanswered lookups"));
  launcher.last().end();  // the resent lookup loses its helper too
  EXPECT_EQ(code("list"), 1);
  // Still two helpers: a lookup is resent once, so its second loss fails it instead of starting a
  // third.
  EXPECT_EQ(launcher.started.size(), 2u);
}

TEST_F(WindowHelperChannelTest, AFailedRestartFailsTheLookupsWithItsError) {
  auto channel = make();
  send(*channel, "prepareProcess", "prepare");
  send(*channel, "minimizeWindow", "minimize");
  // Set only after the first helper has started, so the launch that fails is the restart.
  launcher.startError = DomainError("NSPOSIXErrorDomain", 13, std::string("cannot run"));
  launcher.last().end();
  // The lookup was waiting for the restart and gets its error, 13. The minimize request was never
  // going to be resent and gets the usual exit code 1.
  EXPECT_EQ(code("prepare"), 13);
  EXPECT_EQ(code("minimize"), 1);
}

TEST_F(WindowHelperChannelTest, AHelperThatCannotStartFailsTheSendAndRecordsNothing) {
  launcher.startError = DomainError("NSPOSIXErrorDomain", 2, std::string("missing"));
  auto channel = make();
  // A failed start is reported through the return value alone. The completion must not run as
  // well, or the caller would handle one failure twice.
  auto sent = channel->send({.op = "ping"}, [](auto, auto) { FAIL() << "never called"; });
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().code, 2);
  EXPECT_EQ(channel->pendingCount(), 0u);
  launcher.startError.reset();
  send(*channel, "ping", "again");
  EXPECT_EQ(launcher.started.size(), 1u);
  // The id is 1 again, so the failed send did not use one up.
  EXPECT_EQ(launcher.last().lines.front(), "{\"id\":1,\"op\":\"ping\"}\n");
}

TEST_F(WindowHelperChannelTest, ShutDownFailsEverythingInIdOrderAfterEndingTheHelper) {
  auto channel = make();
  send(*channel, "a", "1");
  send(*channel, "b", "2");
  send(*channel, "c", "3");
  auto helper = launcher.started.front();
  bool terminatedFirst = true;
  // Sent directly rather than through send(), so it adds no name to `order`. Its completion runs
  // inside shutDown() and looks at whether the helper had already been terminated by then.
  channel->send({.op = "d"}, [&](auto, auto) { terminatedFirst = terminatedFirst && helper->terminated; });
  channel->shutDown();
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
  for (const char* n : {"1", "2", "3"}) EXPECT_EQ(code(n), 2);
  EXPECT_TRUE(terminatedFirst);
  EXPECT_FALSE(channel->isRunning());
}

TEST_F(WindowHelperChannelTest, AnIdleHelperIsRetiredAfterOneSecond) {
  auto channel = make();
  send(*channel, "ping", "1");
  launcher.last().say("{\"id\":1,\"ok\":true}\n");
  // The one-second idle clock starts again with later use. The second step ends 0.6 s after the
  // second answer, though 1.2 s after the first, so the helper still runs; 0.5 s more makes 1.1 s
  // idle and retires it.
  loop.advance(platform::seconds(0.6));
  send(*channel, "ping", "2");  // keeps it alive
  launcher.last().say("{\"id\":2,\"ok\":true}\n");
  loop.advance(platform::seconds(0.6));
  EXPECT_TRUE(channel->isRunning());
  loop.advance(platform::seconds(0.5));
  EXPECT_FALSE(channel->isRunning());
  EXPECT_TRUE(launcher.last().terminated);
}

TEST_F(WindowHelperChannelTest, OutputOfAReplacedHelperIsIgnored) {
  auto channel = make();
  send(*channel, "ping", "1");
  auto old = launcher.started.front();
  old->end();  // resent to a new helper
  // The resent request kept id 1, so the id alone cannot tell this answer from a valid one. The
  // channel has to drop it because of the helper it came from.
  old->say("{\"id\":1,\"ok\":true}\n");
  EXPECT_TRUE(order.empty());
  launcher.last().say("{\"id\":1,\"ok\":true}\n");
  EXPECT_EQ(order, (std::vector<std::string>{"1"}));
}

TEST_F(WindowHelperChannelTest, AnOversizedAnswerRetiresTheHelper) {
  auto channel = make();
  send(*channel, "setWindowSize", "size");
  send(*channel, "listWindows", "list");
  auto flooding = launcher.started.front();
  std::string chunk(1 << 20, 'x');
  // The 1 MiB chunks hold no newline, so they pile up as one unfinished line. The loop stops as
  // soon as a second helper has started, and after 17 MiB at the latest.
  for (int i = 0; i < 17 && launcher.started.size() == 1; ++i) flooding->say(chunk);
  EXPECT_TRUE(flooding->terminated);
  EXPECT_EQ(code("size"), 1);
  ASSERT_EQ(launcher.started.size(), 2u);  // the lookup goes to a fresh helper with an empty buffer
  launcher.last().say("{\"id\":2,\"ok\":true}\n");
  EXPECT_TRUE(outcomes["list"].response);
  // The warning appears once for the flood, not once for each chunk.
  EXPECT_EQ(log.withPrefix("[SE] window helper answer is longer than").size(), 1u);
}

TEST_F(WindowHelperChannelTest, ARequestThatCannotBeEncodedFailsOnTheNextTurn) {
  auto channel = make();
  // The byte 0xC3 opens a two-byte UTF-8 sequence, and nothing follows it here, so the text is not
  // valid UTF-8 and cannot go into the JSON line.
  channel->send({.op = "quitApplication", .bundleID = std::string("\xc3")},
                [this](auto r, auto e) { outcomes["bad"] = Outcome{r, e}; });
  EXPECT_TRUE(launcher.started.empty()) << "no helper for a request it could not read";
  // The failure is delivered by the loop and not from inside send(), so a caller is not called
  // back before send() has returned.
  loop.runUntilIdle();
  EXPECT_EQ(code("bad"), -50);
}

TEST_F(WindowHelperChannelTest, ValueCompletionsCarryTheSuccessValueOnly) {
  auto channel = make();
  std::optional<std::int64_t> value;
  bool called = false;
  // The callback gets the number from the answer's "value" field instead of the whole Response.
  channel->sendForValue(WindowHelperRequest::version(), [&](std::optional<std::int64_t> v, std::optional<DomainError> e) {
    called = true;
    value = v;
    EXPECT_FALSE(e);
  });
  launcher.last().say("{\"id\":1,\"ok\":true,\"value\":13}\n");
  EXPECT_TRUE(called);
  EXPECT_EQ(value, 13);
}

}  // namespace
}  // namespace quillmere
