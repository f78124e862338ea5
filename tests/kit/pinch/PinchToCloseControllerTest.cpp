// The pinch-to-close controller's state table over a scripted tree (a window with one tab strip and a
// sheet) and a scripted environment: modifiers, buttons and the other gates, pinch-out, cancel, a window
// that is let go, a blocked strip, and the press that happens only when the fingers lift.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ScriptedAccessibilityTree.h"
#include "kit/pinch/PinchToCloseController.h"
#include "platform/cg/Event.h"
#include "platform/sim/SimGestures.h"

namespace quillmere {
namespace {

using testing_support::Element;
using testing_support::ScriptedTree;
using platform::Event;
using platform::EventFlags;
using platform::EventPhase;
using platform::Point;
using platform::Rect;
using State = PinchToCloseController::State;

class PinchControllerTest : public ::testing::Test {
 public:
  PinchControllerTest() {
    std::tie(window, windowClose) = tree.window(Rect{0, 0, 800, 600});
    const Element group = tree.add(window, ScriptedTree::node("AXTabGroup", Rect{0, 28, 800, 28}));
    tab = tree.add(group, ScriptedTree::node("AXRadioButton", Rect{0, 28, 200, 28}));
    tabClose = tree.button(tab, Rect{6, 35, 14, 14}, "\u00d7", "close tab");
    bareTab = tree.add(group, ScriptedTree::node("AXRadioButton", Rect{200, 28, 200, 28}));
    content = tree.add(window, ScriptedTree::node("AXGroup", Rect{0, 56, 800, 544}));
    controller = std::make_unique<PinchToCloseController>(AXPinchCloseTargetResolver(tree.access()), environment(),
                                                          GestureConfiguration{});
  }
  PinchToCloseController::Environment environment() {
    PinchToCloseController::Environment e;
    e.isActive = [this] { return active; };
    e.isExecutionAvailable = [this] { return executionAvailable; };
    e.isPointerProtected = [this](Point) { return protectedPointer; };
    e.pointerLocation = [this] { return pointer; };
    e.pressedMouseButtons = [this] { return buttons; };
    e.feedback = [this](std::optional<Point> p) { feedback.push_back(p); };
    return e;
  }
  // The pointer over an element (the hit test finds it there).
  void over(Element e, Point p) {
    tree.hit = e;
    pointer = p;
  }
  bool send(uint32_t phase, double delta = 0, uint64_t flags = 0, bool mayTrack = true) {
    time += 10'000'000;
    Event e = sim::GestureEvents::magnify(pointer, flags, delta, phase);
    e.timestamp = time;
    return controller->handleMagnify(e, mayTrack);
  }
  // began, then closing samples; answers each event's answer.
  std::vector<bool> closingPinch(int samples = 3, uint64_t flags = 0) {
    std::vector<bool> answers{send(EventPhase::began, 0, flags)};
    for (int i = 0; i < samples; ++i) answers.push_back(send(EventPhase::changed, -0.05, flags));
    return answers;
  }

  ScriptedTree tree;
  Element window, windowClose, tab, tabClose, bareTab, content;
  bool active{true}, executionAvailable{true}, protectedPointer{false};
  uint32_t buttons{0};
  Point pointer{100, 40};
  uint64_t time{0};
  std::vector<std::optional<Point>> feedback;
  std::unique_ptr<PinchToCloseController> controller;
};

TEST_F(PinchControllerTest, AClosePinchOverATabIsClaimedAndPressesOnlyWhenTheFingersLift) {
  over(tab, {100, 40});
  const std::vector<bool> answers = closingPinch();
  EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true}));  // the began event is never claimed
  EXPECT_EQ(controller->state(), State::claimed);
  EXPECT_TRUE(tree.pressed.empty());
  ASSERT_FALSE(feedback.empty());
  EXPECT_EQ(feedback.back(), std::optional<Point>(Point{100, 40}));
  pointer = {110, 42};  // the indicator follows the pointer
  EXPECT_TRUE(send(EventPhase::changed, -0.02));
  EXPECT_EQ(feedback.back(), std::optional<Point>(Point{110, 42}));
  EXPECT_TRUE(send(EventPhase::ended, 0));
  ASSERT_EQ(tree.pressed.size(), 1u);
  EXPECT_EQ(tree.pressed.front(), tabClose);
  EXPECT_EQ(controller->state(), State::idle);
  EXPECT_EQ(feedback.back(), std::nullopt);
}

TEST_F(PinchControllerTest, GatesAtTheStartKeepThePinchFromBeingFollowed) {
  struct Case {
    const char* name;
    uint64_t flags;
    std::function<void(PinchControllerTest&)> arrange;
  };
  const Case cases[] = {
      {"caps lock", EventFlags::capsLock, nullptr},
      {"shift", EventFlags::shift, nullptr},
      {"command", EventFlags::command, nullptr},
      {"fn", EventFlags::function, nullptr},
      {"feature off", 0, [](PinchControllerTest& t) { t.active = false; }},
      {"execution off", 0, [](PinchControllerTest& t) { t.executionAvailable = false; }},
      {"mouse button held", 0, [](PinchControllerTest& t) { t.buttons = 1; }},
      {"no pointer", 0, [](PinchControllerTest& t) { t.pointer = {std::nan(""), 40}; }},
      {"own window", 0, [](PinchControllerTest& t) { t.protectedPointer = true; }},
  };
  for (const Case& c : cases) {
    over(tab, {100, 40});
    active = executionAvailable = true;
    protectedPointer = false;
    buttons = 0;
    if (c.arrange) c.arrange(*this);
    EXPECT_FALSE(send(EventPhase::began, 0, c.flags)) << c.name;
    EXPECT_EQ(controller->state(), State::idle) << c.name;
    // Lifting the key or button during the pinch does not make it followed.
    active = executionAvailable = true;
    protectedPointer = false;
    buttons = 0;
    pointer = {100, 40};
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(send(EventPhase::changed, -0.05)) << c.name;
    EXPECT_FALSE(send(EventPhase::ended)) << c.name;
    EXPECT_TRUE(tree.pressed.empty()) << c.name;
  }
  // Not free for pinch to close at the start.
  EXPECT_FALSE(send(EventPhase::began, 0, 0, false));
  EXPECT_EQ(controller->state(), State::idle);
}

TEST_F(PinchControllerTest, PinchOutAndWholeWindowsAreLetGo) {
  over(tab, {100, 40});
  EXPECT_FALSE(send(EventPhase::began));
  EXPECT_FALSE(send(EventPhase::changed, 0.05));
  EXPECT_FALSE(send(EventPhase::changed, 0.05));  // recognised as opening
  EXPECT_EQ(controller->state(), State::idle);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(send(EventPhase::changed, -0.1));
  EXPECT_FALSE(send(EventPhase::ended));
  // Over plain content the pinch resolves to the window itself: false for the whole pinch.
  over(content, {400, 300});
  for (bool answer : closingPinch()) EXPECT_FALSE(answer);
  EXPECT_FALSE(send(EventPhase::ended));
  EXPECT_TRUE(tree.pressed.empty());
  EXPECT_TRUE(feedback.empty() || !feedback.back());
}

TEST_F(PinchControllerTest, NothingUnderThePointerKeepsTrackingAndTheNextSampleResolvesAgain) {
  over(tab, {100, 40});
  tree.hit = std::nullopt;
  EXPECT_EQ(closingPinch(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(controller->state(), State::tracking);
  tree.hit = tab;
  EXPECT_TRUE(send(EventPhase::changed, -0.05));
  EXPECT_EQ(controller->state(), State::claimed);
  // Cancelled while claimed: swallowed, nothing pressed.
  EXPECT_TRUE(send(EventPhase::cancelled));
  EXPECT_EQ(controller->state(), State::idle);
  // Cancelled while tracking: let go.
  tree.hit = std::nullopt;
  closingPinch();
  ASSERT_EQ(controller->state(), State::tracking);
  EXPECT_FALSE(send(EventPhase::cancelled));
  EXPECT_EQ(controller->state(), State::idle);
  EXPECT_TRUE(tree.pressed.empty());
}

TEST_F(PinchControllerTest, ABlockedStripIsSwallowedAndClosesNothing) {
  over(bareTab, {300, 40});
  EXPECT_EQ(closingPinch(), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(controller->state(), State::consumed);
  EXPECT_TRUE(send(EventPhase::ended));
  EXPECT_TRUE(tree.pressed.empty());
  EXPECT_EQ(controller->state(), State::idle);
}

TEST_F(PinchControllerTest, TurningCancellingOrEndingTheSequenceClosesNothing) {
  // The fingers turn after the claim.
  over(tab, {100, 40});
  closingPinch();
  ASSERT_EQ(controller->state(), State::claimed);
  EXPECT_TRUE(send(EventPhase::changed, 0.3));
  EXPECT_EQ(controller->state(), State::consumed);
  EXPECT_EQ(feedback.back(), std::nullopt);
  EXPECT_TRUE(send(EventPhase::ended));
  // Cancelled while claimed.
  closingPinch();
  ASSERT_EQ(controller->state(), State::claimed);
  EXPECT_TRUE(send(EventPhase::cancelled));
  EXPECT_EQ(controller->state(), State::idle);
  // endSequence while claimed keeps swallowing the rest without pressing.
  closingPinch();
  controller->endSequence();
  EXPECT_EQ(controller->state(), State::consumed);
  EXPECT_EQ(feedback.back(), std::nullopt);
  EXPECT_TRUE(send(EventPhase::changed, -0.05));
  EXPECT_TRUE(send(EventPhase::ended));
  // A gate that fails while claimed lets go of the target.
  closingPinch();
  buttons = 1;
  EXPECT_TRUE(send(EventPhase::changed, -0.05));
  EXPECT_EQ(controller->state(), State::consumed);
  buttons = 0;
  EXPECT_TRUE(send(EventPhase::ended));
  EXPECT_TRUE(tree.pressed.empty());
  // While tracking, a pinch the gesture engine took is let go.
  send(EventPhase::began);
  EXPECT_FALSE(send(EventPhase::changed, -0.05, 0, false));
  EXPECT_EQ(controller->state(), State::idle);
  // Events that are not magnify change nothing.
  Event scroll(platform::EventType::scrollWheel, pointer);
  EXPECT_FALSE(controller->handleMagnify(scroll, true));
}

}  // namespace
}  // namespace quillmere
