#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>

namespace quillmere::platform {

namespace {

FileError errorFor(const std::filesystem::path& path, const char* operation, int error = errno) {
  return FileError{path, std::error_code(error, std::generic_category()), operation};
}

// Closes a descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::atomic<unsigned> temporaryCounter{0};


// The permission bits of the regular file at `path`, which its replacement keeps; none when there is none
// (a new file takes 0644 less the umask).
std::optional<mode_t> modeToKeep(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return status.st_mode & 07777;
}

// Gives the unnamed file open on `fd` the name `name` (which must be free).
bool linkUnnamed(int fd, const std::filesystem::path& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

void syncFolder(const std::filesystem::path& folder) {
  // A rename or a link is durable only once the folder is synced; a failure here changes nothing visible.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// One write through an unnamed temporary (`unnamed`; `unlinkable` is set, with nothing written, when the
// folder's file system has none or will not name it) or a named one.
Expected<void, FileError> writeThrough(const std::filesystem::path& path, std::string_view contents, bool unnamed,
                                       bool& unlinkable) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Hidden, unique per process and call, in the target's folder so that the rename stays on one file system.
  const std::filesystem::path temporary =
      folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                std::to_string(temporaryCounter.fetch_add(1)));
  const std::optional<mode_t> kept = modeToKeep(path);

  Descriptor fd(unnamed ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644)
                        : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    if (unnamed) {
      unlinkable = true;
      return {};
    }
    return unexpected(errorFor(temporary, "create"));
  }
  bool named = !unnamed;
  auto fail = [&](const char* operation) {
    FileError error = errorFor(temporary, operation);
    ::close(fd.release());
    if (named) ::unlink(temporary.c_str());
    return unexpected(std::move(error));
  };

  // The open's mode is narrowed by the umask; a replaced file keeps its own (a private 0600 stays so).
  if (kept && ::fchmod(fd.get(), *kept) != 0) return fail("create");
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t written = ::write(fd.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd.get()) != 0) return fail("sync");
  if (unnamed) {
    // A new file takes its own name at once; one that replaces another is named only for the rename.
    if (!kept && linkUnnamed(fd.get(), path)) {
      if (::close(fd.release()) != 0) return unexpected(errorFor(path, "close"));
      syncFolder(folder);
      return {};
    }
    if (!linkUnnamed(fd.get(), temporary)) {
      unlinkable = true;
      return {};
    }
    named = true;
  }
  if (::close(fd.release()) != 0) {
    FileError error = errorFor(temporary, "close");
    ::unlink(temporary.c_str());
    return unexpected(std::move(error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    FileError error = errorFor(path, "rename");
    ::unlink(temporary.c_str());
    return unexpected(std::move(error));
  }
  syncFolder(folder);
  return {};
}

}  // namespace

Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  // Unnamed until it is whole, so that a kill before the end leaves nothing in the folder (which may be one
  // the user chose, where no sweep goes).
  bool unlinkable = false;
  auto written = writeThrough(path, contents, true, unlinkable);
  if (!written || !unlinkable) return written;
  return writeThrough(path, contents, false, unlinkable);
}

namespace {

// Reads from `fd` until its end or until more than `limit` bytes are held.
Expected<std::string, FileError> readToEnd(int fd, const std::filesystem::path& path, std::size_t limit) {
  std::string contents;
  char buffer[65536];
  while (contents.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit - contents.size() + 1);
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errorFor(path, "read"));
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return contents;
}

}  // namespace

Expected<std::string, FileError> readWholeFile(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(errorFor(path, "open"));
  return readToEnd(fd.get(), path, std::string().max_size() - 1);
}

Expected<std::string, FileError> readRegularFile(const std::filesystem::path& path, std::size_t limit) {
  // Non-blocking, so that opening a FIFO with no writer returns at once; the check below refuses it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return unexpected(errorFor(path, "open"));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return unexpected(errorFor(path, "open"));
  if (!S_ISREG(status.st_mode))
    return unexpected(FileError{path, make_error_code(S_ISDIR(status.st_mode) ? NotARegularFile::folder : NotARegularFile::special), "open"});
  return readToEnd(fd.get(), path, limit);
}

namespace {

class NotARegularFileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "not a regular file"; }
  std::string message(int value) const override {
    return static_cast<NotARegularFile>(value) == NotARegularFile::folder ? "is a folder, not a file"
                                                                          : "is a pipe, a device or a socket, not a file";
  }
};

const std::error_category& notARegularFileCategory() {
  static const NotARegularFileCategory category;
  return category;
}

}  // namespace

std::error_code make_error_code(NotARegularFile kind) { return {static_cast<int>(kind), notARegularFileCategory()}; }

bool isNotARegularFile(const std::error_code& code) { return code.category() == notARegularFileCategory(); }

std::optional<pid_t> temporaryOwner(std::string_view name) {
  // "." + a name of at least one byte + ".tmp-" + digits + "-" + digits.
  const std::size_t marker = name.rfind(".tmp-");
  if (name.size() < 2 || name.front() != '.' || marker == std::string_view::npos || marker < 2) return std::nullopt;
  std::string_view rest = name.substr(marker + 5);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pid = rest.substr(0, dash), counter = rest.substr(dash + 1);
  auto digits = [](std::string_view t) { return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(pid) || !digits(counter)) return std::nullopt;
  const unsigned long long value = std::stoull(std::string(pid));
  if (value == 0 || value > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) return std::nullopt;
  return static_cast<pid_t>(value);
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto owner = temporaryOwner(name);
    if (!owner || *owner == ::getpid()) continue;
    // A process that is gone (ESRCH) writes no more; one that exists, even another user's, is left be.
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored) && std::filesystem::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

}  // namespace quillmere::platform
