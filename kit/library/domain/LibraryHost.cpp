/*
 * Ties an opened library to its action registry, shortcut projection and change notification. Each
 * publish by the library calls back into the host, which rebuilds the registry first, then
 * projects shortcuts once started, then notifies. Construction leaves the registrar's shortcuts
 * alone until start() runs the first seeding and publication.
 */
#include "kit/library/domain/LibraryHost.h"

#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibrarySeed.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

LibraryHost::LibraryHost(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> issue,
                         SnapshotBox& hotPathBox, Options options)
    : box_(hotPathBox),
      library_(std::make_unique<SQLiteLibrary>(std::move(database), std::move(issue), hotPathBox, options.mainLoop)),
      registry_(StaticActionRegistry::forSnapshot(LibraryRuntimeSnapshot::empty())),
      store_(options.shortcutStore),
      notifications_(options.notifications),
      sync_(std::move(options.sync)) {
  if (!store_) {
    ownStore_ = std::make_unique<RegistrarShortcutStore>();
    store_ = ownStore_.get();
  }
  if (!notifications_ && platform::Platform::installed()) notifications_ = platform::Platform::current().notifications;
  projection_ = std::make_unique<LibraryShortcutProjection>(registry_, *store_);
  // Attached last, since the handler uses the registry, the projection and the notification center
  // set up above.
  library_->onPublish = [this](const LibraryRuntimeSnapshot& snapshot) { handlePublish(snapshot, true); };
}

// Members are destroyed in reverse order, the projection before the library, so the callback is
// detached before either goes.
LibraryHost::~LibraryHost() { library_->onPublish = nullptr; }

void LibraryHost::start() {
  // Set before seeding, so the publication that follows already projects its shortcuts.
  started_ = true;
  seedAndPublish();
}

void LibraryHost::seedAndPublish() {
  try {
    SQLiteLibrarySeed::seed(library_->repository(), library_->repository().database());
  } catch (const std::exception& error) {
    Logger::error(std::string("SQLiteLibrary seeding failed: ") + error.what());
  }
  // Reached after a failed seeding too. Without a new snapshot onPublish has not refreshed
  // anything, so the handler is called directly, without a notification.
  if (!library_->rebuildAndPublish()) handlePublish(*library_->snapshotStore().sharedSnapshot(), false);
}

void LibraryHost::handlePublish(const LibraryRuntimeSnapshot& snapshot, bool notify) {
  registry_ = StaticActionRegistry::forSnapshot(snapshot);
  if (started_) {
    projection_->reconcile(snapshot.shortcutBindings, snapshot.behavior.switcherEnabled,
                           [](Feature f) { return FeatureGate::isAvailable(f); });
    std::set<std::string> bound;
    for (const auto& [id, shortcut] : snapshot.shortcutBindings) bound.insert(id.rawValue());
    // Receives the ids that still have a binding; stored entries outside this set are the orphans.
    projection_->clearOrphanShortcuts(bound);
  }
  if (notify && notifications_) notifications_->post(kLibrarySnapshotDidChangeNotification, this);
}

}  // namespace quillmere
