// SimProcessRegistry: the program's processes that share one home. Each copy simulates a desktop of its
// own, so two copies on one ROOT would never see each other; through this registry each running copy
// appears in the others' running-application lists, and asking it to quit sends it SIGTERM (its
// ordinary termination).
//
// Each registered process holds an exclusive lock on its own file, ROOT/Processes/<pid>.lock (its bundle
// identifier inside), for as long as it lives. A file whose lock can be taken belongs to a copy that has
// ended (also one that was killed): readers skip it and remove it. Only lock files of this user, in a
// folder of this user that no one else can write, are read: a planted one would name the pid to signal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/RunningApplication.h"

namespace quillmere::sim {

class SimProcessRegistry {
 public:
  // Registers this process under `folder` for `bundleIdentifier`; registers nothing (with the reason on
  // standard error) when the folder cannot be written.
  SimProcessRegistry(std::filesystem::path folder, std::string bundleIdentifier);
  ~SimProcessRegistry();
  SimProcessRegistry(const SimProcessRegistry&) = delete;
  SimProcessRegistry& operator=(const SimProcessRegistry&) = delete;

  bool isRegistered() const { return lockFd_ >= 0; }
  // The other live processes registered for `bundleIdentifier`, in ascending pid order.
  std::vector<platform::RunningApplicationRef> others(std::string_view bundleIdentifier) const;

  // Whether `folder` is a real folder of this user that no one else may write (one of this user's that is
  // writable by others is closed to them first): lock files are read from no other.
  static bool isTrustedFolder(const std::filesystem::path& folder);
  // Whether the file at `path` is held by a live process.
  static bool isHeld(const std::filesystem::path& path);
  // When the process `pid` started, as the kernel keeps it (boot time plus clock ticks: every process
  // reads the same value for it); none when it cannot be read.
  static std::optional<platform::WallTime> startTimeOf(pid_t pid);

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  int lockFd_{-1};
};

}  // namespace quillmere::sim
