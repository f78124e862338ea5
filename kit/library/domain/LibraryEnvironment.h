// LibraryEnvironment: what the library's domain operations need of the running library graph: the
// library, the action registry, the registrar's shortcut store, the hot-path box it publishes into, whether
// it has started, and its iCloud sync when it has one.
// The domain operations find it through current(): the environment bound to the current thread's work
// (ScopedBinding, which also binds its hot-path box, as a task-local value would), else the process-wide
// one the application installed.
#pragma once

#include <string>

#include "kit/library/domain/LibraryServices.h"
#include "kit/library/store/LibraryActionRegistry.h"
#include "kit/library/store/LibraryShortcutProjection.h"
#include "kit/library/store/SQLiteLibrary.h"
#include "kit/library/store/SnapshotBox.h"

namespace quillmere {

class LibrarySync;

class LibraryEnvironment {
 public:
  virtual ~LibraryEnvironment() = default;

  virtual SQLiteLibrary& library() = 0;
  virtual const LibraryActionRegistry& registry() = 0;
  virtual ShortcutStoring& shortcutStore() = 0;
  virtual SnapshotBox& hotPathBox() = 0;
  // True once the environment's start (seeding, first publication, projection) has run.
  virtual bool isStarted() const = 0;
  // The library's iCloud sync; none without one.
  virtual LibrarySync* sync() const { return nullptr; }
  // Replaces the library with an export file's contents: through the sync's replacing import, which
  // pauses it around the replacement, when there is a sync; else the direct import.
  platform::Task<LibraryImportOutcome> importReplacingLibrary(std::string bytes);

  // The bound environment, else the process-wide one. Throws std::logic_error when there is neither
  // (no library has been opened in this process).
  static LibraryEnvironment& current();
  static bool hasCurrent();
  // The process-wide environment (non-owning; none to uninstall). Main thread.
  static void installShared(LibraryEnvironment* environment);
  // The installed process-wide environment, or null.
  static LibraryEnvironment* sharedEnvironment();

  class ScopedBinding {
   public:
    explicit ScopedBinding(LibraryEnvironment& environment);
    ~ScopedBinding();
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

   private:
    LibraryEnvironment* previous_;
    SnapshotBox::ScopedBinding box_;
  };
};

}  // namespace quillmere
