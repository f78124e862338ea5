/*
 * Turns log entries into text lines and into JSON and back. Time formatting splits a time point
 * into whole seconds and milliseconds, takes the local calendar fields from a per-thread cache,
 * and writes the digits by hand. The JSON form stores the time as seconds from 2001-01-01, and
 * both decoding overloads share one template so they accept the same fields.
 */
#include "core/services/LogEntry.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace quillmere {

namespace {

constexpr std::chrono::seconds kReferenceDate{978307200};  // 1970-01-01 to 2001-01-01

// Local broken-down time of one second, cached per thread: localtime_r is the costly part of a line.
struct LocalSecond {
  std::time_t second{-1};
  std::tm parts{};
};

// The reference points into the calling thread's cache, so no lock is needed, but the next call
// with a different second overwrites it.
const std::tm& localParts(std::time_t second) {
  thread_local LocalSecond cache;
  if (cache.second != second) {
    localtime_r(&second, &cache.parts);
    cache.second = second;
  }
  return cache.parts;
}

void split(std::chrono::system_clock::time_point time, std::time_t& second, int& millis) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  auto s = ms / 1000;
  auto rem = ms % 1000;
  // Division truncates toward zero, so times before 1970 leave a negative remainder: -1 ms gives
  // second 0 and remainder -1, corrected to second -1 and 999 ms.
  if (rem < 0) {
    rem += 1000;
    s -= 1;
  }
  second = static_cast<std::time_t>(s);
  millis = static_cast<int>(rem);
}

// `count` decimal digits of a non-negative value, zero-padded.
void putDigits(char* out, int value, int count) {
  // Fills from the right, so digits beyond the count are lost: 7 with count 3 gives "007", but
  // 12345 with count 4 gives "2345".
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

const char* logLevelText(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::info: return "INFO";
    case LogLevel::warning: return "WARNING";
    case LogLevel::error: return "ERROR";
  }
  return "INFO";
}

std::optional<LogLevel> logLevelFromRawValue(std::int64_t rawValue) {
  if (rawValue < 0 || rawValue > 3) return std::nullopt;
  return static_cast<LogLevel>(rawValue);
}

std::string formatLogTime(std::chrono::system_clock::time_point time) {
  std::time_t second;
  int millis;
  split(time, second, millis);
  const std::tm& t = localParts(second);
  // Exactly the 12 characters of "HH:MM:SS.mmm" with no terminator, which is why the length is
  // passed to the string.
  char buffer[12];
  putDigits(buffer, t.tm_hour, 2);
  buffer[2] = ':';
  putDigits(buffer + 3, t.tm_min, 2);
  buffer[5] = ':';
  putDigits(buffer + 6, t.tm_sec, 2);
  buffer[8] = '.';
  putDigits(buffer + 9, millis, 3);
  return std::string(buffer, 12);
}

std::string formatLogDate(std::chrono::system_clock::time_point time) {
  std::time_t second;
  int millis;
  split(time, second, millis);
  const std::tm& t = localParts(second);
  int year = t.tm_year + 1900;
  // putDigits handles only non-negative values of up to four digits here, so other years go
  // through snprintf.
  if (year < 0 || year > 9999) {
    char wide[48];
    std::snprintf(wide, sizeof wide, "%04d-%02d-%02d", year, t.tm_mon + 1, t.tm_mday);
    return wide;
  }
  char buffer[10];
  putDigits(buffer, year, 4);
  buffer[4] = '-';
  putDigits(buffer + 5, t.tm_mon + 1, 2);
  buffer[7] = '-';
  putDigits(buffer + 8, t.tm_mday, 2);
  return std::string(buffer, 10);
}

// Trailing slashes go first, so "a/b/" gives "b". The result is a view into the caller's text and
// must not outlive it.
std::string_view lastPathComponent(std::string_view file) {
  while (file.size() > 1 && file.back() == '/') file.remove_suffix(1);
  auto slash = file.rfind('/');
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

// Example: "[INFO] [09:05:07.042] [Main.cpp:12] start - ready".
std::string LogEntry::formattedLine() const {
  std::string lineText = std::to_string(line);
  std::string_view name = lastPathComponent(file);
  std::string out;
  // The fixed parts take at most 32 characters, with WARNING as the level, so 40 leaves eight for
  // the line number.
  out.reserve(40 + name.size() + function.size() + message.size());
  out += '[';
  out += logLevelText(level);
  out += "] [";
  out += formatLogTime(timestamp);
  out += "] [";
  out += name;
  out += ':';
  out += lineText;
  out += "] ";
  out += function;
  out += " - ";
  out += message;
  return out;
}

void to_json(nlohmann::ordered_json& json, const LogEntry& entry) {
  using namespace std::chrono;
  // Times before 2001 come out negative; 1970-01-01 is written as -978307200.
  double seconds = duration<double>(entry.timestamp.time_since_epoch() - kReferenceDate).count();
  json = nlohmann::ordered_json::object();
  json["timestamp"] = seconds;
  json["level"] = rawValue(entry.level);
  json["message"] = entry.message;
  json["file"] = entry.file;
  json["function"] = entry.function;
  json["line"] = entry.line;
}

namespace {
template <typename Json>
void decode(const Json& json, LogEntry& entry) {
  // A missing key makes at() throw. Timestamp and level are checked before the entry is touched,
  // but a failure in a later field leaves the earlier ones already assigned.
  double seconds = json.at("timestamp").template get<double>();
  auto level = logLevelFromRawValue(json.at("level").template get<std::int64_t>());
  if (!level) throw nlohmann::json::other_error::create(501, "level out of range", &json);
  using namespace std::chrono;
  // Rounds to the nearest clock tick, because a double seldom holds the fraction exactly and
  // truncating could land one tick off.
  entry.timestamp = system_clock::time_point(kReferenceDate) + round<system_clock::duration>(duration<double>(seconds));
  entry.level = *level;
  entry.message = json.at("message").template get<std::string>();
  entry.file = json.at("file").template get<std::string>();
  entry.function = json.at("function").template get<std::string>();
  entry.line = json.at("line").template get<std::int64_t>();
}
}  // namespace

void from_json(const nlohmann::json& json, LogEntry& entry) { decode(json, entry); }
void from_json(const nlohmann::ordered_json& json, LogEntry& entry) { decode(json, entry); }

}  // namespace quillmere
