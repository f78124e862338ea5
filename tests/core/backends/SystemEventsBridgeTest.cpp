// SystemEventsWindowBridge: the queue (supersession, declining, the script gate, the handshake, readback
// and correction), the operations, installation, and the whole road through the channel to the simulated
// desktop's stand-in helper.
#include "core/backends/SystemEventsWindowBridge.h"
#include "quillmere_source_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "core/backends/WindowControlScriptAsset.h"
#include "core/services/AppEnvironment.h"
#include "platform/Platform.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimScriptTask.h"
#include "tests/core/backends/HelperTestSupport.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

namespace bridge = SystemEventsWindowBridge;
using platform::Rect;
using testing::CapturedLog;
using testing::awaitTask;

// A request the fake send hook received, answered by the test.
struct Sent {
  // The script path the bridge asked to run.
  std::filesystem::path url;
  WindowHelperRequest request;
  // Held until the test calls it. Until then the bridge counts the operation as in flight, and
  // later ones stay in the queue.
  bridge::SendCompletion completion;
};

// Gives each test one 1440 by 900 display, a running application and one window at 100,100 of 800
// by 600. The bridge is a namespace with state of its own that outlives the fixture, so it is
// reset both before and after each test. Tests in this class replace the send hook, so no helper
// runs and the window stays where it is whatever is written to it.
class SystemEventsBridgeTest : public ::testing::Test {
 protected:
  SystemEventsBridgeTest() {
    desktop.addDisplay({1440, 900});
    sim::AppSpec spec;
    spec.bundleIdentifier = "com.apple.TextEdit";
    spec.name = "TextEdit";
    pid = desktop.launchApplication(spec);
    sim::WindowSpec windowSpec;
    windowSpec.title = "Doc";
    windowSpec.frame = Rect{100, 100, 800, 600};
    window = desktop.openWindow(pid, windowSpec);
    // Drains the loop first, so nothing left over from the launch or the new window runs after the
    // reset below.
    loop.runUntilIdle();
    bridge::reset();
  }
  // A destructor's body runs before any member is destroyed, so the loop, the desktop and the
  // platform are still there during the reset.
  ~SystemEventsBridgeTest() override { bridge::reset(); }

  // Static, because it is called from the initializer of `sim`, while the fixture is still being
  // built. Root and HOME are both the temporary directory, which keeps the scripts folder of one
  // test apart from that of another.
  static sim::SimPlatform::Options options(const platform::TemporaryDirectory& dir) {
    sim::SimPlatform::Options o;
    o.root = dir.path();
    o.environment = std::map<std::string, std::string>{{"HOME", dir.path().string()}};
    return o;
  }

  std::filesystem::path scriptsFolder() { return sim.files().applicationScriptsPath(); }
  std::filesystem::path scriptPath() { return scriptsFolder() / bridge::scriptFileName; }
  // The assertion inside ends only this helper, not the test that called it; the test goes on with
  // the failure recorded.
  void installCarriedScript() {
    std::filesystem::create_directories(scriptsFolder());
    ASSERT_TRUE(bridge::writeScript(WindowControlScriptAsset::data(), scriptPath()));
  }

  // Replaces the send hook: requests queue up in `sent` for the test to answer.
  void fakeSend() {
    // With `sendError` set the hook reports a start failure and drops the completion without
    // calling it, so the bridge itself has to end the operation. Otherwise it reports success and
    // keeps the completion for answer().
    bridge::hooks().send = [this](const std::filesystem::path& url, WindowHelperRequest request,
                                  bridge::SendCompletion completion) -> platform::Expected<void, DomainError> {
      if (sendError) return platform::unexpected(*sendError);
      sent.push_back({url, std::move(request), std::move(completion)});
      return {};
    };
  }
  // Answers the oldest unanswered request.
  void answer(std::optional<std::int64_t> value = std::nullopt, std::optional<DomainError> error = std::nullopt) {
    // Stops a test that answers more requests than were sent, before the index below would run
    // past the end of `sent`.
    ASSERT_GT(sent.size(), answered);
    // The completion is copied out, and the counter advanced, before the call. Completing one
    // operation can send the next at once, which appends to `sent` and may move its elements; a
    // reference into the vector would then dangle in the middle of the call.
    auto completion = sent[answered++].completion;
    completion(value, std::move(error));
  }
  // Installs the script and lets the handshake accept it.
  void verified() {
    // Leaves the version request as sent[0], already answered, so the first operation of a test is
    // sent[1] and every list from sentOps() starts with "version".
    installCarriedScript();
    fakeSend();
    bridge::verifyScriptVersion(scriptPath());
    answer(13);
    ASSERT_EQ(bridge::verifiedScriptURL(), scriptPath());
  }
  // Builds an operation by hand, past the public functions and their checks, so the queue can be
  // tested alone. A target of 0 stands for the fixture's own application.
  bridge::PendingOp op(std::string handler, std::string label, std::optional<bridge::WindowID> id, pid_t target = 0) {
    bridge::PendingOp o;
    o.handler = std::move(handler);
    o.targetPID = target ? target : pid;
    o.arguments = bridge::OpArguments::window(id, {1, 2});
    o.label = std::move(label);
    // The capture copies the label from `o`, as the parameter has been moved from by now. Results
    // are appended in the order in which operations end, not the order in which they were queued.
    o.completion = [this, l = o.label](WindowWriteResult r, std::optional<std::int64_t>) { results.emplace_back(l, r); };
    return o;
  }
  // Covers answered and unanswered requests alike, in sending order.
  std::vector<std::string> sentOps() const {
    std::vector<std::string> ops;
    for (const auto& s : sent) ops.push_back(s.request.op);
    return ops;
  }

  CapturedLog log;
  // Declaration order matters from here on: the simulated platform is built from the loop, the
  // desktop and this directory, and is installed last. Destruction runs the other way, so the
  // platform is uninstalled before anything it refers to goes away.
  platform::TemporaryDirectory home{"quillmere-bridge-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, options(home)};
  platform::ScopedPlatform installed{sim.record()};
  pid_t pid{0};
  uint32_t window{0};
  // Requests are never removed from here; `answered` moves along instead.
  std::vector<Sent> sent;
  // Index in `sent` of the oldest request without an answer.
  std::size_t answered{0};
  // When set, each later send fails with this error and is not recorded.
  std::optional<DomainError> sendError;
  // Label and result of every operation made by op() that has ended.
  std::vector<std::pair<std::string, WindowWriteResult>> results;
};

TEST_F(SystemEventsBridgeTest, ANewerWriteToTheSameWindowSupersedesTheLastQueuedOne) {
  verified();
  // With nothing else in flight this one is sent at once, so it is no longer in the queue and the
  // writes after it cannot supersede it.
  bridge::enqueue(op("setWindowPosition", "in flight", window));
  bridge::enqueue(op("setWindowPosition", "first", window));
  bridge::enqueue(op("setWindowPosition", "second", window));
  EXPECT_EQ(bridge::queuedLabels(), (std::vector<std::string>{"second"}));
  // The replaced write still gets its completion, so a caller waiting on it is not left hanging.
  EXPECT_EQ(results, (decltype(results){{"first", WindowWriteResult::superseded}}));
  // Other windows, processes or handlers stay; only the last queued operation is compared.
  bridge::enqueue(op("setWindowPosition", "other window", window + 1));
  bridge::enqueue(op("setWindowPosition", "other pid", window, pid + 1));
  bridge::enqueue(op("setWindowSize", "size", window));
  bridge::enqueue(op("setWindowFrame", "frame 7", 7));
  bridge::enqueue(op("setWindowFrame", "frame 9", 9));
  // Window 7 already has a frame write in the queue, but the last entry is the one for window 9,
  // so both writes for 7 stay and keep their order.
  bridge::enqueue(op("setWindowFrame", "frame 7 again", 7));
  bridge::enqueue(op("setWindowSize", "no id", std::nullopt));
  // Two missing window ids count as the same window, so this write replaces the one before it, and
  // "no id" is absent from the list below.
  bridge::enqueue(op("setWindowSize", "no id again", std::nullopt));
  EXPECT_EQ(bridge::queuedLabels(), (std::vector<std::string>{"second", "other window", "other pid", "size", "frame 7",
                                                              "frame 9", "frame 7 again", "no id again"}));
}

TEST_F(SystemEventsBridgeTest, BackgroundWorkGivesWayToForegroundWork) {
  verified();
  bridge::enqueue(op("setWindowPosition", "in flight", window));
  // Stays queued behind the operation in flight.
  bridge::prepareProcess(pid);
  bridge::warmUp();  // a ping, and a newer prepareProcess for the frontmost application
  // One prepare is left, behind the ping: the one queued before warmUp() has gone.
  EXPECT_EQ(bridge::queuedLabels(), (std::vector<std::string>{"warm-up", "prepare process " + std::to_string(pid)}));
  // Another process replaces the queued prepare as well, so at most one is waiting here, for the
  // latest process asked about.
  bridge::prepareProcess(pid + 1);
  EXPECT_EQ(bridge::queuedLabels(), (std::vector<std::string>{"warm-up", "prepare process " + std::to_string(pid + 1)}));
  // A foreground operation drops both the ping and the prepare instead of waiting behind them.
  bridge::enqueue(op("minimizeWindow", "minimize", window));
  EXPECT_EQ(bridge::queuedLabels(), (std::vector<std::string>{"minimize"}));
  // The program's own process is never prepared.
  bridge::prepareProcess(sim.ownApplication().processIdentifier());
  EXPECT_EQ(bridge::queuedCount(), 1u);
}

// The check runs when the operation's turn comes, before anything is sent. A refusal must hand the
// turn on, or the queue would stop there.
TEST_F(SystemEventsBridgeTest, AnOperationThatDeclinesEndsSupersededAndTheNextOneIsSent) {
  verified();
  auto declining = op("minimizeWindow", "declines", window);
  declining.shouldExecute = [] { return false; };
  bridge::enqueue(std::move(declining));
  bridge::enqueue(op("closeWindow", "close", window));
  // The close has no entry yet, since its request is still unanswered.
  EXPECT_EQ(results, (decltype(results){{"declines", WindowWriteResult::superseded}}));
  EXPECT_EQ(sentOps(), (std::vector<std::string>{"version", "closeWindow"}));
}

TEST_F(SystemEventsBridgeTest, WithoutAScriptEveryOperationEndsScriptMissing) {
  fakeSend();
  int missing = 0;
  bridge::hooks().onScriptMissing = [&] { ++missing; };
  // Marked as background by hand below; operations from op() are otherwise foreground work, which
  // is what decides whether the hook is called.
  bridge::PendingOp background = op("ping", "warm", std::nullopt);
  background.isBackground = true;
  bridge::enqueue(std::move(background));
  EXPECT_EQ(missing, 0) << "background work alone is not reported";
  // The completion gets its result even though the hook stayed silent.
  EXPECT_EQ(results.back().second, WindowWriteResult::scriptMissing);
  bridge::enqueue(op("setWindowSize", "size", window));
  EXPECT_EQ(missing, 1);
  // Not even the version request goes out when there is no file to run.
  EXPECT_TRUE(sent.empty());
  // warmUp and prepareProcess queue nothing without a script.
  bridge::warmUp();
  bridge::prepareProcess(pid);
  EXPECT_EQ(bridge::queuedCount(), 0u);
}

TEST_F(SystemEventsBridgeTest, TheHandshakeRunsBeforeTheFirstOperationOfAScript) {
  installCarriedScript();
  fakeSend();
  bridge::enqueue(op("minimizeWindow", "minimize", window));
  // The minimize waits in the queue while the version request is out.
  ASSERT_EQ(sentOps(), (std::vector<std::string>{"version"}));
  EXPECT_TRUE(bridge::isBusy());
  answer(13);
  EXPECT_EQ(sentOps(), (std::vector<std::string>{"version", "minimizeWindow"}));
  // Matched by prefix, because the line ends with a measured duration.
  EXPECT_EQ(log.withPrefix("[SE] window helper version 13 checked in ").size(), 1u);
  // Ends the minimize, so that the close is sent as soon as it is queued.
  answer();
  bridge::enqueue(op("closeWindow", "close", window));
  EXPECT_EQ(sentOps().back(), "closeWindow") << "no second handshake for the same script";
}

// Version 13 is the lowest accepted, and there is no upper limit: 40 passes, 12 does not. An
// answer without a value, or the status -1708, counts as an old script. Another error, such as
// -1743, says nothing about the script's age, so it is kept as a failure with its own result.
TEST_F(SystemEventsBridgeTest, HandshakeOutcomes) {
  using bridge::HandshakeOutcome;
  auto status = [](std::int64_t c) { return WindowHelperProtocol::error(c, "m"); };
  EXPECT_EQ(bridge::handshakeOutcome(13, std::nullopt), HandshakeOutcome::compatible());
  EXPECT_EQ(bridge::handshakeOutcome(40, std::nullopt), HandshakeOutcome::compatible());
  EXPECT_EQ(bridge::handshakeOutcome(12, std::nullopt), HandshakeOutcome::outdated());
  EXPECT_EQ(bridge::handshakeOutcome(std::nullopt, std::nullopt), HandshakeOutcome::outdated());
  EXPECT_EQ(bridge::handshakeOutcome(std::nullopt, status(-1708)), HandshakeOutcome::outdated());
  EXPECT_EQ(bridge::handshakeOutcome(std::nullopt, status(-1743)),
            HandshakeOutcome::failed(WindowWriteResult::automationNotPermitted));
}

TEST_F(SystemEventsBridgeTest, AnOutdatedScriptIsReportedAndEndsTheQueueScriptMissing) {
  installCarriedScript();
  fakeSend();
  int outdated = 0;
  bridge::hooks().onScriptOutdated = [&] { ++outdated; };
  bridge::enqueue(op("minimizeWindow", "minimize", window));
  // One below the minimum.
  answer(12);
  // The waiting operation never reaches the old script; it ends with the same result as when no
  // script is installed, and only the hook tells the two apart.
  EXPECT_EQ(results, (decltype(results){{"minimize", WindowWriteResult::scriptMissing}}));
  EXPECT_EQ(outdated, 1);
  // The line ends in "no error" because the helper did answer, only with too low a number.
  EXPECT_TRUE(log.contains("[SE] window helper version 12 below 13: no error"));
  EXPECT_FALSE(bridge::verifiedScriptURL());
  // A refusal is not remembered, so a script replaced in the meantime gets a new chance with the
  // next operation.
  bridge::enqueue(op("closeWindow", "close", window));
  EXPECT_EQ(sentOps().back(), "version") << "asked again";
}

TEST_F(SystemEventsBridgeTest, AFailedHandshakeFailsTheQueueWithItsResult) {
  installCarriedScript();
  fakeSend();
  bridge::enqueue(op("minimizeWindow", "minimize", window));
  // An error that does not speak of the script's age. The waiting operation gets the result that
  // belongs to the error, and not scriptMissing, which would send the user to reinstall a working
  // script.
  answer(std::nullopt, WindowHelperChannel::sessionUnavailableError());
  EXPECT_EQ(results, (decltype(results){{"minimize", WindowWriteResult::sessionUnavailable}}));
  EXPECT_FALSE(bridge::isBusy());
}

// The file's mode is looked at before the handshake, since asking for the version already means
// running the script. Mode 0775 differs from the installed 0755 only by the group's write bit, and
// that is enough for a refusal.
TEST_F(SystemEventsBridgeTest, AScriptOthersCouldHaveChangedIsNotRun) {
  installCarriedScript();
  fakeSend();
  int outdated = 0;
  bridge::hooks().onScriptOutdated = [&] { ++outdated; };
  ::chmod(scriptPath().c_str(), 0775);
  bridge::enqueue(op("minimizeWindow", "minimize", window));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(results.back().second, WindowWriteResult::scriptMissing);
  // Reported as outdated and not as missing, because a file is there and installing it again
  // replaces it.
  EXPECT_EQ(outdated, 1);
  EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::outdated);
  // A link in its place is refused too.
  std::filesystem::remove(scriptPath());
  // The link's target holds the right text and was written in the usual way, so the link itself is
  // the only ground for refusing it.
  std::filesystem::path elsewhere = home / "elsewhere";
  ASSERT_TRUE(bridge::writeScript(WindowControlScriptAsset::data(), elsewhere));
  std::filesystem::create_symlink(elsewhere, scriptPath());
  EXPECT_FALSE(bridge::isScriptFileSafe(scriptPath()));
}

TEST_F(SystemEventsBridgeTest, AScriptInAFolderOthersMayWriteIsNotRun) {
  installCarriedScript();
  // Shows that the file passes at first, so the refusals in the loop come from the folder's mode
  // alone.
  ASSERT_TRUE(bridge::isScriptFileSafe(scriptPath()));
  // Write permission for the group (0775), for others (0757) or for both (0777) is each enough.
  // Whoever may write to the folder can swap the file, however strict the file's own mode is.
  for (mode_t mode : {0775, 0757, 0777}) {
    ::chmod(scriptsFolder().c_str(), mode);
    EXPECT_FALSE(bridge::isScriptFileSafe(scriptPath())) << std::oct << mode;
    EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::outdated) << std::oct << mode;
  }
  ::chmod(scriptsFolder().c_str(), 0700);
  // The modes are read anew on each call, so a repaired folder is accepted without a reset.
  EXPECT_TRUE(bridge::isScriptFileSafe(scriptPath()));
}

// A request names its window by the listed frame, and one without an id stands for the first
// window. An id that is not in the list must therefore end the operation; falling back to "no id"
// would move a window nobody asked for.
TEST_F(SystemEventsBridgeTest, AWindowMissingFromTheWindowListFailsInsteadOfMovingTheFirstWindow) {
  verified();
  bridge::setWindowFrame(Rect{0, 25, 640, 480}, pid, 4242);
  EXPECT_EQ(sentOps(), (std::vector<std::string>{"version"}));
  EXPECT_FALSE(bridge::isBusy());
  // The variant without a result to await reports the failure only in the log.
  EXPECT_EQ(log.withPrefix("[SE] set 0,25,640x480 ERR=The window is no longer in the window list.").size(), 1u);
  // The awaited variant hands the same failure to its caller.
  EXPECT_EQ(awaitTask(loop, bridge::minimizeWindowConfirmed(pid, 4242)), WindowWriteResult::failed);
}

// Requests carry 64-bit integers, so a coordinate has to be finite and fit that range before it is
// rounded. NaN and infinity fail the first condition; 1e300 is finite but far above the limit of
// about 9.2e18.
TEST_F(SystemEventsBridgeTest, FramesThatCannotBeSentAreRefused) {
  verified();
  const double inf = std::numeric_limits<double>::infinity();
  bridge::setWindowFrame(Rect{NAN, 0, 10, 10}, pid, window);
  bridge::setWindowPosition({inf, 0}, pid, window);
  EXPECT_EQ(awaitTask(loop, bridge::setWindowFrameConfirmed(Rect{0, 0, 1e300, 10}, pid, window)), WindowWriteResult::failed);
  // Addressed by token, the call yields either the frame reached or a result as its error, so the
  // refusal arrives on the error side.
  auto byToken = awaitTask(loop, bridge::setWindowFrameConfirmed(Rect{0, 0, NAN, 10}, pid, std::string("[1,2,3]"), bridge::alwaysExecute));
  ASSERT_FALSE(byToken);
  EXPECT_EQ(byToken.error(), WindowWriteResult::failed);
  EXPECT_EQ(sentOps(), (std::vector<std::string>{"version"}));
  // A window whose listed frame is not finite cannot be named by "from".
  bridge::hooks().windowInfoProvider = [](bridge::WindowID) {
    return std::optional<bridge::WindowFrameAndLayer>({Rect{NAN, 0, 10, 10}, 0});
  };
  EXPECT_EQ(awaitTask(loop, bridge::raiseWindowConfirmed(pid, window)), WindowWriteResult::failed);
  EXPECT_EQ(sentOps().size(), 1u);
}

TEST_F(SystemEventsBridgeTest, RequestsOfWindowOperations) {
  verified();
  // Halves are rounded away from zero: 10.5 becomes 11 and -10.5 becomes -11.
  bridge::setWindowPosition({10.5, -10.5}, pid, window);
  ASSERT_EQ(sent.size(), 2u);
  // A reference into `sent`, valid only until the next request is appended, so it is read before
  // the frame write further down.
  const auto& r = sent[1].request;
  EXPECT_EQ(r.values, (std::vector<std::int64_t>{11, -11}));
  // The window's frame in the list before the write, by which the helper finds it.
  EXPECT_EQ(r.from, (std::vector<std::int64_t>{100, 100, 800, 600}));
  EXPECT_FALSE(r.mayBeFullScreen) << "a window in the middle of the display is not in full screen";
  // A position write does not ask for the frame to be read back; a frame write with a window id
  // does, as the next test shows.
  EXPECT_FALSE(r.readback);
  answer();
  EXPECT_EQ(log.withPrefix("[SE] setPos 11,-11 ok in ").size(), 1u);
  // Without a window id: the first window, full screen possible.
  bridge::setWindowFrame(Rect{0, 25, 100, 100}, pid, std::nullopt);
  // Four zeros are sent when no window was named. With no listed frame to judge by, full screen
  // cannot be ruled out, and there is no window whose frame could be read back.
  EXPECT_EQ(sent.back().request.from, (std::vector<std::int64_t>{0, 0, 0, 0}));
  EXPECT_TRUE(sent.back().request.mayBeFullScreen);
  EXPECT_TRUE(sent.back().request.readback == false);
}

TEST_F(SystemEventsBridgeTest, AVerifiedWriteOnePointOffIsNotCorrected) {
  verified();
  // The fake helper moves nothing, so the window is still at x 100 when the write is checked: one
  // point off the target, which is within tolerance.
  bridge::setWindowFrame(Rect{101, 100, 800, 600}, pid, window);
  EXPECT_TRUE(sent.back().request.readback);
  answer();
  EXPECT_FALSE(bridge::isBusy());
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(SystemEventsBridgeTest, AWriteThatStaysOffIsReadBackEightTimesThenCorrectedOnce) {
  verified();
  // Two points off, one more than is tolerated.
  bridge::setWindowFrame(Rect{102, 100, 800, 600}, pid, window);  // the window stays at x 100
  answer();
  EXPECT_TRUE(bridge::isBusy());
  // The frame is read again every 8 milliseconds. After seven intervals, 56 ms, the bridge is
  // still waiting for the window to arrive; the eighth, at 64 ms, brings the correction.
  loop.advance(platform::seconds(0.008 * 7));
  EXPECT_EQ(sent.size(), 2u);
  loop.advance(platform::seconds(0.008));
  ASSERT_EQ(sent.size(), 3u);
  const auto& correction = sent.back().request;
  // The size already matches, so only the position is written again.
  EXPECT_EQ(correction.op, "setWindowPosition");
  EXPECT_EQ(correction.values, (std::vector<std::int64_t>{102, 100}));
  // Names the window by where it is now, not by where it should have gone.
  EXPECT_EQ(correction.from, (std::vector<std::int64_t>{100, 100, 800, 600}));
  EXPECT_FALSE(correction.mayBeFullScreen);
  // Fails the correction. The write and its correction share one log line, and no second
  // correction follows, so a window that refuses to move cannot hold the queue for ever.
  answer(std::nullopt, WindowHelperProtocol::error(-1728, "gone"));
  EXPECT_EQ(log.withPrefix("[SE] set 102,100,800x600 (+setWindowPosition) ERR=gone in ").size(), 1u);
  EXPECT_FALSE(bridge::isBusy());
}

TEST_F(SystemEventsBridgeTest, AHelperThatCannotStartFailsTheOperationAndTheNextOneRuns) {
  verified();
  // From here on the hook refuses each send, while the handshake made in verified() stays valid.
  sendError = DomainError("NSPOSIXErrorDomain", 13, std::string("Permission denied"));
  bridge::enqueue(op("minimizeWindow", "minimize", window));
  EXPECT_EQ(results.back(), std::make_pair(std::string("minimize"), WindowWriteResult(WindowWriteResult::failed)));
  EXPECT_TRUE(log.contains("[SE] minimize helper start failed: Permission denied"));
  // No answer will ever come for a helper that did not start, so the operation must end here for
  // the queue to go on.
  EXPECT_FALSE(bridge::isBusy());
}

TEST_F(SystemEventsBridgeTest, AnAwaitedOperationCancelledBeforeItsTurnSendsNothing) {
  verified();
  // Occupies the bridge, so the close below has to wait its turn.
  bridge::enqueue(op("minimizeWindow", "in flight", window));
  platform::Promise<WindowWriteResult> promise;
  auto future = promise.future();
  auto task = platform::spawn(loop, bridge::closeWindowConfirmed(pid, window), promise);
  // Lets the task run until its operation is queued; cancelling earlier would not test the wait.
  loop.runUntilIdle();
  task.cancel();
  // Ends the minimize. The close now gets its turn, finds its task cancelled and declines, which
  // shows as superseded.
  answer();
  loop.runUntilIdle();
  ASSERT_TRUE(future.ready());
  EXPECT_EQ(future.get(), WindowWriteResult::superseded);
  EXPECT_EQ(sentOps(), (std::vector<std::string>{"version", "minimizeWindow"}));
}

// The value 1 means that the window left full screen. Both 0 and no value mean that it was not in
// it, and an error becomes a failure with the matching result.
TEST_F(SystemEventsBridgeTest, LeavingFullScreenAnswers) {
  verified();
  struct Case {
    std::optional<std::int64_t> value;
    std::optional<DomainError> error;
    bridge::FullScreenExit expected;
  };
  const Case cases[] = {
      {1, std::nullopt, bridge::FullScreenExit::left()},
      {0, std::nullopt, bridge::FullScreenExit::notFullScreen()},
      {std::nullopt, std::nullopt, bridge::FullScreenExit::notFullScreen()},
      {std::nullopt, WindowHelperProtocol::error(-1743, "no"), bridge::FullScreenExit::failed(WindowWriteResult::automationNotPermitted)},
  };
  for (const auto& c : cases) {
    platform::Promise<bridge::FullScreenExit> promise;
    auto future = promise.future();
    platform::spawn(loop, bridge::exitFullscreenIfNeededConfirmed(pid, window), promise);
    // Runs the task as far as its request, so that answer() finds one to complete.
    loop.runUntilIdle();
    answer(c.value, c.error);
    // Lets the task resume and fulfil the promise before its future is read.
    loop.runUntilIdle();
    EXPECT_EQ(future.get(), c.expected);
  }
}

TEST_F(SystemEventsBridgeTest, InstallingThroughThePanel) {
  platform::SimSavePanel panel;
  platform::ScopedSavePanel scoped(panel);
  // The answer has to be set beforehand, since installScript() shows the panel and returns its
  // outcome in a single call.
  panel.answerNext(platform::SimSavePanel::Answer::cancel());
  EXPECT_FALSE(bridge::installScript());
  EXPECT_TRUE(log.contains("[SE] install cancelled by user"));
  ASSERT_EQ(panel.shown().size(), 1u);
  const auto& shown = panel.shown()[0];
  EXPECT_EQ(shown.directory, scriptsFolder());
  EXPECT_EQ(shown.nameFieldStringValue, "QuillmereWindowHelper");
  EXPECT_EQ(shown.title, "Install Window Control Script");
  EXPECT_EQ(shown.prompt, "Install");
  EXPECT_TRUE(shown.canCreateDirectories);
  EXPECT_EQ(shown.message, AppDisplayName::current() + " needs a small script in this folder to move windows\nIt\u2019s a one-time setup\nKeep the file name and click \u201cInstall\u201d");

  // Confirms another folder and another name. The file is written where the user chose, yet the
  // call returns false, because scriptPath() is still empty.
  panel.answerNext(platform::SimSavePanel::Answer::confirmAt(home / "Desktop" / "Other"));
  EXPECT_FALSE(bridge::installScript()) << "written, but not where the program runs it";
  EXPECT_TRUE(std::filesystem::exists(home / "Desktop" / "Other"));

  panel.answerNext(platform::SimSavePanel::Answer::confirm());
  EXPECT_TRUE(bridge::installScript());
  EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::installed);
  struct stat info {};
  ASSERT_EQ(::stat(scriptPath().c_str(), &info), 0);
  // Executable for everyone and writable by the owner alone, as the check before running demands.
  // The mask drops the file type but keeps the set-id and sticky bits, so a stray one would show.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(platform::readWholeFile(scriptPath()).value(), WindowControlScriptAsset::data());

  EXPECT_TRUE(bridge::installScript());
  // Cancelled, confirmed elsewhere and confirmed in place make three; the fourth call returned
  // early.
  EXPECT_EQ(panel.shown().size(), 3u) << "an installed script shows no panel";
}

TEST_F(SystemEventsBridgeTest, InstallStates) {
  EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::missing);
  // Without a path the state is missing, whatever text is given to compare with.
  EXPECT_EQ(bridge::scriptInstallState(std::nullopt, "x"), bridge::ScriptInstallState::missing);
  installCarriedScript();
  EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::installed);
  ::chmod(scriptPath().c_str(), 0644);
  EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::outdated) << "not executable";
  // Writing the script again also makes it executable again, so the one added newline is the only
  // difference left: the contents must match byte for byte.
  ASSERT_TRUE(bridge::writeScript(WindowControlScriptAsset::data() + "\n", scriptPath()));
  EXPECT_EQ(bridge::scriptInstallState(), bridge::ScriptInstallState::outdated);
}

// The program carries the helper's text inside itself. This ties it to the file in the source
// tree, so an edit to only one of them is noticed.
TEST_F(SystemEventsBridgeTest, TheCarriedScriptIsTheResource) {
  auto resource = platform::readWholeFile(std::filesystem::path(QUILLMERE_SOURCE_DIR) / "resources" / "QuillmereWindowHelper");
  ASSERT_TRUE(resource);
  EXPECT_EQ(WindowControlScriptAsset::data(), *resource);
  // Both calls must return a reference to the same object, not build the text again.
  EXPECT_EQ(&WindowControlScriptAsset::data(), &WindowControlScriptAsset::data());
  // The version the script declares is the lowest one the handshake accepts. Raising one without
  // the other would either reject the carried script or let older ones pass.
  EXPECT_NE(WindowControlScriptAsset::source().find("const VERSION = 13;"), std::string_view::npos);
}

// ---- The whole road: queue, channel, user script task, the stand-in helper, the desktop ---------------------

class SystemEventsRoadTest : public SystemEventsBridgeTest {
 protected:
  // The base class is built first, so the loop and the desktop exist by now. No send hook is
  // replaced here: requests travel through the real channel to a simulated helper that does change
  // the desktop.
  SystemEventsRoadTest() : launcher(loop, desktop), scopedLauncher(launcher) {}
  sim::SimScriptTaskLauncher launcher;
  platform::ScopedScriptTaskLauncher scopedLauncher;
};

TEST_F(SystemEventsRoadTest, AConfirmedFrameWritePlacesTheWindow) {
  installCarriedScript();
  // Nothing was verified beforehand, so this call makes the handshake as well.
  EXPECT_EQ(awaitTask(loop, bridge::setWindowFrameConfirmed(Rect{0, 24, 720, 876}, pid, window)), WindowWriteResult::success);
  EXPECT_EQ(desktop.window(window)->frame, (Rect{0, 24, 720, 876}));
  // The version request and the write shared one helper.
  EXPECT_EQ(launcher.startCount(), 1);
  EXPECT_EQ(bridge::verifiedScriptURL(), scriptPath());
  // The idle helper is retired after a second; the next operation starts a new one, without a handshake.
  loop.advance(platform::seconds(1.1));
  EXPECT_FALSE(bridge::currentChannel()->isRunning());
  EXPECT_EQ(awaitTask(loop, bridge::minimizeWindowConfirmed(pid, window)), WindowWriteResult::success);
  EXPECT_TRUE(desktop.window(window)->minimized);
  EXPECT_EQ(launcher.startCount(), 2);
}

TEST_F(SystemEventsRoadTest, TokensFromTheWindowListNameTheWindow) {
  installCarriedScript();
  auto facts = awaitTask(loop, bridge::windowFacts(pid, window));
  // Two layers: the outer one says whether the question could be answered, the inner one whether
  // the window exists.
  ASSERT_TRUE(facts);
  ASSERT_TRUE(facts.value());
  EXPECT_EQ(facts.value()->title, "Doc");
  auto reached = awaitTask(loop, bridge::setWindowFrameConfirmed(Rect{10, 30, 500, 400}, pid, facts.value()->token, bridge::alwaysExecute));
  ASSERT_TRUE(reached);
  // The call returns the frame the window really reached, not just a success.
  EXPECT_EQ(reached.value(), (Rect{10, 30, 500, 400}));
  // An unknown window is a successful answer with nothing in it, not an error.
  auto missing = awaitTask(loop, bridge::windowFacts(pid, 999));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing.value());
}

TEST_F(SystemEventsRoadTest, HelperRefusalsReachTheCallerAsResults) {
  installCarriedScript();
  launcher.settings().automationPermitted = false;
  EXPECT_EQ(awaitTask(loop, bridge::raiseWindowConfirmed(pid, window)), WindowWriteResult::automationNotPermitted);
  // Starts the second half afresh, and the default settings below restore the permission, so the
  // locked console is the only obstacle left.
  bridge::reset();
  launcher.settings() = {};
  launcher.settings().consoleLocked = true;
  EXPECT_EQ(awaitTask(loop, bridge::checkSessionAvailable()), WindowWriteResult::sessionUnavailable);
}

// The helper writes what the application lets it: a window whose position cannot change refuses a move,
// whose size cannot change refuses a resize, and a write of only what may change goes through.
TEST_F(SystemEventsRoadTest, AttributesTheApplicationDoesNotLetChangeAreRefused) {
  installCarriedScript();
  // `after` is checked for failed writes too, because a refused write may already have changed
  // part of the frame.
  struct Row {
    const char* name;
    bool positionSettable, sizeSettable;
    Rect target;
    WindowWriteResult result;
    Rect after;
  };
  const Rect start{100, 100, 800, 600};
  // In the second row the move to 0,24 goes through before the size is refused, so the write fails
  // and yet leaves the window at 0,24 with its old 800 by 600. In the fourth row the position is
  // fixed but the target keeps it, so there is nothing to refuse.
  const Row rows[] = {
      // The bridge reads the frame back, so the helper writes the position first, then the size.
      {"fixed position, moved", false, true, Rect{0, 24, 720, 812}, WindowWriteResult::failed, start},
      {"fixed size, resized", true, false, Rect{0, 24, 720, 812}, WindowWriteResult::failed, Rect{0, 24, 800, 600}},
      {"fixed both", false, false, Rect{0, 24, 720, 812}, WindowWriteResult::failed, start},
      {"fixed position, resized in place", false, true, Rect{100, 100, 500, 400}, WindowWriteResult::success,
       Rect{100, 100, 500, 400}},
      {"fixed size, moved", true, false, Rect{10, 30, 800, 600}, WindowWriteResult::success, Rect{10, 30, 800, 600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Puts the window back, as an earlier row may have left it elsewhere. The row's rules come
    // only afterwards, so they cannot stand in the way of this.
    desktop.moveWindow(window, start.origin);
    desktop.resizeWindow(window, start.size);
    sim::WindowRules rules;
    rules.positionSettable = row.positionSettable;
    rules.sizeSettable = row.sizeSettable;
    desktop.setWindowRules(window, rules);
    EXPECT_EQ(awaitTask(loop, bridge::setWindowFrameConfirmed(row.target, pid, window)), row.result);
    EXPECT_EQ(desktop.window(window)->frame, row.after);
  }
}

TEST_F(SystemEventsRoadTest, AScriptThatPredatesTheVersionOpIsOutdated) {
  std::filesystem::create_directories(scriptsFolder());
  ASSERT_TRUE(bridge::writeScript("#!/bin/bash\n# an early helper\n", scriptPath()));
  int outdated = 0;
  bridge::hooks().onScriptOutdated = [&] { ++outdated; };
  // The early script knows no version request, which counts as too old and not as a failure of the
  // helper.
  EXPECT_EQ(awaitTask(loop, bridge::raiseWindowConfirmed(pid, window)), WindowWriteResult::scriptMissing);
  EXPECT_EQ(outdated, 1);
}

TEST_F(SystemEventsRoadTest, AHelperThatNeverAnswersTimesOutAndTheQueueMovesOn) {
  installCarriedScript();
  // The helper starts but stays silent.
  launcher.settings().answers = false;
  platform::Promise<WindowWriteResult> promise;
  auto future = promise.future();
  platform::spawn(loop, bridge::raiseWindowConfirmed(pid, window), promise);
  // Virtual time, so the test does not wait five seconds.
  loop.advance(platform::seconds(5.1));
  ASSERT_TRUE(future.ready());
  // Silence is not taken for an old script: the result is failed and not scriptMissing, so the
  // user is not asked to install again.
  EXPECT_EQ(future.get(), WindowWriteResult::failed) << "the handshake timed out";
  EXPECT_FALSE(bridge::isBusy());
}

}  // namespace
}  // namespace quillmere
