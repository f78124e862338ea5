#include "fullkit/TerminationSignalSources.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/services/Logger.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {

constexpr int kSignalLimit = 65;
// The write end of the pipe of each signal's sources, plus one (0: none installed), so that the
// zero-initialised array needs no start-up code before a handler may read it.
std::array<std::atomic<int>, kSignalLimit> gSignalPipes{};

extern "C" void onTerminationSignal(int signal) {
  int saved = errno;
  if (signal > 0 && signal < kSignalLimit) {
    int fd = gSignalPipes[signal].load(std::memory_order_relaxed) - 1;
    if (fd >= 0) {
      auto byte = static_cast<unsigned char>(signal);
      ssize_t written = ::write(fd, &byte, 1);
      (void)written;  // a full pipe already holds a pending signal
    }
  }
  errno = saved;
}

// Answered by whichever side runs the restore first: the main thread's block tells the signal queue.
struct Answer {
  std::mutex mutex;
  std::condition_variable changed;
  bool done{false};
};

class Sources {
 public:
  Sources(std::function<void()> restore, TerminationSignalOptions options)
      : restore_(std::move(restore)), options_(std::move(options)) {
    if (!options_.end) options_.end = endProcessWithSignal;
    if (!options_.log) {
      options_.log = [](const std::string& line) { Logger::info("[SwitcherTakeover] " + line); };
    }
  }

  bool start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    ::fcntl(writeFd_, F_SETFL, O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
    for (int signal : options_.signals) {
      if (signal <= 0 || signal >= kSignalLimit) continue;
      gSignalPipes[signal].store(writeFd_ + 1);
      struct sigaction action {};
      action.sa_handler = onTerminationSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }

  void stop() {
    for (int signal : options_.signals) {
      if (signal <= 0 || signal >= kSignalLimit) continue;
      ::signal(signal, SIG_DFL);
      int expected = writeFd_ + 1;
      gSignalPipes[signal].compare_exchange_strong(expected, 0);
    }
    if (writeFd_ >= 0) ::close(writeFd_);  // the queue reads the end of the pipe and stops
    writeFd_ = -1;
    if (thread_.joinable()) thread_.join();
    if (readFd_ >= 0) ::close(readFd_);
    readFd_ = -1;
  }

  ~Sources() { stop(); }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "switcher.signals");
    unsigned char byte = 0;
    while (true) {
      ssize_t n = ::read(readFd_, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      handle(byte);
    }
  }

  void handle(int signal) {
    const std::string name = "signal " + std::to_string(signal);
    options_.log(name + ": restoring the system hot keys on the main thread");
    bool answered = false;
    if (options_.mainLoop) {
      auto answer = std::make_shared<Answer>();
      auto restore = restore_;
      options_.mainLoop->postFromAnyThread([restore, answer] {
        restore();
        std::lock_guard lock(answer->mutex);
        answer->done = true;
        answer->changed.notify_all();
      });
      std::unique_lock lock(answer->mutex);
      answered = answer->changed.wait_for(lock, options_.mainThreadWait, [&] { return answer->done; });
    }
    if (!answered) {
      options_.log(name + ": the main thread did not answer; restoring on the signal queue");
      restore_();
    }
    options_.log(name + ": ending the process");
    options_.end(signal);
  }

  std::function<void()> restore_;
  TerminationSignalOptions options_;
  int readFd_{-1};
  int writeFd_{-1};
  std::thread thread_;
};

}  // namespace

void endProcessWithSignal(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::function<void()> makeSignalSources(std::function<void()> restore, TerminationSignalOptions options) {
  auto sources = std::make_shared<Sources>(std::move(restore), std::move(options));
  if (!sources->start()) {
    Logger::warning("[SwitcherTakeover] could not watch the termination signals");
    return [] {};
  }
  return [sources] { sources->stop(); };
}

}  // namespace quillmere
