// A window's one responder, moved by the user's clicks and Tab through the window server: declarative
// fields and a platform field represented among them take the keys in turn, the one that leaves resigns,
// and typing reaches the one that holds them.
#include <gtest/gtest.h>

#include "platform/cg/Event.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere::platform::ui {
namespace {

// A platform field that takes typing while it holds the keys and passes Tab up its chain.
class Field final : public PlatformView {
 public:
  explicit Field(Rect frame) : PlatformView(frame) {}
  bool acceptsFirstResponder() const override { return true; }
  bool becomeFirstResponder() override {
    editing = true;
    return true;
  }
  bool resignFirstResponder() override {
    editing = false;
    return true;
  }
  void keyDown(const KeyEvent& e) override {
    if (e.keyCode == KeyCode::tab) return PlatformView::keyDown(e);
    typed += e.characters;
  }
  bool editing{false};
  std::string typed;
};

// Its subviews' frames y down, as the platform's forms lay them out.
class Flipped final : public PlatformView {
 public:
  using PlatformView::PlatformView;
  bool isFlipped() const override { return true; }
};

class ResponderTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  ResponderTest() { sim.ownApplication().activate(true); }
  // At 100,100: the field A (0-22), a represented view with a label-like view (22-42) over the platform
  // field (52-72), and the field B (82-104).
  std::unique_ptr<Window> window() {
    auto w = std::make_unique<Window>(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
    w->setGlobalFrame(Rect{100, 100, 400, 300});
    w->setContentRootView(VStack({TextField("A", a.binding()).frame(120, 22),
                                  PlatformViewRepresentable([this] {
                                    auto root = std::make_unique<Flipped>(Rect{0, 0, 200, 60});
                                    root->addSubview(std::make_unique<PlatformView>(Rect{0, 0, 100, 20}));
                                    field = static_cast<Field*>(root->addSubview(std::make_unique<Field>(Rect{0, 30, 100, 20})));
                                    return root;
                                  }).frame(200, 60),
                                  TextField("B", b.binding()).frame(120, 22)},
                                 HorizontalAlignment::leading(), 0)
                              .frame(400, 300, Alignment::topLeading()));
    w->makeKeyAndOrderFront();
    settle();
    return w;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) loop.runUntilIdle();
  }
  void click(Point global) {
    sim.events().click(global);
    settle();
  }
  void press(uint16_t keyCode, uint64_t flags = 0) {
    sim.events().pressKey(keyCode, flags);
    settle();
  }
  ScopedEventDispatch dispatch{sim.events()};
  State<std::string> a{std::string{}}, b{std::string{}};
  Field* field{nullptr};
  static constexpr Point kFieldA{150, 111}, kLabel{150, 132}, kPlatformField{150, 162}, kFieldB{150, 193};
};

// Tab from a declarative field gives the keys to the platform field represented next, and Tab there
// gives them on to the next declarative field: each time the field that leaves resigns, and typing
// reaches the one that holds the keys.
TEST_F(ResponderTest, TabMovesTheOneResponderIntoARepresentedViewAndOut) {
  auto w = window();
  ViewHost& host = w->hostingView()->host();
  click(kFieldA);
  press(KeyCode::x);
  ASSERT_EQ(a.peek(), "x");
  press(KeyCode::tab);
  EXPECT_EQ(w->firstResponder(), field) << "Tab gives the represented view's field the window's keys";
  EXPECT_TRUE(field->editing);
  press(KeyCode::y);
  EXPECT_EQ(field->typed, "y");
  EXPECT_EQ(a.peek(), "x");
  press(KeyCode::tab);
  EXPECT_FALSE(field->editing) << "the platform field resigned as Tab went on";
  EXPECT_NE(w->firstResponder(), field);
  ASSERT_NE(host.focusedNode(), nullptr);
  press(KeyCode::z);
  EXPECT_EQ(b.peek(), "z");
  EXPECT_EQ(field->typed, "y");
}

// A click gives the keys to what was clicked, by one rule for the platform field inside the represented
// view and the declarative fields around it; a click on a view in it that takes no keys leaves them.
TEST_F(ResponderTest, AClickGivesTheKeysToWhatWasClicked) {
  auto w = window();
  click(kPlatformField);
  EXPECT_EQ(w->firstResponder(), field);
  EXPECT_TRUE(field->editing);
  click(kLabel);
  EXPECT_EQ(w->firstResponder(), field) << "a click beside it inside the represented view keeps the keys there";
  press(KeyCode::x);
  EXPECT_EQ(field->typed, "x");
  click(kFieldB);
  EXPECT_FALSE(field->editing);
  press(KeyCode::y);
  EXPECT_EQ(b.peek(), "y");
  EXPECT_EQ(field->typed, "x");
}

}  // namespace
}  // namespace quillmere::platform::ui
