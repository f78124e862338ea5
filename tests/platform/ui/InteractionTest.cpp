// Input: clicks routed topmost first, button styles that see the pressed state, hover, drags in named
// spaces, scrolling, keys with focus, shortcuts, move commands, local monitors, text fields, sliders
// stepped by the arrow keys.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Accessibility.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventMonitor.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere::platform::ui {
namespace {

// Holds the virtual loop that a test's harness runs on. GoogleTest builds a new fixture for each
// test, so no pending time carries over, and a harness local to the test body is destroyed before
// the loop it refers to.
class InteractionTest : public ::testing::Test {
 protected:
  VirtualMainLoop loop;
};

TEST_F(InteractionTest, TopmostViewTakesTheClickAndHitTestingOffPassesThrough) {
  std::vector<std::string> taps;
  // Later children lie on top: the clear square covers the front one, which covers the back. Only
  // because the clear one opts out of hit testing can the front one be clicked.
  ViewHarness h(loop,
                ZStack({ColorView(Color::black()).onTapGesture([&] { taps.push_back("back"); }),
                        ColorView(Color::white()).frame(50, 50).onTapGesture([&] { taps.push_back("front"); }).accessibilityIdentifier("front"),
                        ColorView(Color::clear()).frame(50, 50).allowsHitTesting(false)}),
                HarnessOptions(Size{100, 100}));
  h.click(h.find("front"));
  // The front square is centred in 100 × 100 and spans 25 to 75, so this point meets only the
  // back.
  h.click(Point{5, 5});
  EXPECT_EQ(taps, (std::vector<std::string>{"front", "back"}));
}

TEST_F(InteractionTest, ContentShapeMakesGapsTappable) {
  int taps = 0;
  ViewHarness h(loop, HStack({Text("a"), Spacer(), Text("b")}).contentShape(Shape::rectangle()).onTapGesture([&] { ++taps; }),
                HarnessOptions(Size{200, 30}));
  // Halfway across the 200 points there is only the spacer, which draws nothing. The content shape
  // is what makes this point part of the tappable row.
  h.click(Point{100, 8});
  EXPECT_EQ(taps, 1);
}

TEST_F(InteractionTest, ButtonStyleSeesThePressedStateAndReleaseOutsideCancels) {
  int actions = 0;
  // The style writes the pressed state into the accessibility identifier, so the test can read it
  // by looking up which identifier exists.
  auto style = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    return c.label.accessibilityIdentifier(c.isPressed ? "pressed" : "idle");
  });
  ViewHarness h(loop, VStack({Button(Text("Go").frame(60, 20), [&] { ++actions; }).buttonStyle(style), Spacer()}),
                HarnessOptions(Size{100, 100}));
  // Taken before the press, because the identifier "idle" is gone while the button is held.
  const Point center = h.find("idle").frame().center();
  h.press(center);
  EXPECT_TRUE(h.has("pressed"));
  // The button is 20 high at the top of the stack and the spacer fills the rest, so this point is
  // well outside it.
  h.release(Point{90, 90});
  EXPECT_TRUE(h.has("idle"));
  EXPECT_EQ(actions, 0);
  h.click(center);
  EXPECT_EQ(actions, 1);
}

TEST_F(InteractionTest, DisabledButtonsDoNotAct) {
  int actions = 0;
  ViewHarness h(loop, Button("Save", [&] { ++actions; }).disabled(), HarnessOptions(std::nullopt));
  // The click is aimed at the button itself, so a count of 0 means the disabled state stopped the
  // action and not that the click missed.
  h.click(h.find("Save"));
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(h.find("Save").isEnabled());
}

TEST_F(InteractionTest, HoverEnterLeaveMovingBetweenCards) {
  State<std::string> hovered(std::string{});
  auto card = [&](std::string name) {
    return ColorView(Color::black()).frame(40, 40).onHover([hovered, name](bool in) {
      // A card clears the name only while it is still its own. If B's enter were heard before A's
      // leave, an unconditional clear would wipe out "B".
      if (in) hovered.set(name);
      else if (hovered.peek() == name) hovered.set("");
    }).accessibilityIdentifier(name);
  };
  // With a spacing of 0 the cards touch, so the pointer can pass from one to the other with no gap
  // between them.
  ViewHarness h(loop, HStack({card("A"), card("B")}, 0), HarnessOptions(std::nullopt));
  h.hover(h.find("A"));
  EXPECT_EQ(hovered.peek(), "A");
  h.hover(h.find("B"));
  EXPECT_EQ(hovered.peek(), "B");
  h.exitMouse();
  EXPECT_EQ(hovered.peek(), "");
}

TEST_F(InteractionTest, DragHonoursMinimumDistanceAndNamedSpace) {
  std::vector<DragValue> changes;
  std::optional<DragValue> ended;
  int taps = 0;
  ViewHarness h(loop,
                VStack({ColorView(Color::black()).frame(100, 20),
                        ColorView(Color::black()).frame(100, 100)
                            .gesture(DragGesture(5, CoordinateSpace::named("root"))
                                         .onChanged([&](const DragValue& v) { changes.push_back(v); })
                                         .onEnded([&](const DragValue& v) { ended = v; }))
                            .onTapGesture([&] { ++taps; })},
                       0)
                    .coordinateSpace("root"),
                HarnessOptions(std::nullopt));
  // The move is (2, 1), about 2.2 points, below the 5 the drag asks for, so the sequence stays a
  // tap.
  h.drag({10, 30}, {12, 31}, 2);  // under the minimum distance: a tap
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(taps, 1);
  h.drag({10, 30}, {50, 70}, 4);
  // Stops here if the drag never ended, since the next lines dereference the optional.
  ASSERT_TRUE(ended);
  // The dragged view starts 20 points down the stack, so in its own space this point would be (10,
  // 10). Getting (10, 30) shows that the values are in the space named "root".
  EXPECT_EQ(ended->startLocation, (Point{10, 30}));
  EXPECT_EQ(ended->translation, (Size{40, 40}));
  // Still the one tap from the short drag: a sequence the drag has taken does not also count as a
  // tap.
  EXPECT_EQ(taps, 1);
}

TEST_F(InteractionTest, DragOfNoMinimumDistanceChangesOnTheButtonAndEndsOnARelease) {
  std::vector<DragValue> changes;
  std::vector<DragValue> ends;
  int taps = 0;
  ViewHarness h(loop,
                ZStack({ColorView(Color::black()).frame(100, 100).onTapGesture([&] { ++taps; }),
                        ColorView(Color::clear())
                            .frame(100, 100)
                            .contentShape(Shape::rectangle())
                            .gesture(DragGesture(0)
                                         .onChanged([&](const DragValue& v) { changes.push_back(v); })
                                         .onEnded([&](const DragValue& v) { ends.push_back(v); }))}),
                HarnessOptions(std::nullopt));
  // With a minimum distance of 0 the drag starts on the press itself. The clear view can take it
  // because its content shape covers its whole frame.
  h.press(Point{20, 30});
  // The size is asserted before the first element is read.
  ASSERT_EQ(changes.size(), 1u) << "the first change comes with the button, before any movement";
  EXPECT_EQ(changes[0].startLocation, (Point{20, 30}));
  EXPECT_EQ(changes[0].location, (Point{20, 30}));
  EXPECT_TRUE(ends.empty());
  h.release(Point{20, 30});
  ASSERT_EQ(ends.size(), 1u) << "a release without movement ends the gesture";
  EXPECT_EQ(ends[0].translation, (Size{0, 0}));
  EXPECT_EQ(taps, 0) << "the gesture owns the press";
  h.drag({10, 10}, {40, 10}, 3);
  // One change came from the earlier press, whose release added none. This drag adds one for its
  // press and three for its moves: 1 + 1 + 3 = 5.
  EXPECT_EQ(changes.size(), 5u);  // the press, then each of the three moves
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].translation, (Size{30, 0}));
}

TEST_F(InteractionTest, ScrollViewScrollsAndScrollsToAnIdentifiedItem) {
  std::vector<int> rows(50);
  for (int i = 0; i < 50; ++i) rows[i] = i;
  // The reader passes its proxy to the builder, and the button's action keeps a copy, so the list
  // can be scrolled long after the builder has returned.
  View list = ScrollViewReader([&](const ScrollViewProxy& proxy) {
    return VStack({Button("Jump", [proxy] { proxy.scrollTo(Identity(40), UnitPoint::top()); }),
                   ScrollView(VStack({ForEach(rows, [](int i) { return Text("row " + std::to_string(i)).frame(100, 20).accessibilityIdentifier("r" + std::to_string(i)); })}, 0))
                       .frame(100, 100)});
  });
  ViewHarness h(loop, list, HarnessOptions(std::nullopt));
  // Before any scrolling, the first row's top is also the top of the visible area, which the jump
  // is measured against below.
  const double top = h.find("r0").frame().minY();
  // A negative vertical delta moves the content up, towards later rows.
  h.scroll(h.find("r1").frame().center(), 0, -30);
  EXPECT_EQ(h.find("r0").frame().minY(), top - 30);
  h.click(h.find("Jump"));
  // Row 40 starts 40 × 20 = 800 points into the content. The furthest scroll is 50 × 20 - 100 =
  // 900, so the row can reach the top; a row past 45 would stop short of it.
  EXPECT_EQ(h.find("r40").frame().minY(), top);
}

TEST_F(InteractionTest, TextFieldEditsSubmitsAndTabMovesFocus) {
  State<std::string> name(std::string("old"));
  State<std::string> other(std::string("kept"));
  int submits = 0;
  ViewHarness h(loop,
                VStack({TextField("Name", name.binding()).onSubmit([&] { ++submits; }).accessibilityIdentifier("name"),
                        TextField("Other", other.binding()).accessibilityIdentifier("other")}),
                HarnessOptions(Size{200, 100}));
  // A click in the middle of the field, right of its short text, puts the insertion point at its end.
  h.click(h.find("name"));
  h.type("Work");
  EXPECT_EQ(name.peek(), "oldWork");
  // This key removes the character before the insertion point.
  h.key("delete");
  EXPECT_EQ(name.peek(), "oldWor");
  // Return calls the submit action once; the text stays as it was typed.
  h.key("return");
  EXPECT_EQ(submits, 1);
  // Tab focuses the next field with its whole text selected: typing replaces it.
  h.key("tab");
  h.type("x");
  // "kept" is replaced as a whole. Had Tab only placed an insertion point, the old text would
  // still be there next to the x.
  EXPECT_EQ(other.peek(), "x");
}

// Where a click lands in a field's text is where the insertion point goes, on the first click (which
// focuses it) as on later ones.
TEST_F(InteractionTest, AClickInAFieldPutsTheInsertionPointWhereItLands) {
  State<std::string> name(std::string("abcdef"));
  ViewHarness h(loop, TextField("Name", name.binding()).frame(200, 24).accessibilityIdentifier("name"),
                HarnessOptions(Size{200, 24}));
  const Rect field = h.find("name").frame();
  // The text starts 6 points in; a point just left of the field's inset is before the first character.
  h.click(Point{field.minX() + 3, field.midY()});
  // The character goes in front of the existing text, although the same click also gave the field
  // its focus.
  h.type("X");
  EXPECT_EQ(name.peek(), "Xabcdef");
  // The field already has the focus here, and the click lands right of the short text, so the
  // insertion point moves from just after the X to the end.
  h.click(Point{field.maxX() - 4, field.midY()});
  h.type("Y");
  EXPECT_EQ(name.peek(), "XabcdefY");
  h.key("a", modifiers::command);
  h.type("Z");
  EXPECT_EQ(name.peek(), "Z") << "Select All still selects the whole text";
}

// How much two pictures differ in a band of columns (fraction of pixels, over the whole height).
double differenceInColumns(const Bitmap& a, const Bitmap& b, int from, int to) {
  // Counts the pixels in columns from `from` up to but not including `to`, in bitmap pixels and
  // not points. The height comes from the first picture, so the second has to be at least as
  // large.
  int differing = 0, total = 0;
  for (int y = 0; y < a.pixelHeight(); ++y)
    for (int x = from; x < to; ++x, ++total) {
      const RGBA p = a.pixel(x, y), q = b.pixel(x, y);
      // The differences of the three colour channels are added up, and small ones up to 0.1 are
      // ignored. Alpha takes no part.
      if (std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue) > 0.1) ++differing;
    }
  // An empty band counts as no difference, which also avoids a division by zero.
  return total ? static_cast<double>(differing) / total : 0;
}

TEST_F(InteractionTest, AFieldBeingEditedScrollsToItsInsertionPointAndOtherwiseCutsAsItsModeSays) {
  State<std::string> text(std::string{});
  State<std::string> other(std::string{});
  // The window is 120 points wide, too narrow for the name typed below, so the field has to scroll
  // while edited and cut when it is not. The bitmaps have two pixels to a point, hence the factor
  // of 2 on frame positions.
  ViewHarness h(loop,
                VStack({TextField("Name", text.binding()).truncationMode(TruncationMode::middle).accessibilityIdentifier("name"),
                        TextField("Other", other.binding()).accessibilityIdentifier("other")})
                    .background(ColorView(Color::white())),
                HarnessOptions(Size{120, 60}, 2, false));
  h.click(h.find("name"));
  h.type("A very long workspace name that runs on");
  const Bitmap before = h.render();
  h.type("WWW");
  const Bitmap after = h.render();
  // The last characters typed show at the field's right end (the line scrolled to them), not a cut.
  const int right = static_cast<int>(h.find("name").frame().maxX() * 2);
  // The band runs from 20 to 6 points short of the field's right edge. It changes only if the
  // letters just typed are visible there.
  EXPECT_GT(differenceInColumns(before, after, right - 40, right - 12), 0.02) << "the end of the line is not in view";
  // Up moves the insertion point to the start of the text, and the view of the line has to follow
  // it.
  h.key("up");
  const Bitmap atStart = h.render();
  EXPECT_GT(differenceInColumns(after, atStart, 12, 40), 0.02) << "moving to the start scrolls back";

  // Not being edited: cut in the middle, so the end of the name shows.
  h.click(h.find("other"));
  // The text still ends in WWW here. The next one has the same start and another ending, so
  // comparing the two pictures shows which end of the name survives the cut.
  const Bitmap endsInW = h.render();
  text.set("A very long workspace name that runs on and ends in iii");
  const Bitmap endsInI = h.render();
  EXPECT_GT(differenceInColumns(endsInW, endsInI, right - 40, right - 12), 0.02) << "cut at the tail, not in the middle";
  // The same beginning has to give the same pixels. Together with the check before, this places
  // the cut between the two ends.
  EXPECT_LT(differenceInColumns(endsInW, endsInI, 12, 40), 0.01) << "the start stays";
}

// A plain field sized by a hidden copy of its text (a name that grows as it is typed) shows the whole
// name while it is edited: its text starts at its edge, so nothing scrolls out of view.
TEST_F(InteractionTest, APlainFieldAsWideAsItsTextShowsAllOfItWhileEdited) {
  // The hidden text is what sets the width, and the field is laid over it. Both use the same
  // state, so each typed character widens the copy and with it the field.
  struct GrowingName {
    State<std::string> name;
    View body(BodyContext&) const {
      return Text(name.get()).lineLimit(1).padding(Edges::trailing, 2).hidden().overlay(
          TextField("Name", name.binding(), TextFieldOptions({}, false)).accessibilityIdentifier("name"), Alignment::leading());
    }
  };
  State<std::string> name(std::string("Work"));
  ViewHarness h(loop, View(GrowingName{name}).background(ColorView(Color::white())), HarnessOptions(Size{240, 30}, 2, false));
  const Rect field = h.find("name").frame();
  // One point inside the right edge is past the last letter, so typing continues after "Work".
  h.click(Point{field.maxX() - 1, field.midY()});
  h.type("shop Desk");
  ASSERT_EQ(name.peek(), "Workshop Desk");
  // Read again after typing, since the field is now wider than the frame taken before the click.
  const Rect grown = h.find("name").frame();
  const Bitmap atEnd = h.render();
  // Moves the insertion point to the other end. If part of the text had been scrolled out of view,
  // the whole line would shift between the two pictures.
  h.key("up");
  const Bitmap atStart = h.render();
  // Only the insertion point moved: the text lies still inside the field.
  EXPECT_LT(differenceInColumns(atEnd, atStart, static_cast<int>(grown.minX() * 2) + 4, static_cast<int>(grown.maxX() * 2) - 8), 0.005);
}

TEST_F(InteractionTest, FocusStateMovesFocusBothWays) {
  struct Fields {
    View body(BodyContext& ctx) const {
      // The focus state holds an optional value: it is empty while neither field has the focus,
      // and otherwise holds the number given to the focused field.
      auto focus = ctx.focusState<int>();
      auto a = ctx.state(std::string{});
      auto b = ctx.state(std::string{});
      return VStack({TextField("A", a.binding()).focused(focus, 1), TextField("B", b.binding()).focused(focus, 2),
                     Text(focus.get() ? std::to_string(*focus.get()) : "none").accessibilityIdentifier("focus"),
                     Button("Second", [focus] { focus.set(2); })});
    }
  };
  ViewHarness h(loop, Fields{}, HarnessOptions(Size{200, 200}));
  EXPECT_EQ(h.find("focus").text(), "none");
  // From view to state: the click focuses the field, and the state then reads the number tied to
  // it.
  h.click(h.find("A"));
  EXPECT_EQ(h.find("focus").text(), "1");
  // From state to view: the action only sets the value to 2, and the focus has to move to the
  // second field because of it.
  h.click(h.find("Second"));
  EXPECT_EQ(h.find("focus").text(), "2");
  h.type("z");
  EXPECT_EQ(h.findAll("B").size(), 1u);
}

// A focused, hovered chip whose clear overlay comes and goes with its focus: a change that adds or takes
// away the overlay inside an animation rebuilds the chip while the old one fades out. The host settles
// within a few passes; the leaving chip never takes the focus back from the new one.
TEST_F(InteractionTest, FocusedHoveredViewWithAFocusDependentOverlaySettles) {
  // Hover, focus and the overlay feed into one another: the body reads both states to decide on
  // the overlay, and adding or removing the overlay rebuilds the view that reports them.
  struct Chip {
    State<bool> canClear;
    View body(BodyContext& ctx) const {
      auto focus = ctx.focusState<bool>();
      auto hovered = ctx.state(false);
      View chip = Button(Text("chip").frame(120, 24), [] {}).focusable().focused(focus).accessibilityIdentifier("chip");
      // With canClear false there is never an overlay. With it true, either the hover or the focus
      // is enough to show one.
      if (canClear.get() && (hovered.get() || focus.get()))
        chip = chip.overlay(Text("x").accessibilityIdentifier("clear"), Alignment::trailing());
      return chip.frame(120, 24).onHover([hovered](bool inside) { hovered.set(inside); });
    }
  };
  State<bool> canClear(false);
  ViewHarness h(loop, Chip{canClear}, HarnessOptions(Size{200, 60}));
  // After this click both conditions for the overlay hold, so from here on canClear alone decides
  // whether it shows.
  h.click(h.find("chip"));  // focused, and the pointer rests on it
  ASSERT_NE(h.host().focusedNode(), nullptr);
  // Adds the overlay, removes it and adds it again, so both directions of the change are covered.
  for (const bool on : {true, false, true}) {
    // The change is made inside an animation so that the replaced chip stays in the tree for a
    // while, next to the new one.
    withAnimation(Animation::easeOut(0.2), [&] { canClear.set(on); });
    const uint64_t before = h.host().passId();
    h.host().updateIfNeeded();
    // The pass counter is compared around a single update. A chip and its replacement taking the
    // focus from each other would keep asking for passes and go over this bound.
    ASSERT_LE(h.host().passId() - before, 6u) << "the update cycles with canClear " << on;
    ASSERT_FALSE(h.host().needsUpdate());
    // Lets the fade run to its end, so the checks below see the state after the old chip has left.
    h.settle();
    EXPECT_EQ(h.has("clear"), on);
    Node* focused = h.host().focusedNode();
    ASSERT_NE(focused, nullptr) << "the chip keeps the focus";
    // Walks up to the root, because the mark of a leaving view may be on an ancestor and not on
    // the focused node itself.
    for (Node* n = focused; n; n = n->parent()) EXPECT_FALSE(n->isRemoving()) << "the focus is on the chip that stays";
  }
}

TEST_F(InteractionTest, ShortcutsDefaultCancelAndCommand) {
  std::vector<std::string> log;
  // Nothing is clicked or focused first: the shortcuts have to work from the window alone.
  ViewHarness h(loop,
                HStack({Button("Cancel", [&] { log.push_back("cancel"); }).keyboardShortcut(KeyboardShortcut::cancelAction()),
                        Button("OK", [&] { log.push_back("ok"); }).keyboardShortcut(KeyboardShortcut::defaultAction()),
                        Button("Dup", [&] { log.push_back("dup"); }).keyboardShortcut(KeyEquivalent{"d"})}),
                HarnessOptions(std::nullopt));
  h.key("return");
  h.key("escape");
  h.key("d", modifiers::command);
  // A plain d does nothing. A shortcut made from a key alone expects Command, so "dup" appears
  // once in the log for the two presses.
  h.key("d");
  // The order is that of the keys pressed, not that of the buttons in the row.
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel", "dup"}));
}

TEST_F(InteractionTest, KeyPressesPhasesRepeatsAndMoveCommandsNeedFocus) {
  std::vector<std::string> log;
  ViewHarness h(loop,
                Text("grid").focusable().onMoveCommand([&](MoveDirection d) { log.push_back(d == MoveDirection::left ? "left" : "other"); })
                    .onKeyPress(kKeyDown | kKeyRepeat | kKeyUp, [&](const KeyPress& k) {
                      // Ignoring the other keys lets them travel on. Without this the left arrow
                      // might never reach the move command on the same view.
                      if (k.key.character != "x") return KeyPress::Result::ignored;
                      log.push_back(k.phase == kKeyDown ? "down" : k.phase == kKeyRepeat ? "repeat" : "up");
                      return KeyPress::Result::handled;
                    }),
                HarnessOptions(std::nullopt));
  // Nothing has the focus yet, so neither handler hears this key.
  h.key("left");
  EXPECT_TRUE(log.empty());
  h.click(h.find("grid"));
  h.key("left");
  h.keyEvent(KeyEvent::named("x"));
  // The last argument marks the event as a repeat of a held key, which arrives as its own phase
  // and not as a second key down.
  h.keyEvent(KeyEvent::named("x", 0, true));
  h.keyUp("x");
  EXPECT_EQ(log, (std::vector<std::string>{"left", "down", "repeat", "up"}));
}

TEST_F(InteractionTest, LocalKeyMonitorsSeeKeysBeforeFocusAndCanSwallowThem) {
  State<std::string> text(std::string{});
  std::vector<std::string> seen;
  ViewHarness h(loop, TextField("T", text.binding()), HarnessOptions(Size{100, 30}));
  h.click(h.find("T"));
  // The handler refers to `seen`, which is declared earlier and so destroyed after the
  // subscription. The returned subscription is kept in a local for the length of the test.
  Subscription monitor = LocalEventMonitors::shared().addKeyMonitor(kKeyDownMask, [&](const KeyEvent& e) -> std::optional<KeyEvent> {
    seen.push_back(e.characters);
    // Returning no event swallows the key; returning the event passes it on to the focused field.
    if (e.characters == "q") return std::nullopt;
    return e;
  });
  h.type("aq");
  EXPECT_EQ(text.peek(), "a");
  // Both keys were seen, though only the a reached the text: the monitor runs before the field.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "q"}));
}

TEST_F(InteractionTest, TooltipShowsAfterTheHoverRests) {
  ViewHarness h(loop, Text("icon").help("Full text").accessibilityIdentifier("i"), HarnessOptions(std::nullopt));
  h.hover(h.find("i"));
  EXPECT_FALSE(h.host().tooltip());
  // Moves the virtual clock, so the test does not wait a real second.
  h.advance(1.0);
  EXPECT_EQ(h.host().tooltip(), std::optional<std::string>("Full text"));
}

TEST_F(InteractionTest, ATooltipWorkedOutWhenReadIsAskedForOnlyOnceTheViewIsHovered) {
  int asked = 0;
  // The comma expression counts the call and then yields the text, which makes every lookup
  // visible to the test.
  ViewHarness h(loop, Text("icon").help([&] { return ++asked, std::string("Looked up"); }).accessibilityIdentifier("i"),
                HarnessOptions(std::nullopt));
  // Building and showing the view must not ask for the text, which may be costly to work out.
  EXPECT_EQ(asked, 0);
  h.hover(h.find("i"));
  // The text is asked for as soon as the hover starts, before the tooltip shows. How often it is
  // asked for is left open.
  EXPECT_GT(asked, 0);
  EXPECT_FALSE(h.host().tooltip());
  h.advance(1.0);
  EXPECT_EQ(h.host().tooltip(), std::optional<std::string>("Looked up"));
}

TEST_F(InteractionTest, DragAndDropCarriesATypedPayload) {
  std::optional<int> dropped;
  bool targeted = false;
  ViewHarness h(loop,
                HStack({Text("source").frame(50, 50).draggable<int>([] { return 42; }).accessibilityIdentifier("s"),
                        ColorView(Color::black()).frame(50, 50).dropDestination<int>(
                            [&](const int& v, Point) { dropped = v; return true; }, [&](bool t) { targeted = t; })
                            .accessibilityIdentifier("d")}),
                HarnessOptions(std::nullopt));
  // The drag goes from the centre of one square to the centre of the other, in five moves, so it
  // passes the source's edge and enters the destination before the release.
  h.drag(h.find("s").frame().center(), h.find("d").frame().center(), 5);
  EXPECT_EQ(dropped, 42);
  // Once the drop is over the destination must no longer count as targeted, or a highlight driven
  // by this flag would stay on.
  EXPECT_FALSE(targeted);
}

TEST_F(InteractionTest, DragAndDropOfNamedContentReachesOnlyThatContentType) {
  std::optional<std::string> dropped;
  bool otherTypeCalled = false;
  ViewHarness h(loop,
                HStack({Text("source").frame(50, 50).draggable("com.example.card", [] { return std::string("{\"n\":1}"); })
                            .accessibilityIdentifier("s"),
                        ColorView(Color::black()).frame(50, 50).dropDestination(
                            "com.example.card", [&](const std::string& data, Point) { dropped = data; return true; })
                            .accessibilityIdentifier("d"),
                        ColorView(Color::white()).frame(50, 50).dropDestination(
                            "com.example.other", [&](const std::string&, Point) { otherTypeCalled = true; return true; })
                            .accessibilityIdentifier("o")}),
                HarnessOptions(std::nullopt));
  // The drop lands on a view that accepts drops, but of another content type, so its handler must
  // stay silent.
  h.drag(h.find("s").frame().center(), h.find("o").frame().center(), 5);
  EXPECT_FALSE(otherTypeCalled);
  h.drag(h.find("s").frame().center(), h.find("d").frame().center(), 5);
  // The same source dropped on the matching type delivers its string unchanged.
  EXPECT_EQ(dropped, std::optional<std::string>("{\"n\":1}"));
}

TEST_F(InteractionTest, TogglePickerAndSlider) {
  State<bool> on(false);
  State<Identity> mode(Identity("a"));
  State<double> level(0);
  ViewHarness h(loop,
                VStack({Toggle("Shadows", on.binding()),
                        Picker("Mode", mode.binding(), {{"a", "Alpha", ""}, {"b", "Beta", ""}}, PickerStyle::segmented),
                        Slider(level.binding(), SliderOptions(0, 10, 1)).frame(116, 20).accessibilityIdentifier("slider")}),
                HarnessOptions(std::nullopt));
  h.click(h.find("Shadows"));
  // On failure the view tree and the toggle's frame are printed, which shows whether the click
  // missed.
  EXPECT_TRUE(on.peek()) << h.dumpTree() << h.find("Shadows").frame();
  h.click(h.find("Beta"));
  EXPECT_EQ(mode.peek(), Identity("b"));
  const Rect s = h.find("slider").frame();
  // The knob's centre starts 8 points in and runs over 116 - 16 = 100 points for the range 0 to
  // 10. Moving 50 points therefore gives 5.
  h.drag({s.minX() + 8, s.midY()}, {s.minX() + 8 + 50, s.midY()}, 3);  // half the 100-point track
  EXPECT_EQ(level.peek(), 5);
}

// Assistive technology steps a slider: one step per action, clamped at the ends, a tenth of the range
// when the slider has no step; the editing callback brackets each step.
TEST_F(InteractionTest, SliderStepsThroughItsAccessibilityActions) {
  // Each case gives the step, the starting value, the action and the value expected after it. An
  // absent step means a tenth of the range, so 2 becomes 3 on a range of 10.
  struct Case {
    std::optional<double> step;
    double start;
    const char* action;
    double expected;
  } cases[] = {
      {1, 5, "AXIncrement", 6},   {1, 5, "AXDecrement", 4},    {1, 10, "AXIncrement", 10},
      {1, 0, "AXDecrement", 0},   {std::nullopt, 2, "AXIncrement", 3}, {0.25, 9.9, "AXIncrement", 10},
  };
  for (const Case& c : cases) {
    State<double> level(c.start);
    std::vector<bool> editing;
    ViewHarness h(loop,
                  Slider(level.binding(), SliderOptions(0, 10, c.step, [&](bool e) { editing.push_back(e); }))
                      .frame(116, 20)
                      .accessibilityIdentifier("slider"),
                  HarnessOptions(std::nullopt));
    const AXElement tree = h.accessibility();
    // The lookup returns a pointer, so the tree is held in a local for as long as the element is
    // used.
    const AXElement* slider = tree.find("slider");
    ASSERT_NE(slider, nullptr);
    // The action reports success even at the end of the range, where the value cannot move any
    // further.
    EXPECT_TRUE(slider->perform(c.action)) << c.action;
    h.settle();
    // The clamped case: 9.9 + 0.25 would be 10.15, which is cut to the upper end, 10.
    EXPECT_DOUBLE_EQ(level.peek(), c.expected) << c.action << " from " << c.start;
    // A step that changes nothing, such as an increment at 10, must not call the editing callback
    // at all.
    if (c.expected != c.start) EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    else EXPECT_TRUE(editing.empty());
  }
}

// A click gives a slider the focus, and then the arrow keys step it: Left and Down down, Right and Up
// up, by its step or a twentieth of its range without one, clamped at the ends. Before the click, or
// with Command, the keys leave it alone. The events are the hardware's, in a window on the desktop.
TEST(SliderKeysTest, AClickedSliderStepsByTheArrowKeys) {
  // One row is one slider. Each entry in `values` belongs to the key at the same index in `keys`,
  // so the two lists need the same length.
  struct Case {
    std::optional<double> step;
    double clickedAt;  // the value under the click
    std::vector<std::string> keys;
    std::vector<double> values;  // after each key
  } cases[] = {
      {1, 5, {"right", "up", "left", "down", "down"}, {6, 7, 6, 5, 4}},
      {std::nullopt, 4, {"right", "up", "left", "down"}, {4.5, 5, 4.5, 4}},
      {2, 10, {"up", "right", "down"}, {10, 10, 8}},
      {std::nullopt, 0, {"left", "down", "up"}, {0, 0, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step.value_or(0) << " from " << c.clickedAt);
    // The starting value always differs from the one clicked, so the click has to change it: 3 for
    // the case clicked at 0, and 0 for the others.
    State<double> level(c.clickedAt == 0 ? 3 : 0);
    std::vector<bool> editing;
    testing::WindowedView w(Slider(level.binding(), SliderOptions(0, 10, c.step, [&](bool e) { editing.push_back(e); }))
                                .frame(116, 20)
                                .accessibilityIdentifier("slider")
                                .padding(20),
                            Size{156, 60});
    const double before = level.peek();
    // Sent before any click, so the slider has no focus and the key must not reach it.
    w.key("right");
    EXPECT_EQ(level.peek(), before) << "a slider never clicked takes no keys";
    const Rect frame = w.harness().find("slider").frame();
    // Each unit of value is 10 points of track, after the 8 points of inset. A value of 5 is
    // clicked 58 points in.
    w.click(Point{frame.minX() + 8 + c.clickedAt * 10, frame.midY()});  // the knob's centre runs over 100 points
    ASSERT_DOUBLE_EQ(level.peek(), c.clickedAt);
    w.key("right", modifiers::command);
    EXPECT_DOUBLE_EQ(level.peek(), c.clickedAt) << "Command with an arrow is not a step";
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // Cleared for each key, so the callbacks checked below belong to this key alone.
      editing.clear();
      const double was = level.peek();
      w.key(c.keys[i]);
      // Without a step a key moves a twentieth of the range, 10 / 20 = 0.5, so 4 becomes 4.5. With
      // a step of 2, Down takes 10 to 8.
      EXPECT_DOUBLE_EQ(level.peek(), c.values[i]) << c.keys[i] << " after " << i << " keys";
      // The callback brackets a key only if the value moved. Up at 10 leaves it at 10, so no calls
      // are expected.
      const std::vector<bool> bracketed = c.values[i] == was ? std::vector<bool>{} : std::vector<bool>{true, false};
      EXPECT_EQ(editing, bracketed) << c.keys[i];
    }
  }
}

// Tab passes a slider by: it goes from text field to text field, and from a clicked slider to the field
// after it.
TEST(SliderKeysTest, TabPassesASliderBy) {
  State<std::string> first(""), second("");
  State<double> level(5);
  testing::WindowedView w(VStack({TextField("First", first.binding()).frame(120, 22).accessibilityIdentifier("first"),
                                  Slider(level.binding(), SliderOptions(0, 10, 1)).frame(116, 20).accessibilityIdentifier("slider"),
                                  TextField("Second", second.binding()).frame(120, 22).accessibilityIdentifier("second")})
                              .padding(20),
                          Size{180, 140});
  // A field that Tab reaches selects its whole text, which the next key replaces.
  auto typed = [&] { return first.peek() + "|" + second.peek(); };
  w.click(w.harness().find("first"));
  w.key("a");
  w.key("tab");
  w.key("b");
  EXPECT_EQ(typed(), "a|b");
  // From the last field Tab wraps round to the first, whose "a" is selected and then replaced by
  // the c.
  w.key("tab");
  w.key("c");
  EXPECT_EQ(typed(), "c|b");
  w.click(w.harness().find("slider"));
  // The click lands on the middle of the slider, 58 points in, which is 5 already. The value is
  // therefore unchanged, and any later change would have to come from a key.
  ASSERT_DOUBLE_EQ(level.peek(), 5);
  w.key("tab");
  w.key("d");
  // The arrow tells where the focus is: on the slider it would have stepped the value to 6.
  w.key("right");
  EXPECT_EQ(typed(), "c|d");
  EXPECT_DOUBLE_EQ(level.peek(), 5) << "the arrow went to the text field Tab reached";
  // Going backwards from the second field, the slider lies in between and is skipped, so the e
  // replaces the c in the first field.
  w.key("tab", modifiers::shift);
  w.key("e");
  EXPECT_EQ(typed(), "e|d") << "Shift-Tab passes the slider by too";
}

}  // namespace
}  // namespace quillmere::platform::ui
