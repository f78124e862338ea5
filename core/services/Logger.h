// Logger: the process-wide logger every component reports through. One call makes one LogEntry; its line
// goes to the unified log (category "app"), to the rolling diagnostic file (info and above), and, while a
// debugger is attached, to an in-memory history of the last 1000 entries and to standard output.
// Any thread may log; logging never fails towards the caller.
//
//   Logger::info("[ActionApply] applied");                                  // a plain text
//   Logger::debug([&] { return "[Gesture] dx=" + std::to_string(dx); });   // a deferred message
//   Logger::warning([&] { return describe(window); });
//
// The message may be a text or a callable answering one; a callable is evaluated by the logger, and
// Logger::debug without a debugger attached evaluates nothing (one flag test). The caller's file, function
// and line are captured by the default arguments.
#pragma once

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/services/DiagnosticLogFile.h"
#include "core/services/LogEntry.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"

namespace quillmere {

namespace platform {
class Clock;
class SystemLog;
}  // namespace platform

// A deferred log message: something that, called, answers a text.
template <typename F>
concept LogMessageProducer = std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, std::string>;

class Logger {
 public:
  static constexpr std::size_t historyLimit = 1000;
  static constexpr const char* subsystem = "com.brindlow.quillmere";
  static constexpr const char* category = "app";

  struct Options {
    bool debuggerAttached{false};
    // The unified log; none means the installed platform's (nothing when no platform is installed).
    platform::SystemLog* systemLog{nullptr};
    // Timestamps; none means the installed platform's clock, else the host's wall clock.
    const platform::Clock* clock{nullptr};
    std::optional<DiagnosticLogFile> diagnosticFile;
    // Without a diagnosticFile: look the logs folder up (DiagnosticLogFile::logsDirectory()) when the
    // file is first needed, and again later while no platform is installed yet (the shared logger).
    bool lookUpLogsDirectory{false};
    // Echo history entries to standard output (while a debugger is attached).
    bool echoToStandardOutput{true};
  };

  explicit Logger(Options options);
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The process's logger, made at the first call from any thread: its log level follows the debugger
  // flag and its file is DiagnosticLogFile::logsDirectory()'s (none in a test host).
  static Logger& shared();

  // Whether a debugger was attached when the process first asked (the kernel's traced flag). Fixed for
  // the process.
  static bool isDebuggerAttached() {
    int state = debugState_.load(std::memory_order_relaxed);
    if (state == kUnknown) state = resolveDebugState();
    return state == kAttached;
  }
  static bool isProcessTraced();

  // Static entry points; each uses shared().
  template <LogMessageProducer F>
  static void debug(F&& message, const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                    int line = __builtin_LINE()) {
    if (!isDebuggerAttached()) return;
    shared().record(std::string(message()), LogLevel::debug, file, function, line);
  }
  static void debug(std::string_view message, const char* file = __builtin_FILE(),
                    const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
    if (!isDebuggerAttached()) return;
    shared().record(std::string(message), LogLevel::debug, file, function, line);
  }

#define QUILLMERE_LOGGER_ENTRY(name, level)                                                                    \
  template <LogMessageProducer F>                                                                              \
  static void name(F&& message, const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(), \
                   int line = __builtin_LINE()) {                                                              \
    shared().record(std::string(message()), level, file, function, line);                                      \
  }                                                                                                            \
  static void name(std::string_view message, const char* file = __builtin_FILE(),                              \
                   const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {                 \
    shared().record(std::string(message), level, file, function, line);                                        \
  }
  QUILLMERE_LOGGER_ENTRY(info, LogLevel::info)
  QUILLMERE_LOGGER_ENTRY(log, LogLevel::info)
  QUILLMERE_LOGGER_ENTRY(warning, LogLevel::warning)
  QUILLMERE_LOGGER_ENTRY(error, LogLevel::error)
#undef QUILLMERE_LOGGER_ENTRY

  template <LogMessageProducer F>
  static void log(F&& message, LogLevel level, const char* file = __builtin_FILE(),
                  const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
    shared().record(std::string(message()), level, file, function, line);
  }
  static void log(std::string_view message, LogLevel level, const char* file = __builtin_FILE(),
                  const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
    shared().record(std::string(message), level, file, function, line);
  }

  // The core of every entry point: renders the entry, sends it to the unified log, then, under the lock,
  // to the file and the history.
  void record(std::string message, LogLevel level, std::string_view file, std::string_view function,
              std::int64_t line);

  LogLevel logLevel() const;
  void setLogLevel(LogLevel level);
  bool debuggerAttached() const { return debuggerAttached_; }
  std::vector<LogEntry> history() const;
  // Puts `file` in the state and answers the one it replaced.
  std::optional<DiagnosticLogFile> replaceDiagnosticFile(std::optional<DiagnosticLogFile> file);
  // The previous file's text followed by the current file's; empty without a file.
  std::string diagnosticLogText();
  std::optional<std::chrono::system_clock::time_point> lastClearDate();
  // Deletes the log files and writes the clear marker; the history is emptied only when that succeeds.
  platform::Expected<void, platform::FileError> clear();

  // Makes `logger` the one shared() answers until the scope ends (tests). The logger must outlive the
  // scope, and no other thread may still be logging when the scope ends. The debugger flag follows the
  // installed logger's while the scope lasts.
  class ScopedShared {
   public:
    explicit ScopedShared(Logger& logger);
    ~ScopedShared();
    ScopedShared(const ScopedShared&) = delete;
    ScopedShared& operator=(const ScopedShared&) = delete;

   private:
    Logger* previous_;
    int previousDebugState_;
  };

 private:
  struct State {
    LogLevel logLevel{LogLevel::info};
    std::deque<LogEntry> history;  // oldest first; never more than historyLimit entries
    std::optional<DiagnosticLogFile> diagnosticFile;
    bool lookUpLogsDirectory{false};  // the folder is still to be looked up
  };
  // Under the lock: looks the logs folder up when that is still to be done.
  void resolveDiagnosticFile();
  // Under the lock; answers whether the entry went to the history.
  bool append(LogLevel level, const std::string* fileLine, LogEntry&& entry);
  std::chrono::system_clock::time_point now() const;
  platform::SystemLog* systemLog() const;

  static constexpr int kUnknown = 0, kDetached = 1, kAttached = 2;
  static int resolveDebugState();
  static inline std::atomic<int> debugState_{kUnknown};
  static inline std::atomic<Logger*> override_{nullptr};

  const bool debuggerAttached_;
  platform::SystemLog* const systemLog_;
  const platform::Clock* const clock_;
  const bool echoToStandardOutput_;
  mutable std::mutex mutex_;
  State state_;  // guarded by mutex_
};

}  // namespace quillmere
