// EventTapThread: a dedicated thread with its own run loop, on which event-tap callbacks run, so that a
// slow main thread never makes the window server switch a tap off. The gesture event source owns one per
// monitoring run; one process-wide thread (shared()) hosts the Dock, Dock-preview and window-drag taps.
//
//   auto thread = std::make_shared<EventTapThread>("com.brindlow.quillmere.gestures");
//   thread->add(port->createRunLoopSource());   // the port's callbacks now run on `thread`
//   thread->invalidate(source, port);           // from the main thread: no callback of the port runs after
//   thread->stop();                             // waits for the thread unless called on it
//
// Threads: construction, add, invalidate and stop from any thread (the main thread in practice); the
// state is one lock held only for field accesses. Real time: this is a real thread.
#pragma once

#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

#include "platform/cg/EventTap.h"
#include "platform/cg/RunLoop.h"

namespace quillmere {

class EventTapThread {
 public:
  // Starts the thread (named `name`, cut to the system's 15 characters) and returns once its run loop
  // runs.
  explicit EventTapThread(std::string name);
  // Stops the thread first.
  ~EventTapThread();
  EventTapThread(const EventTapThread&) = delete;
  EventTapThread& operator=(const EventTapThread&) = delete;

  // The process-wide thread, made on first use and never stopped while the process runs: the bundle
  // identifier (else "Quillmere") followed by ".event-taps".
  static const std::shared_ptr<EventTapThread>& shared();

  const std::string& name() const { return name_; }
  // Adds a tap's run-loop source to the thread's loop; false, doing nothing, once the thread is stopping
  // or has no run loop.
  bool add(const std::shared_ptr<platform::EventTapSource>& source);
  // Invalidates the source, then the port, on the tap thread, and returns when that is done: the thread
  // is then no longer inside a callback of the port. Either may be null.
  void invalidate(const std::shared_ptr<platform::EventTapSource>& source,
                  const std::shared_ptr<platform::EventTapPort>& port);
  // Ends the thread and waits for its body to finish, unless called on the thread itself. Later calls
  // return at once.
  void stop();

  bool isStopping() const;
  // True while the thread's loop runs (between start and exit).
  bool isRunning() const;
  // True on the tap thread.
  bool isCurrent() const;

 private:
  struct State {
    std::shared_ptr<platform::RunLoop> runLoop;  // absent until the thread runs and again after it exited
    bool isStopping{false};                      // never goes back to false
  };

  void main(std::binary_semaphore& started);
  static void invalidateHere(const std::shared_ptr<platform::EventTapSource>& source,
                             const std::shared_ptr<platform::EventTapPort>& port);

  const std::string name_;
  mutable std::mutex mutex_;
  State state_;
  std::binary_semaphore exited_{0};  // released once, when the body returns
  std::thread::id threadID_;
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace quillmere
