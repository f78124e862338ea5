/*
 * Hands out the current library snapshot as a shared pointer, so a reader keeps the one it loaded
 * even after a later store. Null is replaced by one shared empty value on the way in, so load()
 * does not return null. A thread-local binding picks the box for a thread, with the process-wide
 * box as fallback.
 */
#include "kit/library/store/SnapshotBox.h"

#include <utility>

#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {
thread_local SnapshotBox* boundBox = nullptr;

// The deleter does nothing, because the value belongs to LibraryRuntimeSnapshot::empty() and the
// last holder must not free it.
std::shared_ptr<const LibraryRuntimeSnapshot> emptySnapshot() {
  // One shared default value: every box that starts empty points at it.
  static const std::shared_ptr<const LibraryRuntimeSnapshot> value(&LibraryRuntimeSnapshot::empty(),
                                                                   [](const LibraryRuntimeSnapshot*) {});
  return value;
}
}  // namespace

SnapshotBox::SnapshotBox() : snapshot_(emptySnapshot()) {}
SnapshotBox::SnapshotBox(std::shared_ptr<const LibraryRuntimeSnapshot> initial)
    : snapshot_(initial ? std::move(initial) : emptySnapshot()) {}

std::shared_ptr<const LibraryRuntimeSnapshot> SnapshotBox::load() const {
  std::lock_guard guard(lock_);
  return snapshot_;
}

void SnapshotBox::store(std::shared_ptr<const LibraryRuntimeSnapshot> snapshot) {
  if (!snapshot) snapshot = emptySnapshot();
  {
    std::lock_guard guard(lock_);
    snapshot_.swap(snapshot);
  }
  // `snapshot` now holds the old value and is released here, outside the lock.
}

SnapshotBox& SnapshotBox::shared() {
  static SnapshotBox* box = new SnapshotBox();  // process lifetime
  static const bool registered = [] {
    platform::SharedStateResets::add("SnapshotBox", [] { box->store(nullptr); });
    return true;
  }();
  (void)registered;
  return *box;
}

SnapshotBox& SnapshotBox::forCurrentContext() { return boundBox ? *boundBox : shared(); }

// Bindings on a thread must end in the reverse of the order they began, or an outdated pointer is
// put back.
SnapshotBox::ScopedBinding::ScopedBinding(SnapshotBox& box) : previous_(boundBox) { boundBox = &box; }
SnapshotBox::ScopedBinding::~ScopedBinding() { boundBox = previous_; }

}  // namespace quillmere
