#include "platform/sim/SimProcessRegistry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

namespace quillmere::sim {

namespace {

constexpr const char* kSuffix = ".lock";

std::optional<pid_t> pidOf(const std::filesystem::path& file) {
  if (file.extension() != kSuffix) return std::nullopt;
  const std::string stem = file.stem().string();
  if (stem.empty() || stem.size() > 10 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const long value = std::stol(stem);
  if (value <= 0 || value > 0x7fffffff) return std::nullopt;
  return static_cast<pid_t>(value);
}

// Another copy of the program, seen through its lock file.
class OtherProcess final : public platform::RunningApplication {
 public:
  OtherProcess(pid_t pid, std::string bundleIdentifier, std::filesystem::path file)
      : pid_(pid), bundleIdentifier_(std::move(bundleIdentifier)), file_(std::move(file)) {}

  pid_t processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  std::optional<std::string> localizedName() const override { return std::nullopt; }
  std::optional<std::string> bundleURL() const override { return std::nullopt; }
  platform::ActivationPolicy activationPolicy() const override { return platform::ActivationPolicy::accessory; }
  std::optional<platform::WallTime> launchDate() const override { return std::nullopt; }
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
  std::filesystem::create_directories(folder_, error);
  const pid_t own = ::getpid();
  file_ = folder_ / (std::to_string(own) + kSuffix);
  // Written and locked under a temporary name first, so that no reader ever sees it unlocked.
  const auto temporary = folder_ / ("." + std::to_string(own) + ".new");
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::write(fd, bundleIdentifier.data(), bundleIdentifier.size()) != static_cast<ssize_t>(bundleIdentifier.size()) ||
      ::rename(temporary.c_str(), file_.c_str()) != 0) {
    std::cerr << "quillmere: cannot register the process in " << folder_.string() << ": " << std::strerror(errno) << '\n';
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(temporary, error);
    return;
  }
  lockFd_ = fd;
}

SimProcessRegistry::~SimProcessRegistry() {
  if (lockFd_ < 0) return;
  std::error_code error;
  std::filesystem::remove(file_, error);
  ::close(lockFd_);
}

bool SimProcessRegistry::isHeld(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::vector<platform::RunningApplicationRef> SimProcessRegistry::others(std::string_view bundleIdentifier) const {
  std::map<pid_t, platform::RunningApplicationRef> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const auto path = it->path();
    auto pid = pidOf(path.filename());
    if (!pid || *pid == ::getpid()) continue;
    if (!isHeld(path)) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);  // left by a copy that ended without clean-up
      continue;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str() != bundleIdentifier) continue;
    found.emplace(*pid, std::make_shared<OtherProcess>(*pid, text.str(), path));
  }
  std::vector<platform::RunningApplicationRef> out;
  for (auto& [pid, app] : found) out.push_back(std::move(app));
  return out;
}

}  // namespace quillmere::sim
