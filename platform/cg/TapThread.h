// TapThread: a real thread that runs its own RunLoop, for event taps whose callbacks must not run on the
// main thread. Made running; destroying it stops the thread and waits for it.
//
//   TapThread thread("com.brindlow.quillmere.event-taps");
//   auto port = events.createTap(...);
//   thread.add(port->createRunLoopSource());   // callbacks now run on `thread`
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cg/RunLoop.h"

namespace quillmere::platform {

class TapThread {
 public:
  // Starts the thread and returns once its loop runs. The name is cut to the system's 15 characters.
  explicit TapThread(std::string name);
  ~TapThread();
  TapThread(const TapThread&) = delete;
  TapThread& operator=(const TapThread&) = delete;

  const std::string& name() const { return name_; }
  const std::shared_ptr<RunLoop>& loop() const { return loop_; }
  bool isCurrent() const { return loop_->isCurrent(); }
  // Adds a tap's source to the thread's loop; false once the thread is stopping.
  bool add(const std::shared_ptr<EventTapSource>& source);
  // Ends the thread: waits for it unless called on the thread itself. Later calls do nothing.
  void stop();
  bool isStopping() const { return stopping_.load(); }

 private:
  std::string name_;
  std::shared_ptr<RunLoop> loop_;
  std::atomic<bool> stopping_{false};
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace quillmere::platform
