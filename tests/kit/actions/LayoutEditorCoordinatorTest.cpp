// The editor's Save over a seeded library: the conflict rules (name, area, the built-in centre), what each
// save behaviour reports and writes, and the save as one write: the layout, the bindings it takes, its
// own binding and the palette land together or not at all, and a retry with the same id saves once.
#include <gtest/gtest.h>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/LayoutEditorCoordinator.h"
#include "tests/kit/library/store/StoreTestSupport.h"

namespace quillmere::testing_support {
namespace {

// A built-in that the seeded library binds to a shortcut. Its area is the six left columns at full
// height, so it serves both as the area to collide with and as the binding to take over.
const ActionID kLeftHalf("layout.place.preset.leftHalf");

// Keeps a catalog and a registry that mirror the published library. Completions pile up over all
// saves in one test, since nothing here clears them, so their count also shows how many saves
// reported back.
class LayoutEditorCoordinatorTest : public LibraryFixture {
 protected:
  LayoutEditorCoordinatorTest() { refresh(); }
  void refresh() {
    // The clock is a counter that returns 101, 102 and so on, so no two readings are equal and no
    // test depends on real time.
    catalog = std::make_shared<ActionCatalog>([t = 100.0]() mutable { return t += 1; });
    catalog->update(published());
    // The registry is handed the catalog when it is built, so a new catalog needs a new registry
    // after it.
    registry = std::make_unique<ActionRegistry>(catalog);
  }
  // The id is a bare suffix: "A" becomes "layout.place.custom.A". The rectangle is column, row,
  // width and height on a grid of 12 by 12, so the full-height left half is {0, 0, 6, 12}.
  static CatalogAction candidate(const std::string& id, const std::string& name, GridRect rect) {
    CatalogAction a;
    a.id = ActionID("layout.place.custom." + id);
    a.name = name;
    a.content = CustomPlacementContent{rect};
    return a;
  }
  // Runs one save to its end. The loop is drained before refresh() so that work queued by the save
  // is done when the published state is read; the checks that follow a save then see its result
  // and not the old catalog.
  LayoutEditorSaveDisposition save(const LayoutEditorSession& session, const CatalogAction& c,
                                   std::optional<KeyboardShortcut> shortcut = std::nullopt,
                                   std::vector<ActionID> reassigning = {}, bool clears = false) {
    auto d = LayoutEditorCoordinator::handleSave(session, c, shortcut, reassigning, clears, *catalog, *registry,
                                                 [this](const LayoutEditorCompletion& c) { completions.push_back(c); },
                                                 LayoutEditorCoordinator::saveToLibrary);
    loop.runUntilIdle();
    refresh();
    return d;
  }
  // Asks for the conflict alone, with the same catalog and registry a save would use.
  std::optional<LayoutEditorSaveConflict> conflict(const CatalogAction& c, const LayoutEditorSession& s) {
    return LayoutEditorCoordinator::saveConflict(c, s, *catalog, *registry);
  }
  std::vector<ActionID> palette() {
    return database->read([](DatabaseConnection& db) { return SQLiteLibraryRepository::paletteActionIDs(db); });
  }

  std::shared_ptr<ActionCatalog> catalog;
  std::unique_ptr<ActionRegistry> registry;
  std::vector<LayoutEditorCompletion> completions;
};

// Two layouts are saved first so that the cases have something to collide with. Overlap is allowed
// and only an equal area conflicts: "Left Column" takes five of the left half's six columns and is
// accepted.
TEST_F(LayoutEditorCoordinatorTest, NamesAndAreasThatCollide) {
  const auto create = LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(false));
  ASSERT_EQ(save(create, candidate("A", "Left Column", GridRect{0, 0, 5, 12})), LayoutEditorSaveDisposition::closeEditor);
  ASSERT_EQ(save(create, candidate("E", "Caf\u00e9", GridRect{7, 6, 5, 6})), LayoutEditorSaveDisposition::closeEditor);
  // The editing cases need this to be layout A, because their candidates carry its id. With that
  // id the layout's own name and area do not count against it.
  const CatalogAction saved = catalog->customPlacementActions().front();
  // Without a string table the first built-in names are their keys: take them from the registry.
  const std::string leftHalf = registry->find(kLeftHalf)->displayName;
  const std::string centre = registry->find(ActionID("layout.place.preset.center"))->displayName;

  // An empty expected value means the candidate may be saved.
  struct Case {
    const char* what;
    CatalogAction candidate;
    bool editing;
    std::optional<LayoutEditorSaveConflict> expected;
  };
  // Names differ by letter case but not by Unicode composition: the two spellings of "Café"
  // collide, and the conflict quotes the candidate's spelling. A free area may still contain a
  // saved one, as {7, 0, 5, 12} contains {7, 6, 5, 6}.
  const Case cases[] = {
      {"same name", candidate("B", "Left Column", GridRect{7, 0, 5, 12}), false,
       LayoutEditorSaveConflict::duplicateName("Left Column")},
      {"other letter case", candidate("B", "left column", GridRect{7, 0, 5, 12}), false, std::nullopt},
      {"é typed as e and a combining accent", candidate("C", "Cafe\u0301", GridRect{7, 0, 4, 6}), false,
       LayoutEditorSaveConflict::duplicateName("Cafe\u0301")},
      {"the left half's area", candidate("B", "Half", GridRect{0, 0, 6, 12}), false,
       LayoutEditorSaveConflict::duplicateGeometry({leftHalf})},
      {"the centre preset", candidate("B", "Middle", GridRect{3, 3, 6, 6}), false,
       LayoutEditorSaveConflict::duplicateGeometry({centre})},
      {"the first fourth", candidate("B", "Strip", GridRect{0, 0, 3, 12}), false,
       LayoutEditorSaveConflict::duplicateGeometry({"First Fourth"})},
      {"the saved layout's area", candidate("B", "Again", GridRect{0, 0, 5, 12}), false,
       LayoutEditorSaveConflict::duplicateGeometry({"Left Column"})},
      {"renamed in place over nothing", candidate("A", "Renamed", GridRect{0, 0, 5, 12}), true, std::nullopt},
      {"own name, moved to a free area", candidate("A", "Left Column", GridRect{1, 1, 5, 5}), true, std::nullopt},
      {"moved onto the left half", candidate("A", "Left Column", GridRect{0, 0, 6, 12}), true,
       LayoutEditorSaveConflict::duplicateGeometry({leftHalf})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto session = c.editing ? LayoutEditorSession::editing(saved) : create;
    const auto got = conflict(c.candidate, session);
    EXPECT_EQ(got, c.expected) << (got ? got->id() : "none");
  }
  // This candidate has both a taken name and the left half's area, yet a session that only
  // dismisses reports no conflict.
  EXPECT_FALSE(conflict(candidate("B", "Left Column", GridRect{0, 0, 6, 12}),
                        LayoutEditorSession::creating(LayoutEditorSaveBehavior::dismissOnly())));

  const auto name = LayoutEditorSaveConflict::duplicateName("Left Column");
  EXPECT_EQ(name.id(), "duplicateName:Left Column");
  EXPECT_EQ(name.title(), "Layout Already Exists");
  EXPECT_EQ(name.message(), "A layout named \u201cLeft Column\u201d already exists\nLayout names must be unique");
  // Three names show both ways of joining: bars in the id, and commas with a final "and" in the
  // message.
  const auto area = LayoutEditorSaveConflict::duplicateGeometry({"Left Half", "Left Column", "Side"});
  EXPECT_EQ(area.id(), "duplicateGeometry:Left Half|Left Column|Side");
  EXPECT_EQ(area.message(),
            "This layout covers the same area as: Left Half, Left Column, and Side\nThe selected area must differ");
}

TEST_F(LayoutEditorCoordinatorTest, ARefusedSaveKeepsEditingAndWritesNothing) {
  // Compared with the earlier count and not with a fixed number, so the test does not depend on
  // how many layouts are seeded.
  const auto before = count("layoutRecord");
  const auto d = save(LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(true)),
                      candidate("A", "Half", GridRect{0, 0, 6, 12}));
  EXPECT_EQ(d, LayoutEditorSaveDisposition::keepEditing);
  ASSERT_EQ(completions.size(), 1u);
  // A refusal is reported through the completion as well as the return value, unlike a failed
  // write, which calls no completion.
  EXPECT_EQ(completions[0].kind, LayoutEditorCompletion::Kind::duplicateConflict);
  EXPECT_EQ(count("layoutRecord"), before);
}

TEST_F(LayoutEditorCoordinatorTest, AShortcutTakenFromAnotherActionMovesInTheSameWrite) {
  const auto bindings = published().shortcutBindings;
  ASSERT_TRUE(bindings.count(kLeftHalf));
  // The combination is read from the seeded bindings, so the test holds whichever keys the left
  // half has.
  const KeyboardShortcut combo = bindings.at(kLeftHalf);
  const auto d = save(LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(true)),
                      candidate("A", "Left Column", GridRect{0, 0, 5, 12}), combo, {kLeftHalf});
  EXPECT_EQ(d, LayoutEditorSaveDisposition::closeEditor);
  const auto after = published().shortcutBindings;
  const ActionID id("layout.place.custom.A");
  ASSERT_TRUE(after.count(id));
  EXPECT_EQ(after.at(id).keyCode, combo.keyCode);
  EXPECT_FALSE(after.count(kLeftHalf));
  ASSERT_EQ(completions.size(), 1u);
  // The completion carries the candidate as it was passed in, compared as a whole.
  EXPECT_EQ(completions[0], LayoutEditorCompletion::saved(candidate("A", "Left Column", GridRect{0, 0, 5, 12})));
  // The seeded palette is full: the layout is saved and the palette left alone.
  const auto items = palette();
  EXPECT_EQ(items.size(), 12u);
  EXPECT_EQ(std::count(items.begin(), items.end(), id), 0);

  // Clearing the shortcut and saving again removes the layout's own binding.
  save(LayoutEditorSession::editing(catalog->customPlacementActions().front()),
       candidate("A", "Left Column", GridRect{0, 0, 5, 12}), std::nullopt, {}, true);
  // Published state is read again because the earlier map is a copy taken before this edit.
  EXPECT_FALSE(published().shortcutBindings.count(id));
}

// Forces the failure at the binding insert, inside the save.
TEST_F(LayoutEditorCoordinatorTest, AFailedSaveWritesNothingAndItsRetryKeepsItsID) {
  const auto bindings = published().shortcutBindings;
  const KeyboardShortcut combo = bindings.at(kLeftHalf);
  write([](DatabaseConnection& db) {
    // In SQLite, ABORT undoes only the statement that fired the trigger. Rows the save wrote in
    // earlier statements vanish only if the whole transaction is rolled back, which the checks
    // below depend on.
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON shortcutBindingRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  });
  const auto layouts = count("layoutRecord");
  const auto session = LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(false));
  const auto c = candidate("KEPT", "Left Column", GridRect{0, 0, 5, 12});
  EXPECT_EQ(save(session, c, combo, {kLeftHalf}), LayoutEditorSaveDisposition::saveFailed);
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(count("layoutRecord"), layouts);
  EXPECT_TRUE(published().shortcutBindings.count(kLeftHalf)) << "the binding it would have taken stays";
  // The helper has already rebuilt the catalog, so an empty list here reflects the library after
  // the failure.
  EXPECT_TRUE(catalog->customPlacementActions().empty());

  // The retry with the same candidate is not refused by a half-saved copy of itself.
  write([](DatabaseConnection& db) { db.execute("DROP TRIGGER refuse"); });
  // Session, candidate and reassigned action are the same as in the failed attempt. The trigger
  // has to be dropped first, or this insert would be refused too.
  EXPECT_EQ(save(session, c, combo, {kLeftHalf}), LayoutEditorSaveDisposition::closeEditor);
  ASSERT_EQ(catalog->customPlacementActions().size(), 1u);
  EXPECT_EQ(catalog->customPlacementActions()[0].id.rawValue(), "layout.place.custom.KEPT");
}

TEST_F(LayoutEditorCoordinatorTest, DismissOnlyClosesWithTheUnchangedLayoutAndWritesNothing) {
  // Taken by value, because save() replaces the catalog and the completion is compared with this
  // action afterwards.
  const auto builtin = catalog->actions().front();
  const auto layouts = count("layoutRecord");
  EXPECT_EQ(save(LayoutEditorSession::editing(builtin), builtin), LayoutEditorSaveDisposition::closeEditor);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0], LayoutEditorCompletion::saved(builtin));
  EXPECT_EQ(count("layoutRecord"), layouts);
}

}  // namespace
}  // namespace quillmere::testing_support
