#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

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

}  // namespace

Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Hidden, unique per process and call, in the target's folder so that the rename stays on one file system.
  const std::filesystem::path temporary =
      folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                std::to_string(temporaryCounter.fetch_add(1)));

  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return unexpected(errorFor(temporary, "create"));

  auto fail = [&](const char* operation) {
    FileError error = errorFor(temporary, operation);
    ::close(fd.release());
    ::unlink(temporary.c_str());
    return unexpected(std::move(error));
  };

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
  // The rename itself is durable only once the folder is synced; a failure here changes nothing visible.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

Expected<std::string, FileError> readWholeFile(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(errorFor(path, "open"));
  std::string contents;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errorFor(path, "read"));
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return contents;
}

}  // namespace quillmere::platform
