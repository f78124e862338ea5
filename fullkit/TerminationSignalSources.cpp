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
#include <utility>
#include <vector>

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

// The main loop's answer to the signal queue: the work posted to it has run.
struct Answer {
  std::mutex mutex;
  std::condition_variable changed;
  bool done{false};
};

// The handlers of a set of signals and the serial thread that reads the pipe they write to; what a signal
// does is `onSignal`, run on that thread.
class Sources {
 public:
  Sources(std::vector<int> signals, std::function<void(int)> onSignal)
      : signals_(std::move(signals)), onSignal_(std::move(onSignal)) {}

  bool start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    ::fcntl(writeFd_, F_SETFL, O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
    for (int signal : signals_) {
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
    for (int signal : signals_) {
      if (signal <= 0 || signal >= kSignalLimit) continue;
      int expected = writeFd_ + 1;
      // Only the handlers still writing to this pipe are this set's to take back.
      if (gSignalPipes[signal].compare_exchange_strong(expected, 0)) ::signal(signal, SIG_DFL);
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
    pthread_setname_np(pthread_self(), "termination.sig");
    unsigned char byte = 0;
    while (true) {
      ssize_t n = ::read(readFd_, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      onSignal_(byte);
    }
  }

  std::vector<int> signals_;
  std::function<void(int)> onSignal_;
  int readFd_{-1};
  int writeFd_{-1};
  std::thread thread_;
};

// Posts `work` to `loop` and waits at most `limit` for it to have run; true when it ran in time. While
// `notYet` answers true (the loop has not turned yet), the wait goes on, `limit` at a time, and a loop
// that turns during a wait is given one whole `limit` more to reach the work.
bool runOnMainLoopWithin(platform::MainLoop& loop, std::function<void()> work, std::chrono::milliseconds limit,
                         const std::function<bool()>& notYet = nullptr) {
  auto answer = std::make_shared<Answer>();
  loop.postFromAnyThread([work = std::move(work), answer] {
    work();
    std::lock_guard lock(answer->mutex);
    answer->done = true;
    answer->changed.notify_all();
  });
  std::unique_lock lock(answer->mutex);
  bool waitedForTheTurn = false;
  while (true) {
    if (answer->changed.wait_for(lock, limit, [&] { return answer->done; })) return true;
    if (notYet && notYet()) {
      waitedForTheTurn = true;
      continue;
    }
    if (!waitedForTheTurn) return false;
    waitedForTheTurn = false;
  }
}

// What the switcher takeover's own sources do with a signal: restore (on the main thread when it answers),
// then end the process.
class TakeoverSignalPath {
 public:
  TakeoverSignalPath(std::function<void()> restore, TerminationSignalOptions options)
      : restore_(std::move(restore)), options_(std::move(options)) {
    if (!options_.end) options_.end = endProcessWithSignal;
    if (!options_.log) {
      options_.log = [](const std::string& line) { Logger::info("[SwitcherTakeover] " + line); };
    }
  }

  void handle(int signal) {
    const std::string name = "signal " + std::to_string(signal);
    options_.log(name + ": restoring the system hot keys on the main thread");
    const bool answered = options_.mainLoop && runOnMainLoopWithin(*options_.mainLoop, restore_, options_.mainThreadWait);
    if (!answered) {
      options_.log(name + ": the main thread did not answer; restoring on the signal queue");
      restore_();
    }
    options_.log(name + ": ending the process");
    options_.end(signal);
  }

 private:
  std::function<void()> restore_;
  TerminationSignalOptions options_;
};

// The program's one owner of the termination signals (see TerminationSignalOwner).
class Owner {
 public:
  Owner(std::function<void()> terminate, TerminationSignalOwner::Options options)
      : terminate_(std::move(terminate)), options_(std::move(options)) {
    if (!options_.end) options_.end = endProcessWithSignal;
    if (!options_.log) options_.log = [](const std::string& line) { Logger::info("[Termination] " + line); };
  }

  void handle(int signal) {
    const std::string name = "signal " + std::to_string(signal);
    if (terminating_) {
      options_.log(name + " during the termination: " + endingWithoutIt());
      endNow(signal);
      return;
    }
    terminating_ = true;
    if (options_.isTerminating && options_.isTerminating()) {
      // Asked to quit another way first (a newer copy, the menu): that termination ends the process.
      options_.log(name + ": the program's termination is under way");
      return;
    }
    options_.log(name + ": starting the program's termination");
    // A launch still under way (slow on a loaded machine) is waited for; only a loop that has turned and
    // then stopped answering is given up on.
    std::function<bool()> notYet;
    if (options_.hasMainLoopTurned) notYet = [this] { return !options_.hasMainLoopTurned(); };
    if (options_.mainLoop && runOnMainLoopWithin(*options_.mainLoop, terminate_, options_.mainLoopWait, notYet)) return;
    options_.log(name + ": the main loop did not answer within " + std::to_string(options_.mainLoopWait.count()) +
                 " ms; " + endingWithoutIt());
    endNow(signal);
  }

  std::function<void()> addEmergencyRestore(std::function<void()> restore) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++lastRestoreID_;
    restores_.emplace_back(id, std::move(restore));
    return [this, id] {
      std::lock_guard lock(mutex_);
      std::erase_if(restores_, [id](const auto& entry) { return entry.first == id; });
    };
  }

 private:
  std::string endingWithoutIt() {
    std::lock_guard lock(mutex_);
    return restores_.empty() ? "ending the process without it"
                             : "restoring the system hot keys on the signal queue and ending the process without it";
  }

  void endNow(int signal) {
    std::vector<std::function<void()>> restores;
    {
      std::lock_guard lock(mutex_);
      for (const auto& entry : restores_) restores.push_back(entry.second);
    }
    for (const auto& restore : restores) restore();
    options_.log("signal " + std::to_string(signal) + ": ending the process");
    options_.end(signal);
  }

  std::function<void()> terminate_;
  TerminationSignalOwner::Options options_;
  bool terminating_{false};  // the signal queue's own
  std::mutex mutex_;
  std::uint64_t lastRestoreID_{0};
  std::vector<std::pair<std::uint64_t, std::function<void()>>> restores_;
};

std::mutex gOwnerMutex;
std::shared_ptr<Owner> gOwner;

}  // namespace

void endProcessWithSignal(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::function<void()> makeSignalSources(std::function<void()> restore, TerminationSignalOptions options) {
  auto signals = options.signals;
  auto path = std::make_shared<TakeoverSignalPath>(std::move(restore), std::move(options));
  auto sources = std::make_shared<Sources>(std::move(signals), [path](int signal) { path->handle(signal); });
  if (!sources->start()) {
    Logger::warning("[SwitcherTakeover] could not watch the termination signals");
    return [] {};
  }
  return [sources] { sources->stop(); };
}

std::function<void()> TerminationSignalOwner::install(std::function<void()> terminate, Options options) {
  auto signals = options.signals;
  auto owner = std::make_shared<Owner>(std::move(terminate), std::move(options));
  auto sources = std::make_shared<Sources>(std::move(signals), [owner](int signal) { owner->handle(signal); });
  if (!sources->start()) {
    Logger::warning("[Termination] could not watch the termination signals");
    return [] {};
  }
  {
    std::lock_guard lock(gOwnerMutex);
    gOwner = owner;
  }
  return [sources, owner] {
    sources->stop();
    std::lock_guard lock(gOwnerMutex);
    if (gOwner == owner) gOwner.reset();
  };
}

bool TerminationSignalOwner::isInstalled() {
  std::lock_guard lock(gOwnerMutex);
  return static_cast<bool>(gOwner);
}

std::optional<std::function<void()>> TerminationSignalOwner::addEmergencyRestore(std::function<void()> restore) {
  std::shared_ptr<Owner> owner;
  {
    std::lock_guard lock(gOwnerMutex);
    owner = gOwner;
  }
  if (!owner) return std::nullopt;
  auto remove = owner->addEmergencyRestore(std::move(restore));
  // The owner lives while a registration does, so the removal never outlives it.
  return [owner, remove] { remove(); };
}

}  // namespace quillmere
