// WorkspaceURLInbox: the one queue of the program's links. The application delegate hands it every
// "quillmere" link as it arrives; links wait until start-up has finished (a link can launch the program),
// then one task hands them to the handler one at a time, in arrival order, each after the previous one has
// finished. There is no way back from ready.
//
// Main loop; the drain task runs there and holds the inbox weakly.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceURLInbox {
 public:
  using Handler = std::function<platform::Task<void>(std::string url)>;

  // By default each link goes to WorkspaceURLCommand::handle with the live context, on the installed
  // platform's main loop.
  WorkspaceURLInbox();
  WorkspaceURLInbox(Handler handler, platform::MainLoop& loop);
  ~WorkspaceURLInbox();
  WorkspaceURLInbox(const WorkspaceURLInbox&) = delete;
  WorkspaceURLInbox& operator=(const WorkspaceURLInbox&) = delete;

  void enqueue(std::string url);
  void markReady();
  void drainIfReady();

  bool isReady() const { return isReady_; }
  bool isDraining() const { return isDraining_; }
  const std::deque<std::string>& queue() const { return queue_; }

 private:
  static platform::Task<void> drain(std::weak_ptr<WorkspaceURLInbox*> weak);

  std::deque<std::string> queue_;
  bool isReady_{false};
  bool isDraining_{false};
  Handler handle_;
  platform::MainLoop& loop_;
  platform::TaskHandle drainTask_;
  std::shared_ptr<WorkspaceURLInbox*> self_{std::make_shared<WorkspaceURLInbox*>(this)};
};

}  // namespace quillmere
