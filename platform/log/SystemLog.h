// SystemLog: the unified log and its signposts. Entries (subsystem, category, type, message, public flag)
// are kept in memory, newest last, at most `capacity` of them (the oldest are dropped), and echoed to
// standard error (or a sink) when asked; signposts (interval begins and ends, events) are recorded with
// their clock time. Thread-safe: any thread may log, sign or read.
//
//   SystemLog log(&loop);            // timestamps from the loop's clock
//   LogHandle app(log, "com.brindlow.quillmere", "app");
//   app.log(LogType::error, line, /*isPublic=*/false);   // the echo shows "<private>"
//   Signposter launch(log, "com.brindlow.quillmere", "Launch");
//   auto id = launch.beginInterval("Library open");  ...  launch.endInterval("Library open", id);
//
// The clock is read on the logging thread; a VirtualMainLoop clock must then only move while no other
// thread logs (tests drive it from the main thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

class Clock;

// The unified log's types; `notice` is the system's default type.
enum class LogType { debug, info, notice, error, fault };
const char* logTypeName(LogType type);  // "Debug", "Info", "Default", "Error", "Fault"

struct SystemLogEntry {
  std::uint64_t sequence{0};  // 1, 2, ... in logging order, across drops
  std::chrono::system_clock::time_point timestamp;
  std::string subsystem;
  std::string category;
  LogType type{LogType::notice};
  std::string message;  // always the real text; `isPublic` says whether the system would show it
  bool isPublic{false};
};

struct SignpostID {
  std::uint64_t value{0};
  // The one id of intervals that never overlap (os_signpost's exclusive id).
  static constexpr std::uint64_t kExclusive = 0xEEEEB0B5B2B2EEEEull;
  static SignpostID exclusive() { return SignpostID{kExclusive}; }
  friend bool operator==(SignpostID, SignpostID) = default;
};

struct SignpostRecord {
  enum class Kind { intervalBegin, intervalEnd, event };
  Kind kind{Kind::event};
  std::string subsystem;
  std::string category;
  std::string name;
  SignpostID id;
  std::chrono::nanoseconds uptime{0};  // the clock's uptime when it was emitted
  std::string message;
};

// A begin matched with its end (same subsystem, category, name and id), in begin order.
struct SignpostInterval {
  std::string name;
  SignpostID id;
  std::chrono::nanoseconds begin{0};
  std::optional<std::chrono::nanoseconds> end;  // none while open
};

class SystemLog {
 public:
  using EchoSink = std::function<void(const std::string& line)>;

  // `clock` (optional, must outlive the log) stamps entries and signposts; without it the host clocks.
  explicit SystemLog(const Clock* clock = nullptr, std::size_t capacity = kDefaultCapacity);

  // Types below the minimum are dropped (isEnabled answers false). Default: every type is enabled.
  bool isEnabled(LogType type) const;
  void setMinimumType(LogType type);

  void log(std::string_view subsystem, std::string_view category, LogType type, std::string_view message,
           bool isPublic = false);

  // A sink of its own takes the echo instead of standard error (tests); an empty sink turns the echo off.
  void setEchoSink(EchoSink sink);
  // The echo line of an entry (what the sink receives).
  static std::string echoLine(const SystemLogEntry& entry);

  std::vector<SystemLogEntry> entries() const;
  std::vector<SystemLogEntry> entries(std::string_view category) const;
  std::vector<SystemLogEntry> entries(std::string_view subsystem, std::string_view category) const;
  std::size_t capacity() const { return capacity_; }
  void clear();

  // Signposts.
  SignpostID makeSignpostID();  // unique, never the exclusive id
  SignpostID beginInterval(std::string_view subsystem, std::string_view category, std::string_view name,
                           std::optional<SignpostID> id = std::nullopt, std::string_view message = {});
  void endInterval(std::string_view subsystem, std::string_view category, std::string_view name, SignpostID id,
                   std::string_view message = {});
  void event(std::string_view subsystem, std::string_view category, std::string_view name,
             std::optional<SignpostID> id = std::nullopt, std::string_view message = {});
  std::vector<SignpostRecord> signposts() const;
  // Intervals of `category` (every category when empty), paired begin to end.
  std::vector<SignpostInterval> intervals(std::string_view category = {}) const;

  static constexpr std::size_t kDefaultCapacity = 10000;

 private:
  std::chrono::system_clock::time_point wallNow() const;
  std::chrono::nanoseconds uptimeNow() const;
  void recordSignpost(SignpostRecord record);

  const Clock* clock_{nullptr};
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  // Guarded by mutex_. Invariant: entries_.size() <= capacity_, signposts_.size() <= capacity_.
  std::deque<SystemLogEntry> entries_;
  std::deque<SignpostRecord> signposts_;
  std::uint64_t nextSequence_{1};
  std::uint64_t nextSignpostID_{1};
  LogType minimumType_{LogType::debug};
  EchoSink echo_;
};

// A subsystem and category bound to a log (the system's log handle).
class LogHandle {
 public:
  LogHandle(SystemLog& log, std::string subsystem, std::string category)
      : log_(&log), subsystem_(std::move(subsystem)), category_(std::move(category)) {}
  bool isEnabled(LogType type) const { return log_->isEnabled(type); }
  void log(LogType type, std::string_view message, bool isPublic = false) const {
    log_->log(subsystem_, category_, type, message, isPublic);
  }
  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

 private:
  SystemLog* log_;
  std::string subsystem_;
  std::string category_;
};

// A subsystem and category bound to a log for signposts (the system's signposter).
class Signposter {
 public:
  Signposter(SystemLog& log, std::string subsystem, std::string category)
      : log_(&log), subsystem_(std::move(subsystem)), category_(std::move(category)) {}
  SignpostID makeSignpostID() const { return log_->makeSignpostID(); }
  // A fresh id when none is given.
  SignpostID beginInterval(std::string_view name, std::optional<SignpostID> id = std::nullopt,
                           std::string_view message = {}) const {
    return log_->beginInterval(subsystem_, category_, name, id, message);
  }
  void endInterval(std::string_view name, SignpostID id, std::string_view message = {}) const {
    log_->endInterval(subsystem_, category_, name, id, message);
  }
  void event(std::string_view name, std::optional<SignpostID> id = std::nullopt, std::string_view message = {}) const {
    log_->event(subsystem_, category_, name, id, message);
  }

 private:
  SystemLog* log_;
  std::string subsystem_;
  std::string category_;
};

}  // namespace quillmere::platform
