// RunLoop: the run loop of a thread other than the main one (the event-tap threads). Blocks performed on
// it and the callbacks of event taps whose sources it holds run on its thread, one at a time, in order,
// while that thread runs it. Real time: these threads are real threads.
//
//   std::thread t([&] { auto loop = RunLoop::current(); publish(loop); while (!stopping) loop->run(); });
//   loop->addSource(port->createRunLoopSource());   // the tap's callbacks now run on t
//   stopping = true; loop->stop(); t.join();
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runloop/Clock.h"

namespace quillmere::platform {

class EventTapSource;

class RunLoop : public std::enable_shared_from_this<RunLoop> {
 public:
  enum class RunResult { stopped, timedOut };

  // The calling thread's loop, made on first use; it lives as long as the thread (and any holder).
  static std::shared_ptr<RunLoop> current();

  // Runs performed blocks until stop() or until `timeout` (real time) passes with nothing to do.
  // A stop() that came while the loop was not running ends the next run() at once.
  RunResult run(Duration timeout = Duration::max());
  // Ends the running run() after the block in progress; any thread.
  void stop();
  // Runs `block` on the loop's thread on its next turn; any thread. Dropped if the thread has ended.
  void perform(std::function<void()> block);
  // Runs `block` on the loop's thread and waits for it; inline when called on that thread. False when
  // the thread ended before the block could run.
  bool performAndWait(std::function<void()> block);
  // True on the loop's own thread.
  bool isCurrent() const { return std::this_thread::get_id() == thread_; }
  // False once the loop's thread has ended.
  bool isAlive() const;
  bool isRunning() const;

  // Event-tap sources (CFRunLoopAddSource): a tap whose source is added here has its callback run here.
  void addSource(const std::shared_ptr<EventTapSource>& source);
  void removeSource(const std::shared_ptr<EventTapSource>& source);
  bool containsSource(const std::shared_ptr<EventTapSource>& source) const;

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

 private:
  struct Holder;
  RunLoop();
  friend class EventTapSource;
  // Called when the owning thread ends: pending blocks are dropped and waiters released.
  void threadEnded();
  // Drops a source that detached itself.
  void forget(const EventTapSource* source);

  const std::thread::id thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> blocks_;
  std::vector<std::shared_ptr<EventTapSource>> sources_;
  bool stopRequested_{false};
  bool running_{false};
  bool alive_{true};
};

}  // namespace quillmere::platform
