// A started in-memory library graph on the simulated system for the gesture and cycle settings: its
// registry is ActionRegistry::current()'s, its store the pane's, its notifications the editor's. Helpers
// refuse writes to one table (as a locked or failing database would), count the error lines logged, and
// capture the undo offers that deletions make.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionRegistry.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "tests/kit/library/LibraryTestSupport.h"
#include "tests/kit/app/LibraryGraphFixture.h"

namespace quillmere::testing {

class GestureSettingsTest : public LibraryGraphTest {
 protected:
  GestureSettingsTest() {
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
    DeletionUndoOffer::resetShared();
    DeletionUndoOffer::shared().show = [this](const std::string& title, const std::optional<platform::Screen>&,
                                              std::function<void()> undo) -> std::optional<UUID> {
      offers.push_back({title, std::move(undo)});
      return UUID::random();
    };
    DeletionUndoOffer::shared().withdraw = [](const UUID&) {};
    DeletionUndoOffer::shared().undoManager = [] { return std::shared_ptr<platform::ui::UndoManager>(); };
  }
  ~GestureSettingsTest() override {
    DeletionUndoOffer::resetShared();
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
  }

  LibrarySnapshotStore& store() { return graph->library().snapshotStore(); }
  const LibraryRuntimeSnapshot::TriggerSettings& trigger() { return store().triggerSettings().peek(); }

  // Every insert, update and delete of `table` fails from now on.
  void refuseWrites(const std::string& table) {
    database->write([&](DatabaseConnection& db) {
      for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        db.execute(std::string("CREATE TRIGGER refuse") + event + table + " BEFORE " + event + " ON " + table +
                   " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
  }
  void allowWrites(const std::string& table) {
    database->write([&](DatabaseConnection& db) {
      for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        db.execute(std::string("DROP TRIGGER refuse") + event + table);
    });
  }
  // Changes the library as another process or the sync would, then publishes it.
  void changeElsewhere(const std::string& sql) {
    database->write([&](DatabaseConnection& db) { db.execute(sql); });
    graph->library().rebuildAndPublish();
    loop.runUntilIdle();
  }
  int errorCount() const {
    int n = 0;
    for (const auto& entry : logger.history()) n += entry.level == LogLevel::error;
    return n;
  }

  struct Offer {
    std::string title;
    std::function<void()> undo;
  };
  std::vector<Offer> offers;

};

}  // namespace quillmere::testing
