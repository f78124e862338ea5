// LibraryHost: an opened library with the services the domain operations need around it: the live
// library, an action registry made from the built-in actions and the library's own items, and the
// shortcut projection into the registrar. Its publish handler refreshes the registry, projects the
// shortcuts (once started) and posts "librarySnapshotDidChange". The library graph plays this part in
// the program and in quillmere-sim; the library's own tests and benchmarks, which stand below the action
// catalogue, use this one. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "kit/library/domain/LibraryEnvironment.h"

namespace quillmere::platform {
class MainLoop;
class NotificationCenter;
}  // namespace quillmere::platform

namespace quillmere {

class LibraryHost final : public LibraryEnvironment {
 public:
  struct Options {
    platform::MainLoop* mainLoop{nullptr};                  // none: the installed platform's
    platform::NotificationCenter* notifications{nullptr};   // none: the installed platform's
    ShortcutStoring* shortcutStore{nullptr};                // none: the installed registrar
    std::shared_ptr<LibrarySync> sync{};                    // the library's iCloud sync, if any
  };

  LibraryHost(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> issue, SnapshotBox& hotPathBox,
              Options options);
  LibraryHost(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> issue, SnapshotBox& hotPathBox)
      : LibraryHost(std::move(database), std::move(issue), hotPathBox, Options{}) {}
  ~LibraryHost() override;

  // Seeds and publishes the first snapshot, and from then on projects shortcuts after each publish.
  void start();
  // Seeding (its failure is logged), then a rebuild; when that changes nothing, the registry and the
  // projection still follow the store's snapshot.
  void seedAndPublish();

  SQLiteLibrary& library() override { return *library_; }
  const LibraryActionRegistry& registry() override { return registry_; }
  ShortcutStoring& shortcutStore() override { return *store_; }
  SnapshotBox& hotPathBox() override { return box_; }
  bool isStarted() const override { return started_; }
  LibrarySync* sync() const override { return sync_.get(); }
  LibraryShortcutProjection& projection() { return *projection_; }

 private:
  void handlePublish(const LibraryRuntimeSnapshot& snapshot, bool notify);

  SnapshotBox& box_;
  std::unique_ptr<SQLiteLibrary> library_;
  StaticActionRegistry registry_;
  std::unique_ptr<RegistrarShortcutStore> ownStore_;
  ShortcutStoring* store_;
  std::unique_ptr<LibraryShortcutProjection> projection_;
  platform::NotificationCenter* notifications_;
  std::shared_ptr<LibrarySync> sync_;
  bool started_{false};
};

}  // namespace quillmere
