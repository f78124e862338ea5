// The editor's name title: its first state from the edited layout, how an edit ends, when the size
// readout and the hover chrome show, and that a preview's title lets clicks through.
#include <gtest/gtest.h>

#include "kit/actions/LayoutNameTitleView.h"
#include "kit/actions/LayoutNaming.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

CatalogAction custom(const std::string& id, const std::string& name, GridRect rect) {
  CatalogAction a;
  a.id = ActionID("layout.place.custom." + id);
  a.name = name;
  a.content = CustomPlacementContent{rect};
  return a;
}

TEST(LayoutNameTitleStateTest, TheFirstStateOfTheEditor) {
  const GridRect left{0, 0, 6, 12};
  const std::string automatic = defaultLayoutName(left, ActionID("layout.place.custom.A"), {});
  // A stored name that is its automatic name keeps following the rectangle.
  auto followed = LayoutNameTitleState::make(custom("A", automatic, left), {});
  EXPECT_EQ(followed.defaultName, automatic);
  EXPECT_FALSE(followed.customName);
  auto typed = LayoutNameTitleState::make(custom("A", "Left Column", left), {});
  EXPECT_EQ(typed.customName, "Left Column");
  EXPECT_EQ(typed.shownName(), "Left Column");
  // A built-in action has no rectangle: the automatic name for none, its own name typed.
  CatalogAction builtIn;
  builtIn.id = ActionID("layout.place.preset.leftHalf");
  builtIn.name = "Left Half";
  auto preset = LayoutNameTitleState::make(builtIn, {});
  EXPECT_EQ(preset.defaultName, defaultLayoutName(std::nullopt, builtIn.id, {}));
  EXPECT_EQ(preset.customName, "Left Half");
  EXPECT_FALSE(LayoutNameTitleState::make(std::nullopt, {}).customName);
}

TEST(LayoutNameTitleStateTest, HowAnEditEnds) {
  struct Case {
    const char* what;
    std::optional<std::string> customBefore;
    std::string typed;
    std::optional<std::string> customAfter;
  } cases[] = {
      {"a new name, trimmed", std::nullopt, "  Left Column \n", "Left Column"},
      {"only spaces keep the typed name", "Mine", "   ", "Mine"},
      {"emptying never returns to the automatic name", "Mine", "", "Mine"},
      {"the name the edit began with keeps an automatic name automatic", std::nullopt, "Left 1/2", std::nullopt},
  };
  for (const auto& c : cases) {
    LayoutNameTitleState s;
    s.defaultName = "Left 1/2";
    s.customName = c.customBefore;
    s.isEditing = true;
    s.startName = s.shownName();
    s.commitEdit(c.typed);
    EXPECT_FALSE(s.isEditing) << c.what;
    EXPECT_EQ(s.customName, c.customAfter) << c.what;
  }
  LayoutNameTitleState idle;
  idle.commitEdit("Ignored");
  EXPECT_FALSE(idle.customName) << "only an edit in progress ends";
}

class LayoutNameTitleViewTest : public ::testing::Test {
 protected:
  LayoutNameTitleViewTest() {
    LayoutNameTitleState s;
    s.defaultName = "Left 5/12";
    auto v = std::make_unique<LayoutNameTitleView>(s);
    title = v.get();
    root.setFrame(Rect{0, 0, 600, 60});
    v->setFrame(Rect{12, 14, 576, 32});
    root.addSubview(std::move(v));
    title->sizeLabel().setStringValue("5/12");
    title->updateTitleConstraints();
  }
  // Hovering at a point of the title (its own coordinates, y down).
  void hoverAt(Point p) {
    ui::MouseEvent e;
    e.type = ui::MouseEvent::Type::moved;
    e.location = title->convertToWindow(p);
    title->mouseMoved(e);
  }
  ui::PlatformView root;
  LayoutNameTitleView* title{nullptr};
};

TEST_F(LayoutNameTitleViewTest, ReadoutAndChrome) {
  EXPECT_FALSE(title->isSizeReadoutShown()) << "an automatic name holds its size";
  title->state.customName = "Left Column";
  title->refreshName();
  title->updateTitleConstraints();
  EXPECT_TRUE(title->isSizeReadoutShown());
  EXPECT_FALSE(title->sizeLabel().isHidden());
  EXPECT_GT(title->sizeLabel().frame().minX(), title->nameField().frame().minX());

  // Hovering the name shows the capsule and the pencil; 12 points past the pencil is no longer the title.
  hoverAt(Point{20, 16});
  EXPECT_TRUE(title->isHovered());
  EXPECT_FALSE(title->capsule().isHidden());
  EXPECT_FALSE(title->pencilView().isHidden());
  const Rect hit = title->editingHitRect();
  EXPECT_EQ(hit.maxX(), title->pencilView().frame().maxX() + 12);
  hoverAt(Point{hit.maxX() + 1, 16});
  EXPECT_FALSE(title->isHovered());
  EXPECT_TRUE(title->pencilView().isHidden());

  // Editing: the field spans the title, the readout hides, the capsule takes the full width.
  title->beginEditing();
  EXPECT_TRUE(title->state.isEditing);
  EXPECT_TRUE(title->sizeLabel().isHidden());
  EXPECT_EQ(title->capsule().frame().width(), title->bounds().width());
  EXPECT_TRUE(title->nameField().isAccessibilityElement());
  title->endEditing(false);
  EXPECT_EQ(title->state.customName, "Left Column");
  EXPECT_FALSE(title->nameField().isAccessibilityElement());
}

// A name longer than the title truncates its tail before the readout and the pencil, which follow it
// inside the trailing limit, in the editable title and in a preview's.
TEST_F(LayoutNameTitleViewTest, ALongNameGivesWayToTheReadoutAndThePencil) {
  title->state.customName = std::string(120, 'W');
  for (const bool editable : {true, false}) {
    SCOPED_TRACE(editable ? "editable" : "preview");
    title->setEditable(editable);
    title->refreshName();
    title->updateTitleConstraints();
    ASSERT_TRUE(title->isSizeReadoutShown());
    const Rect name = title->nameField().frame();
    const Rect readout = title->sizeLabel().frame();
    const Rect pencil = title->pencilView().frame();
    constexpr double inset = 6;  // the fields draw their text this far inside their frames
    // The text ends 8 points before the next piece's text begins.
    EXPECT_LE(name.maxX() - inset + 8, readout.minX() + inset);
    EXPECT_LE(readout.maxX() - inset + 8, pencil.minX());
    EXPECT_LE(pencil.maxX(), title->bounds().width() - 12);
    EXPECT_GT(name.width(), 300) << "the name keeps the rest of the width";
  }
}

TEST_F(LayoutNameTitleViewTest, APreviewsTitleIsAPlainLabel) {
  title->setEditable(false);
  title->updateTitleConstraints();
  hoverAt(Point{20, 16});
  EXPECT_TRUE(title->capsule().isHidden());
  EXPECT_TRUE(title->pencilView().isHidden());
  EXPECT_EQ(title->hitTest(Point{30, 30}), nullptr) << "clicks pass to the views behind";
  EXPECT_FALSE(title->accessibilityPerformPress());
  EXPECT_EQ(title->accessibilityRole(), "AXStaticText");
  title->beginEditing();
  EXPECT_FALSE(title->state.isEditing);
}

}  // namespace
}  // namespace quillmere
