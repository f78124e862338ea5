// The window helper's line protocol: request lines, answer decoding, framing, and the mapping of helper
// errors to write results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowHelperChannel.h"
#include "core/backends/WindowHelperLineFramer.h"
#include "core/backends/WindowHelperProtocol.h"
#include "core/backends/WindowHelperRequest.h"
#include "core/backends/WindowWriteResult.h"

namespace quillmere {
namespace {

using platform::Rect;
using WindowHelperProtocol::decodeResponse;
using Result = WindowHelperProtocol::Response::Result;

// The id is given at encoding and is not part of the request. Keys come out in alphabetical order,
// whatever order the fields are set in. Unset differs from empty or false: an empty from is
// written as [], and mayBeFullScreen set to false is written too, while fields never set are left
// out.
TEST(WindowHelperRequestTest, LinesCarrySortedKeysAndOmitDefaults) {
  struct Case {
    WindowHelperRequest request;
    const char* line;
  };
  const Case cases[] = {
      {{.op = "ping"}, R"({"id":7,"op":"ping"})"},
      {{.op = "x", .from = std::vector<std::int64_t>{}}, R"({"from":[],"id":7,"op":"x"})"},
      {{.op = "setWindowFrame", .pid = 42, .from = std::vector<std::int64_t>{1, 2, 3, 4}, .values = {5, 6, 7, 8},
        .mayBeFullScreen = false, .readback = true},
       R"({"from":[1,2,3,4],"id":7,"mayBeFullScreen":false,"op":"setWindowFrame","pid":42,"readback":true,"values":[5,6,7,8]})"},
      {{.op = "quitApplication", .bundleID = "com.apple.TextEdit", .token = "[1,2,3]/x"},
       R"({"bundleID":"com.apple.TextEdit","id":7,"op":"quitApplication","token":"[1,2,3]/x"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.request.encodedLine(7), std::string(c.line) + "\n");
}

// The byte 0xff cannot occur in UTF-8. The request yields no line at all, rather than one with the
// byte dropped or replaced, which would name a different bundle.
TEST(WindowHelperRequestTest, TextThatIsNotUTF8CannotBeEncoded) {
  WindowHelperRequest request{.op = "quitApplication", .bundleID = std::string("com.\xff")};
  EXPECT_EQ(request.encodedLine(1), std::nullopt);
}

TEST(WindowHelperRequestTest, IntegerFramesRoundHalvesAwayFromZeroAndRefuseWhatCannotBeSent) {
  EXPECT_EQ(WindowHelperRequest::integerFrame(Rect{10.5, -3.5, 100.4, 99.5}), (std::vector<std::int64_t>{11, -4, 100, 100}));
  // A negative width is the standardised rectangle's.
  EXPECT_EQ(WindowHelperRequest::integerFrame(Rect{100, 0, -50, 20}), (std::vector<std::int64_t>{50, 0, 50, 20}));
  const double inf = std::numeric_limits<double>::infinity();
  // One bad component refuses the whole frame. 1e16 is finite but lies past 2^53, where a double
  // no longer holds each integer exactly; 2^53 - 1, tested below, still passes.
  for (Rect bad : {Rect{NAN, 0, 1, 1}, Rect{0, 0, inf, 1}, Rect{1e300, 0, 1, 1}, Rect{0, 0, 1, 1e16}})
    EXPECT_EQ(WindowHelperRequest::integerFrame(bad), std::nullopt) << bad;
  EXPECT_EQ(WindowHelperRequest::roundedCoordinate(-2.5), -3);
  EXPECT_EQ(WindowHelperRequest::roundedCoordinate(9007199254740991.0), 9007199254740991);
}

TEST(WindowHelperRequestTest, PredefinedRequests) {
  EXPECT_EQ(WindowHelperRequest::version().encodedLine(1), "{\"id\":1,\"op\":\"version\"}\n");
  // Comparing addresses shows that both calls return the same object, not equal copies.
  EXPECT_EQ(&WindowHelperRequest::version(), &WindowHelperRequest::version());
  EXPECT_EQ(WindowHelperRequest::prepareProcess(9).encodedLine(2), "{\"id\":2,\"op\":\"prepareProcess\",\"pid\":9}\n");
  // Without a frame to address the window by, from is still sent, as four zeros, instead of being
  // left out.
  EXPECT_EQ(WindowHelperRequest::frameAddressed("setWindowSize", 3, std::nullopt, {1, 2}, true, false)->from,
            (std::vector<std::int64_t>{0, 0, 0, 0}));
}

TEST(WindowHelperProtocolTest, AcceptedAnswers) {
  auto ok = decodeResponse(R"({"id":3,"ok":true})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, WindowHelperProtocol::Response(3, Result::success()));

  // A failure without details is still an answer: the code falls back to -2700 and the message to
  // empty text.
  auto failure = decodeResponse(R"({"id":3,"ok":false})");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->result, Result::failure(-2700, ""));

  // A fractional id is cut, not rounded, so 4.9 becomes 4. The all-zero frame in this failure
  // reads as no frame and does not cost the answer.
  auto session = decodeResponse(R"({"id":4.9,"ok":false,"error":-2700,"message":"locked","helperError":"sessionUnavailable","frame":[0,0,0,0]})");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->id, 4);
  EXPECT_TRUE(session->isSessionUnavailable);
  EXPECT_FALSE(session->frame);
  EXPECT_FALSE(decodeResponse(R"({"id":4,"ok":false,"helperError":"other"})")->isSessionUnavailable);

  auto value = decodeResponse(R"({"id":5,"ok":true,"value":13,"events":[12,3.7],"frame":[1,2,3,4]})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->result.value(), 13);
  EXPECT_EQ(value->eventTimes, (std::vector<std::int64_t>{12, 3}));
  EXPECT_EQ(value->frame, (Rect{1, 2, 3, 4}));
  // One entry that is not a number empties the whole list, the valid 1 included, yet the answer
  // stands. A malformed frame is treated more harshly: it rejects the line, as the next test
  // shows.
  EXPECT_TRUE(decodeResponse(R"({"id":5,"ok":true,"events":[1,"x"]})")->eventTimes.empty());

  auto list = decodeResponse(
      R"({"id":6,"ok":true,"windows":{"isPartial":true,"windows":[{"token":"[1,2,3]","windowID":3,"role":"AXWindow",)"
      R"("subrole":null,"title":"T","frame":[0,25,800,600],"isMinimized":false,"isFullScreen":false,"isFocused":null,)"
      R"("isMovable":true,"isResizable":true,"hasCloseButton":true,"hasMinimizeButton":false,"hasZoomButton":true,"extra":1}]}})");
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->windows);
  EXPECT_TRUE(list->windows->isPartial);
  ASSERT_EQ(list->windows->windows.size(), 1u);
  const auto& facts = list->windows->windows[0];
  EXPECT_EQ(facts.windowID, 3u);
  EXPECT_EQ(facts.subrole, std::nullopt);
  EXPECT_EQ(facts.frame, (Rect{0, 25, 800, 600}));
  EXPECT_TRUE(facts.isUsableIdentity());
}

// A line needs a numeric id that fits int64_t and a real boolean ok; 1 does not count as true.
// Optional parts must be well formed when present: a frame has four numbers and a positive size,
// and a window list states isPartial. One unusable window, with zero width or a windowID of -1,
// drops the whole line and not just that entry.
TEST(WindowHelperProtocolTest, RejectedAnswers) {
  const char* lines[] = {
      "",
      "not json",
      "[1,2]",
      R"({"ok":true})",
      R"({"id":null,"ok":false,"error":-50})",
      R"({"id":"3","ok":true})",
      R"({"id":3})",
      R"({"id":3,"ok":1})",
      R"({"id":1e300,"ok":true})",
      R"({"id":3,"ok":true,"frame":[0,0,0,10]})",
      R"({"id":3,"ok":true,"frame":[0,0,10,-1]})",
      R"({"id":3,"ok":true,"frame":[0,0,10]})",
      R"({"id":3,"ok":true,"windows":{"windows":[]}})",
      R"({"id":3,"ok":true,"windows":{"isPartial":false,"windows":[{"token":"t","frame":[0,0,0,10],"isMinimized":false,"isFullScreen":false,"isMovable":true,"isResizable":true,"hasCloseButton":true,"hasMinimizeButton":true,"hasZoomButton":true}]}})",
      R"({"id":3,"ok":true,"windows":{"isPartial":false,"windows":[{"token":"t","windowID":-1,"frame":[0,0,5,10],"isMinimized":false,"isFullScreen":false,"isMovable":true,"isResizable":true,"hasCloseButton":true,"hasMinimizeButton":true,"hasZoomButton":true}]}})",
      "{\"id\":3,\"ok\":true,\"message\":\"\xff\"}",
  };
  for (const char* line : lines) EXPECT_FALSE(decodeResponse(line)) << line;
}

// Depth is bounded before parsing: a line nested past the limit is dropped whatever it holds, one within
// it is read as usual; a megabyte of "[" costs no more than its scan.
TEST(WindowHelperProtocolTest, DeeplyNestedAnswersAreDroppedUnparsed) {
  // The outer object is itself one level, hence depth - 1 brackets: nested(3) holds "extra":[[]].
  // The two calls at the limit and one past it pin the limit as inclusive.
  auto nested = [](std::size_t depth) {
    return R"({"id":7,"ok":true,"extra":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(decodeResponse(nested(WindowHelperProtocol::maximumNestingDepth)));
  EXPECT_FALSE(decodeResponse(nested(WindowHelperProtocol::maximumNestingDepth + 1)));
  EXPECT_FALSE(decodeResponse(nested(100'000)));
  EXPECT_FALSE(decodeResponse(std::string(8 * 1024 * 1024, '[')));
  EXPECT_TRUE(decodeResponse(R"({"id":7,"ok":true,"message":"[[[[[[[[[[[[[[[[[[[[[[[[[["})")) << "brackets in strings do not count";
}

TEST(WindowHelperLineFramerTest, CutsLinesAcrossChunks) {
  WindowHelperLineFramer framer;
  EXPECT_TRUE(framer.append("{\"id\":1").empty());
  EXPECT_TRUE(framer.append(",\"ok\"").empty());
  // Only the line feed ends a line and is removed; a carriage return stays, so "\r" comes out as a
  // line of its own. The unfinished rest waits in the buffer for the next chunk.
  EXPECT_EQ(framer.append(":true}\n{\"id\":2}\n\r\npartial"),
            (std::vector<std::string>{"{\"id\":1,\"ok\":true}", "{\"id\":2}", "\r"}));
  EXPECT_EQ(framer.buffer(), "partial");
  // The first line feed completes the waiting text, the second ends an empty line, which is handed
  // out and not skipped.
  EXPECT_EQ(framer.append("\n\n"), (std::vector<std::string>{"partial", ""}));
}

TEST(WindowHelperLineFramerTest, ALineOverTheLimitOverflowsAndStops) {
  WindowHelperLineFramer framer(8);
  // The limit counts the text without its line feed, so eight characters just fit.
  EXPECT_EQ(framer.append("12345678\n123"), (std::vector<std::string>{"12345678"}));
  // The waiting "123" grows to nine characters and overflows. From then on nothing is handed out,
  // not even the short complete line in the same chunk, until reset is called.
  EXPECT_EQ(framer.append("456789\nnext\n"), (std::vector<std::string>{}));
  EXPECT_TRUE(framer.overflowed());
  EXPECT_TRUE(framer.buffer().empty());
  EXPECT_TRUE(framer.append("a\n").empty());
  framer.reset();
  EXPECT_EQ(framer.append("a\n"), (std::vector<std::string>{"a"}));
}

TEST(WriteResultMappingTest, TheFirstRuleThatAppliesDecides) {
  using SystemEventsWindowBridge::writeResult;
  auto status = [](std::int64_t code) { return WindowHelperProtocol::error(code, "m"); };
  // It carries the number of the automation error under a foreign domain, so the number alone must
  // not decide: the table expects a plain failure for it.
  DomainError other("SomeDomain", -1743, std::string("x"));
  DomainError reasonOnly("SomeDomain", 1);
  reasonOnly.failureReason = "System Events got an error (-25211) \n";
  DomainError reasonWithStop = reasonOnly;
  reasonWithStop.failureReason = "System Events got an error (-25211).";
  DomainError scriptNumber("SomeDomain", 1);
  scriptNumber.appleScriptErrorNumber = -25211;
  const DomainError& session = WindowHelperChannel::sessionUnavailableError();

  struct Case {
    std::optional<DomainError> error;
    WindowWriteResult expected;
  };
  // The rows fix the order of the rules. The session error counts only when outermost; wrapped in
  // another error it is a plain failure. The two permission codes are also found in wrapped
  // errors, and -1743 is sought through the whole chain before -25211, so it wins even from
  // inside. After the codes, -25211 is also recognised in the script error number or at the end of
  // the failure reason.
  const Case cases[] = {
      {std::nullopt, WindowWriteResult::success},
      {session, WindowWriteResult::sessionUnavailable},
      {other.wrapping(session), WindowWriteResult::failed},
      {status(-1743), WindowWriteResult::automationNotPermitted},
      {status(-25211).wrapping(status(-1743)), WindowWriteResult::automationNotPermitted},
      {other.wrapping(status(-25211)), WindowWriteResult::accessibilityNotPermitted},
      {reasonOnly, WindowWriteResult::accessibilityNotPermitted},
      {reasonWithStop, WindowWriteResult::failed},
      {scriptNumber, WindowWriteResult::accessibilityNotPermitted},
      {other, WindowWriteResult::failed},
      {status(-1708), WindowWriteResult::failed},
      {WindowHelperChannel::channelError(WindowHelperChannel::ErrorCode::exited), WindowWriteResult::failed},
  };
  for (const auto& c : cases) EXPECT_EQ(writeResult(c.error), c.expected) << (c.error ? c.error->description() : "none");
}

// Only a bracketed number at the very end counts, with an optional sign and trailing white space;
// even a full stop after it spoils the match. Twenty nines do not fit int64_t and give nothing
// instead of a wrapped value.
TEST(WriteResultMappingTest, TrailingErrorNumbers) {
  using SystemEventsWindowBridge::trailingErrorNumber;
  EXPECT_EQ(trailingErrorNumber("failed (-25211)"), -25211);
  EXPECT_EQ(trailingErrorNumber("  (+12)\n"), 12);
  EXPECT_EQ(trailingErrorNumber("a (1) b (2)"), 2);
  for (const char* none : {"", "no number", "x (-25211).", "x ()", "x (-)", "x (1a)", "x (99999999999999999999)"})
    EXPECT_EQ(trailingErrorNumber(none), std::nullopt) << none;
}

TEST(WindowWriteResultTest, CodesNamesAndFullScreenExits) {
  using SystemEventsWindowBridge::FullScreenExit;
  EXPECT_EQ(WindowWriteResult(WindowWriteResult::superseded).code(), 6);
  EXPECT_EQ(WindowWriteResult::fromCode(4), WindowWriteResult::scriptMissing);
  EXPECT_EQ(WindowWriteResult::fromCode(7), std::nullopt);
  EXPECT_EQ(WindowWriteResult(WindowWriteResult::automationNotPermitted).name(), "automationNotPermitted");
  // Having left full screen and not having been in it both count as success; a failed exit passes
  // on the result it carries.
  EXPECT_EQ(WindowWriteResult(FullScreenExit::left()), WindowWriteResult::success);
  EXPECT_EQ(WindowWriteResult(FullScreenExit::notFullScreen()), WindowWriteResult::success);
  EXPECT_EQ(WindowWriteResult(FullScreenExit::failed(WindowWriteResult::sessionUnavailable)),
            WindowWriteResult::sessionUnavailable);
  EXPECT_EQ(FullScreenExit::failed(WindowWriteResult::failed), FullScreenExit::failed(WindowWriteResult::failed));
  EXPECT_NE(FullScreenExit::failed(WindowWriteResult::failed), FullScreenExit::failed(WindowWriteResult::scriptMissing));
}

}  // namespace
}  // namespace quillmere
