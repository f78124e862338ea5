// LibraryGraph: opens the layout library and wires everything that lives on it: the published snapshot,
// the action catalogue and registry, the palette configuration, the projection of the library's
// shortcut bindings into the hot-key registrar, the iCloud sync (full flavour, a library opened from its
// file) and, with the sync, the automatic iCloud backups, which run while the sync reports ready. It seeds
// a new library (after the first iCloud fetch when sync is on), publishes the first snapshot, and keeps
// the derived services in step with every later one, posting "librarySnapshotDidChange",
// "actionCatalogDidChange" and "paletteConfigDidChange" with itself as the object.
//
// One graph serves the process (shared()); it is also the environment of the library's domain operations
// (LibraryEnvironment::current()). A test binds its own with ScopedOverride. Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/library/store/LibraryShortcutProjection.h"
#include "kit/library/store/SQLiteLibrary.h"
#include "kit/palette/PaletteConfigManager.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

class LibraryGraph final : public LibraryEnvironment {
 public:
  // Over an opened library and the projection's shortcut store (none: the installed registrar's).
  LibraryGraph(std::shared_ptr<DatabaseQueue> database, std::unique_ptr<SQLiteLibrary> library,
               std::unique_ptr<ShortcutStoring> shortcutStore = nullptr, std::shared_ptr<LibrarySync> sync = nullptr);
  ~LibraryGraph() override;
  LibraryGraph(const LibraryGraph&) = delete;
  LibraryGraph& operator=(const LibraryGraph&) = delete;

  // A new graph over the on-disk library (in memory in a test process), feeding the shared snapshot box;
  // not started.
  static std::unique_ptr<LibraryGraph> open();
  // The on-disk branch of open(), in the launch interval "Library open": the library file under
  // `appSupportDirectory` (none: the program's own folder), a damaged or unreadable one reported as the
  // library's open issue.
  static std::unique_ptr<LibraryGraph> openOnDisk(const std::optional<std::filesystem::path>& appSupportDirectory);
  static constexpr const char* openIntervalName = "Library open";
  // Over a given database, feeding `box` (none: the shared box).
  static std::unique_ptr<LibraryGraph> make(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> issue,
                                            SnapshotBox* box = nullptr, std::unique_ptr<ShortcutStoring> shortcutStore = nullptr,
                                            std::shared_ptr<LibrarySync> sync = nullptr);
  // The sync of a library opened from its file (full flavour): with the process's iCloud entitlements
  // its engine is made at once; without them its account reports a build without iCloud.
  static std::shared_ptr<LibrarySync> makeLibrarySync(std::shared_ptr<DatabaseQueue> database, const std::string& containerIdentifier);
  // Whether a graph over a library opened with `issue` gets a sync (full flavour, library on disk).
  static bool wantsSync(const std::optional<LibraryOpenIssue>& issue);

  // The process-wide graph: the installed one, else open()ed on first use.
  static LibraryGraph& shared();
  // Installs the process-wide graph (a host that opens its own library), which also becomes the shared
  // library environment; none uninstalls both.
  static void installShared(std::unique_ptr<LibraryGraph> graph);
  // The bound override, else shared().
  static LibraryGraph& current();
  // The bound override, else the installed shared graph, else null (never opens one).
  static LibraryGraph* currentIfAny();
  // True when `object` is a library graph that does not feed the shared snapshot box.
  static bool isForeignNotification(const void* object);

  // Binds a graph (as the library environment, with its snapshot box) to this thread for a scope.
  class ScopedOverride {
   public:
    explicit ScopedOverride(LibraryGraph& graph);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

   private:
    LibraryGraph* previous_;
    LibraryEnvironment::ScopedBinding environment_;
  };

  // First snapshot (deferred for a new library while sync waits for iCloud), the shortcut projection, the
  // sync's start and its two observers; a second call does nothing.
  void bootstrap();
  // The account-changed notification resets the sync; every other name (did-become-active) starts it.
  void handleCloudNotification(const std::string& name);
  LibrarySync* sync() const override { return sync_.get(); }
  // Present exactly when the sync is.
  CloudBackupAutomation* backupAutomation() const { return backupAutomation_.get(); }
  // The automatic backups' export: the library file of the published snapshot.
  std::string exportLibraryData();
  // Backing up is allowed while the graph has started, published its first snapshot and the sync is current.
  bool isBackupAutomationEnabled() const;
  // The sync's readiness: the automatic backups start when it is ready and stop when it is not.
  void backupReadinessChanged(bool ready);
  // Seeds the library's defaults and publishes.
  void seedAndPublish();

  SQLiteLibrary& library() override { return *library_; }
  ActionCatalog& catalog() { return *catalog_; }
  ActionRegistry& registry() override { return *registry_; }
  ShortcutStoring& shortcutStore() override { return *shortcutStore_; }
  PaletteConfigManager& palette() { return *palette_; }
  LibraryShortcutProjection& projection() { return *projection_; }
  SnapshotBox& hotPathBox() override { return hotPathBox_; }
  bool isStarted() const override { return isStarted_; }
  bool hasPublishedBootstrap() const { return hasPublishedBootstrap_; }

 private:
  struct Changes {
    bool catalog{false};
    bool palette{false};
  };
  Changes refresh(const LibraryRuntimeSnapshot& snapshot);
  void postChanges(Changes changes);
  void handlePublish(const LibraryRuntimeSnapshot& snapshot);

  std::shared_ptr<DatabaseQueue> database_;
  std::unique_ptr<SQLiteLibrary> library_;
  std::shared_ptr<LibrarySync> sync_;
  std::shared_ptr<CloudBackupAutomation> backupAutomation_;
  std::vector<platform::ObserverToken> observerTokens_;
  std::unique_ptr<ShortcutStoring> shortcutStore_;
  std::shared_ptr<ActionCatalog> catalog_;
  std::unique_ptr<ActionRegistry> registry_;
  std::unique_ptr<PaletteConfigManager> palette_;
  std::unique_ptr<LibraryShortcutProjection> projection_;
  SnapshotBox& hotPathBox_;
  bool isStarted_{false};
  bool hasPublishedBootstrap_{false};
};

}  // namespace quillmere
