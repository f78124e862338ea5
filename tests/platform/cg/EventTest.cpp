/*
 * Checks the plain values the event code hands around: Event with its numbered fields and named
 * reads, the key name table, and WindowValue. Events are built directly or through the keyboard,
 * mouse, trackpadScroll and wheelStep factories, then read back both as raw fields and through
 * accessors, and the two views must agree. Each test builds its own values, so their order does
 * not matter.
 */
#include "platform/cg/Event.h"

#include <gtest/gtest.h>

#include "platform/cg/KeyCodes.h"
#include "platform/cg/WindowList.h"

namespace quillmere::platform {
namespace {

TEST(Event, FieldsReadBackByNumberInBothForms) {
  Event e(EventType::scrollWheel, {10, 20});
  EXPECT_EQ(e.integerField(EventField::scrollWheelEventDeltaAxis1), 0);  // unset reads 0
  e.setIntegerField(EventField::scrollWheelEventIsContinuous, 1);
  e.setDoubleField(EventField::scrollWheelEventPointDeltaAxis1, -2.75);
  // The value needs 63 bits and a double holds 53, so storing it as a double would round the low
  // digits 1234 to 1400.
  e.setIntegerField(EventField::eventSourceUserData, INT64_C(0x7fffffffffff1234));
  EXPECT_EQ(e.integerField(EventField::scrollWheelEventIsContinuous), 1);
  EXPECT_DOUBLE_EQ(e.doubleField(EventField::scrollWheelEventIsContinuous), 1.0);
  EXPECT_DOUBLE_EQ(e.doubleField(EventField::scrollWheelEventPointDeltaAxis1), -2.75);
  // The integer read drops the fraction toward zero: -2.75 gives -2, where rounding down would
  // give -3.
  EXPECT_EQ(e.integerField(EventField::scrollWheelEventPointDeltaAxis1), -2);
  // 64-bit user data survives exactly (programs tag their own posted events with it).
  EXPECT_EQ(e.integerField(EventField::eventSourceUserData), INT64_C(0x7fffffffffff1234));
  Event copy = e;
  EXPECT_EQ(copy, e);
  copy.setDoubleField(EventField::scrollWheelEventPointDeltaAxis1, 1e300);  // saturates, no overflow
  EXPECT_EQ(copy.integerField(EventField::scrollWheelEventPointDeltaAxis1), INT64_MAX);
}

TEST(Event, MasksHaveOneBitPerTypeAndNoneForThePseudoTypes) {
  EXPECT_EQ(eventMaskBit(EventType::keyDown), EventMask{1} << 10);
  EXPECT_EQ(eventMaskBit(EventType::tapDisabledByTimeout), 0u);
  EXPECT_EQ(eventMaskBit(EventType::tapDisabledByUserInput), 0u);
  // The button types are numbered 1 and 2, so their mask has bits 1 and 2 set, which is 0b110.
  EXPECT_EQ(eventMask({EventType::leftMouseDown, EventType::leftMouseUp}), EventMask{0b110});
}

TEST(Event, KeyboardAndMouseEventsCarryTheirFields) {
  Event down = Event::keyboard(KeyCode::leftArrow, true, EventFlags::command | EventFlags::function);
  EXPECT_EQ(down.type, EventType::keyDown);
  EXPECT_EQ(down.keyCode(), 123);
  // The function flag was passed in as well, but modifierFlags() leaves it out, so a shortcut on
  // an arrow key compares equal to plain command.
  EXPECT_EQ(down.modifierFlags(), EventFlags::command);
  EXPECT_TRUE(down.isKeyEvent());
  Event click = Event::mouse(EventType::rightMouseDown, {5, 6}, MouseButton::right);
  EXPECT_EQ(click.buttonNumber(), 1);
  EXPECT_EQ(click.integerField(EventField::mouseEventClickState), 1);
  EXPECT_TRUE(click.isMouseEvent());
}

TEST(Event, TrackpadScrollsAndWheelStepsCarryBothReads) {
  Event scroll = Event::trackpadScroll({10, 20}, -4.5, 30, EventPhase::changed, EventPhase::none, true);
  EXPECT_EQ(scroll.type, EventType::scrollWheel);
  EXPECT_TRUE(scroll.isContinuousScroll());
  EXPECT_EQ(scroll.scrollingDeltaX, -4.5);
  EXPECT_EQ(scroll.scrollingDeltaY, 30);
  // Axis 1 is the vertical one and axis 2 the horizontal one, the reverse of the x, y order in
  // which the factory takes its deltas.
  EXPECT_EQ(scroll.doubleField(EventField::scrollWheelEventPointDeltaAxis1), 30);
  EXPECT_EQ(scroll.doubleField(EventField::scrollWheelEventPointDeltaAxis2), -4.5);
  // The 30 points read as 3 lines, though no line count was passed in.
  EXPECT_EQ(scroll.lineDeltaY(), 3);
  EXPECT_EQ(scroll.phase, EventPhase::changed);
  EXPECT_TRUE(scroll.directionInvertedFromDevice);

  Event wheel = Event::wheelStep({0, 0}, -2);
  EXPECT_FALSE(wheel.isContinuousScroll());
  EXPECT_EQ(wheel.lineDeltaY(), -2);
  EXPECT_EQ(wheel.fixedPointDeltaY(), -2);
  EXPECT_EQ(wheel.scrollCount(), 1);
  EXPECT_EQ(wheel.phase, EventPhase::none);

  Event move(EventType::mouseMoved, {0, 0});
  move.setIntegerField(EventField::mouseEventSubtype, EventSubtype::touch);
  move.setDoubleField(EventField::mouseEventDeltaX, 2.5);
  EXPECT_EQ(move.subtype(), EventSubtype::touch);
  EXPECT_EQ(move.pointerDeltaX(), 2.5);
  // The gesture reads take part in equality, so a copy that crosses threads is the same event.
  Event pinch(EventType::magnify, {0, 0});
  pinch.magnification = 0.1;
  Event other = pinch;
  other.magnification = 0.2;
  EXPECT_NE(pinch, other);
}

TEST(KeyCodes, NamesMapToTheSystemsVirtualKeyCodes) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"a", 0},        {"s", 1},      {"q", 12},      {"0", 29},       {"5", 23},     {"9", 25},
      {"=", 24},       {"-", 27},     {"return", 36}, {"tab", 48},     {"space", 49}, {"delete", 51},
      {"escape", 53},  {"f1", 122},   {"f4", 118},    {"f12", 111},    {"f13", 105},  {"f17", 64},
      {"f20", 90},     {"left", 123}, {"right", 124}, {"down", 125},   {"up", 126},   {"forwarddelete", 117},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(keyCodeForName(name), code) << name;
    // The reverse lookup is checked with the same rows, so a second name for one of these codes
    // must not replace the name listed here.
    EXPECT_EQ(keyNameForCode(code), name) << code;
  }
  // Names are case-sensitive, function keys stop at f20, and neither the alias "enter" nor a
  // modifier is a key name.
  for (const char* bad : {"", "A", "f0", "f21", "enter", "cmd"}) EXPECT_FALSE(keyCodeForName(bad)) << bad;
  EXPECT_EQ(intrinsicKeyFlags(KeyCode::leftArrow), EventFlags::numericPad | EventFlags::function);
  EXPECT_EQ(intrinsicKeyFlags(KeyCode::f5), EventFlags::function);
  EXPECT_EQ(intrinsicKeyFlags(KeyCode::a), 0u);
}

TEST(WindowValue, TypedReadsAnswerOnlyForTheirKind) {
  EXPECT_EQ(WindowValue(int64_t{7}).integer(), 7);
  EXPECT_EQ(WindowValue(7.0).integer(), 7);
  // A double reads as an integer only if nothing is lost: 7.0 gives 7, while 7.5 gives no value
  // instead of 7.
  EXPECT_FALSE(WindowValue(7.5).integer());
  EXPECT_FALSE(WindowValue(std::nan("")).integer());
  // Out of range also gives no value here, unlike Event's integer read, which saturates.
  EXPECT_FALSE(WindowValue(1e300).integer());
  EXPECT_DOUBLE_EQ(*WindowValue(3).number(), 3.0);
  EXPECT_FALSE(WindowValue("x").number());
  EXPECT_FALSE(WindowValue(1).boolean());
  EXPECT_EQ(WindowValue(true).boolean(), true);
  EXPECT_EQ(*WindowValue("Dock").text(), "Dock");
  EXPECT_EQ(WindowValue(WindowValue::Dictionary{{"X", 1}}).dictionary()->at("X"), 1.0);
}

}  // namespace
}  // namespace quillmere::platform
