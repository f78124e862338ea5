/*
 * Keeps one map from key to latest task, each entry stamped with a random identifier that
 * registerTask returns and finish must present. Every access to the map holds the same mutex.
 */
#include "kit/execution/ActionTaskRegistry.h"

namespace quillmere {

ActionTaskRegistry::ActionTaskRegistry() = default;

UUID ActionTaskRegistry::registerTask(platform::TaskHandle task, ActionTaskKey key, platform::MainLoop&) {
  const UUID identifier = UUID::random();
  {
    std::lock_guard lock(mutex_);
    auto it = tasksByKey_.find(key);
    // Supersession is only a request: the older action notices at its next check.
    if (it != tasksByKey_.end()) it->second.task.cancel();
    tasksByKey_.insert_or_assign(key, ManagedTask{identifier, task});
  }
  return identifier;
}

void ActionTaskRegistry::finish(const UUID& identifier, ActionTaskKey key) {
  std::lock_guard lock(mutex_);
  auto it = tasksByKey_.find(key);
  // If B replaced A under this key, A's finish meets B's identifier and leaves B registered.
  if (it != tasksByKey_.end() && it->second.identifier == identifier) tasksByKey_.erase(it);
}

bool ActionTaskRegistry::contains(ActionTaskKey key) const {
  std::lock_guard lock(mutex_);
  return tasksByKey_.count(key) > 0;
}

std::size_t ActionTaskRegistry::count() const {
  std::lock_guard lock(mutex_);
  return tasksByKey_.size();
}

}  // namespace quillmere
