// A library graph bound to a test on the simulated system: its catalogue is ActionRegistry::current()'s,
// its store the one the views read, its box the test's own. LibraryGraphTest starts one in memory on the
// window tests' system; a test on another fixture, or one whose delegate starts the graph, holds one
// through LibraryGraphHolder.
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

// An in-memory library at the current schema and, once made, the graph over it, bound until the holder
// goes. Made after (and gone before) the platform of a fixture listed before it.
struct LibraryGraphHolder {
  LibraryGraphHolder() : database(DatabaseQueue::openInMemory()) { LibraryDatabase::migrator().migrate(*database); }
  ~LibraryGraphHolder() { binding.reset(); }
  LibraryGraphHolder(const LibraryGraphHolder&) = delete;
  LibraryGraphHolder& operator=(const LibraryGraphHolder&) = delete;

  // The graph over the database, as opened with `issue`, bound as the current one; not started.
  LibraryGraph& makeGraph(std::optional<LibraryOpenIssue> issue = std::nullopt) {
    binding.reset();
    graph = LibraryGraph::make(database, std::move(issue), &box);
    binding.emplace(*graph);
    return *graph;
  }

  SnapshotBox box;
  std::shared_ptr<DatabaseQueue> database;
  std::unique_ptr<LibraryGraph> graph;
  std::optional<LibraryGraph::ScopedOverride> binding;
};

class LibraryGraphTest : public WindowsTest, protected LibraryGraphHolder {
 protected:
  LibraryGraphTest() {
    makeGraph().bootstrap();
    loop.runUntilIdle();
  }
};

}  // namespace quillmere::testing
