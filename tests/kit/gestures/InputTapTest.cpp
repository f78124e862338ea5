// The event-tap plumbing on the simulated window server: taps on a real tap thread, their switch, their
// recovery from the window server's disables, and the hand-off of events to the main loop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GestureTestFixture.h"
#include "core/services/Logger.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/InputTap.h"
#include "kit/gestures/TapEventHandOff.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventType;
using platform::MouseButton;
using platform::Point;
using platform::TapLocation;
using platform::TapPlacement;

// Gives each test its own running tap thread. Taps ask for their port while being constructed, so
// a test sets grants and failures on the simulated desktop before it makes the tap.
class InputTapTest : public SimDesktopTest {
 protected:
  std::shared_ptr<EventTapThread> thread = std::make_shared<EventTapThread>("test.event-taps");
};

// Follows one event along the whole path: the tap's handler runs on the tap thread and submits to
// the hand-off, which queues the delivery on the main loop. Only running that loop fills the
// received list, so the list needs no lock.
TEST_F(InputTapTest, ListeningTapRunsOnItsThreadAndHandsEventsToTheMainLoop) {
  std::atomic<int> seenOnTapThread{0};
  std::vector<Point> received;
  // Nothing is mergeable here, so each event would keep a delivery of its own.
  auto handOff = TapEventHandOff<TappedEvent>::make([](const TappedEvent&) { return false; },
                                                    TapEventHandOff<TappedEvent>::mainQueueEnqueue(),
                                                    [&](TappedEvent e) { received.push_back(e.cgEvent.location); });
  ListeningInputTap tap(thread, TapLocation::session, TapPlacement::tailAppend,
                        InputTap::eventMask({EventType::mouseMoved}), [&](const Event& e) {
                          // Counts only calls made on the tap thread, so the count also proves
                          // where the handler ran.
                          if (thread->isCurrent()) ++seenOnTapThread;
                          handOff->submit(TappedEvent{e});
                        });
  // Made switched off: nothing arrives before start().
  sim.events().moveMouse({10, 10});
  EXPECT_EQ(seenOnTapThread.load(), 0);
  tap.start();
  EXPECT_TRUE(tap.isEnabled());
  EXPECT_EQ(logged("[EventTap] tap " + tap.id().uppercaseText() + " started"), 1);
  sim.events().moveMouse({20, 30});
  EXPECT_EQ(seenOnTapThread.load(), 1);
  EXPECT_TRUE(received.empty());  // delivery waits for the main loop
  loop.runUntilIdle();
  EXPECT_EQ(received, (std::vector<Point>{{20, 30}}));
}

TEST_F(InputTapTest, ATapThatCannotBeCreatedStaysOffWithOneWarning) {
  // Key taps need a grant; without one the window server refuses the tap.
  desktop.setAccessibilityTrusted(false);
  // Both grants are withdrawn before the tap is made, because the port is requested in the
  // constructor and not in start().
  desktop.setPostEventGranted(false);
  FilteringInputTap tap(thread, TapLocation::session, TapPlacement::headInsert,
                        InputTap::eventMask({EventType::keyDown}), [](Event&) { return InputTapVerdict::drop; });
  tap.start();
  EXPECT_FALSE(tap.isEnabled());
  EXPECT_FALSE(tap.control()->hasPort());
  EXPECT_EQ(logged("[EventTap] filtering tap could not be created"), 1);
  EXPECT_EQ(logged("started"), 0);
  // Stopping a tap that never got a port is harmless and logs nothing, just as starting it did.
  tap.stop();
  EXPECT_EQ(logged("stopped"), 0);
}

TEST_F(InputTapTest, FilteringTapDropsAndAStoppedTapIsGoneForGood) {
  FilteringInputTap tap(thread, TapLocation::session, TapPlacement::headInsert,
                        InputTap::eventMask({EventType::leftMouseDown}), [](Event&) { return InputTapVerdict::drop; });
  tap.start();
  // A press returns false when a tap swallowed it, which is how the drop verdict becomes visible.
  EXPECT_FALSE(sim.events().pressButton(MouseButton::left));
  tap.stop();
  // The second stop has nothing left to do, so the log still holds a single line.
  tap.stop();
  EXPECT_EQ(logged("[EventTap] tap " + tap.id().uppercaseText() + " stopped"), 1);
  EXPECT_FALSE(tap.isEnabled());
  EXPECT_TRUE(sim.events().pressButton(MouseButton::left));
  tap.start();  // no port any more
  EXPECT_FALSE(tap.isEnabled());
}

TEST_F(InputTapTest, PauseSwitchesThePortAndAPausedStartStaysOff) {
  std::atomic<int> calls{0};
  ListeningInputTap tap(thread, TapLocation::session, TapPlacement::tailAppend,
                        InputTap::eventMask({EventType::mouseMoved}), [&](const Event&) { ++calls; });
  // Pausing is kept apart from being started: set before start(), it is remembered, and the port
  // stays off although the tap counts as started.
  tap.control()->setPaused(true);
  tap.start();
  EXPECT_EQ(logged("[EventTap] tap " + tap.id().uppercaseText() + " started paused"), 1);
  sim.events().moveMouse({5, 5});
  EXPECT_EQ(calls.load(), 0);
  // Lifting the pause switches the port on without another start().
  tap.control()->setPaused(false);
  sim.events().moveMouse({6, 6});
  EXPECT_EQ(calls.load(), 1);
  tap.control()->setPaused(true);
  sim.events().moveMouse({7, 7});
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(InputTapTest, TimedOutTapIsSwitchedOnAgain) {
  std::atomic<int> calls{0};
  // The limit is 0.1 s, and the handler's first call is charged 1 s, so the simulated window
  // server disables the tap after that one event.
  sim.events().setTapTimeout(platform::seconds(0.1));
  FilteringInputTap tap(thread, TapLocation::session, TapPlacement::headInsert,
                        InputTap::eventMask({EventType::mouseMoved}), [&](Event&) {
                          // Only the first call is charged; charging the second as well would time
                          // the tap out again.
                          if (++calls == 1) platform::EventTapPort::chargeCallbackTime(platform::seconds(1));
                          return InputTapVerdict::pass;
                        });
  tap.start();
  sim.events().moveMouse({1, 1});
  EXPECT_EQ(logged("[EventTap] filtering tap enabled again after a disable by timeout"), 1);
  sim.events().moveMouse({2, 2});
  // The second event reaching the handler shows that the port really is on again, beyond what the
  // log line says.
  EXPECT_EQ(calls.load(), 2);

  // A disable by user input is undone in the same way, but logged with its own reason.
  sim.events().disableTapsByUserInput();
  EXPECT_EQ(logged("[EventTap] filtering tap enabled again after a disable by user input"), 1);
}

// Builds the control and its context by hand around a bare port, so that disable notices can be
// passed to respond() directly in states a running tap would rarely be caught in.
TEST_F(InputTapTest, DisableNoticeLeavesPausedOrStoppedTapsOff) {
  auto port = sim.events().createTap(TapLocation::session, TapPlacement::tailAppend, platform::TapOptions::listenOnly,
                                     InputTap::eventMask({EventType::mouseMoved}), [](EventType, Event&) { return true; });
  ASSERT_TRUE(port);
  // Leaves the port off, as it is after the window server has disabled it.
  port->setEnabled(false);
  auto control = std::make_shared<InputTapControl>();
  control->withState([&](InputTapControl::State& s) {
    s.port = port;
    s.isEnabled = true;
    // Started but paused: the notice must not override the pause by switching the port on.
    s.isPaused = true;
  });
  InputTapContext context(control, "listening", {});
  Event notice(EventType::tapDisabledByTimeout, {});
  EXPECT_EQ(context.respond(EventType::tapDisabledByTimeout, notice), InputTapVerdict::pass);
  EXPECT_FALSE(port->isEnabled());
  // Now the other reason to stay off: no pause, but the tap is no longer meant to run.
  control->withState([](InputTapControl::State& s) { s.isEnabled = false; s.isPaused = false; });
  context.respond(EventType::tapDisabledByUserInput, notice);
  EXPECT_FALSE(port->isEnabled());
  EXPECT_EQ(logged("enabled again"), 0);
}

TEST_F(InputTapTest, CallbackWithoutContextPassesTheEvent) {
  Event e(EventType::leftMouseDown, {3, 4});
  // With an empty context there is no handler to ask, so the callback lets the event through and
  // leaves its location alone.
  EXPECT_TRUE(InputTap::tapCallback({}, EventType::leftMouseDown, e));
  EXPECT_EQ(e.location, (Point{3, 4}));
}

TEST_F(InputTapTest, EventMaskSkipsPseudoTypes) {
  // Each type sets the bit of its own number: 1, 2 and 6 give 0x02 + 0x04 + 0x40 = 0x46. The
  // disable notices add nothing, since their numbers on macOS lie far beyond a 64-bit mask.
  EXPECT_EQ(InputTap::eventMask({EventType::leftMouseDown, EventType::leftMouseUp, EventType::leftMouseDragged,
                                 EventType::tapDisabledByTimeout}),
            0x46u);
  EXPECT_EQ(InputTap::eventMask({EventType::tapDisabledByUserInput}), 0u);
}

TEST_F(InputTapTest, TapOnAStoppedThreadWarnsAndReceivesNothing) {
  // The thread is stopped before the tap is made, so the warning already comes from the
  // constructor, ahead of start().
  thread->stop();
  std::atomic<int> calls{0};
  ListeningInputTap tap(thread, TapLocation::session, TapPlacement::tailAppend,
                        InputTap::eventMask({EventType::mouseMoved}), [&](const Event&) { ++calls; });
  EXPECT_EQ(logged("[EventTap] tap thread already stopped; the tap receives no events"), 1);
  tap.start();
  sim.events().moveMouse({9, 9});
  EXPECT_EQ(calls.load(), 0);
}

TEST(EventTapThreadTest, StopTwiceAndFromItsOwnThread) {
  auto thread = std::make_shared<EventTapThread>("test.stop");
  EXPECT_TRUE(thread->isRunning());
  thread->stop();
  EXPECT_TRUE(thread->isStopping());
  EXPECT_FALSE(thread->isRunning());
  thread->stop();  // returns at once

  auto selfStopping = std::make_shared<EventTapThread>("test.self-stop");
  std::atomic<bool> returned{false};
  // The port is made directly, without a tap around it. Its mask is 0, yet deliver() still reaches
  // the callback.
  auto port = std::make_shared<platform::EventTapPort>(TapLocation::session, TapPlacement::tailAppend,
                                                       platform::TapOptions::listenOnly, 0,
                                                       [&](EventType, Event&) {
                                                         selfStopping->stop();  // must not wait for itself
                                                         returned = true;
                                                         return true;
                                                       });
  // The source ties the port to this thread's run loop, so the callback, and the stop inside it,
  // run on the very thread being stopped.
  ASSERT_TRUE(selfStopping->add(port->createRunLoopSource()));
  // deliver() returns after the callback has finished, so the flag can be read straight away; a
  // stop that waited for its own thread would hang here.
  port->deliver(Event(EventType::mouseMoved, {}));
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(selfStopping->isStopping());
}

// Replaces the main loop with a plain list of pending work, so the test decides when deliveries
// happen and can look at what was merged before them.
TEST(TapEventHandOffTest, MergesRunsAndNeverOvertakesAPress) {
  std::vector<std::function<void()>> queue;
  std::vector<std::string> received;
  struct Item {
    std::string name;
    bool mergeable{false};
  };
  auto handOff = TapEventHandOff<Item>::make([](const Item& i) { return i.mergeable; },
                                             [&](std::function<void()> work) { queue.push_back(std::move(work)); },
                                             [&](Item i) { received.push_back(i.name); });
  auto drain = [&] {
    // The list is moved out first, so work queued during a drain would wait for the next one
    // instead of changing the vector being walked. The clear puts the moved-from list in a known
    // state.
    auto work = std::move(queue);
    queue.clear();
    for (auto& w : work) w();
  };
  handOff->submit({"A1", true});
  handOff->submit({"A2", true});
  // All three wait in one slot, where the newest replaces the one before it, so only A3 is
  // delivered.
  handOff->submit({"A3", true});
  drain();
  EXPECT_EQ(received, (std::vector<std::string>{"A3"}));

  received.clear();
  handOff->submit({"A1", true});
  // B cannot be merged and ends the run. A2 therefore opens a new slot behind it; replacing A1
  // instead would deliver A2 ahead of B.
  handOff->submit({"B", false});
  handOff->submit({"A2", true});
  drain();
  EXPECT_EQ(received, (std::vector<std::string>{"A1", "B", "A2"}));

  // After a delivery, a new run starts a new slot.
  received.clear();
  handOff->submit({"C1", true});
  drain();
  handOff->submit({"C2", true});
  drain();
  EXPECT_EQ(received, (std::vector<std::string>{"C1", "C2"}));

  received.clear();
  handOff->submit({"D", false});
  // Cancelling covers both sides: D was submitted earlier but is not delivered when the queue
  // drains, and E is refused afterwards.
  handOff->cancel();
  handOff->submit({"E", false});
  drain();
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(handOff->isCancelled());
}

TEST_F(InputTapTest, APortWithoutARunLoopSourceIsInvalidatedAndLeavesTheChain) {
  // The failure is in force only while the tap is constructed: the port is created, but no run
  // loop source can be made for it.
  sim.events().setRunLoopSourcesFail(true);
  int seen = 0;
  FilteringInputTap tap(thread, TapLocation::session, TapPlacement::headInsert,
                        InputTap::eventMask({EventType::mouseMoved}), [&](Event&) {
                          ++seen;
                          return InputTapVerdict::drop;
                        });
  // Sources work again before start(), which shows that start() does not try to build the tap a
  // second time.
  sim.events().setRunLoopSourcesFail(false);
  tap.start();
  EXPECT_FALSE(tap.isEnabled());
  EXPECT_FALSE(tap.control()->hasPort());
  // The port must leave the chain as well: a filter at its head that no run loop serves could hold
  // up or swallow input. The move below passes and the handler is not called.
  EXPECT_TRUE(sim.events().taps(TapLocation::session).empty());
  EXPECT_TRUE(sim.events().moveMouse({30, 30}));
  EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace quillmere
