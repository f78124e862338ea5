/*
 * Starts a program with posix_spawn, collects its standard output through a pipe and reaps it.
 * Output is read only inside the waiting calls, which append to one growing buffer that is
 * searched as a whole. A pid_ of 0 means there is no child to signal or reap, either because the
 * start failed or because the exit status was already taken; the destructor relies on this to kill
 * only a child that is still its own.
 */
#include "tests/app/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace quillmere::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Goes up two levels from the running executable, so it depends on the build folder's layout and
// on Linux's /proc.
fs::path builtProgram(const std::string& name) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "app" / name;
}

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& arguments, Input input) {
  int in[2] = {-1, -1}, out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. Otherwise the child would hold a
  // write end of its own input and never see it end. The copies made by dup2 below do not carry
  // the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (input == Input::pipe && ::pipe2(in, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input == Input::pipe) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Takes pointers only once argv is complete, since adding strings could move the earlier ones;
  // envp is built the same way.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QUILLMERE_TEST_HOST=", 20) != 0 && std::strncmp(*e, "QUILLMERE_HOME=", 15) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's copy of the write end is closed just above; while it stayed open, reading would
  // never reach the end of output.
  out_ = out[0];
  if (input == Input::pipe) {
    ::close(in[0]);
    in_ = in[1];
  }
}

ChildProcess::~ChildProcess() {
  closeInput();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void ChildProcess::send(const std::string& lines) {
  std::size_t done = 0;
  while (in_ >= 0 && done < lines.size()) {
    // A pipe may accept only part of the data, so the loop goes on from the first unwritten byte.
    ssize_t n = ::write(in_, lines.data() + done, lines.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (in_ >= 0) ::close(in_);
  // Makes a second call harmless and turns later sends into no-ops.
  in_ = -1;
}

int ChildProcess::occurrences(const std::string& text) const {
  int n = 0;
  // Advances by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
  return n;
}

// Counts over everything read since the start, including by earlier calls, so waiting for a second
// appearance of the same text needs times = 2.
bool ChildProcess::waitFor(const std::string& text, std::chrono::milliseconds limit, int times) {
  const auto deadline = Clock::now() + limit;
  while (occurrences(text) < times) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) return occurrences(text) >= times;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool ChildProcess::readOutputFor(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) return true;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
}

void ChildProcess::signal(int number) {
  // The guard matters because kill with pid 0 would signal the test's own process group.
  if (pid_ > 0) ::kill(pid_, number);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  // A pidfd becomes readable when the process ends, which lets poll wait for the exit with a time
  // limit. On a timeout pid_ is kept, so the caller can wait again.
  int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (handle < 0) return std::nullopt;
  pollfd p{handle, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
  ::close(handle);
  int status = 0;
  if (ready <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  pid_ = 0;
  readOutputFor(std::chrono::seconds(1));
  // Death by a signal is reported as 128 plus its number, as shells do: SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> ChildProcess::finish() {
  closeInput();
  // Drains the pipe before reaping, since a child blocked on a full pipe could not exit. The 30 s
  // cover this reading only; waitpid then blocks until the child ends.
  readOutputFor(std::chrono::seconds(30));
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  pid_ = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quillmere::testing
