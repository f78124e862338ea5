// The library the store benchmarks read: 500 custom layouts, 100 workspaces of 10 slots each, 300
// shortcut bindings, on top of a seeded library in a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/library/store/SQLiteLibrarySeed.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::bench {

// Fills a library in a temporary folder while it is being constructed. The members stand in the
// order they need each other: the folder, the database opened in it, the repository over that
// database. The constructor seeds first, then adds layouts and workspaces, and last binds
// shortcuts to the layout ids it kept.
struct StoreFixture {
  platform::TemporaryDirectory folder{"quillmere-bench-store"};
  std::shared_ptr<DatabaseQueue> database = LibraryDatabase::open(folder.path(), 1.0);
  SQLiteLibraryRepository repository{database, {}};

  StoreFixture() {
    SQLiteLibrarySeed::seed(repository, *database);
    std::vector<ActionID> layouts;
    // The origins repeat every 12 layouts, as 12 is the first multiple of both 6 and 4: layouts 7
    // and 19 both start at (1, 3).
    for (int i = 0; i < 500; ++i)
      layouts.push_back(repository.saveCustomLayout(std::nullopt, "Layout " + std::to_string(i), GridRect(i % 6, i % 4, 6, 8)));
    for (int w = 0; w < 100; ++w) {
      WorkspaceContent content;
      content.launchMissingApps = true;
      content.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::login};
      // The second rectangle leaves out the top 25 units and ends at the same bottom edge: 25 +
      // 1092 = 1117.
      content.displayTopology = DisplayTopology{{{platform::Rect(0, 0, 1728, 1117), true, "UUID", "Built-in", platform::Rect(0, 25, 1728, 1092)}}};
      for (int s = 0; s < 10; ++s) {
        WorkspaceSlot slot;
        // Only the id is fresh for each slot; the rest follows from s, so every workspace holds
        // the same ten placements.
        slot.id = UUID::random();
        slot.app = AppIdentifier{"com.example.app" + std::to_string(s), "App " + std::to_string(s)};
        slot.frameFraction = NormalizedRect(0.1 * s, 0, 0.5, 1);
        slot.recordedFrame = platform::Rect(10.0 * s, 25, 800, 600);
        slot.windowSelector.titleSnapshot = "Window " + std::to_string(s);
        slot.placementLayoutID = ActionID("layout.place.preset.leftHalf");
        content.slots.push_back(slot);
      }
      repository.saveWorkspace(ActionID("workspace.place." + UUID::random().uppercaseText()), "Workspace " + std::to_string(w), content);
    }
    // The seeded 34 and one for each of the first 266 layouts, as the settings bind them.
    database->write([&](DatabaseConnection& db) {
      for (int i = 0; i < 300 - 34; ++i)
        SQLiteLibraryRepository::bindShortcut(db, layouts[static_cast<std::size_t>(i)], static_cast<std::uint16_t>(i % 128), 0x1C0000);
    });
  }
};

}  // namespace quillmere::bench
