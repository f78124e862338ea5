// The details sheet's draft: where its fields start, what a save stores of the title pattern (trimmed,
// never the untouched saved title), the placement conversions in and out of full screen, the merge over a
// slot moved while the sheet was open, nothing to write when nothing changed or the slot is gone, the
// saved-position rectangle and the option ids.
#include "kit/workspaces-ui/WorkspaceSlotDraft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

using TitleMatch = WindowSelector::TitleMatch;

WorkspaceSlot reportSlot() {
  WorkspaceSlot s;
  s.id = UUID::random();
  s.app.bundleID = "com.example.editor";
  s.frameFraction = NormalizedRect(0.1, 0.2, 0.5, 0.5);
  s.recordedFrame = platform::Rect{144, 180, 720, 450};
  s.windowSelector.titleSnapshot = "Report";
  s.desktop = WorkspaceDesktop{"D2", 2};
  s.placementLayoutID = ActionID("layout.place.preset.rightHalf");
  return s;
}

TEST(WorkspaceSlotDraftTest, StartsFromTheSlot) {
  WorkspaceSlot s = reportSlot();
  WorkspaceSlotDraft d(s);
  EXPECT_EQ(d.patternText, "Report") << "the saved title, when there is no pattern";
  EXPECT_EQ(d.titleMatch, TitleMatch::similar);
  EXPECT_EQ(d.placementLayoutID, s.placementLayoutID);
  EXPECT_FALSE(d.isFullScreen);
  s.windowSelector.titlePattern = "Rep";
  s.windowSelector.titleMatch = TitleMatch::contains;
  s.isFullScreen = true;
  d = WorkspaceSlotDraft(s);
  EXPECT_EQ(d.patternText, "Rep");
  EXPECT_EQ(d.titleMatch, TitleMatch::contains);
  EXPECT_TRUE(d.isFullScreen);
  s.windowSelector = WindowSelector{};
  EXPECT_EQ(WorkspaceSlotDraft(s).patternText, "");
}

TEST(WorkspaceSlotDraftTest, WhatASaveStoresOfThePattern) {
  struct Case {
    const char* what;
    TitleMatch match;
    std::string typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"contains, the pre-filled title untouched", TitleMatch::contains, "Report", std::nullopt},
      {"contains, typed with spaces around", TitleMatch::contains, "  Rep \n", "Rep"},
      {"contains, cleared", TitleMatch::contains, "   ", std::nullopt},
      {"similar keeps what was stored", TitleMatch::similar, "Rep", std::nullopt},
  };
  for (const auto& c : cases) {
    WorkspaceSlotDraft d(reportSlot());
    d.titleMatch = c.match;
    d.patternText = c.typed;
    const WorkspaceSlot edited = d.editedSlot();
    EXPECT_EQ(edited.windowSelector.titlePattern, c.stored) << c.what;
    EXPECT_EQ(edited.windowSelector.titleMatch, c.match) << c.what;
    EXPECT_EQ(edited.windowSelector.titleSnapshot, "Report") << c.what;
  }
  // Back to similar over a stored pattern: the pattern stays.
  WorkspaceSlot s = reportSlot();
  s.windowSelector.titleMatch = TitleMatch::contains;
  s.windowSelector.titlePattern = "Q3";
  WorkspaceSlotDraft d(s);
  d.titleMatch = TitleMatch::similar;
  d.patternText = "other";
  EXPECT_EQ(d.editedSlot().windowSelector.titlePattern, "Q3");
  EXPECT_EQ(d.editedSlot().windowSelector.titleMatch, TitleMatch::similar);
}

TEST(WorkspaceSlotDraftTest, PlacementConversions) {
  // Into full screen: no layout, no desktop; the frames stay.
  {
    const WorkspaceSlot s = reportSlot();
    WorkspaceSlotDraft d(s);
    d.selectPlacementOption(WorkspaceSlotDraft::fullScreenOptionID);
    const WorkspaceSlot e = d.editedSlot();
    EXPECT_EQ(e.isFullScreen, true);
    EXPECT_EQ(e.placementLayoutID, std::nullopt);
    EXPECT_EQ(e.desktop, std::nullopt);
    EXPECT_EQ(e.frameFraction, s.frameFraction);
    EXPECT_EQ(e.recordedFrame, s.recordedFrame);
  }
  // Out of full screen: the recorded frame goes and the fraction is clamped to the unit square.
  struct Case {
    NormalizedRect fraction;
    NormalizedRect stored;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{-0.1, 0.2, 0.5, 0.5}, {0, 0.2, 0.4, 0.5}},
      {{1.5, 0.2, 0.5, 0.5}, {0, 0, 1, 1}},
      {{0.2, 0.2, 0, 0.5}, {0, 0, 1, 1}},
      {{nan, 0.2, 0.5, 0.5}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    WorkspaceSlot s = reportSlot();
    s.isFullScreen = true;
    s.placementLayoutID = std::nullopt;
    s.frameFraction = c.fraction;
    WorkspaceSlotDraft d(s);
    d.selectPlacementOption("layout.place.preset.leftHalf");
    const WorkspaceSlot e = d.editedSlot();
    EXPECT_EQ(e.isFullScreen, false);
    EXPECT_EQ(e.recordedFrame, std::nullopt);
    EXPECT_EQ(e.frameFraction, c.stored) << c.fraction.x;
    EXPECT_EQ(e.placementLayoutID, ActionID("layout.place.preset.leftHalf"));
  }
  // A layout on a slot that never was in full screen keeps its frames and leaves its flag unset.
  WorkspaceSlot s = reportSlot();
  WorkspaceSlotDraft d(s);
  d.selectPlacementOption(WorkspaceSlotDraft::savedOptionID);
  EXPECT_EQ(d.editedSlot().isFullScreen, std::nullopt);
  EXPECT_EQ(d.editedSlot().recordedFrame, s.recordedFrame);
  EXPECT_EQ(d.editedSlot().placementLayoutID, std::nullopt);
}

TEST(WorkspaceSlotDraftTest, OptionIDs) {
  WorkspaceSlotDraft d(reportSlot());
  EXPECT_EQ(d.placementOptionID(), "layout.place.preset.rightHalf");
  d.selectPlacementOption(WorkspaceSlotDraft::fullScreenOptionID);
  EXPECT_EQ(d.placementOptionID(), "workspace-placement-fullscreen");
  EXPECT_EQ(d.placementLayoutID, std::nullopt);
  d.selectPlacementOption("layout.place.preset.leftHalf");
  EXPECT_FALSE(d.isFullScreen) << "a layout after full screen turns it off";
  EXPECT_EQ(d.placementOptionID(), "layout.place.preset.leftHalf");
  d.selectPlacementOption(WorkspaceSlotDraft::savedOptionID);
  EXPECT_EQ(d.placementLayoutID, std::nullopt);
  EXPECT_FALSE(d.isFullScreen);
  EXPECT_EQ(d.placementOptionID(), "workspace-placement-saved");
}

TEST(WorkspaceSlotDraftTest, NothingToWriteWithoutAChangeOrWithoutTheSlot) {
  const WorkspaceSlot s = reportSlot();
  WorkspaceContent content;
  content.slots = {s};
  WorkspaceSlotDraft d(s);
  EXPECT_EQ(d.updatedContent(content), std::nullopt) << "untouched";
  d.selectPlacementOption(WorkspaceSlotDraft::fullScreenOptionID);
  d.selectPlacementOption("layout.place.preset.rightHalf");
  d.titleMatch = TitleMatch::contains;
  d.titleMatch = TitleMatch::similar;
  EXPECT_EQ(d.updatedContent(content), std::nullopt) << "changed and changed back";
  d.selectPlacementOption(WorkspaceSlotDraft::fullScreenOptionID);
  ASSERT_TRUE(d.updatedContent(content));
  EXPECT_EQ(d.updatedContent(WorkspaceContent{}), std::nullopt) << "the slot was removed elsewhere";
}

TEST(WorkspaceSlotDraftTest, MergesOverASlotMovedMeanwhile) {
  const WorkspaceSlot opened = reportSlot();
  WorkspaceSlot other = reportSlot();
  WorkspaceSlot moved = opened;
  moved.frameFraction = NormalizedRect(0.5, 0.5, 0.25, 0.25);
  moved.recordedFrame = platform::Rect{720, 450, 360, 225};
  WorkspaceContent content;
  content.slots = {other, moved};
  content.autoApplyOnTopologyMatch = true;

  // A pattern change keeps the new frame and the stored layout.
  WorkspaceSlotDraft pattern(opened);
  pattern.titleMatch = TitleMatch::contains;
  pattern.patternText = "Rep";
  auto written = pattern.updatedContent(content);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->slots[0], other);
  EXPECT_TRUE(written->autoApplyOnTopologyMatch);
  WorkspaceSlot expected = moved;
  expected.windowSelector.titleMatch = TitleMatch::contains;
  expected.windowSelector.titlePattern = "Rep";
  EXPECT_EQ(written->slots[1], expected);

  // A placement change sets the layout on the moved slot and keeps its frame.
  WorkspaceSlotDraft layout(opened);
  layout.selectPlacementOption("layout.place.preset.leftHalf");
  written = layout.updatedContent(content);
  ASSERT_TRUE(written);
  expected = moved;
  expected.placementLayoutID = ActionID("layout.place.preset.leftHalf");
  EXPECT_EQ(written->slots[1], expected);

  // Leaving full screen over a moved full-screen slot clears its recorded frame and clamps its fraction.
  WorkspaceSlot fullOpened = opened;
  fullOpened.isFullScreen = true;
  fullOpened.placementLayoutID = std::nullopt;
  WorkspaceSlot fullMoved = fullOpened;
  fullMoved.frameFraction = NormalizedRect(0.8, 0.1, 0.4, 0.4);
  fullMoved.recordedFrame = platform::Rect{1, 2, 3, 4};
  content.slots = {fullMoved};
  WorkspaceSlotDraft leave(fullOpened);
  leave.selectPlacementOption("layout.place.preset.leftHalf");
  written = leave.updatedContent(content);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->slots[0].isFullScreen, false);
  EXPECT_EQ(written->slots[0].recordedFrame, std::nullopt);
  EXPECT_NEAR(written->slots[0].frameFraction.x, 0.8, 1e-12);
  EXPECT_NEAR(written->slots[0].frameFraction.width, 0.2, 1e-12);
  EXPECT_EQ(written->slots[0].placementLayoutID, ActionID("layout.place.preset.leftHalf"));
}

TEST(WorkspaceSlotDraftTest, SavedPositionRectangle) {
  DisplayTopology::DisplayInfo display;
  display.frame = platform::Rect{0, 0, 1440, 900};
  display.visibleFrame = platform::Rect{0, 25, 1440, 875};
  WorkspaceSlot s = reportSlot();
  s.recordedFrame = platform::Rect{0, 25, 720, 875};
  // The recorded frame on the display's usable area; the layout does not count.
  auto rect = WorkspaceSlotDraft(s).savedPositionRect(display);
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->x, 0, 1e-9);
  EXPECT_NEAR(rect->width, 0.5, 1e-9);
  EXPECT_NEAR(rect->height, 1, 1e-9);
  // Without a display: the clamped fraction; nothing when none of it is on the square.
  EXPECT_EQ(WorkspaceSlotDraft(s).savedPositionRect(std::nullopt), NormalizedRect(0.1, 0.2, 0.5, 0.5));
  s.frameFraction = NormalizedRect(1.2, 0, 0.5, 0.5);
  EXPECT_EQ(WorkspaceSlotDraft(s).savedPositionRect(std::nullopt), std::nullopt);
  // A full-screen slot shows where its window was before: the clamped fraction, not the whole display.
  s.isFullScreen = true;
  s.frameFraction = NormalizedRect(-0.5, 0, 1, 1);
  EXPECT_EQ(WorkspaceSlotDraft(s).savedPositionRect(std::nullopt), NormalizedRect(0, 0, 0.5, 1));
  rect = WorkspaceSlotDraft(s).savedPositionRect(display);
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->width, 0.5, 1e-9);
}

}  // namespace
}  // namespace quillmere
