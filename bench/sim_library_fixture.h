// A started library graph over an in-memory library, on a simulated desktop installed as the platform:
// the base of the benchmarks that open the program's panes and windows. Displays are the benchmark's own.
#pragma once

#include <memory>
#include <string>

#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::bench {

struct SimLibrary {
  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  SnapshotBox box;
  std::shared_ptr<DatabaseQueue> database = [] {
    auto db = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*db);
    return db;
  }();
  std::unique_ptr<LibraryGraph> graph = LibraryGraph::make(database, std::nullopt, &box);
  LibraryGraph::ScopedOverride binding{*graph};

  // `folder` names the temporary home.
  explicit SimLibrary(const std::string& folder) : home(folder) {}
};

}  // namespace quillmere::bench
