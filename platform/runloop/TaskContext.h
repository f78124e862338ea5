// Task internals: what every task's promise carries (its loop, its cancellation token, whom to resume when
// it ends) and the trampoline that resumes coroutines without growing the stack. Awaitables of this
// folder (Task, Future, sleep, yieldNow) are built on it; program code uses Task.h and Promise.h.
#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <list>
#include <memory>

#include "platform/runloop/Cancellation.h"

namespace quillmere::platform {

class MainLoop;

namespace detail {

class TaskRoot;

struct TaskPromiseBase {
  MainLoop* loop{nullptr};  // set when the task starts: by spawn, or inherited from the awaiting task
  CancellationToken token{CancellationToken::never()};  // shared with the awaiting task
  std::coroutine_handle<> continuation;                   // the awaiting task, if any
  TaskRoot* root{nullptr};                                // set on a spawned task's own frame
  std::exception_ptr exception;

  void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <class P>
concept TaskPromiseType = std::derived_from<P, TaskPromiseBase>;

// Resumes `h` from a loop callback (a posted closure or a timer), then every coroutine it hands control
// to, one after the other on a flat stack. Loop thread.
void runTask(std::coroutine_handle<> h);
// From await_suspend: resume `h` once the calling coroutine has suspended (inside the current runTask).
void transferTo(std::coroutine_handle<> h);
// From a task's final_suspend: resume its awaiter, or finish its spawn record.
void finishStep(TaskPromiseBase& promise) noexcept;

// A wake-up for a suspended coroutine that fires at most once and only while its awaiter exists: the
// awaiter owns the Wake, timers and posted closures hold weak references.
struct Wake {
  std::coroutine_handle<> handle;
  bool fired{false};
  bool cancelledEarly{false};
};
void fire(const std::weak_ptr<Wake>& wake);

// The spawned tasks of one loop that have not finished; their frames are destroyed with the loop.
class TaskRegistry {
 public:
  using Position = std::list<std::shared_ptr<TaskRoot>>::iterator;
  TaskRegistry();
  ~TaskRegistry();
  Position add(std::shared_ptr<TaskRoot> root);
  void remove(Position position);
  void destroyAll();
  size_t size() const { return roots_.size(); }

 private:
  std::list<std::shared_ptr<TaskRoot>> roots_;
};

}  // namespace detail
}  // namespace quillmere::platform
