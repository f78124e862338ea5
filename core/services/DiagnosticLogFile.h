// DiagnosticLogFile: the rolling text file the logger writes its info, warning and error lines to.
// "Quillix.log" in the logs folder grows to about maximumFileSize bytes, then becomes
// "Quillix.previous.log" (replacing the older one) and a new file starts; "Quillix.cleared" records the
// time of the last clear. Not thread-safe on its own: the logger calls it only under its lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"

namespace quillmere {

class DiagnosticLogFile {
 public:
  static constexpr std::int64_t defaultMaximumFileSize = 524'288;
  // The longest line kept whole: a longer one keeps its first bytes (to a character boundary) and ends in
  // " [... N bytes cut]", so no single line can push the rest of the log out.
  static constexpr std::size_t maximumLineLength = 16'384;
  static constexpr const char* fileName = "Quillix.log";
  static constexpr const char* previousFileName = "Quillix.previous.log";
  static constexpr const char* clearMarkerFileName = "Quillix.cleared";

  // The logs folder: "Logs" in the program's support folder; none in a test host or when the
  // application-support folder cannot be had. Not created here.
  static std::optional<std::filesystem::path> logsDirectory();

  // Nothing on disk is touched until the first append or clear.
  explicit DiagnosticLogFile(std::filesystem::path directory, std::int64_t maximumFileSize = defaultMaximumFileSize);
  ~DiagnosticLogFile();
  DiagnosticLogFile(DiagnosticLogFile&& other) noexcept;
  DiagnosticLogFile& operator=(DiagnosticLogFile&& other) noexcept;
  DiagnosticLogFile(const DiagnosticLogFile&) = delete;
  DiagnosticLogFile& operator=(const DiagnosticLogFile&) = delete;

  const std::filesystem::path& directory() const { return directory_; }
  std::int64_t maximumFileSize() const { return maximumFileSize_; }
  // The current file's length as far as this object knows it; 0 while no handle is open.
  std::int64_t size() const { return size_; }
  bool hasOpenHandle() const { return fd_ >= 0; }

  std::filesystem::path fileURL() const { return directory_ / fileName; }
  std::filesystem::path previousFileURL() const { return directory_ / previousFileName; }
  std::filesystem::path clearMarkerURL() const { return directory_ / clearMarkerFileName; }

  // One line without its line end. A line over maximumLineLength is cut as above; one that would still fill
  // the file (a tiny maximumFileSize) keeps only its tail (from a character boundary). Failures drop the
  // line; nothing is reported.
  void append(std::string_view line);
  // The previous file's text, then the current file's; unreadable or non-UTF-8 files are left out.
  std::string read();
  // Deletes both log files and writes the marker with `time`. Steps done before a failure stay done.
  platform::Expected<void, platform::FileError> clear(std::chrono::system_clock::time_point time);
  std::optional<std::chrono::system_clock::time_point> readLastClearDate() const;

  // The marker text of a time: seconds since 1970 as the shortest round-tripping decimal, at least one
  // digit after the point ("1767225600.0").
  static std::string markerText(std::chrono::system_clock::time_point time);

 private:
  bool openHandle();
  platform::Expected<void, platform::FileError> rollOver();
  void closeHandle();

  std::filesystem::path directory_;
  std::int64_t maximumFileSize_{defaultMaximumFileSize};
  int fd_{-1};  // the open current file, positioned at its end; -1 until the first write
  std::int64_t size_{0};
};

}  // namespace quillmere
