/*
 * Ties an opened library to the services derived from its snapshots, and picks which graph callers
 * see: the thread's override first, then the process-wide one. A publish runs through
 * handlePublish(), which updates the catalogue, registry and palette before notifications go out.
 * bootstrap() lets the shortcut projection run, publishes the first snapshot and starts the sync
 * when there is one. The sync and backup closures look up the graph's address in the set of live
 * graphs before they use it.
 */
#include "kit/app/LibraryGraph.h"

#include <chrono>
#include <mutex>
#include <set>
#include <string>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/FeatureGate.h"
#include "core/services/LaunchSignposts.h"
#include "core/services/Logger.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/app/AppDependencyContainer.h"
#include "kit/analytics/AnalyticsLibraryGraph.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/icloud/CloudBackupLibrary.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/library/store/SQLiteLibrarySeed.h"
#include "kit/library/store/SnapshotSenders.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/cloud/CloudKit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {
// The reset is registered on the first call, together with the static it clears, so a process that
// never asks for the graph registers none.
std::unique_ptr<LibraryGraph>& sharedGraph() {
  static std::unique_ptr<LibraryGraph> graph;
  // The host that installs a graph may keep it across program runs (the simulator's relaunch): it goes
  // with the platform.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::add("LibraryGraph", [] { LibraryGraph::installShared(nullptr); });
  return graph;
}

// Per thread, so a binding on one thread leaves the others with the shared graph.
thread_local LibraryGraph* tOverride = nullptr;

// Every graph alive, so that a notification's object can be told to be one.
std::set<const void*>& liveGraphs() {
  static std::set<const void*> graphs;
  return graphs;
}

// Runs once a process, however many graphs are made, so no hook captures a graph. Those that need
// the current one look it up when called, without opening one, and answer null or false when there
// is none.
void installProcessHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    ActionRegistry::setCurrentProvider([]() -> ActionRegistry* {
      LibraryGraph* graph = LibraryGraph::currentIfAny();
      return graph ? &graph->registry() : nullptr;
    });
    LibraryServices::setProgramReporter([]() -> LibraryChangeReporter* { return &ProductAnalytics::shared(); });
    SnapshotSenders::setForeignTest([](const void* object) { return LibraryGraph::isForeignNotification(object); });
    AnalyticsLibraryGraph::setLivePredicate([] {
      LibraryGraph* graph = LibraryGraph::currentIfAny();
      // A graph that feeds a box of its own does not count as live, even when started.
      return graph && graph->isStarted() && &graph->hotPathBox() == &SnapshotBox::shared();
    });
    AnalyticsLibraryGraph::setRegistryLookup([](const ActionID& id) {
      LibraryGraph* graph = LibraryGraph::currentIfAny();
      return graph && graph->registry().isRegistered(id);
    });
  });
}

platform::NotificationCenter* notifications() {
  return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
}
}  // namespace

// The registry is built on the catalogue, the palette and projection on the registry, and the box
// comes from the library. Members are initialised in the order the class declares them, so that
// order must keep each one after what it uses.
LibraryGraph::LibraryGraph(std::shared_ptr<DatabaseQueue> database, std::unique_ptr<SQLiteLibrary> library,
                           std::unique_ptr<ShortcutStoring> shortcutStore, std::shared_ptr<LibrarySync> sync)
    : database_(std::move(database)),
      library_(std::move(library)),
      sync_(std::move(sync)),
      shortcutStore_(shortcutStore ? std::move(shortcutStore) : std::make_unique<RegistrarShortcutStore>()),
      catalog_(std::make_shared<ActionCatalog>()),
      registry_(std::make_unique<ActionRegistry>(catalog_)),
      palette_(std::make_unique<PaletteConfigManager>(*registry_)),
      projection_(std::make_unique<LibraryShortcutProjection>(*registry_, *shortcutStore_)),
      hotPathBox_(library_->snapshotStore().hotPathBox()) {
  liveGraphs().insert(this);
  // Hooked up only now, when the services that handlePublish() updates exist.
  library_->onPublish = [this](const LibraryRuntimeSnapshot& snapshot) { handlePublish(snapshot); };
  installProcessHooks();
  if (sync_) {
    // A pass under way keeps the automation alive past the graph: its hooks find the graph gone.
    backupAutomation_ = CloudBackupAutomation::make(
        [this] {
          if (!liveGraphs().count(this)) throw std::runtime_error("the library is closed");
          return exportLibraryData();
        },
        [this] { return liveGraphs().count(this) && isBackupAutomationEnabled(); });
    sync_->setOnReadyChange([this](bool ready) {
      if (liveGraphs().count(this)) backupReadinessChanged(ready);
    });
  }
}

// The backups are stopped and the callbacks cut while the members are still whole, since the
// members are destroyed only after this body.
LibraryGraph::~LibraryGraph() {
  if (backupAutomation_) backupAutomation_->stop();
  if (sync_) sync_->setOnReadyChange(nullptr);
  library_->onPublish = nullptr;
  observerTokens_.clear();
  // If another environment has been installed since, it stays.
  if (LibraryEnvironment::sharedEnvironment() == this) LibraryEnvironment::installShared(nullptr);
  liveGraphs().erase(this);
}

std::unique_ptr<LibraryGraph> LibraryGraph::make(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> issue,
                                                 SnapshotBox* box, std::unique_ptr<ShortcutStoring> shortcutStore,
                                                 std::shared_ptr<LibrarySync> sync) {
  auto library = std::make_unique<SQLiteLibrary>(database, std::move(issue), box ? *box : SnapshotBox::shared());
  return std::make_unique<LibraryGraph>(std::move(database), std::move(library), std::move(shortcutStore), std::move(sync));
}

// A sync needs the accessibility backend and a library that is not unavailable. A replaced damaged
// file, for one, still gets a sync.
bool LibraryGraph::wantsSync(const std::optional<LibraryOpenIssue>& issue) {
  return WindowControlBackend::current() == WindowControlBackend::accessibility &&
         !(issue && issue->kind == LibraryOpenIssue::Kind::unavailable);
}

std::shared_ptr<LibrarySync> LibraryGraph::makeLibrarySync(std::shared_ptr<DatabaseQueue> database, const std::string& containerIdentifier) {
  const bool allowed = processHasICloudEntitlement(containerIdentifier);
  auto sync = LibrarySync::make(
      database, AppPreferences::defaults(),
      [allowed, containerIdentifier] { return LibrarySync::Account::current(allowed, containerIdentifier); },
      [database, containerIdentifier](std::shared_ptr<LibrarySyncAccountDelegate> delegate) -> std::unique_ptr<LibrarySyncEngine> {
        return std::make_unique<CloudLibrarySyncEngine>(database, containerIdentifier, std::move(delegate));
      });
  if (!allowed) return sync;
  // A failure to make the engine becomes the sync's last error. The sync is returned all the same,
  // so the library still opens.
  try {
    sync->setEngine(std::make_unique<CloudLibrarySyncEngine>(database, containerIdentifier,
                                                             std::make_shared<LibrarySyncAccountDelegate>(sync)));
  } catch (const std::exception& e) {
    sync->setLastError(std::string(e.what()));
  }
  return sync;
}

std::unique_ptr<LibraryGraph> LibraryGraph::open() {
  if (TestProcess::isActive()) {
    auto database = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*database);
    return make(std::move(database), std::nullopt);
  }
  return openOnDisk(std::nullopt);
}

std::unique_ptr<LibraryGraph> LibraryGraph::openOnDisk(const std::optional<std::filesystem::path>& appSupportDirectory) {
  auto result = LaunchSignposts::measure(openIntervalName, [&] {
    return LibraryDatabase::openOnDisk(appSupportDirectory, 3.0, std::chrono::system_clock::now());
  });
  return AppDependencyContainer::makeLibraryGraph(std::move(result.database), std::move(result.issue));
}

LibraryGraph& LibraryGraph::shared() {
  auto& graph = sharedGraph();
  if (!graph) {
    graph = open();
    LibraryEnvironment::installShared(graph.get());
  }
  return *graph;
}

void LibraryGraph::installShared(std::unique_ptr<LibraryGraph> graph) {
  // The old graph uninstalls itself as the environment when it goes.
  sharedGraph() = std::move(graph);
  if (sharedGraph()) LibraryEnvironment::installShared(sharedGraph().get());
}

LibraryGraph& LibraryGraph::current() { return tOverride ? *tOverride : shared(); }

LibraryGraph* LibraryGraph::currentIfAny() { return tOverride ? tOverride : sharedGraph().get(); }

bool LibraryGraph::isForeignNotification(const void* object) {
  // The address is looked up before the cast, because a notification's object may be of another
  // type. The cast holds only for an address found in the set.
  if (!object || !liveGraphs().count(object)) return false;
  return &static_cast<const LibraryGraph*>(object)->hotPathBox_ != &SnapshotBox::shared();
}

// Remembers the override in force, so scopes nest: with B bound inside A, the end of B's scope
// gives A back. Scopes must end in the reverse order of their start.
LibraryGraph::ScopedOverride::ScopedOverride(LibraryGraph& graph) : previous_(tOverride), environment_(graph) {
  tOverride = &graph;
}
LibraryGraph::ScopedOverride::~ScopedOverride() { tOverride = previous_; }

// Brings the derived services up to the snapshot and tells what changed. The catalogue goes first
// because the registry is rebuilt from it, and the palette and projection work on that registry.
LibraryGraph::Changes LibraryGraph::refresh(const LibraryRuntimeSnapshot& snapshot) {
  Changes changes;
  changes.catalog = catalog_->update(snapshot);
  if (changes.catalog) registry_->rebuild();
  changes.palette = palette_->update(snapshot);
  // Before bootstrap() sets the flag, a publish leaves the shortcut projection alone. Afterwards
  // the bindings are reconciled first, and the clearing of orphans then gets the ids bound in this
  // snapshot.
  if (isStarted_) {
    std::set<std::string> bound;
    for (const auto& [id, shortcut] : snapshot.shortcutBindings) bound.insert(id.rawValue());
    projection_->reconcile(snapshot.shortcutBindings, snapshot.behavior.switcherEnabled,
                           [](Feature feature) { return FeatureGate::isAvailable(feature); });
    projection_->clearOrphanShortcuts(bound);
  }
  return changes;
}

// A changed catalogue also posts the palette's notification: catalogue alone posts both, palette
// alone posts only its own.
void LibraryGraph::postChanges(Changes changes) {
  auto* center = notifications();
  if (!center) return;
  if (changes.catalog) center->post(std::string(ActionCatalog::didChangeNotification), this);
  if (changes.catalog || changes.palette) center->post(PaletteConfigManager::didChangeNotification, this);
}

// Refreshes before it posts, so an observer of any of the three notifications finds the services
// already in step with the snapshot.
void LibraryGraph::handlePublish(const LibraryRuntimeSnapshot& snapshot) {
  Changes changes = refresh(snapshot);
  if (auto* center = notifications()) center->post(kLibrarySnapshotDidChangeNotification, this);
  postChanges(changes);
}

void LibraryGraph::bootstrap() {
  if (isStarted_) return;
  // Set before the first publish: refresh() projects shortcuts only for a started graph, so
  // setting it later would leave the first snapshot's bindings out.
  isStarted_ = true;
  if (!sync_) {
    seedAndPublish();
    return;
  }
  // Stays false when the sync is off or the read fails, so the defaults are then seeded at once
  // instead of waiting for a fetch.
  bool empty = false;
  if (sync_->isEnabled()) {
    try {
      empty = database_->read([](DatabaseConnection& db) { return SQLiteLibrary::isLibraryEmpty(db); });
    } catch (const std::exception&) {
      empty = false;
    }
  }
  if (empty) {
    // Defaults wait for what iCloud holds; the derived services still follow the empty snapshot.
    if (!library_->rebuildAndPublish()) postChanges(refresh(library_->snapshotStore().snapshot()));
    sync_->start([this] {
      if (liveGraphs().count(this)) seedAndPublish();
    });
  } else {
    // The first snapshot goes out before the sync starts, so it does not wait for iCloud.
    seedAndPublish();
    sync_->start();
  }
  // Reached only with a sync, as the branch without one has returned. The handlers capture the
  // graph itself, so their tokens are kept with it and cleared in its destructor.
  if (auto* center = notifications()) {
    for (const char* name : {platform::kCloudAccountChangedNotification, platform::OwnApplication::didBecomeActiveNotification}) {
      std::string key = name;
      observerTokens_.push_back(center->addObserver(key, [this, key](const platform::Notification&) { handleCloudNotification(key); }));
    }
  }
}

void LibraryGraph::handleCloudNotification(const std::string& name) {
  if (!sync_) return;
  if (name == platform::kCloudAccountChangedNotification) sync_->resetForAccountChange();
  else sync_->start();
}

std::string LibraryGraph::exportLibraryData() { return CloudBackupLibrary::exportFile(*library_); }

bool LibraryGraph::isBackupAutomationEnabled() const {
  return isStarted_ && hasPublishedBootstrap_ && sync_ && sync_->status() == LibrarySync::Status::current;
}

void LibraryGraph::backupReadinessChanged(bool ready) {
  if (!backupAutomation_) return;
  if (ready) backupAutomation_->start();
  else backupAutomation_->stop();
}

void LibraryGraph::seedAndPublish() {
  // A failed seeding is logged and the publish still follows, with whatever the library holds.
  try {
    SQLiteLibrarySeed::seed(library_->repository(), *database_);
  } catch (const std::exception& e) {
    Logger::error(std::string("SQLiteLibrary seeding failed: ") + e.what());
  }
  // On false the services are refreshed by hand from the store's present snapshot. This path posts
  // the catalogue and palette changes, but not the snapshot notification.
  if (!library_->rebuildAndPublish()) postChanges(refresh(library_->snapshotStore().snapshot()));
  // Set after the publish, as isBackupAutomationEnabled() refuses backups until then. When seeding
  // waits for iCloud, it stays false until the sync's callback gets here.
  hasPublishedBootstrap_ = true;
}

}  // namespace quillmere
