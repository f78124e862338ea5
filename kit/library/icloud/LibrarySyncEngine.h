// What the library sync needs of its sync engine (LibrarySyncEngine), the one engine over the library's
// thirteen tables in the record zone "QuillmereData" (CloudLibrarySyncEngine), and the delegate through
// which the engine reports account changes (LibrarySyncAccountDelegate).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/SQLiteSyncEngine.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class DatabaseQueue;
class LibrarySync;

class LibrarySyncEngine {
 public:
  virtual ~LibrarySyncEngine() = default;
  virtual bool isRunning() const = 0;
  virtual bool isSynchronizing() const = 0;
  virtual bool hasPendingChanges() const = 0;
  // How many fetched records wait aside because they could not be applied.
  virtual std::size_t setAsideCount() const = 0;
  // How many of those wait for their next version in iCloud rather than being tried again at each sync.
  virtual std::size_t setAsideUntilChangedCount() const = 0;
  // How many fetches have put changes from iCloud into the library, also those whose write then failed
  // to record them in the sync's metadata.
  virtual std::uint64_t landedFetchCount() const { return 0; }
  virtual platform::Task<void> start() = 0;
  virtual platform::Task<void> enqueueLocalChanges() = 0;
  virtual platform::Task<void> fetchChanges() = 0;
  virtual platform::Task<void> syncChanges() = 0;
  virtual platform::TaskHandle stop() = 0;
};

// Reports a sign-out, an account switch or any other change but a sign-in to its owner's reset.
class LibrarySyncAccountDelegate final : public platform::SyncEngineDelegate {
 public:
  explicit LibrarySyncAccountDelegate(std::weak_ptr<LibrarySync> owner) : owner(std::move(owner)) {}
  void accountChanged(platform::SyncAccountChange change) override;
  std::weak_ptr<LibrarySync> owner;
};

class CloudLibrarySyncEngine final : public LibrarySyncEngine {
 public:
  static constexpr const char* kZoneName = "QuillmereData";
  // The synchronised tables in their registration order (parents before children); never "metadata".
  static std::vector<platform::SyncTable> tables();

  // Throws what building the engine throws.
  CloudLibrarySyncEngine(std::shared_ptr<DatabaseQueue> database, const std::string& containerIdentifier,
                         std::shared_ptr<LibrarySyncAccountDelegate> delegate);

  bool isRunning() const override { return engine->isRunning(); }
  bool isSynchronizing() const override { return engine->isSynchronizing(); }
  bool hasPendingChanges() const override { return engine->hasPendingChanges(); }
  std::size_t setAsideCount() const override { return engine->setAsideRecords().size(); }
  std::size_t setAsideUntilChangedCount() const override { return engine->setAsideUntilChangedCount(); }
  std::uint64_t landedFetchCount() const override { return engine->landedFetchCount(); }
  platform::Task<void> start() override { return engine->start(); }
  platform::Task<void> enqueueLocalChanges() override { return engine->enqueueLocalChanges(); }
  platform::Task<void> fetchChanges() override { return engine->fetchChanges(); }
  platform::Task<void> syncChanges() override { return engine->syncChanges(); }
  platform::TaskHandle stop() override { return engine->stop(); }

  std::unique_ptr<platform::SQLiteSyncEngine> engine;
};

}  // namespace quillmere
