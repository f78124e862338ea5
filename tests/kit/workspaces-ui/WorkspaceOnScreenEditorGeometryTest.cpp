// The on-screen editor's geometry as tables of cases: snap lines and their ties, the snap shift of a
// moved block, resizing from each handle with the minimum size and the bounds, clamping, the edge and
// corner zones, the hit order, the inside of blocks, the displays and blocks of a workspace on the
// connected screens, the windows under a drawn rectangle and the picker's order and filter.
#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"

#include <gtest/gtest.h>

namespace quillmere::testing {
namespace {

using G = WorkspaceOnScreenEditorGeometry;
using platform::Point;
using platform::Rect;
using Kind = G::SnapLine::Kind;

TEST(OnScreenEditorGeometry, NearestLineKeepsTheClosestThenTheLowerKindThenTheFirst) {
  struct Case {
    const char* name;
    std::vector<G::SnapLine> lines;
    double value;
    std::optional<double> expected;
  };
  // Distance decides first: 3 points beat 5 even though a window edge is the weakest kind. At
  // equal distance the kind with the lower raw value wins, and within one kind the earlier entry.
  // The limit of 14 is inclusive, so 114 is reached from 100 and 114.01 is not.
  const std::vector<Case> cases = {
      {"block edge beats usable edge at 10", {{110, Kind::usableEdge}, {90, Kind::blockEdge}}, 100, 90},
      {"half beats third at equal distance", {{105, Kind::third}, {95, Kind::half}}, 100, 95},
      {"first of two window edges", {{95, Kind::windowEdge}, {105, Kind::windowEdge}}, 100, 95},
      {"exactly 14 snaps", {{114, Kind::windowEdge}}, 100, 114},
      {"14.01 does not", {{114.01, Kind::usableEdge}}, 100, std::nullopt},
      {"3 pt beats 5 pt whatever the kinds", {{95, Kind::blockEdge}, {103, Kind::windowEdge}}, 100, 103},
  };
  for (const auto& c : cases) EXPECT_EQ(G::nearestSnapLine(c.value, c.lines, 14), c.expected) << c.name;
  // windowEdge is the last kind, with raw value 4; a value beyond it gives nullopt instead of an
  // invalid kind.
  EXPECT_EQ(G::SnapLine::fromRawValue(4), Kind::windowEdge);
  EXPECT_EQ(G::SnapLine::fromRawValue(5), std::nullopt);
}

TEST(OnScreenEditorGeometry, LinesOfADisplayAndTheSnapShiftOfAMovedBlock) {
  const auto bare = G::xSnapLines({}, {}, 0, 1440);
  ASSERT_EQ(bare.size(), 5u);
  EXPECT_EQ(bare[2], (G::SnapLine{720, Kind::half}));
  EXPECT_EQ(bare[3], (G::SnapLine{480, Kind::third}));
  const auto lines = G::ySnapLines({Rect{0, 100, 10, 50}}, {Rect{0, 300, 10, 20}}, 25, 875);
  // A display without blocks or windows has five lines, among them the half at 720 and a third at
  // 480. Each rectangle then adds its two edges, blocks before windows: 5 + 2 + 2 = 9. The block's
  // top, 100, is therefore at index 5 and the window's bottom, 300 + 20, at index 8.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[5], (G::SnapLine{100, Kind::blockEdge}));
  EXPECT_EQ(lines[8], (G::SnapLine{320, Kind::windowEdge}));

  const std::vector<G::SnapLine> at = {{200, Kind::windowEdge}, {606, Kind::windowEdge}};
  // Left edge 6 from a line, right edge 4: the right edge snaps.
  auto shift = G::snapOffset({206, 602}, at);
  ASSERT_TRUE(shift);
  // The result pairs the shift with the line reached. From 602 to 606 is 4, less than the 6 from
  // 206 to 200, so the whole block moves by +4 and the guide is drawn at 606. With 204 both
  // distances are 4, and the first edge wins with -4.
  EXPECT_DOUBLE_EQ(shift->first, 4);
  EXPECT_DOUBLE_EQ(shift->second, 606);
  // Equal distances: the left edge, listed first.
  shift = G::snapOffset({204, 602}, at);
  ASSERT_TRUE(shift);
  EXPECT_DOUBLE_EQ(shift->first, -4);
  EXPECT_EQ(G::snapOffset({300, 400}, at), std::nullopt);
}

TEST(OnScreenEditorGeometry, ResizingMovesOnlyTheHandlesEdgesWithinTheMinimumAndTheBounds) {
  const Rect bounds{0, 25, 1440, 875};
  const Rect start{200, 200, 400, 300};
  const platform::Size minimum{120, 80};
  struct Case {
    const char* name;
    G::Handle handle;
    Point to;
    Rect expected;
  };
  // The start rectangle spans 200 to 600 across and 200 to 500 down. Dragging topLeft to (900,
  // 900) would turn it inside out, so the opposite corner stays at (600, 500) and the minimum of
  // 120 by 80 puts the origin at (480, 420). Bottom right stops at the bounds, 1440 and 900, which
  // leaves 1240 by 700.
  const std::vector<Case> cases = {
      {"top changes y and height", G::Handle::top, {999, 150}, {200, 150, 400, 350}},
      {"right changes the width", G::Handle::right, {700, 999}, {200, 200, 500, 300}},
      {"topLeft past the far corner stops at the minimum", G::Handle::topLeft, {900, 900}, {480, 420, 120, 80}},
      {"beyond the visible frame stops at its edge", G::Handle::bottomRight, {2000, 2000}, {200, 200, 1240, 700}},
      {"left within the bounds", G::Handle::left, {-50, 300}, {0, 200, 600, 300}},
  };
  for (const auto& c : cases) {
    const auto [rect, guides] = G::resized(start, c.handle, c.to, {}, {}, false, bounds, minimum);
    EXPECT_EQ(rect, c.expected) << c.name;
    EXPECT_EQ(guides, G::emptyGuides()) << c.name;
  }
  // Snapped: the right edge lands on a line 10 pt away and shows it.
  const std::vector<G::SnapLine> xs = {{710, Kind::windowEdge}};
  auto [snapped, guides] = G::resized(start, G::Handle::right, {700, 300}, xs, {}, true, bounds, minimum);
  EXPECT_EQ(snapped, (Rect{200, 200, 510, 300}));
  EXPECT_EQ(guides.xs, std::vector<double>{710});
  // A snapped edge that the minimum size pushed away shows no guide.
  const std::vector<G::SnapLine> near = {{310, Kind::windowEdge}};
  std::tie(snapped, guides) = G::resized(start, G::Handle::right, {300, 300}, near, {}, true, bounds, minimum);
  // The pointer at 300 snaps to the line at 310, but that would leave a width of 110. The minimum
  // of 120 pushes the right edge to 320, off the line, and a guide at 310 would then mark an edge
  // that is not there.
  EXPECT_EQ(snapped, (Rect{200, 200, 120, 300}));
  EXPECT_TRUE(guides.xs.empty());
}

TEST(OnScreenEditorGeometry, ClampingKeepsTheSizeAndTheTopLeftOfALargerRectangle) {
  const Rect bounds{0, 25, 1440, 875};
  EXPECT_EQ(G::clamped(Rect{-30, 10, 100, 100}, bounds), (Rect{0, 25, 100, 100}));
  // The bounds end at 1440 and 900, so a 100-point square can start at 1340 and 800 at the latest.
  // The next case is larger than the bounds in both directions; there the top left takes
  // precedence and the rectangle sticks out to the right and below.
  EXPECT_EQ(G::clamped(Rect{1400, 850, 100, 100}, bounds), (Rect{1340, 800, 100, 100}));
  EXPECT_EQ(G::clamped(Rect{300, 300, 2000, 1000}, bounds), (Rect{0, 25, 2000, 1000}));
}

TEST(OnScreenEditorGeometry, EdgeZonesReachSixPointsOutAndCornersAreLShaped) {
  const Rect block{100, 100, 300, 200};
  struct Case {
    const char* name;
    Point at;
    std::optional<G::Handle> expected;
  };
  // The block spans 100 to 400 across and 100 to 300 down. A point 5 outside the left edge still
  // counts, one 7 outside does not. The two topLeft points lie 5 points inside one edge and 20
  // along it from the corner, one on each arm of the L; a small square corner would miss both.
  const std::vector<Case> cases = {
      {"5 left, halfway down", {95, 200}, G::Handle::left},
      {"7 left", {93, 200}, std::nullopt},
      {"inside the top band near the left corner", {120, 105}, G::Handle::topLeft},
      {"inside the left band near the top", {105, 120}, G::Handle::topLeft},
      {"the bottom band", {250, 295}, G::Handle::bottom},
      {"the interior", {250, 200}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(G::edgeHandle(c.at, block), c.expected) << c.name;
  // A 30 x 30 block: band and corner are both 10.
  EXPECT_EQ(G::edgeHandle({109, 115}, Rect{100, 100, 30, 30}), G::Handle::left);
  // One point past the 10-point band, and halfway down the 30-point block: the band has to shrink
  // with the block so that some interior is left to grab for a move.
  EXPECT_EQ(G::edgeHandle({111, 115}, Rect{100, 100, 30, 30}), std::nullopt);
}

TEST(OnScreenEditorGeometry, HitOrderRemoveButtonsThenTheSelectedHandlesThenFrontBlocks) {
  const Rect bounds{0, 25, 1440, 875};
  const UUID a = UUID::random(), b = UUID::random();
  // The list runs from front to back: (450, 450) lies in both blocks and the hit goes to `a`, the
  // first. The order therefore has to match the order in which the blocks are drawn.
  const std::vector<G::Block> blocks = {{a, Rect{100, 100, 400, 400}, "a"}, {b, Rect{300, 300, 400, 400}, "b"}};
  const auto laidOut = G::contents(blocks, bounds);
  ASSERT_TRUE(laidOut.at(a).removeButton);
  const Rect button = *laidOut.at(a).removeButton;
  EXPECT_EQ(G::hit(button.center(), blocks, std::nullopt, bounds), G::Hit::removeButton(a));
  // The selected block's corner handle wins over the front block it lies in.
  EXPECT_EQ(G::hit({700, 700}, blocks, b, bounds), G::Hit::onHandle(b, G::Handle::bottomRight));
  EXPECT_EQ(G::hit({450, 450}, blocks, std::nullopt, bounds), G::Hit::block(a));
  EXPECT_EQ(G::hit({650, 650}, blocks, std::nullopt, bounds), G::Hit::block(b));
  EXPECT_EQ(G::hit({1000, 800}, blocks, std::nullopt, bounds), G::Hit::empty());
}

TEST(OnScreenEditorGeometry, BlockContentsBySideOfTheFreeArea) {
  const Rect bounds{0, 25, 1440, 875};
  const UUID id = UUID::random();
  struct Case {
    const char* name;
    double side;
    std::optional<double> icon;
    bool name_;
    bool buttonInside;
  };
  // The contents grow with the block's side. At 47 there is neither icon nor size label, at 100
  // both appear but the name does not, and at 180 there is room for the name and for the remove
  // button inside. Even the smallest block gets a button, placed outside its rectangle.
  const std::vector<Case> cases = {
      {"100 pt: 32, size label, no name", 100, 32, false, false},
      {"180 pt: 48, name, button inside", 180, 48, true, true},
      {"360 pt: 64", 360, 64, true, true},
      {"47 pt: only a button outside", 47, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    const auto laidOut = G::contents({{id, Rect{400, 300, c.side, c.side}, "x"}}, bounds);
    ASSERT_TRUE(laidOut.count(id)) << c.name;
    const auto& content = laidOut.at(id);
    EXPECT_EQ(content.icon ? std::optional(content.icon->side) : std::nullopt, c.icon) << c.name;
    EXPECT_EQ(content.nameFrame.has_value(), c.name_) << c.name;
    EXPECT_EQ(content.sizeFrame.has_value(), c.icon.has_value()) << c.name;
    ASSERT_TRUE(content.removeButton) << c.name;
    EXPECT_EQ(Rect(400, 300, c.side, c.side).contains(*content.removeButton), c.buttonInside) << c.name;
  }
  // A small block whose both outside places are covered by blocks in front of it: no entry.
  const UUID front = UUID::random();
  // The front block spans 300 to 600 and 200 to 500, so it covers the 40-point block together with
  // the space around it. With nothing to place, the map has no key for that block, and callers
  // have to look it up instead of assuming an entry.
  const auto covered = G::contents({{front, Rect{300, 200, 300, 300}, "f"}, {id, Rect{420, 300, 40, 40}, "x"}}, bounds);
  EXPECT_FALSE(covered.count(id));
  EXPECT_EQ(G::sizePercent(bounds, bounds), (std::pair{100, 100}));
  // 180 of 1440 is 12.5 %, rounded up to 13. The next check has bounds without any area: the
  // answer is 0 and 0, not a division by zero.
  EXPECT_EQ(G::sizePercent(Rect{0, 0, 180, 10}, Rect{0, 0, 1440, 1000}), (std::pair{13, 1}));
  EXPECT_EQ(G::sizePercent(Rect{0, 0, 1, 1}, Rect{}), (std::pair{0, 0}));
}

class OnScreenEditorDisplays : public ::testing::Test {
 protected:
  static WorkspaceScreenSnapshot screen(const char* uuid, Rect frame, bool primary) {
    return WorkspaceScreenSnapshot{std::string(uuid), std::string("Screen"), frame, Rect{frame.x(), frame.y() + 25, frame.width(), frame.height() - 25}, primary};
  }
  static DisplayTopology::DisplayInfo saved(const char* uuid, Rect frame, bool primary) {
    return DisplayTopology::DisplayInfo{frame, primary, std::string(uuid), std::nullopt, std::nullopt};
  }
  static WorkspaceSlot slot(std::int64_t display, NormalizedRect fraction) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = "com.example.editor";
    s.displayIndex = display;
    s.frameFraction = fraction;
    return s;
  }
  // Two connected screens side by side: A is primary and 1440 wide, B starts at its right edge.
  // The helper takes 25 points off the top of each visible frame, which is where the 25 and 875 in
  // the expected blocks come from.
  std::vector<WorkspaceScreenSnapshot> screens{screen("A", Rect{0, 0, 1440, 900}, true), screen("B", Rect{1440, 0, 1920, 1080}, false)};
};

TEST_F(OnScreenEditorDisplays, SavedDisplaysThatAreConnectedOnlyAndThePrimaryWithoutTopology) {
  WorkspaceContent none;
  const auto one = G::displays(none, screens, {7, 8});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].displayIndex, 0);
  EXPECT_EQ(one[0].displayID, 7u);

  WorkspaceContent content;
  // The saved order is B, Z, A, so the saved indexes are 0, 1 and 2. Z is dropped, yet A keeps
  // index 2: slots refer to their display by saved index, and closing the gap would move them to
  // another screen. B is the second connected screen, and as only one ID is given it gets its
  // position, 1, instead.
  content.displayTopology = DisplayTopology{{saved("B", Rect{1440, 0, 1920, 1080}, false), saved("Z", Rect{0, 0, 800, 600}, false),
                                             saved("A", Rect{0, 0, 1440, 900}, true)}};
  const auto list = G::displays(content, screens, {7});
  ASSERT_EQ(list.size(), 2u);  // "Z" is not connected and has no substitute here
  EXPECT_EQ(list[0].displayIndex, 0);
  EXPECT_EQ(list[0].displayID, 1u);  // no id for that screen: its index
  EXPECT_EQ(list[1].displayIndex, 2);
  // A slot on saved index 1 belongs to the missing Z and must not turn up on B.
  content.slots = {slot(1, NormalizedRect{0, 0, 0.5, 0.5})};
  EXPECT_TRUE(G::blocks(content, list[0], screens, WorkspacePlacementLayouts::empty(), std::nullopt).empty());
}

TEST_F(OnScreenEditorDisplays, BlocksByLayoutRecordedFrameOrFractionAndTheCurrentDesktop) {
  WorkspaceContent content;
  content.displayTopology = DisplayTopology{{saved("A", Rect{0, 0, 1448, 900}, true)}};
  auto recorded = slot(0, NormalizedRect{0, 0, 0.5, 0.5});
  recorded.recordedFrame = Rect{10, 40, 300, 200};
  // A copy of the recorded slot with a layout on top, so it has a layout, a recorded frame and a
  // fraction at once. The layout wins: the right half of the 1440 by 875 usable area is 720 wide
  // and starts at (720, 25).
  auto layoutSlot = recorded;
  layoutSlot.id = UUID::random();
  layoutSlot.placementLayoutID = ActionID("layout.place.preset.rightHalf");
  auto full = slot(0, NormalizedRect{0, 0, 1, 1});
  full.isFullScreen = true;
  content.slots = {recorded, layoutSlot, full};
  WorkspacePlacementLayouts layouts;
  layouts.layouts[ActionID("layout.place.preset.rightHalf")] = {"Right Half", NormalizedRect{0.5, 0, 0.5, 1}};
  const auto display = G::displays(content, screens, {}).at(0);
  auto blocks = G::blocks(content, display, screens, layouts, std::nullopt);
  ASSERT_EQ(blocks.size(), 2u);  // never the full-screen slot
  EXPECT_EQ(blocks[0].rect, (Rect{10, 40, 300, 200}));  // 8 pt wider than saved: still the recorded frame
  EXPECT_EQ(blocks[1].rect, (Rect{720, 25, 720, 875}));
  // One point more than before: the saved width now differs from the connected 1440 by 9 instead
  // of 8, and the recorded frame is no longer used. The fraction of one half gives 720 by 437.5
  // from (0, 25).
  content.displayTopology = DisplayTopology{{saved("A", Rect{0, 0, 1449, 900}, true)}};
  blocks = G::blocks(content, display, screens, WorkspacePlacementLayouts::empty(), std::nullopt);
  EXPECT_EQ(blocks[0].rect, (Rect{0, 25, 720, 437.5}));  // 9 pt: the fraction

  // The display shows a full-screen space: none of its slots.
  WorkspaceSpacesLayout spaces;
  // The last number names the space now showing, here 2, the one flagged as full-screen. None of
  // the desktop's slots can be seen there, so no block is returned.
  spaces.displays = {{std::string("A"), {{1, std::string("d1"), false}, {2, std::string("f"), true}}, 2}};
  EXPECT_TRUE(G::blocks(content, display, screens, layouts, spaces).empty());
  // On desktop 1 now, a slot saved on desktop 2 is left out.
  spaces.displays = {{std::string("A"), {{1, std::string("d1"), false}, {3, std::string("d2"), false}}, 1}};
  content.slots[0].desktop = WorkspaceDesktop{"d2", 2};
  blocks = G::blocks(content, display, screens, layouts, spaces);
  // Of three slots one remains: the first is saved on d2 while d1 is showing, and the full-screen
  // one never becomes a block. The layout slot has no desktop recorded, so the filter lets it
  // through.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].slotID, layoutSlot.id);
}

TEST(OnScreenEditorGeometry, WindowsUnderADrawnRectangleAndThePickersOrder) {
  auto window = [](const char* bundle, Rect frame, std::optional<std::int64_t> z) {
    WorkspaceWindowSnapshot w;
    w.bundleID = bundle;
    w.frame = frame;
    w.zIndex = z;
    return w;
  };
  const Rect drawn{0, 0, 400, 400};
  const auto found = G::windows(drawn, {window("small", Rect{0, 0, 100, 100}, 3), window("far", Rect{2000, 0, 10, 10}, 0),
                                        window("big", Rect{0, 0, 4000, 4000}, 1), window("same", Rect{0, 0, 400, 400}, 5),
                                        window("twin", Rect{0, 0, 400, 400}, std::nullopt), window("twin2", Rect{0, 0, 400, 400}, 2)},
                                3);
  // The limit of 3 leaves just the windows that match the drawn rectangle exactly. "small" lies
  // wholly inside it but fills a sixteenth of it, and "big" covers it but is mostly elsewhere.
  // Equal scores are ordered by zIndex, 2 before 5, and a missing zIndex comes last.
  ASSERT_EQ(found.size(), 3u);
  // Exact matches first, the front-most of equal scores first and one without a place in the list last.
  EXPECT_EQ(found[0].bundleID, "twin2");
  EXPECT_EQ(found[1].bundleID, "same");
  EXPECT_EQ(found[2].bundleID, "twin");
  // Half of a window covered, a tenth of the rectangle: still a match; no area: nothing.
  EXPECT_EQ(G::windows(Rect{0, 0, 1000, 1000}, {window("half", Rect{-100, 0, 200, 100}, 0)}, 3).size(), 1u);
  EXPECT_TRUE(G::windows(Rect{0, 0, 0, 10}, {window("any", Rect{0, 0, 10, 10}, 0)}, 3).empty());

  const std::vector<G::PickerApp> apps = {{"z.10", "App 10"}, {"z.9", "App 9"}, {"front", "Zed"}, {"front", "Zed again"}, {"e", "éditeur"}};
  const auto ordered = G::pickerApps(apps, {window("front", Rect{}, 0)});
  // Five entries become four because the second "front" has a bundle ID already seen. That
  // application owns an open window and leads despite its name, Zed. The others sort by name with
  // numbers compared as numbers, so App 9 precedes App 10.
  ASSERT_EQ(ordered.size(), 4u);
  EXPECT_EQ(ordered[0].bundleID, "front");
  EXPECT_EQ(ordered[1].name, "App 9");
  EXPECT_EQ(ordered[2].name, "App 10");
  EXPECT_EQ(G::filteredPickerApps(ordered, "   ").size(), 4u);
  // The query is trimmed and matched without regard to case or accents, so " EDIT " finds
  // "éditeur". A query of spaces alone, as above, filters nothing.
  const auto edit = G::filteredPickerApps(ordered, " EDIT ");
  ASSERT_EQ(edit.size(), 1u);
  EXPECT_EQ(edit[0].bundleID, "e");
  EXPECT_EQ(G::filteredPickerApps(ordered, "z.1").size(), 1u);  // by bundle id
}

}  // namespace
}  // namespace quillmere::testing
