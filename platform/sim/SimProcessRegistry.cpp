/*
 * Publishes the running process as a locked file and turns the lock files of other copies into
 * running-application objects. The constructor checks the folder, then creates, locks, fills and
 * renames the file, and keeps its descriptor until the destructor. To list the others, each file
 * name gives a pid, a lock probe tells whether the owner is alive, and the text is matched against
 * the bundle identifier. The objects returned keep the path and probe the lock again whenever
 * their state is asked for or a signal is to be sent, so nothing is cached.
 */
#include "platform/sim/SimProcessRegistry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/foundation/FileLocations.h"

namespace quillmere::sim {

namespace {

constexpr const char* kSuffix = ".lock";

// The text of a lock file that is a regular file of this user (never through a link); none otherwise.
std::optional<std::string> ownLockText(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a FIFO with no writer from
  // blocking the caller before fstat can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // The checks use the open descriptor, not the path, so they describe the very file that is read.
  // The size limit bounds the allocation below.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size <= 4096) {
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) text = std::move(bytes);
  }
  ::close(fd);
  return text;
}

std::optional<pid_t> pidOf(const std::filesystem::path& file) {
  // "4711.lock" gives 4711. A temporary ".4711.new" has another extension and is passed over, so a
  // half-made registration is not listed.
  if (file.extension() != kSuffix) return std::nullopt;
  const std::string stem = file.stem().string();
  // Digits only, so signs and spaces are refused. Ten digits hold the largest accepted pid,
  // 2147483647, and a larger value such as 9999999999 is turned away by the range check.
  if (stem.empty() || stem.size() > 10 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const long value = std::stol(stem);
  if (value <= 0 || value > 0x7fffffff) return std::nullopt;
  return static_cast<pid_t>(value);
}

// Another copy of the program, seen through its lock file.
class OtherProcess final : public platform::RunningApplication {
 public:
  // Keeps the path as well as the pid, because the lock on that file is what tells whether the
  // process still runs.
  OtherProcess(pid_t pid, std::string bundleIdentifier, std::filesystem::path file)
      : pid_(pid), bundleIdentifier_(std::move(bundleIdentifier)), file_(std::move(file)) {}

  pid_t processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  std::optional<std::string> localizedName() const override { return std::nullopt; }
  std::optional<std::string> bundleURL() const override { return std::nullopt; }
  platform::ActivationPolicy activationPolicy() const override { return platform::ActivationPolicy::accessory; }
  std::optional<platform::WallTime> launchDate() const override { return SimProcessRegistry::startTimeOf(pid_); }
  bool isFinishedLaunching() const override { return true; }
  // The lock goes with the process, also when it is killed; a pid alone could be reused.
  bool isTerminated() const override { return !SimProcessRegistry::isHeld(file_); }
  bool isActive() const override { return false; }
  bool isHidden() const override { return false; }
  bool activate(uint32_t) override { return false; }
  bool hide() override { return false; }
  bool unhide() override { return false; }
  bool terminate() override { return send(SIGTERM); }
  bool forceTerminate() override { return send(SIGKILL); }

 private:
  bool send(int signal) {
    // Probed right before the signal, since the pid may by now belong to an unrelated process.
    if (isTerminated()) return false;
    return ::kill(pid_, signal) == 0;
  }

  pid_t pid_;
  std::string bundleIdentifier_;
  std::filesystem::path file_;
};

}  // namespace

SimProcessRegistry::SimProcessRegistry(std::filesystem::path folder, std::string bundleIdentifier)
    : folder_(std::move(folder)) {
  std::error_code error;
  (void)platform::FileLocations::createDirectories(folder_);
  if (!isTrustedFolder(folder_)) {
    std::cerr << "quillmere: not registering the process: " << folder_.string()
              << " is not a folder of this user that only this user can write\n";
    return;
  }
  const pid_t own = ::getpid();
  // Set before registration has succeeded, so a non-empty path proves nothing; lockFd_ is the sign
  // of success.
  file_ = folder_ / (std::to_string(own) + kSuffix);
  // Written and locked under a temporary name first, so that no reader ever sees it unlocked.
  const auto temporary = folder_ / ("." + std::to_string(own) + ".new");
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The order matters: lock, write, then rename. A flock belongs to the open file, not its name,
  // so it stays in force across the rename. The first failing step stops the chain.
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::write(fd, bundleIdentifier.data(), bundleIdentifier.size()) != static_cast<ssize_t>(bundleIdentifier.size()) ||
      ::rename(temporary.c_str(), file_.c_str()) != 0) {
    std::cerr << "quillmere: cannot register the process in " << folder_.string() << ": " << std::strerror(errno) << '\n';
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(temporary, error);
    return;
  }
  // The descriptor must stay open: closing it would drop the lock and make this process look
  // ended.
  lockFd_ = fd;
}

SimProcessRegistry::~SimProcessRegistry() {
  if (lockFd_ < 0) return;
  std::error_code error;
  // The name is removed while the lock is still held, so other copies don't find the file unlocked
  // during a normal exit.
  std::filesystem::remove(file_, error);
  ::close(lockFd_);
}

std::optional<platform::WallTime> SimProcessRegistry::startTimeOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces and parentheses: fields are counted after the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  unsigned long long ticks = 0;
  // The first field after the command name is number 3, the state; number 22 is the start time in
  // clock ticks since boot.
  for (int index = 3; fields >> field; ++index) {
    if (index != 22) continue;
    try {
      ticks = std::stoull(field);
    } catch (...) {
      return std::nullopt;
    }
    break;
  }
  if (ticks == 0) return std::nullopt;
  std::ifstream system("/proc/stat");
  std::string line;
  long long bootSeconds = -1;
  while (std::getline(system, line))
    if (line.rfind("btime ", 0) == 0) bootSeconds = std::atoll(line.c_str() + 6);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (bootSeconds < 0 || perSecond <= 0) return std::nullopt;
  // With 100 ticks a second each tick is 10,000,000 ns, so 12345 ticks give 123.45 s after boot.
  const auto sinceBoot = std::chrono::nanoseconds(static_cast<long long>(ticks) * (1'000'000'000LL / perSecond));
  return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::seconds(bootSeconds) + sinceBoot));
}

bool SimProcessRegistry::isTrustedFolder(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat looks at the link itself, so a link to a folder is refused.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  // Ours but left writable by an earlier build: closed again; every lock file is still checked for its owner.
  return ::chmod(folder.c_str(), 0700) == 0;
}

bool SimProcessRegistry::isHeld(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Tries a shared lock without waiting; only a refusal because of the owner's exclusive lock
  // counts as held. If the lock is granted, closing the descriptor gives it back at once. A file
  // that cannot be opened counts as not held.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::vector<platform::RunningApplicationRef> SimProcessRegistry::others(std::string_view bundleIdentifier) const {
  // Ordered by pid for the result, with one entry per pid: "42.lock" and "042.lock" both read as
  // 42, and the first one found stays.
  std::map<pid_t, platform::RunningApplicationRef> found;
  std::error_code error;
  // A pid read from a file another user could have written would be sent SIGTERM.
  if (!isTrustedFolder(folder_)) return {};
  // An error while opening or stepping through the folder ends the loop, and the entries found so
  // far are still returned.
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const auto path = it->path();
    auto pid = pidOf(path.filename());
    if (!pid || *pid == ::getpid()) continue;
    if (!isHeld(path)) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);  // left by a copy that ended without clean-up
      continue;
    }
    auto text = ownLockText(path);
    // The whole text must match, so copies registered under another identifier are left out but
    // their files stay.
    if (!text || *text != bundleIdentifier) continue;
    found.emplace(*pid, std::make_shared<OtherProcess>(*pid, *text, path));
  }
  std::vector<platform::RunningApplicationRef> out;
  for (auto& [pid, app] : found) out.push_back(std::move(app));
  return out;
}

}  // namespace quillmere::sim
