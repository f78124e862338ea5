/*
 * Keeps one process-wide test in a function-local static, built on first use, so it can be
 * installed or asked at any point during start-up.
 */
#include "kit/library/store/SnapshotSenders.h"

#include <utility>

namespace quillmere {

namespace {
std::function<bool(const void*)>& foreignTest() {
  static std::function<bool(const void*)> test;
  return test;
}
}  // namespace

void SnapshotSenders::setForeignTest(std::function<bool(const void*)> test) { foreignTest() = std::move(test); }

bool SnapshotSenders::isForeign(const void* sender) {
  const auto& test = foreignTest();
  return test && test(sender);
}

}  // namespace quillmere
