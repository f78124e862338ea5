/*
 * Checks how event taps hand events to callbacks, and the run loops and tap threads that carry
 * them. A port makes one run loop source; once that is on a tap thread or the main loop, deliver()
 * runs the callback there and returns its verdict with the possibly edited event. Later tests
 * cover the loops themselves: block order, an early stop, and calls made after the thread has
 * ended.
 */
#include "platform/cg/EventTap.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/cg/RunLoop.h"
#include "platform/cg/TapThread.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

std::shared_ptr<EventTapPort> makePort(TapCallback callback, TapOptions options = TapOptions::defaultTap) {
  return std::make_shared<EventTapPort>(TapLocation::session, TapPlacement::tailAppend, options,
                                        kEventMaskForAllEvents, std::move(callback));
}

TEST(EventTapPort, CallbackRunsOnTheThreadThatHoldsItsSourceAndCanEditOrDrop) {
  TapThread thread("test-taps");
  std::thread::id seen;
  auto port = makePort([&](EventType, Event& e) {
    seen = std::this_thread::get_id();
    e.flags |= EventFlags::shift;
    return e.keyCode() != 99;
  });
  ASSERT_TRUE(thread.add(port->createRunLoopSource()));

  auto passed = port->deliver(Event::keyboard(1, true));
  EXPECT_TRUE(passed.delivered);
  EXPECT_TRUE(passed.pass);
  EXPECT_EQ(passed.event.flags, EventFlags::shift);
  EXPECT_NE(seen, std::this_thread::get_id());
  // A default id also differs from this thread's, so this second check is what proves the callback
  // ran.
  EXPECT_NE(seen, std::thread::id{});

  auto dropped = port->deliver(Event::keyboard(99, true));
  // delivered says that the callback saw the event and pass whether it let it through, so a
  // dropped event still counts as delivered.
  EXPECT_TRUE(dropped.delivered);
  EXPECT_FALSE(dropped.pass);
}

TEST(EventTapPort, ReceivesNothingUntilAttachedWhileDisabledOrOnceInvalidated) {
  TapThread thread("test-taps");
  int calls = 0;
  // The callback keeps a copy of marker, so the count is back at 1 only when the port has let go
  // of the callback.
  auto marker = std::make_shared<int>(0);
  auto port = makePort([&, marker](EventType, Event&) {
    ++calls;
    return true;
  });
  EXPECT_TRUE(port->isEnabled());  // enabled as made, as the system's are
  EXPECT_FALSE(port->deliver(Event(EventType::mouseMoved, {})).delivered);

  auto source = port->createRunLoopSource();
  EXPECT_EQ(source, port->createRunLoopSource());  // one source per port
  thread.add(source);
  port->setEnabled(false);
  EXPECT_FALSE(port->deliver(Event(EventType::mouseMoved, {})).delivered);
  port->setEnabled(true);
  EXPECT_TRUE(port->deliver(Event(EventType::mouseMoved, {})).delivered);

  port->invalidate();
  EXPECT_FALSE(port->deliver(Event(EventType::mouseMoved, {})).delivered);
  EXPECT_FALSE(port->isEnabled());
  EXPECT_FALSE(thread.loop()->containsSource(source));
  EXPECT_EQ(marker.use_count(), 1);  // the callback and what it held are released
  // Of the four deliveries above, only the one made while attached and enabled got through.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(port->createRunLoopSource(), nullptr);
}

TEST(EventTapPort, ChargedTimeCountsAsTheCallbacksOwn) {
  TapThread thread("test-taps");
  auto port = makePort([](EventType, Event&) {
    EventTapPort::chargeCallbackTime(seconds(2));
    return true;
  });
  thread.add(port->createRunLoopSource());
  auto d = port->deliver(Event(EventType::keyDown, {}));
  // The upper bound leaves a second for real running time and would catch the charge being counted
  // twice, as 4 seconds.
  EXPECT_GE(d.elapsed, seconds(2));
  EXPECT_LT(d.elapsed, seconds(3));
}

TEST(EventTapPort, NotifySendsThePseudoEventEvenWhenDisabled) {
  TapThread thread("test-taps");
  std::vector<EventType> types;
  auto port = makePort([&](EventType t, Event& e) {
    types.push_back(t);
    EXPECT_EQ(e.type, t);
    return true;
  });
  thread.add(port->createRunLoopSource());
  port->setEnabled(false);
  // deliver() is refused while disabled but notify() gets through, so a callback can learn that
  // its tap was switched off.
  EXPECT_TRUE(port->notify(EventType::tapDisabledByTimeout, 5));
  EXPECT_EQ(types, std::vector<EventType>{EventType::tapDisabledByTimeout});
}

TEST(EventTapSource, OnTheMainLoopTheCallbackRunsInlineOnTheMainThread) {
  VirtualMainLoop loop;
  std::thread::id seen;
  auto port = makePort([&](EventType, Event&) {
    seen = std::this_thread::get_id();
    return true;
  });
  port->createRunLoopSource()->addToMainLoop(loop);
  // The loop is never run here, so delivery has to call the callback directly.
  EXPECT_TRUE(port->deliver(Event(EventType::leftMouseDown, {})).delivered);
  EXPECT_EQ(seen, std::this_thread::get_id());
}

TEST(RunLoop, AStopBeforeRunEndsTheNextRunAtOnce) {
  auto loop = RunLoop::current();
  loop->stop();
  EXPECT_EQ(loop->run(), RunLoop::RunResult::stopped);
  // The first run used up the stop, so this one lasts until its 1 ms limit.
  EXPECT_EQ(loop->run(std::chrono::milliseconds(1)), RunLoop::RunResult::timedOut);
}

TEST(RunLoop, PerformedBlocksRunInOrderOnTheLoopsThread) {
  TapThread thread("test-loop");
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) thread.loop()->perform([&order, i] { order.push_back(i); });
  // Blocks run in order, so once this empty one has run the five before it are done and order can
  // be read.
  EXPECT_TRUE(thread.loop()->performAndWait([] {}));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RunLoop, WaitersAreReleasedWhenTheThreadEnds) {
  std::shared_ptr<RunLoop> loop;
  std::thread t([&] { loop = RunLoop::current(); });  // never runs its loop
  t.join();
  EXPECT_FALSE(loop->isAlive());
  bool ran = false;
  // With its thread gone the loop cannot run the block, so the call returns false instead of
  // waiting for ever.
  EXPECT_FALSE(loop->performAndWait([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(TapThread, StopEndsTheThreadAndRefusesNewSources) {
  TapThread thread("test-stop");
  thread.stop();
  thread.stop();  // a second stop does nothing
  auto port = makePort([](EventType, Event&) { return true; });
  EXPECT_FALSE(thread.add(port->createRunLoopSource()));
  EXPECT_FALSE(port->deliver(Event(EventType::keyDown, {})).delivered);
}

}  // namespace
}  // namespace quillmere::platform
