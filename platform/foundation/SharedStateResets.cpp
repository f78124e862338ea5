#include "platform/foundation/SharedStateResets.h"

#include <mutex>
#include <utility>
#include <vector>

namespace quillmere::platform {

namespace {
struct Entry {
  std::string name;
  std::function<void()> reset;
};

std::vector<Entry>& entries() {
  static std::vector<Entry> all;
  return all;
}

// An object may be first used off the main thread (a drawing worker's cache).
std::mutex& entriesLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void SharedStateResets::add(const std::string& name, std::function<void()> reset) {
  std::lock_guard guard(entriesLock());
  for (const auto& e : entries())
    if (e.name == name) return;
  entries().push_back({name, std::move(reset)});
}

void SharedStateResets::resetAll() {
  // A reset may register another object it touches for the first time: walk by index, unlocked while it runs.
  for (std::size_t i = 0;; ++i) {
    std::function<void()> reset;
    {
      std::lock_guard guard(entriesLock());
      if (i >= entries().size()) break;
      reset = entries()[i].reset;
    }
    if (reset) reset();
  }
}

}  // namespace quillmere::platform
