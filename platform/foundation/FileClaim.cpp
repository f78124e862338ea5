/*
 * Holds and probes exclusive flocks, each on a descriptor opened for the purpose. The lock belongs
 * to that open, so a second open conflicts even within one process, and closing the descriptor
 * releases it; owning fd_ is therefore owning the claim.
 */
#include "platform/foundation/FileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quillmere::platform {

std::optional<FileClaim> FileClaim::claim(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO, and O_CLOEXEC keeps an exec'd program from
  // inheriting the descriptor and prolonging the claim.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return FileClaim(fd);
}

std::optional<FileClaim> FileClaim::claimWaiting(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // Taking ownership before the lock is held makes each return below close fd.
  FileClaim held(fd);
  // flock has no time-out of its own: poll, as SQLite's busy handler does.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return held;
    if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool FileClaim::isClaimed(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  // errno is read before close, which may change it.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileClaim::~FileClaim() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quillmere::platform
