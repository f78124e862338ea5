// SimProcessRegistry: the program's processes that share one home. Each copy simulates a desktop of its
// own, so two copies on one ROOT would never see each other; through this registry each running copy
// appears in the others' running-application lists, and asking it to quit sends it SIGTERM (its
// ordinary termination).
//
// Each registered process holds an exclusive lock on its own file, ROOT/Processes/<pid>.lock (its bundle
// identifier inside), for as long as it lives. A file whose lock can be taken belongs to a copy that has
// ended (also one that was killed): readers skip it and remove it.
#pragma once

#include <sys/types.h>

#include <filesystem>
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

  // Whether the file at `path` is held by a live process.
  static bool isHeld(const std::filesystem::path& path);

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  int lockFd_{-1};
};

}  // namespace quillmere::sim
