// The real program's start and its memory at rest, measured from outside as a user's machine sees them.
// Goals: `quillmere` reaches its main loop within 70 ms of its spawn and holds at most 40 MiB resident
// after 2 s at rest; after the tour (resources/scenarios/tour.qms run by quillmere-sim, then 2 s of rest
// on its clock) at most 132 MiB.
//
// BM_QuillmereAtRest: `quillmere` (built beside this program) on a fresh home; the time is from the spawn
// to its services line, printed just before the main loop takes over; `rest_mib` is its resident memory
// (VmRSS) 2 s later and `peak_mib` its peak (VmHWM) then. It is then told to end with SIGTERM.
// BM_TourAtRest: quillmere-sim given the tour on its standard input, its final quit held back and a rest of
// 2 s on its clock in its place; once it has run every line and waits for more, `rest_mib` and `peak_mib`
// are read as above. The time is the tour's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"

using namespace quillmere;

extern "C" char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The programs built beside this benchmark (build/app for build/bench/bench_resident_memory).
std::filesystem::path builtProgram(const char* name) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "app" / name;
}

std::filesystem::path sourceFile(const char* relative) {
  return std::filesystem::path(QUILLMERE_SOURCE_DIR) / relative;
}

// A field of /proc/PID/status in KiB (VmRSS, VmHWM), or -1.
long statusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The main thread's state letter and its processor time in ticks, from /proc/PID/stat.
std::pair<char, long> threadState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = all.rfind(')');
  if (close == std::string::npos) return {'?', 0};
  std::istringstream rest(all.substr(close + 2));
  char state = '?';
  rest >> state;
  std::string skip;
  for (int i = 0; i < 10; ++i) rest >> skip;  // ppid .. cmajflt
  long user = 0, system = 0;
  rest >> user >> system;
  return {state, user + system};
}

struct Child {
  pid_t pid{-1};
  int in{-1}, out{-1};
};

// Spawns `arguments` with its standard input and output on pipes of ours (its errors to /dev/null).
Child spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
  int in[2], out[2];
  if (pipe(in) != 0) return {};
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return {};
  }
  std::vector<std::string> argv = arguments;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env = extraEnvironment;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  Child child;
  const int error = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (error != 0) {
    close(in[1]);
    close(out[0]);
    return {};
  }
  child.in = in[1];
  child.out = out[0];
  return child;
}

int finish(Child& child) {
  if (child.in >= 0) close(child.in);
  if (child.out >= 0) close(child.out);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reads the child's output until a line starting with `prefix`; false at its end.
bool readUntil(int fd, const std::string& prefix) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t at = 0;;) {
      const auto end = pending.find('\n', at);
      if (end == std::string::npos) {
        pending.erase(0, at);
        break;
      }
      if (pending.compare(at, prefix.size(), prefix) == 0) return true;
      at = end + 1;
    }
  }
}

// Drains the child's output on a thread of its own, so that a full pipe never stops it.
std::thread drain(int fd) {
  return std::thread([fd] {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0 || errno == EINTR) {
    }
  });
}

constexpr double kMiB = 1024.0;

// Adds the child's resident and peak memory now, then ends it (by SIGTERM, or by the end of its input when
// `terminate` is false) and waits for it and for the thread draining its output.
void readMemoryAndEnd(Child& child, std::thread& drained, bool terminate, double& rest, double& peak) {
  rest += static_cast<double>(statusKiB(child.pid, "VmRSS")) / kMiB;
  peak += static_cast<double>(statusKiB(child.pid, "VmHWM")) / kMiB;
  if (terminate) kill(child.pid, SIGTERM);
  close(child.in);
  child.in = -1;
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  drained.join();
  close(child.out);
}

void BM_QuillmereAtRest(benchmark::State& state) {
  const auto program = builtProgram("quillmere");
  if (!std::filesystem::exists(program)) {
    state.SkipWithError("build quillmere first");
    return;
  }
  double rest = 0, peak = 0;
  for (auto _ : state) {
    platform::TemporaryDirectory home{"quillmere-bench-rest"};
    const auto started = Clock::now();
    Child child = spawn({program.string(), "--home", home.path().string()});
    if (child.pid < 0 || !readUntil(child.out, "[Quillmere] services:")) {
      state.SkipWithError("quillmere did not reach its main loop");
      if (child.pid >= 0) finish(child);
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    std::thread drained = drain(child.out);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    readMemoryAndEnd(child, drained, true, rest, peak);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rest_mib"] = rest / n;
  state.counters["peak_mib"] = peak / n;
}
BENCHMARK(BM_QuillmereAtRest)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TourAtRest(benchmark::State& state) {
  const auto simulator = builtProgram("quillmere-sim");
  if (!std::filesystem::exists(simulator)) {
    state.SkipWithError("build quillmere-sim first");
    return;
  }
  std::ifstream tourFile(sourceFile("resources/scenarios/tour.qms"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(tourFile, line);)
    if (line != "quit") lines.push_back(line);
  lines.emplace_back("wait 2");
  std::string script;
  for (const auto& line : lines) script += line + "\n";
  double rest = 0, peak = 0;
  for (auto _ : state) {
    platform::TemporaryDirectory home{"quillmere-bench-tour"};
    const auto snapshots = home.path() / "snapshots";
    std::filesystem::create_directories(snapshots);
    const auto started = Clock::now();
    Child child = spawn({simulator.string(), "--home", (home.path() / "home").string()},
                        {"QUILLMERE_SNAPSHOTS=" + snapshots.string()});
    if (child.pid < 0) {
      state.SkipWithError("quillmere-sim did not start");
      return;
    }
    std::thread drained = drain(child.out);
    const char* at = script.data();
    for (std::size_t left = script.size(); left > 0;) {
      const ssize_t put = write(child.in, at, left);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      at += put;
      left -= static_cast<std::size_t>(put);
    }
    // Every line has run once the program waits on its input with its processor time still.
    long lastTicks = -1;
    int quiet = 0;
    while (quiet < 4) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto [letter, ticks] = threadState(child.pid);
      quiet = letter == 'S' && ticks == lastTicks ? quiet + 1 : 0;
      lastTicks = ticks;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    readMemoryAndEnd(child, drained, false, rest, peak);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rest_mib"] = rest / n;
  state.counters["peak_mib"] = peak / n;
}
BENCHMARK(BM_TourAtRest)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
