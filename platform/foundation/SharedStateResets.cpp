#include "platform/foundation/SharedStateResets.h"

#include <mutex>
#include <utility>
#include <vector>

namespace quillmere::platform {

namespace {
struct Entry {
  std::string name;
  std::function<void()> reset;
  bool programRun{false};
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

void addEntry(const std::string& name, std::function<void()> reset, bool programRun) {
  std::lock_guard guard(entriesLock());
  for (const auto& e : entries())
    if (e.name == name) return;
  entries().push_back({name, std::move(reset), programRun});
}

void resetEntries(bool programRunOnly) {
  // A reset may register another object it touches for the first time: walk by index, unlocked while it runs.
  for (std::size_t i = 0;; ++i) {
    std::function<void()> reset;
    {
      std::lock_guard guard(entriesLock());
      if (i >= entries().size()) break;
      if (programRunOnly && !entries()[i].programRun) continue;
      reset = entries()[i].reset;
    }
    if (reset) reset();
  }
}
}  // namespace

bool SharedStateResets::add(const std::string& name, std::function<void()> reset) {
  addEntry(name, std::move(reset), false);
  return true;
}

bool SharedStateResets::addForProgramRun(const std::string& name, std::function<void()> reset) {
  addEntry(name, std::move(reset), true);
  return true;
}

void SharedStateResets::resetProgramRun() { resetEntries(true); }

void SharedStateResets::resetAll() { resetEntries(false); }

}  // namespace quillmere::platform
