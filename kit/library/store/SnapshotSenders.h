// SnapshotSenders: tells whether a "librarySnapshotDidChange" was posted by a library graph that feeds a
// snapshot box other than the shared one (a test's, a preview's), so that the live program's observers
// ignore it. The library graph installs the test; until then no sender is foreign.
#pragma once

#include <functional>

namespace quillmere {

struct SnapshotSenders {
  SnapshotSenders() = delete;

  static void setForeignTest(std::function<bool(const void*)> test);
  static bool isForeign(const void* sender);
};

}  // namespace quillmere
