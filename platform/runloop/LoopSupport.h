// Loop internals shared by the real and the virtual loop: the eventfd that wakes a waiting loop, the set
// of watched file descriptors, and the state behind a PendingWork token.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <poll.h>

#include "platform/runloop/MainLoop.h"

namespace quillmere::platform::detail {

// An eventfd: wake() from any thread makes fd() readable until drain() (loop thread).
class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  int fd() const { return fd_; }
  void wake() const;
  void drain() const;

 private:
  int fd_{-1};
};

struct PendingWorkState {
  static constexpr uint64_t kNoSource = 0;

  std::atomic<bool> finished{false};
  uint64_t sourceId{kNoSource};
  std::shared_ptr<WakeFd> waker;  // wakes the loop that waits for this work; may be null
  // Real time spent waiting for it (loop thread only); past the loop's bound it no longer holds time.
  std::chrono::steady_clock::duration waited{};
  bool gaveUp{false};
};

// The file descriptors a loop watches. Loop thread only. Callbacks may add and remove sources, their own
// included, while they run.
class SourceSet {
 public:
  uint64_t add(RunLoopSource source);
  void remove(uint64_t id);
  bool contains(uint64_t id) const;
  bool empty() const { return sources_.empty(); }

  // Waits up to `timeout` (negative: without limit, zero: not at all) until a watched source (or only
  // those in `only`, when given) or `wakeFd` (when >= 0) is ready. With `dispatch`, runs the callbacks of
  // the ready sources. Answers whether a source was ready; `woken` tells whether wakeFd was.
  bool poll(Duration timeout, int wakeFd, bool dispatch, bool* woken = nullptr,
            const std::vector<uint64_t>* only = nullptr);

 private:
  uint64_t nextId_{1};
  std::vector<std::shared_ptr<RunLoopSource>> sources_;
  std::vector<pollfd> fds_;          // scratch
  std::vector<uint64_t> polledIds_;  // scratch, parallel to fds_ after the wake fd
};

}  // namespace quillmere::platform::detail
