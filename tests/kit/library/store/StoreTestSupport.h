// Shared pieces of the library store, domain and backup tests: the in-memory registrar store, a library
// host over a migrated database on a virtual main loop, and small builders of library values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../LibraryTestSupport.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseError.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/MemoryShortcutStore.h"

namespace quillmere::testing_support {

inline ActionID id(const char* text) { return ActionID(text); }

// A started library host over a migrated in-memory database (or a file in a temporary folder), bound to
// the test's thread, with its own hot-path box.
class LibraryFixture : public ::testing::Test {
 protected:
  explicit LibraryFixture(bool onDisk = false, bool start = true) {
    if (onDisk) {
      folder = std::make_unique<platform::TemporaryDirectory>("quillmere-library-store");
      database = LibraryDatabase::open(folder->path(), 1.0);
    } else {
      database = migratedMemoryLibrary();
    }
    host = std::make_unique<LibraryHost>(database, std::nullopt, box,
                                         LibraryHost::Options{&loop, &notifications, &shortcuts});
    binding = std::make_unique<LibraryEnvironment::ScopedBinding>(*host);
    if (start) host->start();
    loop.runUntilIdle();
  }

  SQLiteLibrary& library() { return host->library(); }
  SQLiteLibraryRepository& repository() { return library().repository(); }
  LibraryRuntimeSnapshot published() { return library().snapshotStore().snapshot(); }
  LibraryRuntimeSnapshot readSnapshot() {
    return database->read([](DatabaseConnection& db) { return SQLiteLibraryRepository::snapshot(db); });
  }
  std::int64_t count(const std::string& table) {
    return database->read([&](DatabaseConnection& db) { return rowCount(db, table); });
  }
  template <typename F>
  auto write(F&& f) {
    return database->write(std::forward<F>(f));
  }

  CapturedLog log;
  std::unique_ptr<platform::TemporaryDirectory> folder;
  platform::VirtualMainLoop loop;
  platform::NotificationCenter notifications{&loop};
  MemoryShortcutStore shortcuts;
  SnapshotBox box;
  std::shared_ptr<DatabaseQueue> database;
  std::unique_ptr<LibraryHost> host;
  std::unique_ptr<LibraryEnvironment::ScopedBinding> binding;
};

inline WorkspaceSlot makeSlot(const char* bundleID, double x = 0, std::optional<std::string> layout = std::nullopt) {
  WorkspaceSlot s;
  s.id = UUID::random();
  s.app = AppIdentifier{bundleID, std::nullopt};
  s.frameFraction = NormalizedRect(x, 0, 0.5, 1);
  if (layout) s.placementLayoutID = ActionID(*layout);
  return s;
}

inline WorkspaceContent makeContent(std::vector<WorkspaceSlot> slots) {
  WorkspaceContent c;
  c.slots = std::move(slots);
  c.launchMissingApps = true;
  return c;
}

}  // namespace quillmere::testing_support
