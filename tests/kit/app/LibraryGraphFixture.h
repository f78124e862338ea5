// A started in-memory library graph bound to the test on the simulated system: its catalogue is
// ActionRegistry::current()'s, its store the one the views read, its box the test's own.
#pragma once

#include <memory>
#include <optional>

#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SnapshotBox.h"
#include "tests/kit/windows/WindowsFixture.h"

namespace quillmere::testing {

class LibraryGraphTest : public WindowsTest {
 protected:
  LibraryGraphTest() {
    database = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*database);
    graph = LibraryGraph::make(database, std::nullopt, &box);
    binding.emplace(*graph);
    graph->bootstrap();
    loop.runUntilIdle();
  }
  ~LibraryGraphTest() override { binding.reset(); }

  SnapshotBox box;
  std::shared_ptr<DatabaseQueue> database;
  std::unique_ptr<LibraryGraph> graph;
  std::optional<LibraryGraph::ScopedOverride> binding;
};

}  // namespace quillmere::testing
