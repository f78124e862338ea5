#include "kit/execution/ActionTaskRegistry.h"

namespace quillmere {

ActionTaskRegistry::ActionTaskRegistry() : state_(std::make_shared<State>()) {}

UUID ActionTaskRegistry::registerTask(platform::TaskHandle task, ActionTaskKey key, platform::MainLoop& loop) {
  const UUID identifier = UUID::random();
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->tasksByKey.find(key);
    // Supersession is only a request: the older action notices at its next check.
    if (it != state_->tasksByKey.end()) it->second.task.cancel();
    state_->tasksByKey.insert_or_assign(key, ManagedTask{identifier, task});
  }
  std::weak_ptr<State> weak = state_;
  task.completion().onReady(loop, [weak, identifier, key] {
    auto state = weak.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    auto it = state->tasksByKey.find(key);
    if (it != state->tasksByKey.end() && it->second.identifier == identifier) state->tasksByKey.erase(it);
  });
  return identifier;
}

void ActionTaskRegistry::finish(const UUID& identifier, ActionTaskKey key) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->tasksByKey.find(key);
  if (it != state_->tasksByKey.end() && it->second.identifier == identifier) state_->tasksByKey.erase(it);
}

bool ActionTaskRegistry::contains(ActionTaskKey key) const {
  std::lock_guard lock(state_->mutex);
  return state_->tasksByKey.count(key) > 0;
}

std::size_t ActionTaskRegistry::count() const {
  std::lock_guard lock(state_->mutex);
  return state_->tasksByKey.size();
}

}  // namespace quillmere
