// Scripted gesture input: event sequences and their reads, their pacing on the virtual clock, their way
// through the taps, and the local monitor that sees the program's own events.
#include "platform/sim/SimGestures.h"

#include <gtest/gtest.h>

#include "SimPlatformFixture.h"
#include "platform/cg/TapThread.h"

namespace quillmere::sim {
namespace {

using platform::EventField;
using platform::EventFlags;
using platform::EventPhase;
using platform::MouseButton;
using platform::TapOptions;
using platform::TapPlacement;

// Holds two windows to aim at: the editor's, covering x 100 to 700, and one of the program's own,
// covering x 900 to 1200. Where the pointer stands decides which of them a scripted gesture
// reaches.
class SimGesturesTest : public SimPlatformTest {
 protected:
  SimGesturesTest() {
    desktop.addDisplay({1440, 900});
    AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    spec.windows = {WindowSpec{.title = "Doc", .frame = {100, 100, 600, 400}}};
    editor = desktop.launchApplication(spec);
    loop.runUntilIdle();
    OwnWindow own;
    own.frame = {900, 100, 300, 300};
    ownNumber = desktop.addOwnWindow(own);
    // Warping puts the pointer over the editor without producing an event, so the delivered record
    // starts with the script's own first event and the tests can index into it.
    sim.events().warpPointer({300, 300});
  }
  std::vector<Event> deliveredTo(pid_t pid) {
    std::vector<Event> out;
    for (const auto& d : sim.events().delivered())
      if (d.pid == pid) out.push_back(d.event);
    return out;
  }

  pid_t editor{0};
  uint32_t ownNumber{0};
  GestureScript script{sim.events(), loop};
};

// Three samples between began and ended make 5 events, and two momentum samples with their own
// began and ended make 4 more, 9 in all. The total is split evenly over the samples: -60 by 3 is
// -20 and 30 by 3 is 10, then both signs flip to 20 and -10 because natural scrolling is off. One
// step of 10000000 nanoseconds is 10 milliseconds.
TEST_F(SimGesturesTest, ASwipeIsBeganChangedEndedThenItsMomentumTenMillisecondsApart) {
  GestureScript::SwipeOptions o;
  o.samples = 3;
  o.momentum = true;
  o.momentumSamples = 2;
  o.naturalScrolling = false;
  EXPECT_TRUE(script.swipe(-60, 30, o));
  const auto events = deliveredTo(editor);
  ASSERT_EQ(events.size(), 9u);
  const uint32_t phases[] = {EventPhase::began, EventPhase::changed, EventPhase::changed, EventPhase::changed,
                             EventPhase::ended, 0, 0, 0, 0};
  // A scroll event carries either a finger phase or a momentum phase, with the other at 0, so the
  // two tables complement each other index by index.
  const uint32_t momentum[] = {0, 0, 0, 0, 0, EventPhase::began, EventPhase::changed, EventPhase::changed, EventPhase::ended};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].phase, phases[i]) << i;
    EXPECT_EQ(events[i].momentumPhase, momentum[i]) << i;
    EXPECT_TRUE(events[i].isContinuousScroll());
    if (i > 0) {
      EXPECT_EQ(events[i].timestamp - events[i - 1].timestamp, 10000000u) << i;
    }
  }
  // Without natural scrolling the device reports the fingers' movement reversed.
  EXPECT_EQ(events[1].scrollingDeltaX, 20);
  EXPECT_EQ(events[1].scrollingDeltaY, -10);
  EXPECT_FALSE(events[1].directionInvertedFromDevice);
  EXPECT_EQ(events[7].scrollingDeltaX, 5);  // the momentum dies away
}

// Two pinch values give 4 events and one rotation gives 3, as both are framed by a start and an
// end. The forced click adds 7, which puts the first pinch value at index 1, the rotation at 5 and
// the pressure sample of stage 2 at 10.
TEST_F(SimGesturesTest, PinchRotationForceClickAndTheHotkeyMouseRoad) {
  script.pinch({0.1, -0.05});
  script.rotate({3});
  script.forceClick();
  script.setModifiers(EventFlags::option);
  script.moveBy(-12, 4);
  script.wheel(-1);
  script.middleClick();
  std::vector<EventType> types;
  for (const auto& i : script.injected()) types.push_back(i.event.type);
  const std::vector<EventType> expected{
      EventType::magnify,       EventType::magnify,     EventType::magnify,      EventType::magnify,
      EventType::rotate,        EventType::rotate,      EventType::rotate,       EventType::leftMouseDown,
      EventType::pressure,      EventType::pressure,    EventType::pressure,     EventType::pressure,
      EventType::leftMouseUp,   EventType::pressure,    EventType::flagsChanged, EventType::mouseMoved,
      EventType::scrollWheel,   EventType::otherMouseDown, EventType::otherMouseUp};
  EXPECT_EQ(types, expected);
  const auto& in = script.injected();
  EXPECT_EQ(in[1].event.magnification, 0.1);
  EXPECT_EQ(in[5].event.rotation, 3);
  EXPECT_EQ(in[10].event.stage, 2);
  // The events of interest are counted from the end: the move is fourth from last, the wheel step
  // third, and the middle button's press and release follow.
  const auto editorEvents = deliveredTo(editor);
  // What the editor saw of the hot-key road carries the held trigger, the deltas, the wheel step and button 2.
  const Event& move = editorEvents[editorEvents.size() - 4];
  EXPECT_EQ(move.type, EventType::mouseMoved);
  EXPECT_EQ(move.flags & EventFlags::option, EventFlags::option);
  EXPECT_EQ(move.pointerDeltaX(), -12);
  EXPECT_EQ(editorEvents[editorEvents.size() - 3].lineDeltaY(), -1);
  EXPECT_EQ(editorEvents.back().buttonNumber(), 2);
  // The script does not let go of a modifier by itself, so option is still held on the desktop
  // after the last click.
  EXPECT_EQ(desktop.modifierFlags() & EventFlags::option, EventFlags::option);
}

// The pinch is 3 events. Only the middle one carries 0.1, which is above the tap's limit of 0.05,
// so it alone is dropped and the editor still receives the start and the end. One dropped event is
// enough to make pinch return false.
TEST_F(SimGesturesTest, ScriptedInputPassesTheTapChain) {
  platform::TapThread thread{"sim-gesture-taps"};
  auto port = sim.events().createTap(TapLocation::session, TapPlacement::headInsert, TapOptions::defaultTap,
                                     platform::eventMask({EventType::magnify}),
                                     [](EventType, Event& e) { return e.magnification <= 0.05; });
  thread.add(port->createRunLoopSource());
  EXPECT_FALSE(script.pinch({0.1}));
  const auto& in = script.injected();
  EXPECT_TRUE(in[0].passed);    // began: no magnification
  EXPECT_FALSE(in[1].passed);   // dropped by the filtering tap
  EXPECT_EQ(deliveredTo(editor).size(), 2u);
}

// The monitor lives as long as its token. After the reset another swipe over the same window
// leaves the count at 9.
TEST_F(SimGesturesTest, LocalMonitorsSeeTheProgramsOwnEventsWithTheirWindow) {
  std::vector<Event> seen;
  auto token = sim.events().addLocalMonitor(platform::eventMask({EventType::scrollWheel, EventType::leftMouseDown}),
                                            [&](const Event& e) { seen.push_back(e); });
  script.swipe(10, 0);  // over the editor: not the program's
  EXPECT_TRUE(seen.empty());
  sim.events().warpPointer({1000, 200});
  script.swipe(10, 0);
  sim.events().click({1000, 200});
  ASSERT_EQ(seen.size(), 9u);  // 8 scroll samples and the press; the release is outside the mask
  for (const auto& e : seen) EXPECT_EQ(e.ownWindowNumber, ownNumber);
  token.reset();
  script.swipe(10, 0);
  EXPECT_EQ(seen.size(), 9u);
}

TEST_F(SimGesturesTest, GlobalMonitorsSeeOtherApplicationsEventsOnly) {
  std::vector<Event> seen;
  auto token = sim.events().addGlobalMonitor(platform::eventMask({EventType::leftMouseDown, EventType::keyDown}),
                                             [&](const Event& e) { seen.push_back(e); });
  sim.events().click({1000, 200});  // the program's own window
  EXPECT_TRUE(seen.empty());
  script.swipe(10, 0);  // over the editor, outside the mask
  EXPECT_TRUE(seen.empty());
  // x 100 is the first column of the editor's frame. The key press that follows adds one event and
  // not two, because keyUp is outside the mask.
  sim.events().warpPointer({100, 200});
  sim.events().click({100, 200});
  sim.events().pressKey(53, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, EventType::leftMouseDown);
  EXPECT_EQ(seen[1].type, EventType::keyDown);
  EXPECT_FALSE(sim.events().delivered().empty()) << "the events still reach the application";
  token.reset();
  sim.events().click({100, 200});
  EXPECT_EQ(seen.size(), 2u);
}

// The tap itself is created even when its run loop source is refused, and the port reports itself
// enabled either way. Code that owns a tap therefore has to test the source for null, as isEnabled
// does not show whether the tap is attached.
TEST_F(SimGesturesTest, RefusedRunLoopSourcesLeaveThePortUnattached) {
  sim.events().setRunLoopSourcesFail(true);
  auto port = sim.events().createTap(TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly,
                                     platform::eventMask({EventType::mouseMoved}), [](EventType, Event&) { return true; });
  ASSERT_TRUE(port);
  EXPECT_EQ(port->createRunLoopSource(), nullptr);
  EXPECT_TRUE(port->isEnabled());  // enabled as made, as the system's taps are
}

}  // namespace
}  // namespace quillmere::sim
