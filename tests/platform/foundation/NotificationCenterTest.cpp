/*
 * Checks two centres that pass posted notifications to observers. NotificationCenter calls them
 * inside post(), in the order they were added, unless the post is sent through the main loop;
 * DistributedNotificationCenter leaves delivery to a later turn of that loop. Registration is tied
 * to the token addObserver returns, so the tests hold tokens in named variables even when they
 * never use them again. VirtualMainLoop runs queued work when runUntilIdle is called, which lets a
 * test look at the state before and after the turn.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

TEST(NotificationCenterTest, DeliversSynchronouslyByNameAndSender) {
  NotificationCenter center;
  // Senders are matched by address, so the values of these two do not matter.
  int sender = 0, otherSender = 0;
  std::vector<std::string> seen;
  auto byName = center.addObserver("a", [&](const Notification& n) { seen.push_back("name:" + n.name); });
  auto bySender = center.addObserver("a", [&](const Notification&) { seen.push_back("sender"); }, &sender);
  // An empty name matches every name, which is why this observer alone sees "b" below.
  auto everything = center.addObserver("", [&](const Notification& n) { seen.push_back("all:" + n.name); });

  center.post("a", &otherSender);
  EXPECT_EQ(seen, (std::vector<std::string>{"name:a", "all:a"}));
  seen.clear();
  center.post("a", &sender, {{"count", std::any(3)}});
  EXPECT_EQ(seen, (std::vector<std::string>{"name:a", "sender", "all:a"}));
  seen.clear();
  center.post("b");
  EXPECT_EQ(seen, (std::vector<std::string>{"all:b"}));
}

TEST(NotificationCenterTest, UserInfoIsReadByType) {
  NotificationCenter center;
  std::optional<int> count;
  bool wrongTypeIsNull = false;
  auto token = center.addObserver("n", [&](const Notification& n) {
    if (auto* c = n.info<int>("count")) count = *c;
    // A missing key and a value of another type both give a null pointer, so a handler need not
    // tell them apart.
    wrongTypeIsNull = n.info<std::string>("count") == nullptr && n.info<int>("missing") == nullptr;
  });
  center.post("n", nullptr, {{"count", std::any(3)}});
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(wrongTypeIsNull);
}

TEST(NotificationCenterTest, TokensRemoveTheirObserverWhenResetMovedOrDestroyed) {
  NotificationCenter center;
  int calls = 0;
  {
    auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
    EXPECT_EQ(center.observerCount(), 1u);
    ObserverToken moved = std::move(token);
    EXPECT_FALSE(token.isActive());  // NOLINT: checking the moved-from state on purpose
    center.post("n");
    // One registration passes through three tokens. Each move must hand it on without removing it,
    // and only the end of the last holder does so, hence two calls in all.
    ObserverToken assigned;
    assigned = std::move(moved);
    center.post("n");
  }
  EXPECT_EQ(center.observerCount(), 0u);
  center.post("n");
  EXPECT_EQ(calls, 2);
}

TEST(NotificationCenterTest, ObserversRemovedOrAddedDuringAPost) {
  NotificationCenter center;
  std::vector<std::string> seen;
  // Declared before the handler that captures them by reference, and after the centre, so they are
  // destroyed before it.
  ObserverToken second, late;
  auto first = center.addObserver("n", [&](const Notification&) {
    seen.push_back("first");
    second.reset();  // removed during the post: not called afterwards
    // Without the check, the second post would replace the late observer with a new one that
    // misses that post too.
    if (!late.isActive()) late = center.addObserver("n", [&](const Notification&) { seen.push_back("late"); });
  });
  second = center.addObserver("n", [&](const Notification&) { seen.push_back("second"); });
  center.post("n");
  EXPECT_EQ(seen, std::vector<std::string>{"first"});  // the one added during the post missed it
  center.post("n");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(NotificationCenterTest, ATokenMayOutliveItsCenter) {
  // What the handler holds shows what stays alive: the token links to the centre only weakly, so the
  // centre's end releases its observers although the token is still held.
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  ObserverToken token;
  {
    NotificationCenter center;
    token = center.addObserver("n", [held](const Notification&) {});
    // The handler's copy is now the only owner, so watch expires exactly when the handler is
    // destroyed.
    held.reset();
    EXPECT_FALSE(watch.expired()) << "the centre holds its observer";
  }
  EXPECT_TRUE(watch.expired()) << "the token kept the centre's observer alive";
  // Active means that the token has not been reset or moved from, not that its observer still
  // exists.
  EXPECT_TRUE(token.isActive());
  token.reset();  // must not touch the destroyed centre (AddressSanitizer sees it if it does)
  EXPECT_FALSE(token.isActive());
  token.reset();
  EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenterTest, PostOnMainLoopWaitsForTheLoop) {
  VirtualMainLoop loop;
  NotificationCenter center(&loop);
  int calls = 0;
  auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
  // Joining makes the read of calls below free of a race: a handler run on the posting thread
  // would already have counted, so 0 shows that the post was only queued.
  std::thread([&] { center.postOnMainLoop(Notification("n")); }).join();
  EXPECT_EQ(calls, 0);
  loop.runUntilIdle();
  EXPECT_EQ(calls, 1);
}

TEST(DistributedNotificationCenterTest, DeliversOnTheMainLoopFromAnyThread) {
  VirtualMainLoop loop;
  DistributedNotificationCenter center(loop);
  std::vector<std::string> seen;
  auto locked = center.addObserver("com.apple.screenIsLocked", [&](const DistributedNotification& n) {
    seen.push_back(n.name + "/" + n.object);
  });
  // An empty name with an object filter takes any notification from that object. The lock notice
  // is posted without an object and so does not reach it.
  auto fromFinder = center.addObserver("", [&](const DistributedNotification& n) { seen.push_back("finder:" + n.name); },
                                       "com.apple.finder");
  std::thread([&] { center.post("com.apple.screenIsLocked"); }).join();
  center.post("com.apple.screenIsUnlocked", "com.apple.finder", {{"reason", "user"}});
  // Even the post made on this thread waits for the loop.
  EXPECT_TRUE(seen.empty());
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"com.apple.screenIsLocked/", "finder:com.apple.screenIsUnlocked"}));
}

TEST(DistributedNotificationCenterTest, AnObserverGoneBeforeTheTurnIsNotCalled) {
  VirtualMainLoop loop;
  int calls = 0;
  {
    DistributedNotificationCenter center(loop);
    auto token = center.addObserver("n", [&](const DistributedNotification&) { ++calls; });
    center.post("n");
    // The first post was queued while the observer existed, so the check for a live observer has
    // to happen at delivery, not when posting.
    token.reset();
    center.post("n");
  }
  loop.runUntilIdle();  // the centre is gone too: the queued turns must do nothing
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quillmere::platform
