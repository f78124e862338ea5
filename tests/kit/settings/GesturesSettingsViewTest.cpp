// The Gestures pane's model over a real library: the gesture-key rules and the fault of echoed writes
// (a publication from elsewhere, or the re-read after a refused write, writes nothing), adding and
// removing levels with their undo, and the mapping grid's choices, defaults, recent actions and tooltips.
#include <gtest/gtest.h>

#include "GestureSettingsFixture.h"
#include "core/services/AppPreferences.h"
#include "kit/settings/GestureMappingOption.h"
#include "kit/settings/GesturesSettingsView.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing {
namespace {

using Model = GesturesSettingsView::Model;
using Mod = GestureTriggerModifier;

// The model acts on the library's store, and the tests run the loop between a change of levels or
// bindings and reading it back, so that the publication has arrived.
class GesturesPaneTest : public GestureSettingsTest {
 protected:
  // The recent actions live in AppPreferences and not in the library, so a fresh library does not
  // clear them. Without this reset the choices of one test would lead the list another test
  // compares.
  GesturesPaneTest() { AppPreferences::setRecentGestureActionIDs({}); }
  std::shared_ptr<Model> model() { return std::make_shared<Model>(store()); }
  // Replaces the whole list of levels. The position is the level's zero-based index and the value
  // its additional key, so {nullopt, option} means Level 1 without a key and Level 2 on Option. A
  // model made afterwards starts from the published list.
  void levels(std::vector<std::optional<Mod>> keys) {
    GestureLevels l;
    for (auto k : keys) l.levels.push_back(GestureLevelConfig{k});
    LibraryServices::updateGestureLevels(l);
    loop.runUntilIdle();
  }
  // Reads the binding from the store and not from the model, so it gives the raw stored ID even
  // where the grid shows the default. A gesture without an entry and a level without one both give
  // nullopt; levels count from zero, so 2 asks for Level 3.
  std::optional<ActionID> bound(const char* gesture, std::int64_t level) {
    const auto& m = store().gestureMappings().peek();
    auto g = m.find(gesture);
    if (g == m.end()) return std::nullopt;
    auto l = g->second.find(level);
    if (l == g->second.end()) return std::nullopt;
    return l->second;
  }
};

TEST_F(GesturesPaneTest, TheGestureKeyPopUpDisablesTheKeyALevelUses) {
  levels({std::nullopt, Mod::option});
  // Command becomes the gesture key so that Option is taken by Level 2 alone. The expected list
  // then shows both sides of the rule: a level's key is disabled, while the current gesture key
  // stays enabled.
  LibraryServices::updateTriggerSettings([](auto& t) { t.gestureTriggerModifier = Mod::command; });
  loop.runUntilIdle();
  auto m = model();
  const auto sections = m->gestureKeySections();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0][0].title, "None");
  std::vector<std::pair<std::string, bool>> shown;
  for (const auto& o : sections[1]) shown.push_back({o.title, o.isEnabled});
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"\u2325 Option (used by Level 2)", false},
                                                               {"\u2303 Control", true},
                                                               {"\u21E7 Shift", true},
                                                               {"\u2318 Command", true}}));
}

TEST_F(GesturesPaneTest, ChoosingNoneKeepsTheModifierAndAModifierWritesBoth) {
  auto m = model();
  m->chooseGestureKey(Mod::shift);
  EXPECT_TRUE(trigger().triggerHotkeyEnabled);
  EXPECT_EQ(trigger().gestureTriggerModifier, Mod::shift);
  // None clears only triggerHotkeyEnabled. The modifier stays Shift in the row, so the choice and
  // the glyph must go by the flag first: they are empty here although a modifier is stored.
  m->chooseGestureKey(std::nullopt);
  EXPECT_FALSE(trigger().triggerHotkeyEnabled);
  EXPECT_EQ(trigger().gestureTriggerModifier, Mod::shift);
  EXPECT_EQ(m->gestureKeyChoice(), std::nullopt);
  EXPECT_EQ(m->gestureKeyGlyph(), std::nullopt);
  m->chooseGestureKey(Mod::command);
  EXPECT_TRUE(trigger().triggerHotkeyEnabled);
  EXPECT_EQ(trigger().gestureTriggerModifier, Mod::command);
  EXPECT_EQ(m->gestureKeyGlyph(), "\u2318");
}

TEST_F(GesturesPaneTest, APublicationFromElsewhereIsCopiedAndNeverWrittenBack) {
  auto m = model();
  // Counts every write of the trigger settings row.
  database->write([](DatabaseConnection& db) {
    // SQLite runs this trigger for each updated row, also when the new values equal the old ones.
    // An echo that writes back what was just published would therefore still add a row to the
    // count.
    db.execute("CREATE TABLE writes (n INTEGER)");
    db.execute("CREATE TRIGGER countWrites AFTER UPDATE ON triggerSettingsRecord BEGIN INSERT INTO writes VALUES (1); END");
  });
  auto writes = [&] {
    return database->read([](DatabaseConnection& db) { return testing_support::rowCount(db, "writes"); });
  };
  // Both columns change in one statement, so this counts as one write; the next change makes two.
  // If the model answered either publication with a write of its own, the count below would pass
  // 2.
  changeElsewhere("UPDATE triggerSettingsRecord SET triggerHotkeyEnabled = 0, gestureTriggerModifier = 'control'");
  EXPECT_FALSE(m->triggerHotKeyEnabled().peek());
  EXPECT_EQ(m->gestureTriggerModifier().peek(), Mod::control);
  changeElsewhere("UPDATE triggerSettingsRecord SET triggerHotkeyEnabled = 1");
  EXPECT_TRUE(m->triggerHotKeyEnabled().peek());
  EXPECT_EQ(writes(), 2) << "only the two changes made elsewhere";
  m->chooseGestureKey(Mod::shift);
  EXPECT_EQ(writes(), 3) << "a choice in the pop-up writes once";
  EXPECT_EQ(errorCount(), 0);
}

TEST_F(GesturesPaneTest, ARefusedKeyWriteLogsOnceAndShowsTheStoredKeyAgain) {
  auto m = model();
  refuseWrites("triggerSettingsRecord");
  // The model must fall back to the stored key once the write fails. If the value it reads back
  // were taken for a new choice, it would be written, refused again and logged a second time.
  m->chooseGestureKey(Mod::shift);
  EXPECT_EQ(errorCount(), 1) << "the re-read after the failure must not write again";
  EXPECT_TRUE(logged("Failed to update trigger settings: "));
  EXPECT_TRUE(LibraryWriteFeedback::shared().message().has_value());
  EXPECT_EQ(m->gestureTriggerModifier().peek(), trigger().gestureTriggerModifier);
  EXPECT_EQ(m->triggerHotKeyEnabled().peek(), trigger().triggerHotkeyEnabled);
}

TEST_F(GesturesPaneTest, TheAdditionalKeyOffersTheFreeModifiersInCaseOrder) {
  levels({std::nullopt, Mod::control, Mod::shift});
  auto m = model();
  // Levels are selected by zero-based index: 1 is Level 2.
  m->selectLevel(1);
  std::vector<std::string> titles;
  for (const auto& o : m->additionalKeyOptions()) titles.push_back(o.title);
  // Option is the gesture key, Shift is Level 3's; Level 2 keeps its own Control.
  EXPECT_EQ(titles, (std::vector<std::string>{"None", "\u2303 Control", "\u2318 Command"}));
  m->chooseAdditionalKey(Mod::command);
  loop.runUntilIdle();
  ASSERT_EQ(store().gestureLevels().peek().levels.size(), 3u);
  EXPECT_EQ(store().gestureLevels().peek().levels[1].aux, std::optional<Mod>(Mod::command));
}

TEST_F(GesturesPaneTest, LevelsAreAddedUpToFourAndOnlyTheHighestFromTheThirdIsRemoved) {
  auto m = model();
  ASSERT_EQ(m->gestureLevels().peek().levels.size(), 2u);
  EXPECT_TRUE(m->canAddLevel());
  EXPECT_FALSE(m->canRemoveLevel()) << "never the first two levels";
  m->addLevel();
  loop.runUntilIdle();
  EXPECT_EQ(m->gestureLevels().peek().levels.size(), 3u);
  // The added level is selected at once. Its index 2 lies above the earlier selection, which is
  // why the slide direction is forward; going back to index 1 below turns it round.
  EXPECT_EQ(m->selectedLevel().peek(), 2);
  EXPECT_TRUE(m->levelSlidesForward().peek());
  EXPECT_TRUE(m->canRemoveLevel());
  m->selectLevel(1);
  EXPECT_FALSE(m->canRemoveLevel()) << "only while the highest is selected";
  EXPECT_FALSE(m->levelSlidesForward().peek());
  m->addLevel();
  loop.runUntilIdle();
  EXPECT_EQ(m->gestureLevels().peek().levels.size(), 4u);
  EXPECT_FALSE(m->canAddLevel());
}

TEST_F(GesturesPaneTest, RemovingALevelWithBindingsOffersAnUndoThatBringsThemBack) {
  auto m = model();
  m->addLevel();
  loop.runUntilIdle();
  // addLevel has already selected the new level, so this binds Level 3, which bound() reads as
  // index 2.
  m->select("layout.place.preset.rightHalf", GestureType::swipeLeft);
  loop.runUntilIdle();
  ASSERT_EQ(bound("swipeLeft", 2), std::optional<ActionID>(ActionID("layout.place.preset.rightHalf")));
  m->removeHighestLevel();
  loop.runUntilIdle();
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 2u);
  EXPECT_EQ(m->selectedLevel().peek(), 1) << "the selection follows the shorter list";
  EXPECT_FALSE(m->levelSlidesForward().peek());
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].title, "Removed Level 3");
  // The undo has two things to restore: the level in the list and the binding at index 2, which
  // lives in a separate mapping.
  offers[0].undo();
  loop.runUntilIdle();
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 3u);
  EXPECT_EQ(bound("swipeLeft", 2), std::optional<ActionID>(ActionID("layout.place.preset.rightHalf")));
}

TEST_F(GesturesPaneTest, RemovingAnEmptyLevelOffersNoUndo) {
  auto m = model();
  m->addLevel();
  loop.runUntilIdle();
  // Level 3 holds no binding, so its removal loses nothing worth an undo; the level still goes.
  m->removeHighestLevel();
  loop.runUntilIdle();
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 2u);
  EXPECT_TRUE(offers.empty());
}

TEST_F(GesturesPaneTest, TheAdditionalKeyTexts) {
  levels({std::nullopt, Mod::control, std::nullopt});
  auto m = model();
  m->selectLevel(1);
  EXPECT_TRUE(m->selectedLevelHasKey());
  EXPECT_EQ(m->additionalKeyHint(),
            "Hold \u2325 + \u2303 while you make a gesture to use Level 2; mouse gestures use the same keys\n"
            "Over a title bar or a Dock icon, \u2303 alone also works");
  m->chooseGestureKey(std::nullopt);
  EXPECT_EQ(m->additionalKeyHint(),
            "Over a title bar or a Dock icon, hold \u2303 to use Level 2\nSet a gesture key to use it anywhere in a window");
  m->selectLevel(2);
  EXPECT_FALSE(m->selectedLevelHasKey());
  EXPECT_EQ(missingLevelKeysWarning(2), "Level 3 can\u2019t be used until you choose an additional key");
}

TEST_F(GesturesPaneTest, ChoosingWritesTheGesturesLevelsAndRemembersRecentActions) {
  auto m = model();
  const auto eligible = Model::eligibleIDs();
  m->select("layout.place.preset.leftThird", GestureType::swipeLeft);
  m->selectLevel(1);
  // Both levels live under the one gesture in the mappings, so this write for Level 2 must carry
  // Level 1's action along.
  m->select("layout.place.preset.fill", GestureType::swipeLeft);
  loop.runUntilIdle();
  EXPECT_EQ(bound("swipeLeft", 0), std::optional<ActionID>(ActionID("layout.place.preset.leftThird"))) << "level 1 kept";
  EXPECT_EQ(bound("swipeLeft", 1), std::optional<ActionID>(ActionID("layout.place.preset.fill")));
  // Off is a choice of its own and differs from the default: the selection stays on the Off option
  // and the card has no action, whereas a default still shows one.
  m->select(gestureDisabledOptionID, GestureType::swipeLeft);
  loop.runUntilIdle();
  EXPECT_EQ(m->selectionID(GestureType::swipeLeft, eligible), gestureDisabledOptionID);
  EXPECT_EQ(m->cardDescriptor(GestureType::swipeLeft, eligible), std::nullopt);
  // Level 2 is still selected, so its entry goes first and Level 1's after it. The gesture's own
  // entry must then go too and not stay behind as an empty map.
  m->select(gestureDefaultOptionID, GestureType::swipeLeft);
  m->selectLevel(0);
  m->select(gestureDefaultOptionID, GestureType::swipeLeft);
  loop.runUntilIdle();
  EXPECT_EQ(store().gestureMappings().peek().count("swipeLeft"), 0u) << "the last default removes the gesture's bindings";
  EXPECT_EQ(AppPreferences::recentGestureActionIDs(),
            (std::vector<std::string>{"layout.place.preset.fill", "layout.place.preset.leftThird"}));
  // The list starts as fill, leftThird. Choosing leftThird moves it to the front without a second
  // entry, the four further actions go before it, and fill, now sixth, drops out of a list of
  // five.
  for (const char* id : {"layout.place.preset.leftThird", "layout.place.preset.topHalf", "layout.place.preset.bottomHalf",
                         "layout.place.preset.center", "layout.place.preset.rightHalf"})
    m->select(id, GestureType::swipeUp);
  EXPECT_EQ(AppPreferences::recentGestureActionIDs(),
            (std::vector<std::string>{"layout.place.preset.rightHalf", "layout.place.preset.center",
                                      "layout.place.preset.bottomHalf", "layout.place.preset.topHalf",
                                      "layout.place.preset.leftThird"}));
}

TEST_F(GesturesPaneTest, AStoredIDThatIsNoLongerEligibleShowsAsTheDefault) {
  auto m = model();
  struct Case {
    const char* stored;
  } cases[] = {{"layout.place.custom.00000000-0000-4000-8000-000000000001"}, {"core.focus.left"}, {"workspace.place.x"}};
  for (const Case& c : cases) {
    // Writes the raw ID past the model. The level key is text here, and comes back from the store
    // as the number 0.
    LibraryServices::setGestureBinding("swipeRight", {{"0", ActionID(c.stored)}});
    loop.runUntilIdle();
    const auto eligible = Model::eligibleIDs();
    // The ID is checked against the eligible ones when it is shown, so the grid falls back to the
    // gesture's default action at level 0 without touching the row.
    EXPECT_EQ(m->selectionID(GestureType::swipeRight, eligible), gestureDefaultOptionID) << c.stored;
    ASSERT_TRUE(m->cardDescriptor(GestureType::swipeRight, eligible).has_value()) << c.stored;
    EXPECT_EQ(m->cardDescriptor(GestureType::swipeRight, eligible)->actionID, GestureLevels::defaultActionID(GestureType::swipeRight, 0));
    EXPECT_EQ(bound("swipeRight", 0), std::optional<ActionID>(ActionID(c.stored))) << "nothing is written";
  }
}

TEST_F(GesturesPaneTest, SecondStagesAreStoredUnderTheirPendingNames) {
  auto m = model();
  // The stored name is not the enumerator's: magnifyInSecondStage is kept as pendingFullscreen.
  // Bindings already in a library are found by that name, so it must outlive any renaming in the
  // code.
  m->select("layout.place.preset.fill", GestureType::magnifyInSecondStage);
  loop.runUntilIdle();
  EXPECT_EQ(bound("pendingFullscreen", 0), std::optional<ActionID>(ActionID("layout.place.preset.fill")));
}

TEST_F(GesturesPaneTest, TheSelectorLeadsWithDefaultAndOff) {
  auto m = model();
  const auto section = m->bindingSection(GestureType::swipeLeft);
  EXPECT_EQ(section.id, "gesture-binding");
  EXPECT_EQ(section.title, "");
  ASSERT_EQ(section.options.size(), 2u);
  EXPECT_EQ(section.options[0].id, gestureDefaultOptionID);
  EXPECT_EQ(section.options[0].title, "Default");
  EXPECT_TRUE(section.options[0].caption.has_value());
  EXPECT_EQ(section.options[1].id, gestureDisabledOptionID);
  EXPECT_EQ(section.options[1].title, "Off");
  // Opening leaves a request on the model. Its onSelect must end in the same write as select, here
  // for swipeLeft at level 0.
  m->openSelector(GestureType::swipeLeft);
  ASSERT_TRUE(m->selectorRequest().has_value());
  const auto sections = m->selectorRequest()->loadSections();
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections[0].id, "gesture-binding");
  m->selectorRequest()->onSelect("layout.place.preset.rightHalf");
  loop.runUntilIdle();
  EXPECT_EQ(bound("swipeLeft", 0), std::optional<ActionID>(ActionID("layout.place.preset.rightHalf")));
}

TEST_F(GesturesPaneTest, MouseTooltipsNeedMouseGesturesAndAKeyAndNeverARotation) {
  auto m = model();
  EXPECT_EQ(m->mouseTooltip(GestureType::swipeUp), "\u2325 + move mouse up");
  EXPECT_EQ(m->mouseTooltip(GestureType::magnifyOutSecondStage), "\u2325 + scroll");
  // A key is set and other gestures have a tooltip, so the missing text belongs to the rotation
  // itself.
  EXPECT_EQ(m->mouseTooltip(GestureType::rotateClockwise), std::nullopt);
  m->chooseGestureKey(std::nullopt);
  EXPECT_EQ(m->mouseTooltip(GestureType::swipeUp), std::nullopt);
}

TEST_F(GesturesPaneTest, ARefusedBindingWriteKeepsTheRecentListAndTheStoredBinding) {
  auto m = model();
  refuseWrites("gestureBindingRecord");
  m->select("layout.place.preset.rightHalf", GestureType::swipeLeft);
  EXPECT_TRUE(logged("Failed to update gesture binding: "));
  // An action may enter the recent list only after its binding is stored; otherwise the list would
  // offer a choice that never took effect.
  EXPECT_TRUE(AppPreferences::recentGestureActionIDs().empty());
  EXPECT_EQ(bound("swipeLeft", 0), std::nullopt);
}

}  // namespace
}  // namespace quillmere::testing
