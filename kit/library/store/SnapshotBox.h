// SnapshotBox: the lock-guarded copy of the published library snapshot that the engines read from any
// thread. The box holds a shared, immutable snapshot: a read takes the lock, copies the pointer and lets
// go; a publish replaces the pointer under the lock (the old snapshot is released outside it).
//
// SnapshotBox::shared() is the process-wide box, holding the defaults until a library publishes into it.
// A library graph made for something other than the running application (a test's) has its own box, and
// binds it to the work it runs with ScopedBinding, the way a task-local value would.
#pragma once

#include <memory>
#include <mutex>

#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

class SnapshotBox {
 public:
  SnapshotBox();
  explicit SnapshotBox(std::shared_ptr<const LibraryRuntimeSnapshot> initial);
  SnapshotBox(const SnapshotBox&) = delete;
  SnapshotBox& operator=(const SnapshotBox&) = delete;

  std::shared_ptr<const LibraryRuntimeSnapshot> load() const;
  void store(std::shared_ptr<const LibraryRuntimeSnapshot> snapshot);

  // The process-wide box, made once with the defaults.
  static SnapshotBox& shared();
  // The box bound to this thread's current work, else shared().
  static SnapshotBox& forCurrentContext();

  // Binds a box to the current thread for the life of the scope (nested bindings restore the outer one).
  class ScopedBinding {
   public:
    explicit ScopedBinding(SnapshotBox& box);
    ~ScopedBinding();
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

   private:
    SnapshotBox* previous_;
  };

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const LibraryRuntimeSnapshot> snapshot_;
};

}  // namespace quillmere
