// The Palette pane's position rules (the pop-up's choice and entries, the one write path and the editor's
// announcement) and the Actions pane's grid filter, reset and new cycles, over a real library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SettingsPanesFixture.h"
#include "kit/actions/ActionFilter.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/settings/ActionShortcutGrid.h"
#include "kit/settings/LayoutSettingsWindowManager.h"
#include "kit/settings/LayoutsSettingsView.h"
#include "kit/settings/ShortcutsSettingsView.h"
#include "kit/ui/LibraryWriteFeedback.h"

namespace quillmere {
namespace {

using testing_support::SettingsPanesFixture;
using Config = LibraryRuntimeSnapshot::PaletteConfig;

// The y axis points up: (0, 0) is bottomLeft and (0.5, 1) is topCenter. Following the mouse wins
// over any coordinates, so (1, 0) with follows set gives nearCursor although it lies exactly on a
// corner.
TEST(PalettePositionChoiceTest, TheChoiceOfAStoredPosition) {
  const struct {
    double x, y;
    bool follows;
    std::string expected;
  } cases[] = {
      {0.5, 1, false, "anchor topCenter"},     {0.5004, 0.9996, false, "anchor topCenter"},
      {0.501, 1, false, "custom"},              {0.3, 0.4, false, "custom"},
      {0.3, 0.4, true, "nearCursor"},           {1, 0, true, "nearCursor"},
      {0, 0, false, "anchor bottomLeft"},       {1, 0.5, false, "anchor centerRight"},
  };
  // Matching an anchor allows a small error: 0.5004 is 0.0004 off and still counts as the centre,
  // while 0.501 is 0.001 off and becomes custom.
  for (const auto& c : cases) {
    Config config;
    config.customRelativeX = c.x;
    config.customRelativeY = c.y;
    config.followsMouse = c.follows;
    EXPECT_EQ(LayoutsSettingsView::positionChoice(config).description(), c.expected) << c.x << "," << c.y;
  }
}

TEST(PalettePositionChoiceTest, EntriesListCustomDisabledAndOnlyWhileCustom) {
  const auto anchored = LayoutsSettingsView::positionChoiceSections(PalettePositionChoice::anchor("center"));
  ASSERT_EQ(anchored.size(), 2u);
  // The first section holds a single entry and the second the nine anchors, with topCenter at
  // index 1.
  EXPECT_EQ(anchored[0].size(), 1u);
  EXPECT_EQ(anchored[1].size(), 9u);
  EXPECT_EQ(anchored[1][1].value, PalettePositionChoice::anchor("topCenter"));
  const auto custom = LayoutsSettingsView::positionChoiceSections(PalettePositionChoice::custom());
  // Ten is the nine anchors plus custom at the end. It is listed so that the pop-up can show the
  // current state, but disabled so that it cannot be picked.
  ASSERT_EQ(custom[1].size(), 10u);
  EXPECT_EQ(custom[1].back().value, PalettePositionChoice::custom());
  EXPECT_FALSE(custom[1].back().isEnabled);
  EXPECT_EQ(LayoutsSettingsView::positionChoiceSections(PalettePositionChoice::nearCursor())[1].size(), 9u);
  // Neither has coordinates to write: custom only describes what is already stored, and "middle"
  // is not an anchor name (the middle one is "center").
  EXPECT_FALSE(PalettePositionChoice::custom().placementUpdate());
  EXPECT_FALSE(PalettePositionChoice::anchor("middle").placementUpdate());
}

class PalettePaneTest : public SettingsPanesFixture {
 protected:
  // Reads a snapshot of the library and not the store, so the expectations do not depend on what
  // the store has published.
  Config stored() { return readSnapshot().paletteConfig; }
  // Publishes after the write, because selectPositionChoice is handed the store and should find
  // the new state there.
  void follow(bool on) {
    LibraryServices::setPaletteFollowsMouse(on);
    library().rebuildAndPublish();
  }
};

TEST_F(PalettePaneTest, ChoosingAnAnchorStoresItAndThenStopsFollowingTheMouse) {
  // Begins with following on, so that the false expected below must come from the selection
  // itself.
  follow(true);
  LayoutsSettingsView::selectPositionChoice(PalettePositionChoice::anchor("topCenter"), store());
  // topCenter is stored as x 0.5 and y 1, the same pair the choice is later read back from.
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 0.5);
  EXPECT_DOUBLE_EQ(stored().customRelativeY, 1);
  EXPECT_FALSE(stored().followsMouse);
  // The store must agree with the library too, with no publish made by the test after the
  // selection.
  EXPECT_EQ(LayoutsSettingsView::positionChoice(store().paletteConfig().peek()).description(), "anchor topCenter");
}

TEST_F(PalettePaneTest, NearCursorKeepsThePositionAndAnAlreadyStoredValueIsNotWrittenAgain) {
  // Stores x as 1 first; nearCursor then has a position it could overwrite but must leave alone.
  LayoutsSettingsView::selectPositionChoice(PalettePositionChoice::anchor("bottomRight"), store());
  LayoutsSettingsView::selectPositionChoice(PalettePositionChoice::nearCursor(), store());
  EXPECT_TRUE(stored().followsMouse);
  EXPECT_DOUBLE_EQ(stored().customRelativeX, 1);
  // Already on: a refused write would show if anything were written.
  write([](DatabaseConnection& db) {
    // The trigger aborts every update of this table, so a needless write would leave an error in
    // the log or a feedback message.
    db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON paletteLayoutPrefRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  LayoutsSettingsView::selectPositionChoice(PalettePositionChoice::nearCursor(), store());
  // Custom carries no placement update, so selecting it must end without a write.
  LayoutsSettingsView::selectPositionChoice(PalettePositionChoice::custom(), store());
  EXPECT_TRUE(log.errors().empty());
  EXPECT_FALSE(LibraryWriteFeedback::shared().message().has_value());
}

TEST_F(PalettePaneTest, AFailedAnchorWriteLeavesFollowingTheMouseAsItWas) {
  // Has to come before the trigger, which would refuse this write as well.
  follow(true);
  write([](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON paletteLayoutPrefRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  LayoutsSettingsView::selectPositionChoice(PalettePositionChoice::anchor("center"), store());
  // The position is written first and following is switched off only once that has worked. In the
  // other order a failure here would leave the palette with neither its old behaviour nor the new
  // position.
  EXPECT_TRUE(stored().followsMouse);
  const auto errors = log.errors();
  // Exactly one error: after the position write fails, no second failure is logged for the follow
  // setting.
  ASSERT_EQ(errors.size(), 1u);
  // Searching backwards from index 0 can match only at the start, so this is a prefix test that
  // ignores the database's own wording after the colon.
  EXPECT_EQ(errors[0].rfind("LayoutsSettingsView palette position update failed: ", 0), 0u) << errors[0];
  EXPECT_TRUE(LibraryWriteFeedback::shared().message().has_value());
}

class ActionsPaneTest : public SettingsPanesFixture {};

TEST_F(ActionsPaneTest, NewCyclesGetDistinctNamesAndTheDefaultMembers) {
  const auto first = ShortcutsSettingsView::createNewCycle();
  const auto second = ShortcutsSettingsView::createNewCycle();
  // Both results are dereferenced below, so an empty one has to stop the test here.
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(ActionShortcutGrid::isCycle(*first));
  const auto snapshot = readSnapshot();
  std::vector<std::string> names;
  // Built-in cycles sit in the same map and are skipped, leaving the two made here.
  for (const auto& entry : snapshot.cycles)
    if (!entry.second.isBuiltin) names.push_back(entry.second.name);
  // Two names in all with a single "New Cycle" among them means the second creation picked another
  // name by itself.
  EXPECT_EQ(std::count(names.begin(), names.end(), "New Cycle"), 1);
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(ActionsPaneTest, AFailedCycleCreationIsLoggedAndReportedWithNoCycle) {
  write([](DatabaseConnection& db) {
    // Refuses new cycle rows only, so the built-in ones already stored can still be read back
    // below.
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON cycleRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_FALSE(ShortcutsSettingsView::createNewCycle());
  const auto errors = log.errors();
  // Only the last entry is compared, so errors logged before it do not matter, but an empty log
  // would make back() invalid.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().rfind("ShortcutsSettingsView createNewCycle failed: ", 0), 0u) << errors.back();
  // A refused creation must leave no half-made cycle behind, so every remaining cycle has to be
  // built in.
  for (const auto& entry : readSnapshot().cycles) EXPECT_TRUE(entry.second.isBuiltin) << entry.second.name;
  EXPECT_EQ(ShortcutsSettingsView::cycleCreationFailed().title, "Couldn’t create cycle");
}

TEST_F(ActionsPaneTest, AResetReportsSuccessEvenWhenNothingChanged) {
  // No shortcut was changed beforehand; a reset with nothing to do still reports success and not
  // an error.
  const InlineToastMessage done = ShortcutsSettingsView::resetShortcuts();
  EXPECT_EQ(done.kind, InlineToastMessage::Kind::success);
  EXPECT_EQ(done.title, "Shortcuts restored to defaults");
  EXPECT_TRUE(log.errors().empty());
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

class PaletteManagerTest : public testing_support::SettingsPanesFixture {
 protected:
  // Gives the stored ids as plain strings in palette order, so whole palettes can be compared and
  // printed.
  std::vector<std::string> palette() {
    std::vector<std::string> out;
    for (const auto& id : readSnapshot().paletteConfig.orderedActionIDs) out.push_back(id.rawValue());
    return out;
  }
  // Replaces the whole palette and publishes it, so each step starts from a known list whatever
  // the step before left behind.
  void setPalette(const std::vector<std::string>& ids) {
    std::vector<ActionID> out;
    for (const auto& id : ids) out.emplace_back(id);
    LibraryServices::updatePaletteActions(out);
    library().rebuildAndPublish();
  }
  // Searches info and error lines alike, by substring. Nothing here clears the log between steps,
  // so a line from an earlier step would also match; each expectation therefore needs wording of
  // its own.
  bool logged(const std::string& line) {
    auto lines = log.messages(LogLevel::info);
    const auto errors = log.errors();
    lines.insert(lines.end(), errors.begin(), errors.end());
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
  }
  // Created together with the fixture object, so each test gets its own manager, made before SetUp
  // runs.
  std::shared_ptr<LayoutSettingsWindowManager> manager = LayoutSettingsWindowManager::make();
};

TEST_F(PaletteManagerTest, AddsOnlyNewActionsAndOnlyBelowTwelve) {
  setPalette({"layout.place.preset.leftHalf", "layout.place.preset.rightHalf"});
  // leftHalf is already the first card, so the call is ignored and logged instead of adding a
  // duplicate.
  manager->add(ActionID("layout.place.preset.leftHalf"));
  EXPECT_TRUE(logged("Ignored palette action selection for layout.place.preset.leftHalf: already in palette"));
  manager->add(ActionID("layout.place.preset.topHalf"));
  // A new action goes to the end of the palette.
  EXPECT_EQ(palette().back(), "layout.place.preset.topHalf");
  EXPECT_TRUE(logged("Added action layout.place.preset.topHalf to palette"));

  // Exactly twelve distinct ids, the upper limit. leftTwoThirds is not among them, so its refusal
  // below comes from the limit and not from the duplicate check.
  const std::vector<std::string> full{"layout.place.preset.leftHalf",  "layout.place.preset.rightHalf",
                                      "layout.place.preset.topHalf",   "layout.place.preset.bottomHalf",
                                      "layout.place.preset.fill",      "layout.place.preset.center",
                                      "layout.place.preset.leftThird", "layout.place.preset.rightThird",
                                      "layout.place.preset.topLeftQuarter", "layout.place.preset.topRightQuarter",
                                      "layout.place.preset.bottomLeftQuarter", "layout.place.preset.bottomRightQuarter"};
  setPalette(full);
  manager->add(ActionID("layout.place.preset.leftTwoThirds"));
  EXPECT_EQ(palette(), full);
  EXPECT_TRUE(logged("palette is full (12)"));
}

TEST_F(PaletteManagerTest, RemoveKeepsTheLastCardAndReplaceSwapsOrChangesNothing) {
  setPalette({"layout.place.preset.leftHalf"});
  // The first argument is the option picked and the second the card it applies to. Picking off
  // means removal, which is refused for the only card so that the palette never becomes empty this
  // way.
  manager->handleReplaceSelection(LayoutSettingsWindowManager::offOptionID, ActionID("layout.place.preset.leftHalf"));
  EXPECT_EQ(palette().size(), 1u);
  EXPECT_TRUE(logged("Palette removal of layout.place.preset.leftHalf changes nothing"));

  setPalette({"layout.place.preset.leftHalf", "layout.place.preset.rightHalf", "layout.place.preset.fill"});
  // The new action already has a card, so the two trade places: left, right, fill becomes fill,
  // right, left. Overwriting the slot alone would leave fill in the palette twice.
  manager->replace(ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.fill"));
  EXPECT_EQ(palette(), (std::vector<std::string>{"layout.place.preset.fill", "layout.place.preset.rightHalf",
                                                 "layout.place.preset.leftHalf"}));
  manager->replace(ActionID("layout.place.preset.rightHalf"), ActionID("layout.place.preset.rightHalf"));
  EXPECT_TRUE(logged("Palette replace of layout.place.preset.rightHalf with layout.place.preset.rightHalf changes nothing"));
  // topHalf has no card yet, so it simply takes over the slot of rightHalf at index 1.
  manager->replace(ActionID("layout.place.preset.rightHalf"), ActionID("layout.place.preset.topHalf"));
  EXPECT_EQ(palette()[1], "layout.place.preset.topHalf");
  EXPECT_TRUE(logged("Replaced palette action layout.place.preset.rightHalf with layout.place.preset.topHalf"));
  // With three cards off does remove: fill, topHalf, leftHalf becomes fill, leftHalf, and the
  // others keep their order.
  manager->handleReplaceSelection(LayoutSettingsWindowManager::offOptionID, ActionID("layout.place.preset.topHalf"));
  EXPECT_EQ(palette(), (std::vector<std::string>{"layout.place.preset.fill", "layout.place.preset.leftHalf"}));
}

TEST_F(PaletteManagerTest, TheDefaultEntryOnlyBelowTheDefaultsAndSelectedWhenHeld) {
  const std::vector<ActionID> defaults{ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.leftHalf")};
  // Slot 1 lies within the two defaults and holds exactly its default, leftHalf, so the default
  // entry is offered first and is the selected one.
  auto [held, selected] = LayoutSettingsWindowManager::paletteBindingSection(1, ActionID("layout.place.preset.leftHalf"), defaults);
  ASSERT_EQ(held.options.size(), 2u);
  EXPECT_EQ(held.options[0].id, LayoutSettingsWindowManager::defaultOptionID);
  EXPECT_EQ(held.options[1].id, LayoutSettingsWindowManager::offOptionID);
  EXPECT_EQ(selected, LayoutSettingsWindowManager::defaultOptionID);
  // Slot 2 is past the end of a two-item default list, so there is no default to offer. One option
  // remains and the selection is the card's own action id.
  auto [past, own] = LayoutSettingsWindowManager::paletteBindingSection(2, ActionID("layout.place.preset.topHalf"), defaults);
  ASSERT_EQ(past.options.size(), 1u);
  EXPECT_EQ(own, "layout.place.preset.topHalf");
}

TEST_F(PaletteManagerTest, AFailedAddShowsTheToastAndAFailedReplaceOnlyLogs) {
  setPalette({"layout.place.preset.leftHalf", "layout.place.preset.rightHalf"});
  write([](DatabaseConnection& db) {
    // Inserts and updates are both refused, so the writes below fail whichever of the two they
    // use.
    db.execute("CREATE TRIGGER refuseInsert BEFORE INSERT ON paletteItemRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
    db.execute("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON paletteItemRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  // The replace has to run before the add: it must leave the shared message empty, and the message
  // raised by a failed add would hide that.
  manager->replace(ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.topHalf"));
  EXPECT_TRUE(logged("palette replace failed: "));
  EXPECT_FALSE(LibraryWriteFeedback::shared().message().has_value());
  manager->add(ActionID("layout.place.preset.topHalf"));
  EXPECT_TRUE(logged("palette add failed: "));
  EXPECT_TRUE(LibraryWriteFeedback::shared().message().has_value());
  // Neither failed call may change the number of stored cards.
  EXPECT_EQ(palette().size(), 2u);
}

}  // namespace
}  // namespace quillmere
