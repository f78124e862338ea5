// ActionTaskRegistry: at most one running action task per target window, so that a newer action on a
// window supersedes the older one still running: registering under a key cancels the task already there.
// The registry only tracks and cancels; the executor creates the task, registers it, awaits its end
// (value or error alike) and finishes it, so every registration is finished once the task has ended and a
// late finish of a superseded task never removes its successor.
//
// Serialised by a mutex (any thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "kit/vocabulary/UUID.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// The window-server id of the target, else the identity of the window object.
class ActionTaskKey {
 public:
  enum class Kind : std::uint8_t { windowID, objectID };
  static ActionTaskKey windowID(std::uint32_t id) { return ActionTaskKey(Kind::windowID, id); }
  static ActionTaskKey objectID(const void* object) {
    return ActionTaskKey(Kind::objectID, reinterpret_cast<std::uintptr_t>(object));
  }
  Kind kind() const { return kind_; }
  std::uintptr_t payload() const { return payload_; }
  friend bool operator==(const ActionTaskKey&, const ActionTaskKey&) = default;

 private:
  ActionTaskKey(Kind kind, std::uintptr_t payload) : kind_(kind), payload_(payload) {}
  Kind kind_;
  std::uintptr_t payload_;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::ActionTaskKey> {
  std::size_t operator()(const quillmere::ActionTaskKey& k) const noexcept {
    return (static_cast<std::size_t>(k.kind()) * 0x9e3779b97f4a7c15ULL) ^ std::hash<std::uintptr_t>()(k.payload());
  }
};

namespace quillmere {

class ActionTaskRegistry {
 public:
  ActionTaskRegistry();

  // Tracks `task` (running on `loop`) under `key`, cancelling the task registered there before; answers
  // the new identifier.
  UUID registerTask(platform::TaskHandle task, ActionTaskKey key, platform::MainLoop& loop);
  // Forgets the task of `key` when it is still the one with `identifier`.
  void finish(const UUID& identifier, ActionTaskKey key);

  bool contains(ActionTaskKey key) const;
  std::size_t count() const;

 private:
  struct ManagedTask {
    UUID identifier;
    platform::TaskHandle task;
  };
  mutable std::mutex mutex_;
  std::unordered_map<ActionTaskKey, ManagedTask> tasksByKey_;
};

}  // namespace quillmere
