// Which gesture takes a mouse sequence when several lie along the hit chain: one row per precedence rule,
// each a view, the simulated user's press, moves and release, and what acted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere::platform::ui {
namespace {

using Log = std::vector<std::string>;

View area() { return ColorView(Color::black()).frame(100, 100); }
View button(Log& log, View label) { return Button(std::move(label), [&log] { log.push_back("button"); }).buttonStyle(plainButtonStyle()); }
DragGesture drag(Log& log, double distance, std::string name) {
  return DragGesture(distance).onEnded([&log, name](const DragValue&) { log.push_back(name); });
}
std::function<void()> note(Log& log, std::string name) {
  return [&log, name] { log.push_back(name); };
}

struct Row {
  const char* rule;
  std::function<View(Log&)> view;
  Point press;
  Point release;  // a release elsewhere than the press moves there in four steps
  Log acted;
};

TEST(GestureArbitrationTest, TheGestureThatTakesASequence) {
  const Point centre{50, 50};
  const std::vector<Row> rows = {
      {"a tap inside a button takes the click", [](Log& l) { return button(l, area().onTapGesture(note(l, "tap"))); },
       centre, centre, {"tap"}},
      {"a button inside a tap takes the click", [](Log& l) { return button(l, area()).onTapGesture(note(l, "tap")); },
       centre, centre, {"button"}},
      {"the innermost of two taps takes the click",
       [](Log& l) { return area().onTapGesture(note(l, "inner")).onTapGesture(note(l, "outer")); }, centre, centre, {"inner"}},
      {"a disabled button leaves the click to the tap around it",
       [](Log& l) { return button(l, area()).disabled().onTapGesture(note(l, "tap")); }, centre, centre, {"tap"}},
      {"a disabled tap leaves the click to the button around it",
       [](Log& l) { return button(l, area().onTapGesture(note(l, "tap")).disabled()); }, centre, centre, {"button"}},
      {"a release outside the tapped view is no tap", [](Log& l) { return area().onTapGesture(note(l, "tap")); },
       centre, Point{150, 150}, {}},
      {"a drag around a button takes over once past its distance",
       [](Log& l) { return button(l, area()).gesture(drag(l, 10, "drag")); }, centre, Point{80, 50}, {"drag"}},
      {"a drag around a button short of its distance leaves the click to the button",
       [](Log& l) { return button(l, area()).gesture(drag(l, 10, "drag")); }, centre, Point{54, 50}, {"button"}},
      {"a drag inside a button keeps the button from acting",
       [](Log& l) { return button(l, area().gesture(drag(l, 10, "drag"))); }, centre, Point{54, 50}, {}},
      {"of two drags past their distance the inner one takes over",
       [](Log& l) { return area().gesture(drag(l, 5, "inner")).gesture(drag(l, 5, "outer")); }, centre, Point{90, 50}, {"inner"}},
      {"the outer drag takes over while the inner one is short of its distance",
       [](Log& l) { return area().gesture(drag(l, 20, "inner")).gesture(drag(l, 5, "outer")); }, centre, Point{90, 50}, {"outer"}},
      {"a draggable around a button takes over and the button does not act",
       [](Log& l) { return button(l, area()).draggable<int>([] { return 1; }); }, centre, Point{70, 50}, {}},
      {"a slider inside a tap owns the press",
       [](Log& l) {
         return Slider(Binding<double>::constant(0), SliderOptions(0, 1, std::nullopt, [&l](bool editing) {
                  if (editing) l.push_back("slider");
                }))
             .frame(100, 20)
             .onTapGesture(note(l, "tap"));
       },
       Point{50, 10}, Point{50, 10}, {"slider"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Log log;
    testing::WindowedView w(VStack({row.view(log), Spacer()}).frame(200, 200, Alignment::topLeading()), Size{200, 200});
    const Point at = row.press;
    w.press(at);
    for (int i = 1; i <= 4; ++i)
      w.dragTo({at.x + (row.release.x - at.x) * i / 4, at.y + (row.release.y - at.y) * i / 4});
    w.release(row.release);
    EXPECT_EQ(log, row.acted);
  }
}

// The button holding a press shows pressed while the pointer is inside it, and no longer once a drag
// around it takes the sequence over.
TEST(GestureArbitrationTest, TheButtonHeldShowsPressedUntilADragTakesOver) {
  Log log;
  auto look = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    return c.label.accessibilityIdentifier(c.isPressed ? "pressed" : "idle");
  });
  testing::WindowedView w(VStack({Button(area(), note(log, "button")).buttonStyle(look).gesture(drag(log, 30, "drag")), Spacer()})
                              .frame(200, 200, Alignment::topLeading()),
                          Size{200, 200});
  ViewHarness& h = w.harness();
  w.press({50, 80});
  EXPECT_TRUE(h.has("pressed"));
  w.dragTo({50, 105});  // out of the button, short of the drag's distance
  EXPECT_TRUE(h.has("idle"));
  w.dragTo({50, 90});
  EXPECT_TRUE(h.has("pressed"));
  w.dragTo({50, 20});  // inside, past the drag's distance
  EXPECT_TRUE(h.has("idle"));
  w.release({50, 50});
  EXPECT_EQ(log, Log{"drag"});
}

// Every hover gesture under the pointer takes part: those left hear first, innermost first, then those
// the pointer is in, outermost first; a continuous one hears where the pointer is at each move.
TEST(GestureArbitrationTest, HoverGesturesAllTakePartLeavesFirst) {
  Log log;
  auto card = [&log](std::string name) {
    return ColorView(Color::black()).frame(50, 50).onHover([&log, name](bool in) { log.push_back(name + (in ? " in" : " out")); });
  };
  testing::WindowedView w(
      VStack({HStack({card("A"), card("B")}, 0)
                  .onHover([&log](bool in) { log.push_back(in ? "outer in" : "outer out"); })
                  .onContinuousHover(CoordinateSpace::local(),
                                     [&log](const HoverPhase& p) {
                                       log.push_back(p.active ? "at " + std::to_string(int(p.location.x)) : "gone");
                                     }),
              Spacer()})
          .frame(200, 200, Alignment::topLeading()),
      Size{200, 200});
  w.moveMouse({150, 150});
  w.moveMouse({25, 25});
  w.moveMouse({75, 25});
  w.moveMouse({150, 150});
  EXPECT_EQ(log, (Log{"at 25", "outer in", "A in", "A out", "at 75", "B in", "B out", "outer out", "gone"}));
}

}  // namespace
}  // namespace quillmere::platform::ui
