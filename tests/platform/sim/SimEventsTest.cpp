/*
 * Sends simulated key and mouse input through chains of event taps and checks who sees it, in what
 * order, what a tap may change and which application receives it. The fixture opens one editor
 * window, and its tap helper puts named callbacks on a tap thread that append to one shared list,
 * so a test reads the chain order straight off that list. What survives the chain ends up in the
 * delivered record, which the tests filter by process. inject and the pointer calls have run the
 * taps by the time they return, while postEvent does nothing until the virtual loop turns.
 */
#include "platform/sim/SimEvents.h"

#include <gtest/gtest.h>

#include <mutex>

#include "SimPlatformFixture.h"
#include "platform/cg/KeyCodes.h"
#include "platform/cg/TapThread.h"

namespace quillmere::sim {
namespace {

using platform::EventFlags;
using platform::EventMask;
using platform::EventTapPort;
using platform::KeyCode;
using platform::TapOptions;
using platform::TapPlacement;

// The helper's default mask. Pointer and flagsChanged events are outside it, so a tap made without
// its own mask records key presses and releases only, besides the pseudo-events about its own
// disabling.
constexpr EventMask kKeys = platform::eventMask({EventType::keyDown, EventType::keyUp});

class SimEventsTest : public SimPlatformTest {
 protected:
  // Running the loop lets the launch finish before a test sends input. The window covers x 100 to
  // 700 and y 100 to 500, which the click test relies on when it aims at (150, 150).
  SimEventsTest() {
    desktop.addDisplay({1440, 900});
    AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    spec.name = "Editor";
    spec.windows = {WindowSpec{.title = "Doc", .frame = {100, 100, 600, 400}}};
    editor = desktop.launchApplication(spec);
    loop.runUntilIdle();
  }

  // A tap on the tap thread that records its name for each event it sees, answering `verdict`.
  std::shared_ptr<EventTapPort> tap(std::string name, TapLocation location, TapPlacement placement,
                                    TapOptions options = TapOptions::listenOnly, EventMask mask = kKeys,
                                    std::function<bool(Event&)> verdict = nullptr) {
    // name and verdict are captured by value because the callback runs long after this helper has
    // returned. The lock covers only the append, so a verdict runs without holding seenMutex.
    auto port = events().createTap(location, placement, options, mask, [this, name, verdict](EventType t, Event& e) {
      {
        std::lock_guard lock(seenMutex);
        seen.push_back(t == EventType::tapDisabledByTimeout ? name + ":timeout" : name);
      }
      return verdict ? verdict(e) : true;
    });
    // createTap answers null when the process may not tap keys. The helper then hands that null
    // back with nothing attached to the thread.
    if (port) thread.add(port->createRunLoopSource());
    return port;
  }

  // Copies the matching events in delivery order. The record spans the whole test, so a second
  // call also returns what earlier steps delivered, unless a test clears it.
  std::vector<Event> deliveredTo(pid_t pid) {
    std::vector<Event> out;
    for (const auto& d : sim.events().delivered())
      if (d.pid == pid) out.push_back(d.event);
    return out;
  }
  SimEvents& events() { return sim.events(); }

  platform::TapThread thread{"sim-taps"};
  std::mutex seenMutex;
  std::vector<std::string> seen;
  pid_t editor{0};
};

// Each head insert goes in front of the session taps already there and each tail append behind
// them: tail-a, then head-b tail-a, then head-b tail-a tail-c, then head-d head-b tail-a tail-c.
// The hid tap runs before that list and the annotated one after it, although both were installed
// later. The mouse tap sits at the very head but stays out of the result, because its mask lacks
// keyDown.
TEST_F(SimEventsTest, HidTapsFirstThenHeadInsertsThenTailAppendsInInstallOrder) {
  auto a = tap("tail-a", TapLocation::session, TapPlacement::tailAppend);
  auto b = tap("head-b", TapLocation::session, TapPlacement::headInsert);
  auto c = tap("tail-c", TapLocation::session, TapPlacement::tailAppend);
  auto d = tap("head-d", TapLocation::session, TapPlacement::headInsert);
  auto hid = tap("hid", TapLocation::hid, TapPlacement::tailAppend);
  auto annotated = tap("annotated", TapLocation::annotatedSession, TapPlacement::headInsert);
  auto mouseOnly = tap("mouse", TapLocation::session, TapPlacement::headInsert, TapOptions::listenOnly,
                       platform::eventMaskBit(EventType::mouseMoved));

  EXPECT_TRUE(events().inject(Event::keyboard(KeyCode::a, true)));
  EXPECT_EQ(seen, (std::vector<std::string>{"hid", "head-d", "head-b", "tail-a", "tail-c", "annotated"}));
  ASSERT_EQ(deliveredTo(editor).size(), 1u);
  EXPECT_EQ(deliveredTo(editor)[0].keyCode(), KeyCode::a);
}

// The Q press stops at the filter: the listener ahead of it has already recorded it, the tap
// behind it gets nothing, and inject returns false. The W press is let through with the option
// flag added, and the editor receives the edited event.
TEST_F(SimEventsTest, AFilteringTapsDropEndsTheEventsWayAndItsEditsCarryOn) {
  auto before = tap("listen", TapLocation::session, TapPlacement::tailAppend);
  auto filter = tap("filter", TapLocation::session, TapPlacement::tailAppend, TapOptions::defaultTap, kKeys,
                    [](Event& e) {
                      if (e.keyCode() == KeyCode::q) return false;
                      e.flags |= EventFlags::option;
                      return true;
                    });
  auto after = tap("after", TapLocation::session, TapPlacement::tailAppend);

  EXPECT_FALSE(events().inject(Event::keyboard(KeyCode::q, true)));
  EXPECT_EQ(seen, (std::vector<std::string>{"listen", "filter"}));
  EXPECT_TRUE(deliveredTo(editor).empty());

  EXPECT_TRUE(events().inject(Event::keyboard(KeyCode::w, true)));
  ASSERT_EQ(deliveredTo(editor).size(), 1u);
  EXPECT_EQ(deliveredTo(editor)[0].flags, EventFlags::option);
}

// The callback both edits the flags and answers false, and neither has an effect: inject still
// returns true and the editor gets flags of 0. Only a defaultTap has a say in the event.
TEST_F(SimEventsTest, ListenOnlyTapsCannotDropOrEdit) {
  auto listener = tap("listen", TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly, kKeys,
                      [](Event& e) {
                        e.flags = EventFlags::command;
                        return false;
                      });
  EXPECT_TRUE(events().inject(Event::keyboard(KeyCode::a, true)));
  ASSERT_EQ(deliveredTo(editor).size(), 1u);
  EXPECT_EQ(deliveredTo(editor)[0].flags, 0u);
}

// The 1.5 seconds charged exceed the time limit in force at the start, so the tap is disabled and
// the event goes on to the next tap as if nobody had objected. The same callback is then told
// through the pseudo-event, which is why it appears twice in the list.
TEST_F(SimEventsTest, ATooSlowCallbackDisablesItsTapWithTheTimeOutPseudoEvent) {
  auto slow = tap("slow", TapLocation::session, TapPlacement::tailAppend, TapOptions::defaultTap, kKeys, [](Event&) {
    EventTapPort::chargeCallbackTime(std::chrono::milliseconds(1500));
    return false;  // too late: the answer no longer counts
  });
  auto next = tap("next", TapLocation::session, TapPlacement::tailAppend);

  EXPECT_TRUE(events().inject(Event::keyboard(KeyCode::a, true)));
  EXPECT_EQ(seen, (std::vector<std::string>{"slow", "slow:timeout", "next"}));
  EXPECT_FALSE(slow->isEnabled());
  EXPECT_EQ(deliveredTo(editor).size(), 1u);

  seen.clear();
  events().inject(Event::keyboard(KeyCode::a, false));
  EXPECT_EQ(seen, std::vector<std::string>{"next"});  // the disabled tap sees nothing more

  slow->setEnabled(true);  // what its owner does on the pseudo-event
  // With a limit of 5 seconds the same 1.5 seconds are in time. The answer false now counts, so
  // the event is dropped and the tap named next no longer sees it.
  events().setTapTimeout(std::chrono::seconds(5));
  seen.clear();
  EXPECT_FALSE(events().inject(Event::keyboard(KeyCode::a, true)));
  EXPECT_EQ(seen, std::vector<std::string>{"slow"});
}

// The pseudo-event arrives although the mask names only key events. The tap is made directly, not
// with the helper, because the helper records a name and would not show which event type came in.
TEST_F(SimEventsTest, SecureInputSwitchesTapsOffAndTellsThem) {
  std::vector<EventType> told;
  std::mutex m;
  auto port = events().createTap(TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly, kKeys,
                                 [&](EventType t, Event&) {
                                   std::lock_guard lock(m);
                                   told.push_back(t);
                                   return true;
                                 });
  thread.add(port->createRunLoopSource());
  events().disableTapsByUserInput();
  EXPECT_FALSE(port->isEnabled());
  EXPECT_EQ(told, std::vector<EventType>{EventType::tapDisabledByUserInput});
}

// A key mask is refused while both accessibility trust and the post-event grant are missing; a
// mouse mask is accepted in the same state. The post-event grant alone is then enough, even for a
// tap that may filter.
TEST_F(SimEventsTest, KeyTapsNeedATrustedProcessMouseTapsDoNot) {
  desktop.setAccessibilityTrusted(false);
  desktop.setPostEventGranted(false);
  auto noop = [](EventType, Event&) { return true; };
  EXPECT_EQ(events().createTap(TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly, kKeys, noop),
            nullptr);
  EXPECT_NE(events().createTap(TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly,
                               platform::eventMaskBit(EventType::leftMouseDown), noop),
            nullptr);
  desktop.setPostEventGranted(true);
  EXPECT_NE(events().createTap(TapLocation::session, TapPlacement::tailAppend, TapOptions::defaultTap, kKeys, noop),
            nullptr);
}

// Pointer position, modifiers and held buttons describe the device, so they change whatever the
// chain decides. The AppKit location counts y from the bottom of the 900 point display, which
// turns 200 into 700. The buttons are a bit mask in which the left one is bit 0, hence 1.
TEST_F(SimEventsTest, TheHardwareStateChangesEvenWhenATapDropsTheEvent) {
  auto dropAll = tap("drop", TapLocation::session, TapPlacement::headInsert, TapOptions::defaultTap,
                     platform::kEventMaskForAllEvents, [](Event&) { return false; });
  EXPECT_FALSE(events().moveMouse({300, 200}));
  EXPECT_EQ(events().pointerLocation(), (Point{300, 200}));
  EXPECT_EQ(events().pointerLocationAppKit(), (Point{300, 700}));
  Event flags(EventType::flagsChanged, {}, EventFlags::command);
  EXPECT_FALSE(events().inject(flags));
  EXPECT_EQ(events().modifierFlags(), EventFlags::command);
  EXPECT_FALSE(events().pressButton(platform::MouseButton::left));
  EXPECT_EQ(events().pressedMouseButtons(), 1u);
  EXPECT_TRUE(sim.events().delivered().empty());
}

// A move beyond the display is clamped to its last point, one less than the width: x 5000 becomes
// 1439 and y -40 becomes 0. The count of seen events stays at 1 after the warp, since a warp sends
// nothing through the taps.
TEST_F(SimEventsTest, ThePointerStaysOnTheDisplaysAndWarpsWithoutAnEvent) {
  auto moves = tap("moves", TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly,
                   platform::eventMaskBit(EventType::mouseMoved));
  events().moveMouse({5000, -40});
  EXPECT_EQ(events().pointerLocation(), (Point{1439, 0}));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(events().warpPointer({20, 30}));
  EXPECT_EQ(events().pointerLocation(), (Point{20, 30}));
  EXPECT_EQ(seen.size(), 1u);
}

// Notes was launched last and is in front, yet the point lies in the editor's window and outside
// the note at x 800. The editor gets even the move that precedes the press, so pointer events
// follow the window under the pointer and not the frontmost application.
TEST_F(SimEventsTest, AClickBringsTheWindowUnderThePointerForward) {
  AppSpec other;
  other.bundleIdentifier = "com.example.notes";
  other.windows = {WindowSpec{.title = "Note", .frame = {800, 500, 300, 300}}};
  pid_t notes = desktop.launchApplication(other);
  ASSERT_EQ(desktop.frontmostPid(), notes);
  EXPECT_TRUE(events().click({150, 150}));
  EXPECT_EQ(desktop.frontmostPid(), editor);
  auto got = deliveredTo(editor);
  ASSERT_EQ(got.size(), 3u);  // the move, the press and the release
  EXPECT_EQ(got[1].type, EventType::leftMouseDown);
  EXPECT_EQ(got[2].type, EventType::leftMouseUp);
}

// An event posted at the session location enters the chain there, so the hid tap stays silent. Its
// source field carries the program's own process id, which lets a receiver tell it from typed
// input.
TEST_F(SimEventsTest, PostedEventsArriveOnALaterTurnThroughTheTapsFromTheirLocation) {
  auto hid = tap("hid", TapLocation::hid, TapPlacement::tailAppend);
  auto session = tap("session", TapLocation::session, TapPlacement::tailAppend);
  events().postEvent(TapLocation::session, Event::keyboard(KeyCode::v, true, EventFlags::command));
  EXPECT_TRUE(seen.empty());
  loop.runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"session"});
  auto got = deliveredTo(editor);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].keyCode(), KeyCode::v);
  EXPECT_EQ(got[0].integerField(platform::EventField::eventSourceUnixProcessID), desktop.ownPid());
  EXPECT_EQ(events().modifierFlags(), 0u);  // posted flags are not the keyboard's
}

// Modifiers go down as shift then command and come up in reverse. Each flagsChanged event carries
// the flags left after that change, so releasing command still shows shift. The arrow key adds
// numericPad and function to its own two events only.
TEST_F(SimEventsTest, PressKeyTypesTheModifiersTheKeyAndReleasesThemToTheFocusedApp) {
  EXPECT_TRUE(events().pressKey(KeyCode::leftArrow, EventFlags::command | EventFlags::shift));
  auto got = deliveredTo(editor);
  const uint64_t both = EventFlags::shift | EventFlags::command;
  const uint64_t arrow = EventFlags::numericPad | EventFlags::function;
  struct Expected {
    EventType type;
    uint16_t key;
    uint64_t flags;
  };
  const std::vector<Expected> expected = {
      {EventType::flagsChanged, KeyCode::shift, EventFlags::shift},
      {EventType::flagsChanged, KeyCode::command, both},
      {EventType::keyDown, KeyCode::leftArrow, both | arrow},
      {EventType::keyUp, KeyCode::leftArrow, both | arrow},
      {EventType::flagsChanged, KeyCode::command, EventFlags::shift},
      {EventType::flagsChanged, KeyCode::shift, 0},
  };
  // The size is asserted first because the loop indexes expected by the length of got, and a
  // longer result would read past its end.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, expected[i].type) << i;
    EXPECT_EQ(got[i].keyCode(), expected[i].key) << i;
    EXPECT_EQ(got[i].flags, expected[i].flags) << i;
  }
  EXPECT_EQ(events().modifierFlags(), 0u);
}

// inject goes through the chain one tap at a time even across threads, so the order stays thread,
// then main. The main loop tap is called during inject on the calling thread, without the test
// having to run the loop.
TEST_F(SimEventsTest, ATapOnTheMainLoopRunsOnTheMainThreadInChainOrder) {
  auto threaded = tap("thread", TapLocation::session, TapPlacement::tailAppend);
  std::thread::id mainSeen;
  auto onMain = events().createTap(TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly, kKeys,
                                   [&](EventType, Event&) {
                                     mainSeen = std::this_thread::get_id();
                                     seen.push_back("main");
                                     return true;
                                   });
  onMain->createRunLoopSource()->addToMainLoop(loop);
  events().inject(Event::keyboard(KeyCode::a, true));
  EXPECT_EQ(seen, (std::vector<std::string>{"thread", "main"}));
  EXPECT_EQ(mainSeen, std::this_thread::get_id());
}

}  // namespace
}  // namespace quillmere::sim
