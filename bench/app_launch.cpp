// Launch on the simulated desktop with a library of N layout rows (the argument). Goals: from process start
// to the end of the deferred start under 150 ms at 2,000 layouts; start-up at 20,000 layouts under ten
// times the figure at 1,000 (nothing in the start may grow faster than the library).
//
// BM_ProcessStartToDeferredStart is the goal's measure, from above: quillmere-sim (built beside this
// program) is started on a script that waits one turn (the deferred start runs) and quits; the time is
// from the spawn to the child's exit, so it also holds the termination and the process's own exit.
// BM_LaunchCallToDeferredStart is the in-process part: the application host's launch through the delegate
// (library opened, seeded, published, shortcuts started) up to the end of the deferred start on the next
// main-loop turn, then the termination sequence.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/actions/ShortcutManager.h"
#include "kit/app/AppDelegate.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/InertGestureManager.h"

using namespace quillmere;

namespace {

const auto kNow = std::chrono::system_clock::from_time_t(1804237623);

// `folder` stands for Application Support: the library is made in its "Quillmere" folder.
void writeLayouts(const std::filesystem::path& folder, std::int64_t count) {
  auto result = LibraryDatabase::openOnDisk(folder, 3.0, kNow);
  result.database->write([count](DatabaseConnection& db) {
    for (std::int64_t i = 0; i < count; ++i) {
      std::string name = "Layout ";
      name += std::to_string(i);
      upsertRecord(db, LayoutRecord(UUID::random(), {.actionID = "layout.place.custom." + UUID::random().uppercaseText(),
                                                     .name = name,
                                                     .gridRectJSON = R"({"x":0,"y":0,"width":6,"height":12})",
                                                     .createdAt = 1.7e9,
                                                     .updatedAt = 1.7e9}));
    }
  });
}

extern "C" char** environ;

// The script host built beside this benchmark (build/app/quillmere-sim for build/bench/bench_app_launch).
std::filesystem::path simulatorPath() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "app" / "quillmere-sim";
}

// Starts the program and waits for it to end; its exit status, or -1 when it could not start.
int runToExit(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = arguments;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ProcessStartToDeferredStart(benchmark::State& state) {
  platform::TemporaryDirectory home{"quillmere-bench-process"};
  // The program's Application Support folder under ROOT: the library goes in its "Quillmere" folder,
  // where the started program looks for it.
  auto folder = home.path() / "Application Support";
  std::filesystem::create_directories(folder);
  writeLayouts(folder, state.range(0));
  const auto script = home.path() / "launch.qms";
  std::ofstream(script) << "wait 0\nquit\n";
  const auto simulator = simulatorPath();
  if (!std::filesystem::exists(simulator)) {
    state.SkipWithError("build quillmere-sim first");
    return;
  }
  for (auto _ : state) {
    if (runToExit({simulator.string(), "--home", home.path().string(), script.string()}) != 0) {
      state.SkipWithError("quillmere-sim did not end cleanly");
      return;
    }
  }
}
BENCHMARK(BM_ProcessStartToDeferredStart)->Arg(1000)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LaunchCallToDeferredStart(benchmark::State& state) {
  platform::TemporaryDirectory home{"quillmere-bench-launch"};
  auto folder = home.path() / "Application Support";
  std::filesystem::create_directories(folder);
  writeLayouts(folder, state.range(0));
  for (auto _ : state) {
    platform::VirtualMainLoop loop;
    sim::Desktop desktop(loop);
    desktop.addDisplay({1440, 900});
    sim::SimPlatform sim(loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false});
    platform::ScopedPlatform installed(sim.record());
    sim::SimApplicationHost app(sim);
    auto result = LibraryDatabase::openOnDisk(folder, 3.0, kNow);
    SnapshotBox box;
    auto graph = LibraryGraph::make(result.database, result.issue, &box);
    LibraryGraph::ScopedOverride binding(*graph);
    AppDependencyContainer deps;
    deps.shortcutManager = std::make_shared<ShortcutManager>(ShortcutManager::Providers::live());
    deps.gestureManager = std::make_shared<InertGestureManager>();
    deps.makeLibrary = [&]() -> LibraryGraph& { return *graph; };
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = nullptr;
    env.startsLoginItems = false;
    env.recordsAnalytics = false;
    AppDelegate delegate(std::move(deps), std::move(env));
    app.launch(delegate);
    loop.runUntilIdle();
    if (!delegate.deferredLaunchHasRun()) state.SkipWithError("the deferred start did not run");
    app.terminate();
  }
}
BENCHMARK(BM_LaunchCallToDeferredStart)->Arg(1000)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
