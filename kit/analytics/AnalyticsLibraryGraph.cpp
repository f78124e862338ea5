/*
 * Keeps two process-wide predicates behind one mutex and answers analytics' questions by calling
 * them. Setters and Scoped replace them under the lock; queries copy the predicate out and call it
 * after unlocking.
 */
#include "kit/analytics/AnalyticsLibraryGraph.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {

namespace {

struct Hooks {
  std::mutex mutex;
  std::function<bool()> live;
  std::function<bool(const ActionID&)> registry;
};

Hooks& hooks() {
  static Hooks* h = new Hooks();  // process lifetime; read by work that may run during exit
  return *h;
}

// The set is built from fixedActionIDs() on the first call and reused afterwards.
bool isFixedAction(const ActionID& id) {
  static const std::unordered_set<ActionID> fixed(fixedActionIDs().begin(), fixedActionIDs().end());
  return fixed.count(id) > 0;
}

}  // namespace

void AnalyticsLibraryGraph::setLivePredicate(std::function<bool()> predicate) {
  std::lock_guard lock(hooks().mutex);
  hooks().live = std::move(predicate);
}

bool AnalyticsLibraryGraph::isLive() {
  // Calling a copy outside the lock lets the predicate use this class itself without deadlock, and
  // keeps it alive if another thread replaces it meanwhile.
  std::function<bool()> live;
  {
    std::lock_guard lock(hooks().mutex);
    live = hooks().live;
  }
  return live && live();
}

void AnalyticsLibraryGraph::setRegistryLookup(std::function<bool(const ActionID&)> isRegistered) {
  std::lock_guard lock(hooks().mutex);
  hooks().registry = std::move(isRegistered);
}

bool AnalyticsLibraryGraph::isRegistered(const ActionID& id) {
  std::function<bool(const ActionID&)> registry;
  {
    std::lock_guard lock(hooks().mutex);
    registry = hooks().registry;
  }
  return registry ? registry(id) : isFixedAction(id);
}

AnalyticsLibraryGraph::Scoped::Scoped(std::function<bool()> live, std::function<bool(const ActionID&)> isRegistered) {
  std::lock_guard lock(hooks().mutex);
  // Both are swapped under one lock. Leaving out isRegistered installs an empty lookup, so the
  // scope falls back to the fixed actions.
  previousLive_ = std::exchange(hooks().live, std::move(live));
  previousRegistry_ = std::exchange(hooks().registry, std::move(isRegistered));
}

AnalyticsLibraryGraph::Scoped::~Scoped() {
  std::lock_guard lock(hooks().mutex);
  hooks().live = std::move(previousLive_);
  hooks().registry = std::move(previousRegistry_);
}

}  // namespace quillmere
