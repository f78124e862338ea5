/*
 * Starts a second copy of the program with the probe switch and turns what it prints into a grant
 * answer. current finds the executable, check moves the blocking work to a detached thread, and
 * run spawns the child, reads its output through a pipe and reaps it. One deadline covers both the
 * reading and the wait for the exit. A failed launch or a timeout gives nullopt rather than a no.
 */
#include "kit/permissions/ScreenRecordingHelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "core/services/AppRelaunch.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Promise.h"
#include "platform/services/ProcessLauncher.h"

extern char** environ;

namespace quillmere {

namespace {

// Closes a descriptor on every road out.
struct Descriptor {
  int fd{-1};
  explicit Descriptor(int f = -1) : fd(f) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Resetting fd makes a second close harmless; without it the destructor could close a number the
  // system has since reused.
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Spawn attributes and file actions, destroyed with the scope.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::optional<std::filesystem::path> ScreenRecordingHelperProcess::executableOfBundle(const std::filesystem::path& bundle,
                                                                                     const std::string& executableName) {
  if (!AppRelaunch::isAppBundle(bundle) || executableName.empty()) return std::nullopt;
  auto executable = bundle / "Contents" / "MacOS" / executableName;
  std::error_code error;
  // With the error_code overload a file system failure yields false, and so nullopt, instead of an
  // exception.
  if (!std::filesystem::is_regular_file(executable, error)) return std::nullopt;
  return executable;
}

ScreenRecordingHelperProcess ScreenRecordingHelperProcess::current() {
  ScreenRecordingHelperProcess probe;
  if (!platform::Platform::installed()) return probe;
  auto& installed = platform::Platform::current();
  if (!installed.processLauncher) return probe;
  std::string name;
  if (installed.bundle)
    if (auto value = installed.bundle->infoValue("CFBundleExecutable"); value && value->getString()) name = *value->getString();
  if (name.empty()) name = platform::Bundle::kName;
  probe.executableURL = executableOfBundle(installed.processLauncher->mainBundlePath(), name);
  return probe;
}

std::string ScreenRecordingHelperProcess::describeSeconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", seconds);
  std::string out = text;
  // Keeps whole numbers looking like decimals: 2 prints as 2 and becomes 2.0, while 0.5, 1e+20 and
  // inf already hold one of the characters and stay as they are.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

std::optional<bool> ScreenRecordingHelperProcess::run(const std::filesystem::path& executable, double timeout) {
  int fds[2];
  // Close-on-exec keeps the raw pipe ends out of the child; the dup2 copy on standard output does
  // not inherit the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    Logger::warning([&] { return "[ScreenRecordingHelper] Could not launch the probe: " + reason; });
    return std::nullopt;
  }
  Descriptor readEnd(fds[0]), writeEnd(fds[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string path = executable.string();
  std::string switchArgument = ScreenRecordingGrantProbe::argument;
  char* argv[] = {const_cast<char*>(path.c_str()), switchArgument.data(), nullptr};
  pid_t pid = 0;
  if (int error = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv, environ); error != 0) {
    const std::string reason = std::strerror(error);
    Logger::warning([&] { return "[ScreenRecordingHelper] Could not launch the probe: " + reason; });
    return std::nullopt;
  }
  // Without this the parent's own write end would keep the pipe open and EOF would not arrive.
  writeEnd.close();

  // The child's end of its output (EOF) comes when it exits; read until then or the deadline.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
  std::string output;
  bool ended = false;
  while (!ended) {
    // Computed afresh each round from the fixed deadline, so signals and partial reads do not
    // extend it. Less than a millisecond left rounds to 0 and ends the reading.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{readEnd.fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // Output past the bound is still read and discarded, so the child does not block on a full
    // pipe. A chunk is added whole while the size is below 4096, so 4095 plus 256 gives 4351 at
    // most.
    char buffer[256];
    ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    // Bounded: the answer is one character; a runaway child cannot grow this without end.
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(n));
  }
  // The output may end before the process does; give the rest of the time to its exit.
  int status = 0;
  bool exited = false;
  while (ended && !exited) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A waitpid failure other than EINTR also ends the wait, as there is then no child left to
    // wait for.
    if (done == pid || (done < 0 && errno != EINTR)) {
      exited = true;
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Taken when EOF or the exit did not come in time, or when poll failed. The blocking waitpid
  // after the signal reaps the child so that no zombie stays behind.
  if (!exited) {
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Logger::warning([&] {
      return "[ScreenRecordingHelper] The probe did not answer within " + describeSeconds(timeout) + " s";
    });
    return std::nullopt;
  }
  return ScreenRecordingGrantProbe::parse(output);
}

namespace {
// The probe's fields are copied into the task: callers check a temporary value, which is gone before the
// lazy task first runs.
platform::Task<std::optional<bool>> checkProbe(std::optional<std::filesystem::path> executableURL, double timeout) {
  // No executable, as outside an application bundle, answers nullopt without starting a thread.
  if (!executableURL) co_return std::nullopt;
  auto& loop = *platform::Platform::current().mainLoop;
  platform::Promise<std::optional<bool>> answer;
  auto owed = std::make_shared<platform::PendingWork>(loop.expectWork());
  // run can block for the whole timeout, so it gets its own thread. finish comes after the answer
  // is set, so the work stays owed until then.
  std::thread([executable = *executableURL, timeout, answer, owed]() mutable {
    answer.set(ScreenRecordingHelperProcess::run(executable, timeout));
    owed->finish();
  }).detach();
  co_return co_await answer.future();
}
}  // namespace

platform::Task<std::optional<bool>> ScreenRecordingHelperProcess::check() const { return checkProbe(executableURL, timeout); }

}  // namespace quillmere
