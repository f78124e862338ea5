/*
 * Turns one log call into a LogEntry and sends it on in a fixed order: system log, then diagnostic
 * file, then history, then standard output. record() does the rendering and the system log without
 * a lock. append() works under mutex_, which guards the level, the file and the history together.
 * The debugger flag is resolved once into a static atomic and decides whether debug text and
 * history exist. The logs folder is looked up lazily, so logging works before a platform is
 * installed.
 */
#include "core/services/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/services/AppEnvironment.h"
#include "platform/Platform.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

// Scans the status file line by line and answers false when it can't be opened or has no such
// line.
bool Logger::isProcessTraced() {
  // The kernel's record of the process: a non-zero TracerPid means a debugger (or tracer) is attached.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) {
      // strtol skips the whitespace after the colon, so "TracerPid:\t4211" reads as 4211 and
      // answers true, while a value of 0 answers false.
      const char* value = line.c_str() + std::strlen("TracerPid:");
      return std::strtol(value, nullptr, 10) != 0;
    }
  }
  return false;
}

int Logger::resolveDebugState() {
  // Concurrent first callers compute the same answer; the first store wins.
  int resolved = isProcessTraced() ? kAttached : kDetached;
  int expected = kUnknown;
  if (debugState_.compare_exchange_strong(expected, resolved, std::memory_order_relaxed)) return resolved;
  // The failed exchange has put the stored state into expected, so a caller that lost the race
  // returns the same answer as the winner.
  return expected;
}

Logger::Logger(Options options)
    : debuggerAttached_(options.debuggerAttached),
      systemLog_(options.systemLog),
      clock_(options.clock),
      echoToStandardOutput_(options.echoToStandardOutput) {
  state_.logLevel = debuggerAttached_ ? LogLevel::debug : LogLevel::info;
  state_.diagnosticFile = std::move(options.diagnosticFile);
  // A file given in the options wins over the lookup, so the folder is never searched for such a
  // logger.
  state_.lookUpLogsDirectory = options.lookUpLogsDirectory && !state_.diagnosticFile;
}

Logger& Logger::shared() {
  // The override is checked before the static is touched, so a scoped logger that is installed
  // first keeps the process logger from being built.
  if (Logger* installed = override_.load(std::memory_order_acquire)) return *installed;
  static Logger process([] {
    Options options;
    options.debuggerAttached = isDebuggerAttached();
    options.lookUpLogsDirectory = true;
    return options;
  }());
  return process;
}

void Logger::resolveDiagnosticFile() {
  if (!state_.lookUpLogsDirectory) return;
  // Before a platform is installed the support folder is unknown; ask again at a later line.
  if (!TestProcess::isActive() && !platform::Platform::installed()) return;
  // Cleared before the result is known: a lookup that finds no folder is final and isn't repeated
  // for each line.
  state_.lookUpLogsDirectory = false;
  if (auto directory = DiagnosticLogFile::logsDirectory()) state_.diagnosticFile.emplace(*directory);
}

std::chrono::system_clock::time_point Logger::now() const {
  if (clock_) return clock_->now();
  if (platform::Platform::installed()) {
    if (const platform::Clock* clock = platform::Platform::current().clock) return clock->now();
  }
  return std::chrono::system_clock::now();
}

platform::SystemLog* Logger::systemLog() const {
  if (systemLog_) return systemLog_;
  if (platform::Platform::installed()) return platform::Platform::current().systemLog;
  return nullptr;
}

// Takes the timestamp and renders the text before locking, so entries of different threads can
// enter the history slightly out of time order.
void Logger::record(std::string message, LogLevel level, std::string_view file, std::string_view function,
                    std::int64_t line) {
  // Text from outside (a file's bytes in a parse error, a path) may not be UTF-8: its bytes are written
  // escaped, so that the log stays text.
  if (!platform::UnicodeText::isValidUTF8(message)) message = platform::UnicodeText::escapingInvalidUTF8(message);
  LogEntry entry{now(), level, std::move(message), std::string(file), std::string(function), line};
  std::string formatted = entry.formattedLine();

  if (platform::SystemLog* log = systemLog()) {
    std::optional<platform::LogType> type;
    switch (level) {
      case LogLevel::debug:
        // Without a debugger, type stays empty and a debug entry skips the system log. The
        // logger's own logLevel isn't consulted here; append() applies it to the file and history.
        if (debuggerAttached_) type = platform::LogType::debug;
        break;
      case LogLevel::info: type = platform::LogType::info; break;
      case LogLevel::warning:
      case LogLevel::error: type = platform::LogType::error; break;
    }
    if (type && log->isEnabled(*type)) log->log(subsystem, category, *type, formatted, debuggerAttached_);
  }

  std::string fileLine;
  if (level != LogLevel::debug) {
    // 11 is the ten characters of "yyyy-MM-dd" plus the space after it.
    fileLine.reserve(11 + formatted.size());
    fileLine += formatLogDate(entry.timestamp);
    fileLine += ' ';
    fileLine += formatted;
  }

  bool echo;
  {
    std::lock_guard lock(mutex_);
    echo = append(level, level != LogLevel::debug ? &fileLine : nullptr, std::move(entry));
  }
  // Written after the lock is released, so a slow terminal doesn't hold up other threads that log.
  if (echo && echoToStandardOutput_) {
    formatted += '\n';
    std::fwrite(formatted.data(), 1, formatted.size(), stdout);
  }
}

bool Logger::append(LogLevel level, const std::string* fileLine, LogEntry&& entry) {
  // With the level set to warning (2), info (1) stops here and error (3) goes on.
  if (rawValue(level) < rawValue(state_.logLevel)) return false;
  if (fileLine) {
    resolveDiagnosticFile();
    if (state_.diagnosticFile) state_.diagnosticFile->append(*fileLine);
  }
  if (!debuggerAttached_) return false;
  state_.history.push_back(std::move(entry));
  while (state_.history.size() > historyLimit) state_.history.pop_front();
  return true;
}

LogLevel Logger::logLevel() const {
  std::lock_guard lock(mutex_);
  return state_.logLevel;
}

void Logger::setLogLevel(LogLevel level) {
  std::lock_guard lock(mutex_);
  state_.logLevel = level;
}

std::vector<LogEntry> Logger::history() const {
  std::lock_guard lock(mutex_);
  return {state_.history.begin(), state_.history.end()};
}

std::optional<DiagnosticLogFile> Logger::replaceDiagnosticFile(std::optional<DiagnosticLogFile> file) {
  std::lock_guard lock(mutex_);
  // Ends any pending lookup, so a caller that passes no file really gets none and the next line
  // doesn't bring one back.
  state_.lookUpLogsDirectory = false;
  std::swap(state_.diagnosticFile, file);
  return file;
}

std::string Logger::diagnosticLogText() {
  std::lock_guard lock(mutex_);
  resolveDiagnosticFile();
  return state_.diagnosticFile ? state_.diagnosticFile->read() : std::string();
}

std::optional<std::chrono::system_clock::time_point> Logger::lastClearDate() {
  std::lock_guard lock(mutex_);
  resolveDiagnosticFile();
  return state_.diagnosticFile ? state_.diagnosticFile->readLastClearDate() : std::nullopt;
}

platform::Expected<void, platform::FileError> Logger::clear() {
  auto time = now();
  std::lock_guard lock(mutex_);
  resolveDiagnosticFile();
  if (state_.diagnosticFile) {
    auto cleared = state_.diagnosticFile->clear(time);
    if (!cleared) return cleared;
  }
  state_.history.clear();
  return {};
}

// Both exchanges keep the old value for the destructor. Nested scopes must therefore end in
// reverse order.
Logger::ScopedShared::ScopedShared(Logger& logger)
    : previous_(override_.exchange(&logger, std::memory_order_acq_rel)),
      previousDebugState_(debugState_.exchange(logger.debuggerAttached() ? kAttached : kDetached,
                                               std::memory_order_relaxed)) {}

Logger::ScopedShared::~ScopedShared() {
  override_.store(previous_, std::memory_order_release);
  // The restored state may be kUnknown; the next isDebuggerAttached() then resolves it afresh.
  debugState_.store(previousDebugState_, std::memory_order_relaxed);
}

}  // namespace quillmere
