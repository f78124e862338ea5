// Two copies of the program on one library file: a settings write keeps the columns the other copy
// committed, and copies that open a new library and write at the same moment all succeed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "StoreTestSupport.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/sqlite/DatabaseMigrator.h"

namespace quillmere::testing_support {
namespace {

using Behavior = LibraryRuntimeSnapshot::Behavior;
using TriggerSettings = LibraryRuntimeSnapshot::TriggerSettings;

// This process's library on disk, and a second connection to its file that stands for the other copy:
// its commits reach no observer of this process, so this process's published snapshot stays behind.
class TwoCopiesOfTheLibrary : public LibraryFixture {
 protected:
  TwoCopiesOfTheLibrary() : LibraryFixture(true) { other = LibraryDatabase::open(folder->path(), 1.0); }

  LibraryRuntimeSnapshot stored() {
    return other->read([](DatabaseConnection& db) { return SQLiteLibraryRepository::snapshot(db); });
  }

  std::shared_ptr<DatabaseQueue> other;
};

TEST_F(TwoCopiesOfTheLibrary, EachCopySettingADifferentSwitchKeepsBoth) {
  struct Case {
    const char* name;
    bool Behavior::*mine;
    bool Behavior::*theirs;
  };
  const Case cases[] = {
      {"linked resize / pinch", &Behavior::linkedResizeEnabled, &Behavior::pinchToCloseEnabled},
      {"switcher / dock previews", &Behavior::switcherEnabled, &Behavior::dockPreviewsEnabled},
      {"palette haptics / dock gestures", &Behavior::paletteHapticsEnabled, &Behavior::dockGesturesEnabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The other copy flips its switch from what it last read; this copy has not seen it.
    Behavior theirs = stored().behavior;
    const bool theirValue = !(theirs.*c.theirs);
    theirs.*c.theirs = theirValue;
    other->write([&](DatabaseConnection& db) {
      SQLiteLibraryRepository::saveBehaviorColumns(db, theirs, {SQLiteLibraryRepository::behaviorColumn(c.theirs)});
    });
    const bool myValue = !(published().behavior.*c.mine);
    LibraryServices::updateBehavior(c.mine, myValue);

    EXPECT_EQ(stored().behavior.*c.mine, myValue);
    EXPECT_EQ(stored().behavior.*c.theirs, theirValue) << "the other copy's switch was written over";
    EXPECT_EQ(published().behavior.*c.theirs, theirValue) << "the publish after the write reads the stored row";
  }
}

TEST_F(TwoCopiesOfTheLibrary, ABehaviourNumberAndATriggerSettingKeepTheOtherCopysColumns) {
  other->write([](DatabaseConnection& db) {
    Behavior b;
    b.switcherEnabled = true;
    SQLiteLibraryRepository::saveBehaviorColumns(db, b, {"switcherEnabled"});
    TriggerSettings t;
    t.triggerKeyboardEnabled = false;
    SQLiteLibraryRepository::saveTriggerSettingsColumns(db, t, {"triggerKeyboardEnabled"});
  });
  LibraryServices::updateBehavior(&Behavior::dockPreviewShowDelay, 0.75);
  LibraryServices::updateTriggerSettings([](TriggerSettings& t) { t.palettePresentation = TriggerPresentation::instant; });

  const auto s = stored();
  EXPECT_DOUBLE_EQ(s.behavior.dockPreviewShowDelay, 0.75);
  EXPECT_TRUE(s.behavior.switcherEnabled);
  EXPECT_EQ(s.triggerSettings.palettePresentation, TriggerPresentation::instant);
  EXPECT_FALSE(s.triggerSettings.triggerKeyboardEnabled) << "the other copy's trigger switch was written over";
}

// A one-field write stores the value asked for even where this copy's published value is already that
// value: the other copy may have stored another.
TEST_F(TwoCopiesOfTheLibrary, AOneFieldWriteStoresItsValueOverTheOtherCopysForThatField) {
  ASSERT_TRUE(published().triggerSettings.triggerPaletteEnabled);
  other->write([](DatabaseConnection& db) {
    TriggerSettings t;
    t.triggerPaletteEnabled = false;
    t.gesturePresentation = TriggerPresentation::instant;
    SQLiteLibraryRepository::saveTriggerSettingsColumns(db, t, {"triggerPaletteEnabled", "gesturePresentation"});
  });
  LibraryServices::updateTriggerSetting(&TriggerSettings::triggerPaletteEnabled, true);
  LibraryServices::updateTriggerSetting(&TriggerSettings::keyboardPresentation, TriggerPresentation::previewFirst);
  const auto s = stored().triggerSettings;
  EXPECT_TRUE(s.triggerPaletteEnabled);
  EXPECT_EQ(s.keyboardPresentation, TriggerPresentation::previewFirst);
  EXPECT_EQ(s.gesturePresentation, TriggerPresentation::instant) << "the other copy's presentation stays";
  EXPECT_EQ(published().triggerSettings, s);
}

TEST_F(TwoCopiesOfTheLibrary, AColumnWriteStillRestsTheRetiredSwitchesAndMakesAMissingRowWhole) {
  write([](DatabaseConnection& db) {
    db.execute("UPDATE triggerSettingsRecord SET gestureTiming = 'release', paletteShowsOutline = 1");
    db.execute("DELETE FROM behaviorRecord");
  });
  LibraryServices::updateTriggerSettings([](TriggerSettings& t) { t.triggerHotkeyEnabled = false; });
  LibraryServices::updateBehavior(&Behavior::pinchToCloseEnabled, true);
  other->read([](DatabaseConnection& db) {
    auto rows = fetchAllRecords<TriggerSettingsRecord>(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].gestureTiming, "immediate");
    EXPECT_FALSE(rows[0].paletteShowsOutline);
    EXPECT_FALSE(rows[0].triggerHotkeyEnabled);
    auto behavior = fetchAllRecords<BehaviorRecord>(db);
    ASSERT_EQ(behavior.size(), 1u);
    EXPECT_EQ(behavior[0].id(), BehaviorRecord::singletonID());
    EXPECT_TRUE(behavior[0].pinchToCloseEnabled);
    EXPECT_TRUE(behavior[0].dockGesturesEnabled) << "the rest of a new row comes from the published values";
  });
}

TEST(LibraryColumnWrites, AColumnTheRecordDoesNotHaveIsRefusedAndNoneLeavesTheRowAsItIs) {
  auto database = migratedMemoryLibrary();
  database->write([](DatabaseConnection& db) {
    Behavior b;
    b.linkedResizeEnabled = true;
    SQLiteLibraryRepository::saveBehavior(db, b);
    EXPECT_THROW(upsertRecordColumns(db, BehaviorRecord(BehaviorRecord::singletonID()), {"noSuchColumn"}), std::logic_error);
    EXPECT_THROW(upsertRecordColumns(db, BehaviorRecord(BehaviorRecord::singletonID()), {"id"}), std::logic_error);
    upsertRecordColumns(db, BehaviorRecord(BehaviorRecord::singletonID()), {});
    EXPECT_TRUE(fetchAllRecords<BehaviorRecord>(db).at(0).linkedResizeEnabled);
  });
  Behavior a, b;
  b.dockPreviewShowDelay = 0.5;
  b.switcherEnabled = true;
  b.linkedResizeEnabled = true;
  EXPECT_EQ(SQLiteLibraryRepository::changedColumns(a, b),
            (std::vector<std::string_view>{"linkedResizeEnabled", "dockPreviewShowDelay", "switcherEnabled"}));
}

// Copies started together on a home without a library: every copy opens the file (none falls back to a
// library in memory) and every save of every copy is kept, though each save reads before it writes.
TEST(LibraryFirstOpen, CopiesOpeningANewHomeAtOnceAllOpenAndKeepEverySave) {
  platform::TemporaryDirectory home("quillmere-first-open");
  constexpr int kCopies = 4;
  constexpr int kSaves = 15;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int copy = 0; copy < kCopies; ++copy) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char byte;
      while (::read(start[0], &byte, 1) > 0) {
      }
      int status = 0;
      try {
        auto database = LibraryDatabase::open(home.path(), 3.0);
        SQLiteLibraryRepository repository(database, {});
        for (int save = 0; save < kSaves; ++save)
          repository.saveWorkspace(ActionID("workspace.place.c" + std::to_string(copy) + "-" + std::to_string(save)),
                                   std::string("Desk"), makeContent({makeSlot("com.example.a"), makeSlot("com.example.b", 0.5)}));
      } catch (const std::exception& e) {
        std::cerr << "copy " << copy << ": " << e.what() << '\n';
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all copies go at once
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed to open or to save";
  }
  auto database = LibraryDatabase::open(home.path(), 3.0);
  database->read([&](DatabaseConnection& db) {
    EXPECT_EQ(rowCount(db, "workspaceRecord"), kCopies * kSaves);
    EXPECT_EQ(rowCount(db, "workspaceSlotRecord"), 2 * kCopies * kSaves);
    const auto applied = DatabaseMigrator::appliedIdentifiers(db);
    EXPECT_EQ(applied, LibraryDatabase::migrator().identifiers()) << "every step ran once";
  });
}

}  // namespace
}  // namespace quillmere::testing_support
