/*
 * Holds incoming links and feeds them to one handler from a single coroutine on the main loop.
 * Enqueueing a link and becoming ready both go through the same test, so a drain starts only when
 * the inbox is ready, has a link waiting and has no drain running. The drain then takes links off
 * the front, awaits the handler for each, and clears the running flag once the queue is empty, so
 * that a later link can start a new drain.
 */
#include "kit/workspaces/WorkspaceURLInbox.h"

#include "core/services/Logger.h"
#include "kit/workspaces/WorkspaceURLCommand.h"
#include "platform/Platform.h"

namespace quillmere {

namespace {

platform::Task<void> handleLive(std::string url) {
  auto handling = WorkspaceURLCommand::handle(std::move(url));
  co_await std::move(handling);
}

}  // namespace

WorkspaceURLInbox::WorkspaceURLInbox()
    : WorkspaceURLInbox([](std::string url) { return handleLive(std::move(url)); },
                        *platform::Platform::current().mainLoop) {}

WorkspaceURLInbox::WorkspaceURLInbox(Handler handler, platform::MainLoop& loop)
    : handle_(std::move(handler)), loop_(loop) {}

WorkspaceURLInbox::~WorkspaceURLInbox() {
  *self_ = nullptr;
  // Nothing of the inbox outlives it: a link being handled is cut short.
  drainTask_.cancel();
}

void WorkspaceURLInbox::enqueue(std::string url) {
  queue_.push_back(std::move(url));
  drainIfReady();
}

void WorkspaceURLInbox::markReady() {
  isReady_ = true;
  drainIfReady();
}

void WorkspaceURLInbox::drainIfReady() {
  // A link added during a drain needs no second task: the running one looks at the queue again
  // after each handler.
  if (!isReady_ || isDraining_ || queue_.empty()) return;
  isDraining_ = true;
  drainTask_ = platform::spawn(loop_, drain(self_));
}

platform::Task<void> WorkspaceURLInbox::drain(std::weak_ptr<WorkspaceURLInbox*> weak) {
  for (;;) {
    Handler handler;
    std::string url;
    {
      // Looked up afresh on every turn, because the inbox may have been destroyed while the last
      // link was awaited. The handler is copied out below, so nothing of the inbox is touched
      // during the next await.
      auto self = weak.lock();
      if (!self || !*self) co_return;
      WorkspaceURLInbox& inbox = **self;
      if (inbox.queue_.empty()) {
        // Nothing suspends between the empty test and this line, so no link can arrive in between
        // and be left without a drain.
        inbox.isDraining_ = false;
        co_return;
      }
      // The link leaves the queue before it is handled, so one that throws is not tried again.
      url = std::move(inbox.queue_.front());
      inbox.queue_.pop_front();
      handler = inbox.handle_;
    }
    if (!handler) continue;
    // One link that fails in an unforeseen way does not stop the ones after it.
    try {
      auto handling = handler(std::move(url));
      co_await std::move(handling);
    } catch (const platform::CancellationError&) {
      throw;
    } catch (const std::exception& error) {
      Logger::error(std::string("[WorkspaceURL] Link handling failed: ") + error.what());
    }
  }
}

}  // namespace quillmere
