// Runs a task on a virtual loop to its end, moving virtual time up to a limit: the fixtures' way to await
// the program's coroutines without sleeping.
#pragma once

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::testing {

// The task's value, or none when it had not finished by `limit` (a failure it ended with is rethrown).
// `handle`, when given, receives the task's handle, so that hooks may cancel it while it runs.
template <typename T>
std::optional<T> runTask(platform::VirtualMainLoop& loop, platform::Task<T> task,
                         platform::Duration limit = platform::seconds(10), platform::TaskHandle* handle = nullptr) {
  platform::Promise<T> promise;
  auto future = promise.future();
  platform::TaskHandle own = platform::spawn(loop, std::move(task), promise);
  if (handle) *handle = own;
  loop.runUntilIdle();
  if (!future.ready()) loop.advanceUntil([&] { return future.ready(); }, limit);
  if (!future.ready()) return std::nullopt;
  return future.get();
}

// The same for a task without a value: whether it finished.
inline bool runTask(platform::VirtualMainLoop& loop, platform::Task<void> task,
                    platform::Duration limit = platform::seconds(10), platform::TaskHandle* handle = nullptr) {
  platform::Promise<void> promise;
  auto future = promise.future();
  platform::TaskHandle own = platform::spawn(loop, std::move(task), promise);
  if (handle) *handle = own;
  loop.runUntilIdle();
  if (!future.ready()) loop.advanceUntil([&] { return future.ready(); }, limit);
  if (!future.ready()) return false;
  future.get();
  return true;
}

// The task's value, run as runTask does but for up to ten minutes of virtual time (a failure it ended with
// is rethrown): the fixtures' `await` of an operation that must finish. One that has not finished by then
// throws, failing the test that waited for it.
template <typename T>
T awaitTask(platform::VirtualMainLoop& loop, platform::Task<T> task, platform::Duration limit = platform::seconds(600)) {
  if constexpr (std::is_void_v<T>) {
    if (!runTask(loop, std::move(task), limit)) throw std::runtime_error("the awaited task did not finish");
  } else {
    std::optional<T> value = runTask(loop, std::move(task), limit);
    if (!value) throw std::runtime_error("the awaited task did not finish");
    return std::move(*value);
  }
}

}  // namespace quillmere::testing
