// The cycle members model and the cycle editor sheet's state over a real library: the editing rules
// (minimum, duplicates, nested cycles, index clamping), row identity across reloads, a refused write,
// the selector's sections, adding after the selection, renaming and deleting with undo, playback on the
// virtual clock, and dragging a row (thresholds, and a reload that takes the dragged row away).
#include <gtest/gtest.h>

#include "GestureSettingsFixture.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/CycleMembersEditorViewModel.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing {
namespace {

using Editor = CycleMembersEditorView::Editor;
using Mode = CycleMembersEditorView::Mode;

// Kept as raw strings so that one constant can build an ActionID and also stand in the expected
// lists compared with shown() and stored().
constexpr const char* leftHalf = "layout.place.preset.leftHalf";
constexpr const char* rightHalf = "layout.place.preset.rightHalf";
constexpr const char* fill = "layout.place.preset.fill";
constexpr const char* center = "layout.place.preset.center";

// stored() reads the steps from the library and shown() reads them from a model. Checking both
// tells an edit that was written from one that changed just the model.
class CycleEditorTest : public GestureSettingsTest {
 protected:
  // Creates a cycle with the steps in the given order and runs the loop before returning, because
  // stored() and the editors read the published library.
  ActionID make(const std::string& name, std::vector<const char*> ids) {
    std::vector<ActionID> members;
    for (const char* id : ids) members.emplace_back(id);
    const ActionID cycle = LibraryServices::createCycle(name, members);
    loop.runUntilIdle();
    return cycle;
  }
  // at() throws when the cycle is not in the published map, so this may be called only while the
  // cycle exists; after a deletion, count() is the check to use.
  std::vector<std::string> stored(const ActionID& cycle) {
    std::vector<std::string> out;
    for (const auto& id : store().cycles().peek().at(cycle).memberIDs) out.push_back(id.rawValue());
    return out;
  }
  static std::vector<std::string> shown(const CycleMembersEditorViewModel& m) {
    std::vector<std::string> out;
    for (const auto& a : m.members().peek()) out.push_back(a.actionID().rawValue());
    return out;
  }
  // The editor is started before it is handed out. It begins with the first step selected, which
  // several tests rely on when they drag or play without selecting first.
  std::shared_ptr<Editor> editor(const ActionID& cycle, Mode mode = Mode::edit) {
    auto e = std::make_shared<Editor>(cycle, mode);
    e->start();
    return e;
  }
};

// One edit per case on a new cycle. Two steps are the minimum, so removing from two is refused
// with an alert. Indices are clamped: inserting at 9 appends, inserting at -3 prepends, and moving
// 0 to 9 among three steps ends at index 2. A step already present is refused with an alert,
// except when it replaces itself. A nested cycle and an unknown id are refused with neither alert.
TEST_F(CycleEditorTest, TheEditingRules) {
  struct Case {
    const char* name;
    std::vector<const char*> start;
    std::function<void(CycleMembersEditorViewModel&)> edit;
    std::vector<std::string> after;
    bool minimumAlert;
    bool duplicateAlert;
  } cases[] = {
      {"remove from two", {leftHalf, rightHalf}, [](auto& m) { m.remove(0); }, {leftHalf, rightHalf}, true, false},
      {"remove from three", {leftHalf, rightHalf, fill}, [](auto& m) { m.remove(1); }, {leftHalf, fill}, false, false},
      {"insert a duplicate", {leftHalf, rightHalf}, [](auto& m) { m.insert(ActionID(rightHalf), 0); }, {leftHalf, rightHalf}, false, true},
      {"replace by itself", {leftHalf, rightHalf}, [](auto& m) { m.replace(1, ActionID(rightHalf)); }, {leftHalf, rightHalf}, false, false},
      {"replace by another step", {leftHalf, rightHalf}, [](auto& m) { m.replace(1, ActionID(leftHalf)); }, {leftHalf, rightHalf}, false, true},
      {"insert a cycle", {leftHalf, rightHalf}, [](auto& m) { m.insert(ActionID("layout.cycle.halves"), 0); }, {leftHalf, rightHalf}, false, false},
      {"insert past the end", {leftHalf, rightHalf}, [](auto& m) { m.insert(ActionID(fill), 9); }, {leftHalf, rightHalf, fill}, false, false},
      {"insert before the start", {leftHalf, rightHalf}, [](auto& m) { m.insert(ActionID(fill), -3); }, {fill, leftHalf, rightHalf}, false, false},
      {"move past the end", {leftHalf, rightHalf, fill}, [](auto& m) { m.move(0, 9); }, {rightHalf, fill, leftHalf}, false, false},
      {"insert an unknown id", {leftHalf, rightHalf}, [](auto& m) { m.insert(ActionID("layout.place.preset.nowhere"), 0); }, {leftHalf, rightHalf}, false, false},
  };
  for (const Case& c : cases) {
    const ActionID cycle = make(c.name, c.start);
    CycleMembersEditorViewModel m(cycle);
    c.edit(m);
    // The library is read right after this, so the edit's write has to be published first.
    loop.runUntilIdle();
    EXPECT_EQ(shown(m), c.after) << c.name;
    EXPECT_EQ(stored(cycle), c.after) << c.name;
    EXPECT_EQ(m.isShowingMinimumMemberAlert().peek(), c.minimumAlert) << c.name;
    EXPECT_EQ(m.isShowingDuplicateMemberAlert().peek(), c.duplicateAlert) << c.name;
    // Row ids and members run in parallel by position. They must stay equally long after a refused
    // edit too, or a row would be paired with the wrong step.
    EXPECT_EQ(m.rowIDs().peek().size(), m.members().peek().size()) << c.name;
  }
  // An unknown id raises no alert, so the log line is what tells this refusal from an edit that
  // was never tried.
  EXPECT_TRUE(logged("CycleMembersEditorViewModel insert: could not resolve layout.place.preset.nowhere"));
}

TEST_F(CycleEditorTest, RowIDsSurviveAReloadThatChangesNothingAndAMoveKeepsThemWithTheirSteps) {
  const ActionID cycle = make("Rows", {leftHalf, rightHalf, fill});
  CycleMembersEditorViewModel m(cycle);
  const auto ids = m.rowIDs().peek();
  m.reload();
  EXPECT_EQ(m.rowIDs().peek(), ids);
  m.move(0, 2);
  // The second argument of move() is the final index: moving 0 to 2 turns a, b, c into b, c, a,
  // and the ids travel in the same way.
  EXPECT_EQ(m.rowIDs().peek(), (std::vector<UUID>{ids[1], ids[2], ids[0]}));
  // Reloading after the move finds the same steps in the same order, so the ids must stay in their
  // moved order and not be dealt out again.
  m.reload();
  EXPECT_EQ(m.rowIDs().peek(), (std::vector<UUID>{ids[1], ids[2], ids[0]}));
  LibraryServices::setCycleMembers(cycle, {ActionID(center), ActionID(fill)});
  loop.runUntilIdle();
  m.reload();
  EXPECT_EQ(shown(m), (std::vector<std::string>{center, fill}));
  // Index 1 is chosen because fill stands there both before and after the change. Its id was
  // ids[2], so a new one shows that even a step that kept its place is renewed once the list
  // differs.
  EXPECT_NE(m.rowIDs().peek()[1], ids[2]) << "different steps give every row a new id";
}

TEST_F(CycleEditorTest, ARefusedWriteReturnsTheModelToTheLibrary) {
  const ActionID cycle = make("Refused", {leftHalf, rightHalf});
  CycleMembersEditorViewModel m(cycle);
  // Armed after make(), since creating the cycle has to write its steps successfully first.
  refuseWrites("cycleStepRecord");
  m.insert(ActionID(fill), 2);
  EXPECT_TRUE(logged("CycleMembersEditorViewModel persist failed: "));
  EXPECT_TRUE(LibraryWriteFeedback::shared().message().has_value());
  // No loop run comes between the insert and this check, so the model must have gone back to the
  // stored two steps within the call itself, with its row ids cut back to two as well.
  EXPECT_EQ(shown(m), (std::vector<std::string>{leftHalf, rightHalf}));
  EXPECT_EQ(m.rowIDs().peek().size(), 2u);
}

TEST_F(CycleEditorTest, TheSelectorOffersOnlyLayoutPlacements) {
  // A second cycle in the library gives the selector something it must leave out: its id matches
  // neither of the prefixes accepted below.
  make("Other", {leftHalf, rightHalf});
  auto e = editor(make("Sections", {leftHalf, rightHalf}));
  const auto sections = e->selectorSections({});
  ASSERT_FALSE(sections.empty());
  for (const auto& section : sections) {
    EXPECT_FALSE(section.options.empty()) << section.id;
    for (const auto& option : section.options)
      EXPECT_TRUE(ActionID(option.id).hasPrefix("layout.place.preset.") || ActionID(option.id).hasPrefix("layout.place.custom."))
          << option.id;
  }
}

TEST_F(CycleEditorTest, AddingGoesRightAfterTheSelectedStepAndSelectsIt) {
  auto e = editor(make("Adding", {leftHalf, rightHalf, fill, "layout.place.preset.topHalf"}));
  e->select(1);
  // The index 0 passed here does not decide the place. With step 1 selected, the chosen layout
  // lands at index 2 and the old step 2 moves down to 3.
  e->presentSelector(0, true);
  ASSERT_TRUE(e->selectorRequest().has_value());
  e->selectorRequest()->onSelect(center);
  EXPECT_EQ(shown(e->viewModel())[2], center);
  EXPECT_EQ(e->selectedIndex().peek(), 2);
  // A duplicate still moves the selection, clamped by the sheet to the last step.
  e->select(4);
  // The cycle has five steps by now, so the last index is 4. The refused duplicate adds none, and
  // the place after the selection would be 5, which clampedSelectedIndex() brings back to 4.
  e->applySelection(leftHalf, 0, true);
  EXPECT_TRUE(e->viewModel().isShowingDuplicateMemberAlert().peek());
  EXPECT_EQ(e->clampedSelectedIndex(), 4);
}

TEST_F(CycleEditorTest, RenamingNumbersADuplicateNameAndABlankNameKeepsTheStoredOne) {
  make("Halves", {leftHalf, rightHalf});
  const ActionID cycle = make("Mine", {leftHalf, rightHalf});
  auto e = editor(cycle);
  // The surrounding spaces are trimmed before names are compared, so this collides with the other
  // cycle's "Halves" and gets the number 2.
  e->setEditingName("  Halves ");
  // The close callback is empty here; finishing must work without one.
  e->finishEditing({});
  loop.runUntilIdle();
  EXPECT_EQ(store().cycles().peek().at(cycle).name, "Halves 2");
  EXPECT_EQ(e->editingName().peek(), "Halves 2") << "the field shows the stored name";
  // Nothing is left of this name after trimming. The stored name stays, yet finishing still closes
  // the sheet, so a blank field cannot trap the user.
  e->setEditingName("   ");
  bool closed = false;
  e->finishEditing([&] { closed = true; });
  loop.runUntilIdle();
  EXPECT_TRUE(closed);
  EXPECT_EQ(store().cycles().peek().at(cycle).name, "Halves 2");
}

TEST_F(CycleEditorTest, DeletingClosesTheSheetAndItsUndoRestoresTheCycleOnce) {
  const ActionID cycle = make("Gone", {leftHalf, rightHalf});
  auto e = editor(cycle);
  bool closed = false;
  e->deleteCycle([&] { closed = true; });
  loop.runUntilIdle();
  EXPECT_TRUE(closed);
  EXPECT_EQ(store().cycles().peek().count(cycle), 0u);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].title, "Deleted \u201CGone\u201D");
  // Undo is called twice because the same offer might be triggered again; the second call must
  // leave the restored cycle as it is.
  offers[0].undo();
  offers[0].undo();
  loop.runUntilIdle();
  // The lookup uses the old id, so undo has to bring the cycle back under the same identity and
  // not as a new one with the same steps.
  EXPECT_EQ(stored(cycle), (std::vector<std::string>{leftHalf, rightHalf}));
}

TEST_F(CycleEditorTest, ARefusedDeletionKeepsTheSheetOpen) {
  auto e = editor(make("Kept", {leftHalf, rightHalf}));
  refuseWrites("cycleStepRecord");
  bool closed = false;
  e->deleteCycle([&] { closed = true; });
  // Closing and the undo offer both stand for a deletion that took place. Either one after a
  // failure would mislead: the sheet would vanish, or undo would offer to restore a cycle that is
  // still there.
  EXPECT_FALSE(closed);
  EXPECT_TRUE(offers.empty());
  EXPECT_TRUE(logged("CycleMembersEditorView delete failed: "));
}

TEST_F(CycleEditorTest, PlaybackAdvancesEveryNineTenthsAndWrapsAndPauseStopsAtOnce) {
  auto e = editor(make("Play", {leftHalf, rightHalf, fill}));
  e->select(1);
  e->setPlaying(true);
  // Starting playback does not move the selection at once. At 0.89 s step 1 is still selected;
  // 0.02 s more makes 0.91 s, past the first interval of 0.9 s. The small margin keeps the checks
  // off the exact moment of a tick.
  loop.advance(platform::seconds(0.89));
  EXPECT_EQ(e->selectedIndex().peek(), 1);
  loop.advance(platform::seconds(0.02));
  EXPECT_EQ(e->selectedIndex().peek(), 2);
  loop.advance(platform::seconds(0.9));
  EXPECT_EQ(e->selectedIndex().peek(), 0) << "wraps from the last step to the first";
  e->setPlaying(false);
  // Five seconds would hold five intervals of 0.9 s, so a timer left running could not go
  // unnoticed.
  loop.advance(platform::seconds(5));
  EXPECT_EQ(e->selectedIndex().peek(), 0);
  e->setPlaying(true);
  // Stepping by hand moves one step and ends playback in the same call; the three seconds below
  // would otherwise carry the selection further.
  e->step(+1);
  EXPECT_FALSE(e->isPlaying().peek()) << "Next stops playback";
  EXPECT_EQ(e->selectedIndex().peek(), 1);
  loop.advance(platform::seconds(3));
  EXPECT_EQ(e->selectedIndex().peek(), 1);
  e->select(0);
  e->step(-1);
  EXPECT_EQ(e->selectedIndex().peek(), 2) << "Previous on the first goes to the last";
}

// Each row's highlight reads its own flag: exactly the selected row's is set, through playback and a
// reload that takes the selected step away.
TEST_F(CycleEditorTest, OnlyTheSelectedRowIsMarkedSelected) {
  const ActionID cycle = make("Marks", {leftHalf, rightHalf, fill});
  auto e = editor(cycle);
  // Scans the flags of all possible rows, not just the three in use, so a flag left set on a row
  // that no longer exists would show up.
  auto marked = [&e] {
    std::vector<int> out;
    for (int i = 0; i < CycleMembersEditorView::maximumSteps; ++i)
      if (e->isRowSelected(i)->peek()) out.push_back(i);
    return out;
  };
  EXPECT_EQ(marked(), std::vector<int>{0});
  e->select(2);
  EXPECT_EQ(marked(), std::vector<int>{2});
  e->setPlaying(true);
  loop.advance(platform::seconds(0.91));
  EXPECT_EQ(marked(), std::vector<int>{0}) << "playback wraps to the first";
  e->select(2);
  // The selected step, fill at index 2, is the one taken away. Two steps remain, so the selection
  // and its flag must both move to index 1.
  LibraryServices::setCycleMembers(cycle, {ActionID(leftHalf), ActionID(rightHalf)});
  loop.runUntilIdle();
  EXPECT_EQ(marked(), std::vector<int>{1}) << "the selection clamped to the last step";
  // Valid indices run from 0 to maximumSteps - 1. One past that gives null instead of a flag, so a
  // caller with an unchecked index has to test the result.
  EXPECT_EQ(e->isRowSelected(CycleMembersEditorView::maximumSteps), nullptr);
}

// The sheet as assistive technology reads it: each step is a button, the selected one marked, and a click
// on another step moves the mark; the name is a plain field as wide as its text.
TEST_F(CycleEditorTest, StepsAreButtonsAndTheSelectedOneIsMarked) {
  const ActionID cycle = make("Traits", {leftHalf, rightHalf, fill});
  platform::ui::ViewHarness h(loop, platform::ui::View(CycleMembersEditorView{cycle, Mode::edit, nullptr}),
                              platform::ui::HarnessOptions(platform::ui::Size{CycleMembersEditorView::width, CycleMembersEditorView::height}));
  h.settle();
  // Returns the traits of the step with this label. The value with all bits set means that no such
  // step was found; it equals none of the expected combinations, so a missing step fails the
  // comparison.
  auto traitsOf = [&h](const std::string& label) {
    const platform::ui::AXElement root = h.accessibility();
    // The step, not the canvas's picture of the same name: the step reads its position as its value.
    for (const platform::ui::AXElement* e : root.all())
      if (e->label == label && !e->value.empty()) return e->traits;
    return 0xffffffffu;
  };
  EXPECT_EQ(traitsOf("Left Half"), uint32_t(platform::ui::kTraitButton | platform::ui::kTraitSelected));
  EXPECT_EQ(traitsOf("Right Half"), uint32_t(platform::ui::kTraitButton));
  // The tree is kept in a local because all() hands out pointers to its elements, and the loop
  // below still reads frames and labels through them.
  const platform::ui::AXElement root = h.accessibility();
  // The click goes to the middle of the frame that the accessibility tree reports, so that frame
  // has to lie over the real step for the selection to move.
  for (const platform::ui::AXElement* e : root.all())
    if (e->label == "Right Half" && !e->value.empty()) h.click(platform::Point{e->frame.midX(), e->frame.midY()});
  h.settle();
  EXPECT_EQ(traitsOf("Left Half"), uint32_t(platform::ui::kTraitButton));
  EXPECT_EQ(traitsOf("Right Half"), uint32_t(platform::ui::kTraitButton | platform::ui::kTraitSelected));
  EXPECT_LT(h.find("Cycle name").frame().width(), 200) << "the field is as wide as its text, not the title row";
}

// The position counts from one: the step at index 2 of four reads 3/4.
TEST_F(CycleEditorTest, TheStepStatusReadsPositionOfCount) {
  EXPECT_EQ(cycleStepStatus(1, 1), "1/1");
  EXPECT_EQ(cycleStepStatus(3, 4), "3/4");
}

TEST_F(CycleEditorTest, DraggingARowMovesItByWholePitches) {
  struct Case {
    double translation;
    int target;
  } cases[] = {{25, 0}, {27, 1}, {400, 2}, {-30, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(cycleStepTargetIndex(3, 0, c.translation, CycleMembersEditorView::rowPitch), c.target) << c.translation;
  }
  // An empty list gives 0, and a pitch of 0 gives back the starting index, since there is no
  // distance to divide by.
  EXPECT_EQ(cycleStepTargetIndex(0, 0, 100, 52), 0);
  EXPECT_EQ(cycleStepTargetIndex(3, 1, 100, 0), 1);

  auto e = editor(make("Drag", {leftHalf, rightHalf, fill}));
  const auto ids = e->viewModel().rowIDs().peek();
  e->setPlaying(true);
  e->dragChanged(ids[0], 60);
  e->dragChanged(ids[1], 10);  // another row's change while one is dragged
  EXPECT_EQ(e->draggedRowID().peek(), std::optional<UUID>(ids[0]));
  // Row 0 dragged by 60 has row 1 as its target, so row 1 moves up one pitch to fill the gap. Row
  // 2 lies beyond the target and stays where it is.
  EXPECT_DOUBLE_EQ(e->rowOffset(1), -52);
  EXPECT_DOUBLE_EQ(e->rowOffset(2), 0);
  e->dragEnded(ids[0], 60);
  EXPECT_FALSE(e->isPlaying().peek());
  EXPECT_EQ(shown(e->viewModel()), (std::vector<std::string>{rightHalf, leftHalf, fill}));
  EXPECT_EQ(e->selectedIndex().peek(), 1);
  // The move has already put the row 52 points lower, so the remaining offset is 60 - 52 = 8.
  // Keeping the full 60 would make the row jump by a pitch; the loop run below then brings the
  // offset to 0 and ends the drag.
  EXPECT_DOUBLE_EQ(e->dragTranslation().peek(), 8) << "the row stays under the pointer";
  loop.runUntilIdle();
  EXPECT_EQ(e->draggedRowID().peek(), std::nullopt);
  EXPECT_DOUBLE_EQ(e->dragTranslation().peek(), 0);
}

TEST_F(CycleEditorTest, AReloadThatRenewsTheRowsDuringADragLetsTheNextDragStart) {
  const ActionID cycle = make("Stuck", {leftHalf, rightHalf, fill});
  auto e = editor(cycle);
  const auto ids = e->viewModel().rowIDs().peek();
  e->dragChanged(ids[0], 30);
  // Another window changes the steps: the publication's notification reloads the sheet with new rows.
  LibraryServices::setCycleMembers(cycle, {ActionID(center), ActionID(fill), ActionID(leftHalf)});
  loop.runUntilIdle();
  EXPECT_NE(e->viewModel().rowIDs().peek()[0], ids[0]);
  // A change from another row is ignored while one is held. If the id of the vanished row were
  // kept, no row of the new list could be dragged any more.
  EXPECT_EQ(e->draggedRowID().peek(), std::nullopt);
  const auto fresh = e->viewModel().rowIDs().peek();
  // The new row 2 is leftHalf. -60 is a little more than one pitch upwards, so it lands at index
  // 1, between center and fill.
  e->dragChanged(fresh[2], -60);
  EXPECT_EQ(e->draggedRowID().peek(), std::optional<UUID>(fresh[2]));
  e->dragEnded(fresh[2], -60);
  loop.runUntilIdle();
  EXPECT_EQ(stored(cycle), (std::vector<std::string>{center, leftHalf, fill}));
}

TEST_F(CycleEditorTest, ThePreviewModeDragsNothing) {
  auto e = editor(make("Look", {leftHalf, rightHalf}), Mode::preview);
  // The same distance starts a drag in edit mode, so it is the mode that prevents one here.
  e->dragChanged(e->viewModel().rowIDs().peek()[0], 60);
  EXPECT_EQ(e->draggedRowID().peek(), std::nullopt);
  EXPECT_DOUBLE_EQ(CycleMembersEditorView::stepColumnWidth(Mode::preview), 104);
  EXPECT_DOUBLE_EQ(CycleMembersEditorView::canvasWidth(Mode::edit), 492);
}

}  // namespace
}  // namespace quillmere::testing
