// LogLevel and LogEntry: the severity of a log call and the record one call makes, with the one-line text
// form that every log destination shows ("[INFO] [12:34:56.789] [File.cpp:42] function - message").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// Ordered by raw value: a level is below another when its raw value is smaller.
enum class LogLevel : int { debug = 0, info = 1, warning = 2, error = 3 };

// "DEBUG", "INFO", "WARNING", "ERROR".
const char* logLevelText(LogLevel level);
// 0 to 3 only; anything else gives no level.
std::optional<LogLevel> logLevelFromRawValue(std::int64_t rawValue);
inline constexpr int rawValue(LogLevel level) { return static_cast<int>(level); }

struct LogEntry {
  std::chrono::system_clock::time_point timestamp;  // when the logger received the call
  LogLevel level{LogLevel::info};
  std::string message;
  std::string file;      // the caller's source-file identifier; lines show its last path component
  std::string function;  // the calling function's name
  std::int64_t line{0};

  // "[LEVEL] [HH:mm:ss.SSS] [file:line] function - message", time in the local time zone.
  std::string formattedLine() const;

  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// "HH:mm:ss.SSS" and "yyyy-MM-dd" of a moment in the process's local time zone.
std::string formatLogTime(std::chrono::system_clock::time_point time);
std::string formatLogDate(std::chrono::system_clock::time_point time);
// The last path component of a file identifier ("core/services/Logger.cpp" gives "Logger.cpp").
std::string_view lastPathComponent(std::string_view file);

// JSON coding with the keys "timestamp", "level", "message", "file", "function", "line" in that order; the
// level as its raw integer and the timestamp as seconds since 2001-01-01 (the coder's default date form).
// Unknown keys are ignored when decoding; a missing key or a bad level throws nlohmann::json::exception.
void to_json(nlohmann::ordered_json& json, const LogEntry& entry);
void from_json(const nlohmann::json& json, LogEntry& entry);
void from_json(const nlohmann::ordered_json& json, LogEntry& entry);

}  // namespace quillmere
