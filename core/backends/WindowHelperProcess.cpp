/*
 * Runs the helper as a script task and turns its output and completion into the two events its
 * owner supplied. Output goes through handleOutput(), where an empty chunk marks the end, while
 * the task's completion only starts a short timer. Both ways lead to reportExit(), where exited_
 * lets the exit event through once. The task's callbacks hold the process weakly, since the
 * process owns the task.
 */
#include "core/backends/WindowHelperProcess.h"

#include <cassert>

#include "core/services/Logger.h"
#include "platform/Platform.h"

namespace quillmere {

UserUnixTaskHelperProcess::UserUnixTaskHelperProcess(Token, WindowHelperProcessEvents events, platform::MainLoop& loop)
    : events_(std::move(events)), loop_(loop) {}

platform::Expected<std::shared_ptr<UserUnixTaskHelperProcess>, DomainError> UserUnixTaskHelperProcess::start(
    const std::filesystem::path& url, WindowHelperProcessEvents events) {
  return start(url, std::move(events), *platform::Platform::current().mainLoop, platform::ScriptTaskLauncher::shared());
}

platform::Expected<std::shared_ptr<UserUnixTaskHelperProcess>, DomainError> UserUnixTaskHelperProcess::start(
    const std::filesystem::path& url, WindowHelperProcessEvents events, platform::MainLoop& loop,
    platform::ScriptTaskLauncher& launcher) {
  auto process = std::make_shared<UserUnixTaskHelperProcess>(Token{}, std::move(events), loop);
  std::weak_ptr<UserUnixTaskHelperProcess> weak = process;
  platform::ScriptTaskEvents taskEvents;
  taskEvents.output = [weak](std::string chunk) {
    if (auto self = weak.lock()) self->handleOutput(std::move(chunk));
  };
  taskEvents.completion = [weak](std::optional<std::string> error) {
    if (error) Logger::warning("[SE] window helper ended: " + *error);
    auto self = weak.lock();
    if (!self) return;
    // Output still on its way gets this long to arrive; reporting the end at once would make
    // handleOutput() drop it, and any answers in it.
    self->exitReport_ = self->loop_.after(platform::seconds(exitReportDelay), [weak] {
      if (auto process = weak.lock()) process->reportExit();
    });
  };
  taskEvents.writeFailed = [](std::string description) {
    Logger::warning("[SE] write to the window helper failed: " + description);
  };
  auto task = launcher.start(url, {}, std::move(taskEvents));
  if (!task) {
    DomainError error(DomainError::posixDomain, task.error().code,
                      "The window helper at \u201c" + url.string() + "\u201d could not be started: " +
                          task.error().message);
    return platform::unexpected(std::move(error));
  }
  process->task_ = std::move(task.value());
  return process;
}

void UserUnixTaskHelperProcess::write(std::string line) {
  if (task_) task_->write(std::move(line));
}

void UserUnixTaskHelperProcess::terminate() {
  if (task_) task_->closeInput();
}

platform::PendingWork UserUnixTaskHelperProcess::expectAnswer() {
  // Once the end is reported, further output is dropped, so no answer can be owed.
  if (!task_ || exited_) return {};
  return task_->expectOutput();
}

void UserUnixTaskHelperProcess::handleOutput(std::string chunk) {
  if (chunk.empty()) {
    reportExit();
    return;
  }
  if (exited_) return;
  if (events_.output) events_.output(std::move(chunk));
}

void UserUnixTaskHelperProcess::reportExit() {
  if (exited_) return;
  // Set before anything else, so that neither the pending timer nor a call made from the exit
  // callback can report the end again.
  exited_ = true;
  exitReport_.cancel();
  if (task_) task_->stopReading();
  terminate();
  // The channel may drop this process from inside the callback.
  auto keepAlive = shared_from_this();
  if (auto exit = events_.exit) exit();
}

}  // namespace quillmere
