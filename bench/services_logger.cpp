// The logger's hot paths: a debug call without a debugger (one flag test, the message never built) and an
// info line to the rolling file (with and without the unified log).
#include <benchmark/benchmark.h>

#include <string>

#include "core/services/Logger.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/log/SystemLog.h"

using namespace quillmere;

// Measures what a log call costs its caller. Messages are passed as closures, so the debug
// benchmark can count evaluations and report an error if the closure ever ran. The info benchmarks
// share one helper that installs a temporary logger as the shared one, because the static calls
// take no logger argument.
static void BM_LoggerDebugWithoutDebugger(benchmark::State& state) {
  if (Logger::isDebuggerAttached()) {
    state.SkipWithError("a debugger is attached");
    return;
  }
  int evaluated = 0;
  int value = 7;
  for (auto _ : state) {
    Logger::debug([&] {
      ++evaluated;
      return "[Bench] value=" + std::to_string(value);
    });
    benchmark::ClobberMemory();
  }
  if (evaluated != 0) state.SkipWithError("the message was evaluated");
}
BENCHMARK(BM_LoggerDebugWithoutDebugger);

// The declaration order matters: locals are destroyed in reverse, so the shared binding ends
// before the logger, and the logger goes before the system log it may point to and the folder that
// holds its file.
static void infoToFile(benchmark::State& state, bool withUnifiedLog) {
  platform::TemporaryDirectory folder("quillmere-bench");
  platform::SystemLog systemLog;
  Logger::Options options;
  options.diagnosticFile.emplace(folder.path() / "Logs");
  options.systemLog = withUnifiedLog ? &systemLog : nullptr;
  options.echoToStandardOutput = false;
  Logger logger(std::move(options));
  Logger::ScopedShared shared(logger);
  std::int64_t n = 0;
  for (auto _ : state) {
    Logger::info([&] { return "[ActionApply] action=layout.place.preset.leftHalf window=4711 frame=0,25,960,1055 n=" + std::to_string(++n); });
  }
  state.SetItemsProcessed(state.iterations());
}

static void BM_LoggerInfoToFile(benchmark::State& state) { infoToFile(state, false); }
static void BM_LoggerInfoToFileAndUnifiedLog(benchmark::State& state) { infoToFile(state, true); }
BENCHMARK(BM_LoggerInfoToFile);
BENCHMARK(BM_LoggerInfoToFileAndUnifiedLog);
