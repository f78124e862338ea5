#include "core/services/DiagnosticLogFile.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/services/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/FileLocations.h"

namespace quillmere {

namespace fs = std::filesystem;
using platform::Expected;
using platform::FileError;

namespace {

FileError fileError(const fs::path& path, std::error_code code, const char* operation) {
  return FileError{path, code, operation};
}

// Writes all of `parts`, resuming after short writes and interruptions.
bool writeAll(int fd, std::string_view first, std::string_view second) {
  iovec parts[2] = {{const_cast<char*>(first.data()), first.size()}, {const_cast<char*>(second.data()), second.size()}};
  int index = 0;
  while (index < 2) {
    if (parts[index].iov_len == 0) {
      ++index;
      continue;
    }
    ssize_t written = ::writev(fd, parts + index, 2 - index);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto remaining = static_cast<std::size_t>(written);
    while (index < 2 && remaining >= parts[index].iov_len) {
      remaining -= parts[index].iov_len;
      ++index;
    }
    if (index < 2) {
      parts[index].iov_base = static_cast<char*>(parts[index].iov_base) + remaining;
      parts[index].iov_len -= remaining;
    }
  }
  return true;
}

std::chrono::seconds seconds_cast(double whole) { return std::chrono::seconds(static_cast<std::int64_t>(whole)); }

std::optional<std::string> readUtf8File(const fs::path& path) {
  auto text = platform::readWholeFile(path);
  if (!text) return std::nullopt;
  if (platform::sanitizedUtf8(*text) != *text) return std::nullopt;
  return std::move(text).value();
}

}  // namespace

std::optional<fs::path> DiagnosticLogFile::logsDirectory() {
  if (TestProcess::isActive()) return std::nullopt;
  auto support = AppSupportDirectory::url();
  if (!support) return std::nullopt;
  return *support / "Logs";
}

DiagnosticLogFile::DiagnosticLogFile(fs::path directory, std::int64_t maximumFileSize)
    : directory_(std::move(directory)), maximumFileSize_(maximumFileSize) {}

DiagnosticLogFile::~DiagnosticLogFile() { closeHandle(); }

DiagnosticLogFile::DiagnosticLogFile(DiagnosticLogFile&& other) noexcept
    : directory_(std::move(other.directory_)),
      maximumFileSize_(other.maximumFileSize_),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)) {}

DiagnosticLogFile& DiagnosticLogFile::operator=(DiagnosticLogFile&& other) noexcept {
  if (this != &other) {
    closeHandle();
    directory_ = std::move(other.directory_);
    maximumFileSize_ = other.maximumFileSize_;
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void DiagnosticLogFile::append(std::string_view line) {
  if (maximumFileSize_ < 2) return;
  std::string cut;
  if (line.size() > maximumLineLength) {
    std::size_t keep = maximumLineLength;
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    cut.reserve(keep + 32);
    cut.append(line.substr(0, keep));
    cut += " [... " + std::to_string(line.size() - keep) + " bytes cut]";
    line = cut;
  }
  // A line that alone would fill the file keeps its tail, starting at a character boundary.
  if (static_cast<std::int64_t>(line.size()) >= maximumFileSize_) {
    line = line.substr(line.size() - static_cast<std::size_t>(maximumFileSize_ - 1));
    std::size_t skip = 0;
    while (skip < line.size() && (static_cast<unsigned char>(line[skip]) & 0xC0) == 0x80) ++skip;
    line.remove_prefix(skip);
  }
  auto count = static_cast<std::int64_t>(line.size()) + 1;
  if (size_ > 0 && size_ + count > maximumFileSize_) {
    if (!rollOver()) return;
  }
  if (!openHandle()) return;
  if (!writeAll(fd_, line, "\n")) {
    closeHandle();
    return;
  }
  size_ += count;
}

bool DiagnosticLogFile::openHandle() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ >= 0) return true;
    if (!platform::FileLocations::createDirectories(directory_)) return false;
    int fd = ::open(fileURL().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    size_ = static_cast<std::int64_t>(end);
    if (size_ < maximumFileSize_) return true;
    // A full file from an earlier run: start a new generation, once.
    if (!rollOver()) return false;
  }
  return false;
}

Expected<void, FileError> DiagnosticLogFile::rollOver() {
  closeHandle();
  std::error_code error;
  fs::path previous = previousFileURL();
  fs::path current = fileURL();
  if (fs::exists(previous, error)) {
    if (!fs::remove(previous, error) && error) return platform::unexpected(fileError(previous, error, "remove"));
  }
  error.clear();
  if (fs::exists(current, error)) {
    fs::rename(current, previous, error);
    if (error) return platform::unexpected(fileError(current, error, "rename"));
  }
  return {};
}

void DiagnosticLogFile::closeHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

std::string DiagnosticLogFile::read() {
  if (fd_ >= 0) ::fdatasync(fd_);
  std::string text;
  if (auto previous = readUtf8File(previousFileURL())) text += *previous;
  if (auto current = readUtf8File(fileURL())) text += *current;
  return text;
}

Expected<void, FileError> DiagnosticLogFile::clear(std::chrono::system_clock::time_point time) {
  closeHandle();
  for (const fs::path& path : {previousFileURL(), fileURL()}) {
    std::error_code error;
    if (fs::exists(path, error)) {
      if (!fs::remove(path, error) && error) return platform::unexpected(fileError(path, error, "remove"));
    } else if (error) {
      return platform::unexpected(fileError(path, error, "remove"));
    }
  }
  auto folder = platform::FileLocations::createDirectories(directory_);
  if (!folder) return platform::unexpected(folder.error());
  return platform::writeFileAtomically(clearMarkerURL(), markerText(time));
}

std::optional<std::chrono::system_clock::time_point> DiagnosticLogFile::readLastClearDate() const {
  auto text = platform::readWholeFile(clearMarkerURL());
  if (!text || text->empty()) return std::nullopt;
  double seconds = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  auto [end, error] = std::from_chars(first, last, seconds);
  if (error != std::errc() || end != last || !std::isfinite(seconds)) return std::nullopt;
  using namespace std::chrono;
  // Whole seconds and the fraction apart, so that a marker read back gives the time it was written with.
  double whole = std::floor(seconds);
  if (std::abs(whole) > 9.2e9) return std::nullopt;  // beyond what the clock can hold
  auto fraction = round<system_clock::duration>(duration<double>(seconds - whole));
  return system_clock::time_point(seconds_cast(whole) + fraction);
}

std::string DiagnosticLogFile::markerText(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto since = time.time_since_epoch();
  auto whole = floor<std::chrono::seconds>(since);
  double seconds = static_cast<double>(whole.count()) + duration<double>(since - whole).count();
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  if (error != std::errc()) return "0.0";
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace quillmere
