/*
 * Pins down the two ways to hear of a change in an Observable. observe() calls back on each change
 * until its Subscription is dropped, while track() notes which values a function reads and calls
 * back once, after the first of them changes. Callbacks run inside set() or update(), so the tests
 * check their counts right after a write. The later tests cover callbacks that cancel, destroy or
 * read other things while a notification is under way.
 */
#include "platform/runloop/Observable.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::platform {
namespace {

TEST(Observable, EqualWriteNotifiesNobody) {
  Observable<std::string> name{"a"};
  int observed = 0;
  int tracked = 0;
  auto token = name.observe([&](const std::string&) { ++observed; });
  track([&] { return name.get(); }, [&] { ++tracked; });
  EXPECT_FALSE(name.set("a"));
  // update() compares the value before and after the edit, so an edit that alters nothing returns
  // false and is not told.
  EXPECT_FALSE(name.update([](std::string&) {}));
  EXPECT_EQ(observed, 0);
  EXPECT_EQ(tracked, 0);
  EXPECT_TRUE(name.set("b"));
  EXPECT_EQ(observed, 1);
  EXPECT_EQ(tracked, 1);
}

TEST(Observable, ObserveSeesEveryChangeWithTheNewValueUntilTheTokenIsDropped) {
  Observable<int> value{0};
  std::vector<int> seen;
  {
    auto token = value.observe([&](const int& v) { seen.push_back(v); });
    value.set(1);
    value.update([](int& v) { v += 10; });
  }
  value.set(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 11}));
}

TEST(Observable, TokenOutlivingTheValueIsHarmless) {
  // Declared outside the block so that it outlives the value; cancelling it must not reach into
  // the destroyed Observable.
  std::optional<Subscription> token;
  {
    Observable<int> value{0};
    token.emplace(value.observe([](const int&) {}));
  }
  token->cancel();
  EXPECT_FALSE(token->active());
}

TEST(Observable, TrackFiresOnceAfterTheFirstChangeOfAnyReadValue) {
  Observable<int> a{1};
  Observable<int> b{2};
  Observable<int> unread{3};
  int calls = 0;
  int seenInCallback = 0;
  // track() returns what the function returned, here 1 + 2 = 3, and arms for a and b because both
  // were read.
  const int sum = track([&] { return a.get() + b.get(); }, [&] {
    ++calls;
    seenInCallback = b.peek();
  });
  EXPECT_EQ(sum, 3);
  unread.set(30);
  EXPECT_EQ(calls, 0);
  b.set(20);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenInCallback, 20);  // called after the new value is stored
  // The change of b used up the whole tracking, so a change of a, which had not fired yet, is no
  // longer told either.
  a.set(10);
  b.set(200);
  EXPECT_EQ(calls, 1);
}

TEST(Observable, ReTrackingInsideOnChangeArmsForTheNextChangeOnly) {
  Observable<int> value{0};
  std::vector<int> renders;
  // A std::function, so that the lambda can call itself by name. Each render tracks anew, because
  // a tracking is spent once it fires.
  std::function<void()> render = [&] {
    renders.push_back(track([&] { return value.get(); }, [&] { render(); }));
  };
  render();
  value.set(1);
  // An equal write neither renders nor uses up the tracking, so the following write of 2 is still
  // heard.
  value.set(1);
  value.set(2);
  EXPECT_EQ(renders, (std::vector<int>{0, 1, 2}));
}

TEST(Observable, NestedTrackReadsCountForTheOuterTrackToo) {
  Observable<int> outerOnly{0};
  Observable<int> inner{0};
  int outerCalls = 0;
  int innerCalls = 0;
  track(
      [&] {
        outerOnly.get();
        // The read of inner is credited to both levels, so one write fires both callbacks. That
        // spends the outer tracking, and the later write to outerOnly is not told.
        track([&] { inner.get(); }, [&] { ++innerCalls; });
      },
      [&] { ++outerCalls; });
  inner.set(1);
  EXPECT_EQ(innerCalls, 1);
  EXPECT_EQ(outerCalls, 1);
  outerOnly.set(1);
  EXPECT_EQ(outerCalls, 1);
}

TEST(Observable, PeekAndWithoutTrackingArmNothing) {
  Observable<int> value{0};
  int calls = 0;
  track(
      [&] {
        value.peek();
        // get() would normally arm the enclosing track; withoutTracking() suspends that for the
        // reads made inside it.
        withoutTracking([&] { return value.get(); });
      },
      [&] { ++calls; });
  value.set(1);
  EXPECT_EQ(calls, 0);
}

TEST(Observable, TrackerCancelsOnDestructionAndOnReTrack) {
  Observable<int> value{0};
  int first = 0;
  int second = 0;
  {
    Tracker tracker;
    tracker.track([&] { value.get(); }, [&] { ++first; });
    EXPECT_TRUE(tracker.armed());
    // Tracking again replaces the earlier tracking, so the first callback never runs.
    tracker.track([&] { value.get(); }, [&] { ++second; });
    value.set(1);
    EXPECT_FALSE(tracker.armed());
    // Armed once more just before the block ends; the destructor cancels it, so the write of 2
    // leaves the count at 1.
    tracker.track([&] { value.get(); }, [&] { ++second; });
  }
  value.set(2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(Observable, CallbackMayDropOtherSubscriptionsAndTheValueItself) {
  auto value = std::make_unique<Observable<int>>(0);
  std::optional<Subscription> later;
  int laterCalls = 0;
  auto first = value->observe([&](const int&) {
    // Drops a subscription whose turn comes later in the same notification. It must be checked
    // again just before its call, not merely when the round begins.
    later.reset();
  });
  later.emplace(value->observe([&](const int&) { ++laterCalls; }));
  value->set(1);
  EXPECT_EQ(laterCalls, 0);

  auto owner = std::make_unique<Observable<int>>(0);
  int after = 0;
  // Destroys the Observable while its own set() is still running. The rest of the round is
  // skipped, and set() must not touch its members after this callback returns.
  auto killer = owner->observe([&](const int&) { owner.reset(); });
  auto survivor = owner->observe([&](const int&) { ++after; });
  owner->set(1);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(after, 0);
}

TEST(Observable, ReadsInsideACallbackDoNotLeakIntoAnEnclosingTrack) {
  Observable<int> trigger{0};
  Observable<int> readByCallback{0};
  auto token = trigger.observe([&](const int&) { readByCallback.get(); });
  int calls = 0;
  // The write happens inside the tracked function and runs the observer at once. The observer's
  // get() must not be credited to this track, or the next write would fire it.
  track([&] { trigger.set(1); }, [&] { ++calls; });
  readByCallback.set(1);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quillmere::platform
