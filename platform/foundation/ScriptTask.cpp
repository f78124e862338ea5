#include "platform/foundation/ScriptTask.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Platform.h"

extern char** environ;

namespace quillmere::platform {

namespace {

ScriptTaskLauncher* gInstalled = nullptr;

std::string errnoText(int code) { return std::strerror(code); }

// What the task's threads and its loop callbacks share; outlives the ScriptTask object while the write
// queue drains and the child is reaped.
struct TaskShared {
  explicit TaskShared(MainLoop& loop) : loop(loop) {}

  MainLoop& loop;

  // The write queue. An empty optional closes standard input.
  std::mutex queueMutex;
  std::condition_variable queueReady;
  std::deque<std::optional<std::string>> writes;
  bool closeQueued{false};
  int inputFd{-1};  // owned by the write queue's thread once it runs

  // Events; cleared (under eventsMutex for writeFailed) when the ScriptTask object goes.
  std::mutex eventsMutex;
  ScriptTaskEvents events;
  bool alive{true};  // loop thread, and under eventsMutex

  // Held from closeInput() until the child's end is posted, so a virtual loop waits for the exit.
  std::mutex exitMutex;
  PendingWork exitOwed;
  bool exitPosted{false};
};

void writeQueueThread(std::shared_ptr<TaskShared> shared) {
  // A write to a pipe whose reader has gone raises SIGPIPE in the writing thread; blocked here, the write
  // fails with EPIPE instead, and the pending signal is taken off the thread below.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  auto report = [&](const std::string& description) {
    std::lock_guard lock(shared->eventsMutex);
    if (shared->alive && shared->events.writeFailed) shared->events.writeFailed(description);
  };

  for (;;) {
    std::optional<std::string> item;
    {
      std::unique_lock lock(shared->queueMutex);
      shared->queueReady.wait(lock, [&] { return !shared->writes.empty(); });
      item = std::move(shared->writes.front());
      shared->writes.pop_front();
    }
    if (!item) {
      if (shared->inputFd >= 0) ::close(shared->inputFd);
      shared->inputFd = -1;
      return;
    }
    const char* data = item->data();
    size_t left = item->size();
    while (left > 0) {
      ssize_t n = ::write(shared->inputFd, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int code = errno;
        if (code == EPIPE) {
          timespec zero{0, 0};
          sigtimedwait(&pipeSignal, nullptr, &zero);
        }
        report(errnoText(code));
        break;
      }
      data += n;
      left -= static_cast<size_t>(n);
    }
  }
}

void waitThread(std::shared_ptr<TaskShared> shared, pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  std::optional<std::string> error;
  if (r < 0) {
    error = "The script's end could not be observed: " + errnoText(errno);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    error = "The script exited with status " + std::to_string(WEXITSTATUS(status)) + ".";
  } else if (WIFSIGNALED(status)) {
    error = "The script was ended by signal " + std::to_string(WTERMSIG(status)) + ".";
  }
  {
    // Posted only while the task object exists: its owner keeps the loop alive until then.
    std::lock_guard lock(shared->eventsMutex);
    if (shared->alive) {
      shared->loop.postFromAnyThread([shared, error] {
        if (!shared->alive) return;
        auto completion = shared->events.completion;  // a copy: the callback may destroy the task
        if (completion) completion(error);
      });
    }
  }
  std::lock_guard lock(shared->exitMutex);
  shared->exitPosted = true;
  shared->exitOwed.finish();
}

class ProcessScriptTask final : public ScriptTask {
 public:
  ProcessScriptTask(std::shared_ptr<TaskShared> shared, int outputFd, pid_t pid)
      : shared_(std::move(shared)), outputFd_(outputFd), pid_(pid) {
    sourceId_ = shared_->loop.addSource({outputFd_, [this] { readAvailable(); }, 0});
  }

  ~ProcessScriptTask() override {
    {
      std::lock_guard lock(shared_->eventsMutex);
      shared_->alive = false;
      shared_->events = {};
    }
    queueClose();
    {
      // Nobody waits for this child's end any more.
      std::lock_guard lock(shared_->exitMutex);
      shared_->exitOwed.finish();
    }
    stopReading();
  }

  void write(std::string bytes) override {
    std::lock_guard lock(shared_->queueMutex);
    if (shared_->closeQueued) return;
    shared_->writes.emplace_back(std::move(bytes));
    shared_->queueReady.notify_one();
  }

  void closeInput() override {
    if (!queueClose()) return;
    std::lock_guard lock(shared_->exitMutex);
    if (!shared_->exitPosted) shared_->exitOwed = shared_->loop.expectWork();
  }

  void stopReading() override {
    if (sourceId_ == 0) return;
    shared_->loop.removeSource(sourceId_);
    sourceId_ = 0;
    ::close(outputFd_);
    outputFd_ = -1;
  }

  PendingWork expectOutput() override {
    if (sourceId_ == 0) return {};
    return shared_->loop.expectAnswer(sourceId_);
  }

  pid_t processIdentifier() const override { return pid_; }

 private:
  // Queues the close of standard input; false when it was queued before.
  bool queueClose() {
    std::lock_guard lock(shared_->queueMutex);
    if (shared_->closeQueued) return false;
    shared_->closeQueued = true;
    shared_->writes.emplace_back(std::nullopt);
    shared_->queueReady.notify_one();
    return true;
  }

  void readAvailable() {
    char buffer[65536];
    // A script that writes without pause keeps the pipe readable forever: one wake-up reads a bounded
    // amount and returns, so that the loop's timers (a request's time-out among them) still run; the rest
    // is read on the next turns.
    for (int reads = 0; reads < kReadsPerWakeUp; ++reads) {
      ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        n = 0;  // a read error ends the output like the end of the file
      }
      if (n == 0) {
        stopReading();
        // A copy: the callback may destroy this task, and with it the stored events.
        auto output = shared_->alive ? shared_->events.output : nullptr;
        if (output) output(std::string());
        return;
      }
      // The callback may destroy this task; nothing of `this` is touched after it.
      auto shared = shared_;
      auto output = shared->alive ? shared->events.output : nullptr;
      if (output) output(std::string(buffer, static_cast<size_t>(n)));
      if (!shared->alive || sourceId_ == 0) return;
    }
  }

  static constexpr int kReadsPerWakeUp = 16;

  std::shared_ptr<TaskShared> shared_;
  int outputFd_;
  pid_t pid_;
  uint64_t sourceId_{0};
};

}  // namespace

ScriptTaskLauncher& ScriptTaskLauncher::shared() {
  if (gInstalled) return *gInstalled;
  static MainLoop* boundLoop = nullptr;
  static std::unique_ptr<ProcessScriptTaskLauncher> fallback;
  MainLoop* loop = Platform::installed() ? Platform::current().mainLoop : nullptr;
  assert(loop && "ScriptTaskLauncher::shared() needs an installed platform or launcher");
  if (!fallback || boundLoop != loop) {
    fallback = std::make_unique<ProcessScriptTaskLauncher>(*loop);
    boundLoop = loop;
  }
  return *fallback;
}

void ScriptTaskLauncher::install(ScriptTaskLauncher* launcher) { gInstalled = launcher; }
ScriptTaskLauncher* ScriptTaskLauncher::installed() { return gInstalled; }

Expected<std::unique_ptr<ScriptTask>, ScriptTaskError> ProcessScriptTaskLauncher::start(
    const std::filesystem::path& script, std::vector<std::string> arguments, ScriptTaskEvents events) {
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return unexpected(ScriptTaskError{errno, errnoText(errno)});
  if (::pipe2(output, O_CLOEXEC) != 0) {
    int code = errno;
    ::close(input[0]);
    ::close(input[1]);
    return unexpected(ScriptTaskError{code, errnoText(code)});
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with SIGPIPE at its default and nothing blocked, whatever this process does.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string path = script.string();
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawnError = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  ::close(output[1]);
  if (spawnError != 0) {
    ::close(input[1]);
    ::close(output[0]);
    return unexpected(ScriptTaskError{spawnError, errnoText(spawnError)});
  }

  ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
  auto shared = std::make_shared<TaskShared>(loop_);
  shared->events = std::move(events);
  shared->inputFd = input[1];
  std::thread(writeQueueThread, shared).detach();
  std::thread(waitThread, shared, pid).detach();
  return std::unique_ptr<ScriptTask>(std::make_unique<ProcessScriptTask>(std::move(shared), output[0], pid));
}

}  // namespace quillmere::platform
