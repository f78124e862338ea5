/*
 * Checks the order in which an application host launches, delivers URL events, runs deferred work
 * and terminates, and how text from outside is escaped for the log. The delegate, the URL handler
 * and the termination observers write into one journal, so a single comparison of its entries
 * proves their order. Time stands still unless a test runs the virtual loop, which is how work
 * that must not run inline is told from work that does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/ApplicationHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

// Writes down every callback, with the launch event as the delegate saw it.
struct RecordingDelegate final : ApplicationDelegate {
  // Both pointers must be set before the launch, because the callbacks use them without a check;
  // the fixture's constructor does so.
  ApplicationHost* host{nullptr};
  std::vector<std::string>* journal{nullptr};
  // With false the launch leaves the host without a handler, and URL events stay in its queue.
  bool registersHandler{true};
  void applicationWillFinishLaunching() override {
    journal->push_back("willFinish");
    // Registering in will-finish is early enough for a link that came before the launch to be
    // delivered ahead of did-finish.
    if (registersHandler)
      host->setGetURLHandler([this](const GetURLEvent& e) { journal->push_back("url " + e.directObject.value_or("-")); });
  }
  void applicationDidFinishLaunching() override {
    // The event may be missing, so it is tested before its parameter is read. The parameter is
    // there when the event was made with openApplication(true), and " login" is then added to the
    // entry.
    const auto& event = AppleEventManager::currentAppleEvent();
    bool login = event && event->paramDescriptor(keyAEPropData).has_value();
    journal->push_back(std::string("didFinish") + (login ? " login" : ""));
  }
  void applicationWillTerminate() override { journal->push_back("willTerminate"); }
};

class ApplicationHostTest : public ::testing::Test {
 protected:
  ApplicationHostTest() {
    delegate.host = &host;
    delegate.journal = &journal;
  }
  // The center needs the loop and the host needs both, so the order of these three is fixed.
  VirtualMainLoop loop;
  NotificationCenter center{&loop};
  ApplicationHost host{loop, center};
  std::vector<std::string> journal;
  RecordingDelegate delegate;
};

TEST_F(ApplicationHostTest, ALaunchingLinkReachesTheHandlerBetweenWillAndDidFinish) {
  // Nothing can take the link before the launch, so it waits in the queue until will-finish
  // registers the handler.
  host.deliverGetURLEvent(GetURLEvent{"quillmere://workspace/apply?id=1"});
  EXPECT_EQ(host.queuedGetURLEvents(), 1u);
  host.launch(delegate, AppleEvent::openApplication(true));
  EXPECT_EQ(journal, (std::vector<std::string>{"willFinish", "url quillmere://workspace/apply?id=1", "didFinish login"}));
  EXPECT_FALSE(AppleEventManager::currentAppleEvent()) << "the launch event is current only during did-finish";
  EXPECT_EQ(host.phase(), ApplicationHost::Phase::running);
}

TEST_F(ApplicationHostTest, EventsWaitUntilAHandlerIsRegisteredAndArriveInOrder) {
  delegate.registersHandler = false;
  host.launch(delegate, AppleEvent::openApplication(false));
  host.deliverGetURLEvent(GetURLEvent{"a:1"});
  // An event without a direct object is kept and delivered like the others; the handler writes it
  // as "-".
  host.deliverGetURLEvent(GetURLEvent{std::nullopt});
  EXPECT_EQ(host.queuedGetURLEvents(), 2u);
  std::vector<std::string> got;
  host.setGetURLHandler([&](const GetURLEvent& e) { got.push_back(e.directObject.value_or("-")); });
  // The loop has not run since the handler was set, so the two waiting events were handed over
  // within setGetURLHandler() itself.
  EXPECT_EQ(got, (std::vector<std::string>{"a:1", "-"}));
  host.deliverGetURLEvent(GetURLEvent{"b:2"});
  EXPECT_EQ(got.back(), "b:2");
}

TEST_F(ApplicationHostTest, DeferredWorkRunsOnTheNextTurnUnlessCancelledOrTerminated) {
  // The steps 1, 10 and 100 make the sum show which closures ran: 1 means the first alone, 11
  // would mean that the cancelled one ran too.
  int ran = 0;
  auto first = host.defer([&] { ++ran; });
  auto cancelled = host.defer([&] { ran += 10; });
  cancelled.cancel();
  EXPECT_EQ(ran, 0) << "never inline";
  loop.runUntilIdle();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(first.hasRun());
  EXPECT_FALSE(cancelled.hasRun());

  // Still waiting when the host terminates, so the loop's next turn must pass it over.
  auto late = host.defer([&] { ran += 100; });
  host.terminate();
  loop.runUntilIdle();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(late.hasRun());
}

TEST_F(ApplicationHostTest, TerminationRunsDelegateThenNotificationThenObserversOnce) {
  host.launch(delegate, AppleEvent::openApplication(false));
  auto note = center.addObserver(ApplicationHost::willTerminateNotification,
                                 [&](const Notification&) { journal.push_back("notification"); });
  auto first = host.addTerminationObserver([&] { journal.push_back("observer 1"); });
  auto removed = host.addTerminationObserver([&] { journal.push_back("removed"); });
  auto second = host.addTerminationObserver([&] { journal.push_back("observer 2"); });
  // Giving up the token takes the observer out, and the two around it keep their order.
  removed.reset();
  // Drops the entries of the launch, so that the comparison covers the termination alone.
  journal.clear();
  host.terminate();
  host.terminate();
  EXPECT_EQ(journal, (std::vector<std::string>{"willTerminate", "notification", "observer 1", "observer 2"}));
  host.deliverGetURLEvent(GetURLEvent{"quillmere://late"});
  EXPECT_EQ(host.queuedGetURLEvents(), 0u);
}

TEST(EscapedForLogTest, OutsideTextCannotBreakALogLine) {
  struct Case {
    std::string in, out;
  };
  // Control characters become visible escapes, and quotes and backslashes get a backslash. The
  // length 3 is needed because the string would otherwise end at its zero byte. The two bytes of
  // "\xc3\xa9" pass unchanged, so text in UTF-8 stays readable.
  for (const Case& c : std::vector<Case>{{"plain://x", "plain://x"},
                                         {"a\nb\r\tc", "a\\nb\\r\\tc"},
                                         {"q\"\\", "q\\\"\\\\"},
                                         {std::string("n\0l", 3) + "\x1b[2J\x7f", "n\\x00l\\x1b[2J\\x7f"},
                                         {"caf\xc3\xa9", "caf\xc3\xa9"}}) {
    EXPECT_EQ(escapedForLog(c.in), c.out) << c.out;
  }
  // The description puts the URL through the same escaping; without a direct object it leaves out
  // the whole '----' parameter.
  EXPECT_EQ(GetURLEvent{"x\ny"}.description(), "<GURL/GURL '----':\"x\\ny\">");
  EXPECT_EQ(GetURLEvent{std::nullopt}.description(), "<GURL/GURL>");
}

}  // namespace
}  // namespace quillmere::platform
