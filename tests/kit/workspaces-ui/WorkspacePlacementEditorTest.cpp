// The placement editor's rules: the preview card keeps the display's shape inside 240 x 150, the zone's
// edges near the card's edges are drawn on them, the button and preview follow the draft (a layout the
// registry no longer offers reads as the saved position), and the selector's first section and the kept
// placements; then the card as drawn: the zone's extent on the card.
#include "kit/workspaces-ui/WorkspacePlacementEditor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/actions/ActionRegistry.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using platform::Size;

std::optional<DisplayTopology::DisplayInfo> displayOf(double w, double h) {
  DisplayTopology::DisplayInfo d;
  d.frame = platform::Rect{0, 0, w, h};
  return d;
}

TEST(WorkspacePlacementPreviewTest, CardSizes) {
  struct Case {
    std::optional<DisplayTopology::DisplayInfo> display;
    Size card;
  };
  const Case cases[] = {
      {std::nullopt, {240, 150}},        {displayOf(2560, 1440), {240, 135}}, {displayOf(1440, 2560), {84.375, 150}},
      {displayOf(1920, 1200), {240, 150}}, {displayOf(1920, 0), {240, 150}},  {displayOf(0, 900), {240, 150}},
  };
  for (const auto& c : cases) {
    const Size s = WorkspacePlacementEditor::previewCardSize(c.display);
    EXPECT_NEAR(s.width, c.card.width, 1e-9) << (c.display ? c.display->frame.width() : -1);
    EXPECT_NEAR(s.height, c.card.height, 1e-9) << (c.display ? c.display->frame.width() : -1);
  }
}

TEST(WorkspacePlacementPreviewTest, EdgesWithinThreePointsSnap) {
  struct Case {
    NormalizedRect rect;
    NormalizedRect drawn;
  };
  const Size card{240, 150};
  const Case cases[] = {
      {{0.01, 0, 0.5, 1}, {0, 0, 0.51, 1}},      // 2.4 pt from the left edge
      {{0.02, 0, 0.5, 1}, {0.02, 0, 0.5, 1}},    // 4.8 pt: kept
      {{0.5, 0, 0.49, 1}, {0.5, 0, 0.5, 1}},     // the right edge at 0.99
      {{0, 0.015, 1, 0.97}, {0, 0, 1, 1}},       // 2.25 pt at top and bottom
      {{0.995, 0, 0.004, 1}, {0.995, 0, 0.005, 1}},
  };
  for (const auto& c : cases) {
    const NormalizedRect r = WorkspacePlacementPreview::snappedToCardEdges(c.rect, card);
    EXPECT_NEAR(r.x, c.drawn.x, 1e-9) << c.rect.x;
    EXPECT_NEAR(r.y, c.drawn.y, 1e-9) << c.rect.x;
    EXPECT_NEAR(r.width, c.drawn.width, 1e-9) << c.rect.x;
    EXPECT_NEAR(r.height, c.drawn.height, 1e-9) << c.rect.x;
  }
  EXPECT_EQ(WorkspacePlacementPreview::snappedToCardEdges({0.01, 0.01, 0.5, 0.5}, Size{0, 150}), NormalizedRect(0.01, 0.01, 0.5, 0.5));
}

class WorkspacePlacementEditorTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceSlot slot() {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = "com.example.editor";
    s.frameFraction = NormalizedRect(0.25, 0, 0.5, 1);
    return s;
  }
  WorkspacePlacementEditor editor(const ui::State<WorkspaceSlotDraft>& draft) {
    return WorkspacePlacementEditor{draft.binding(), displayOf(1440, 900), WorkspacePlacementLayouts::from(graph->registry())};
  }
};

TEST_F(WorkspacePlacementEditorTest, TheChoiceAsTheButtonAndThePreviewShowIt) {
  ui::State<WorkspaceSlotDraft> draft{WorkspaceSlotDraft(slot())};
  const auto e = editor(draft);
  EXPECT_EQ(e.currentChoiceTitle(), "Saved position");
  EXPECT_EQ(e.previewRect(), NormalizedRect(0.25, 0, 0.5, 1));
  WorkspacePlacementEditor::setPlacement(draft.binding(), ActionID("layout.place.preset.leftHalf"), false);
  EXPECT_EQ(e.currentChoiceTitle(), "Left Half");
  EXPECT_EQ(e.previewRect(), NormalizedRect(0, 0, 0.5, 1));
  WorkspacePlacementEditor::setPlacement(draft.binding(), ActionID("layout.place.preset.leftHalf"), true);
  EXPECT_EQ(draft.peek().placementLayoutID, std::nullopt) << "full screen drops the layout in the same change";
  EXPECT_EQ(e.currentChoiceTitle(), "Full Screen");
  EXPECT_EQ(e.previewRect(), NormalizedRect(0, 0, 1, 1));
  // A layout the registry no longer has: the saved position, in name and picture; the selector still
  // names it as the selection.
  WorkspacePlacementEditor::setPlacement(draft.binding(), ActionID("layout.custom.gone"), false);
  EXPECT_EQ(e.currentChoiceTitle(), "Saved position");
  EXPECT_EQ(e.previewRect(), NormalizedRect(0.25, 0, 0.5, 1));
  EXPECT_EQ(e.selectorConfiguration().selectedOptionID, "layout.custom.gone");
  // A pick through the selector's handler changes the draft.
  e.selectorConfiguration().onSelect(WorkspaceSlotDraft::savedOptionID);
  EXPECT_EQ(draft.peek().placementLayoutID, std::nullopt);
  EXPECT_FALSE(draft.peek().isFullScreen);
}

TEST_F(WorkspacePlacementEditorTest, TheSelectorOffersTheFixedPlacements) {
  const auto& actions = graph->registry().cachedAllActions();
  auto sections = WorkspacePlacementEditor::placementSelectorSections(actions, NormalizedRect(0.25, 0, 0.5, 1));
  ASSERT_GE(sections.size(), 2u);
  const auto& first = sections[0];
  EXPECT_EQ(first.id, "gesture-binding");
  EXPECT_EQ(first.title, "");
  ASSERT_EQ(first.options.size(), 2u);
  EXPECT_EQ(first.options[0].title, "Saved position");
  ASSERT_TRUE(first.options[0].descriptor);
  const auto* saved = first.options[0].descriptor->content.get<LayoutPreviewContent>();
  ASSERT_TRUE(saved && saved->customLayout());
  EXPECT_EQ(saved->customLayout()->gridRect, (GridRect{3, 0, 6, 12}));
  const auto* full = first.options[1].descriptor->content.get<LayoutPreviewContent>();
  ASSERT_TRUE(full && full->customLayout());
  EXPECT_EQ(full->customLayout()->gridRect, (GridRect{0, 0, 12, 12}));

  bool leftHalf = false;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    for (const auto& option : sections[i].options) {
      const auto registered = graph->registry().registeredAction(ActionID(option.id));
      ASSERT_TRUE(registered) << option.id;
      const PlacementSpec* p = registered->action.placement();
      ASSERT_TRUE(p) << option.id << ": only placements";
      EXPECT_TRUE(p->custom() || (p->preset() && p->preset()->unitRect())) << option.id;
      leftHalf = leftHalf || option.id == "layout.place.preset.leftHalf";
    }
  }
  EXPECT_TRUE(leftHalf);
  // Without a saved rectangle the first card has no picture; full screen keeps its.
  sections = WorkspacePlacementEditor::placementSelectorSections(actions, std::nullopt);
  EXPECT_FALSE(sections[0].options[0].descriptor);
  EXPECT_TRUE(sections[0].options[1].descriptor);
}

TEST_F(WorkspacePlacementEditorTest, TheCardDrawsTheZoneOnItsLeftHalf) {
  ui::ViewHarness h(loop, ui::View(WorkspacePlacementPreview{NormalizedRect(0, 0, 0.5, 1), Size{240, 150}}), ui::HarnessOptions(Size{240, 150}));
  const ui::Bitmap bitmap = h.render();
  // The zone's faint accent fill: the left half differs from the backdrop on the right half.
  const auto left = bitmap.colorAt(platform::Point{60, 75});
  const auto right = bitmap.colorAt(platform::Point{180, 75});
  EXPECT_GT(left.blue - left.red, right.blue - right.red + 0.02) << "tinted by the accent colour";
}

}  // namespace
}  // namespace quillmere::testing
