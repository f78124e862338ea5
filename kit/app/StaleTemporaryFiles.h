// The start-up sweep of temporaries that a kill during an atomic write left in the program's own folders
// under the root (the library's folder, its backups and logs, the preferences, the helper script's folder).
// A folder the user chose (an export's) is never swept. The temporary folder also loses the staged iCloud
// backup payloads that no live process claims (a crash during a backup leaves a whole library there).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

namespace quillmere {

struct StaleTemporaryFiles {
  StaleTemporaryFiles() = delete;

  // The folders swept, from the installed platform's file locations; none without a platform.
  static std::vector<std::filesystem::path> ownFolders();
  static constexpr const char* kStagedBackupPrefix = "Quillix-iCloud-";
  static constexpr const char* kStagedBackupSuffix = ".quillmere-library.json";
  static constexpr std::chrono::seconds kStagedBackupGrace{60};

  // Removes from `folder` the staged backup payloads older than the grace time that no process claims;
  // answers how many went.
  static std::size_t removeUnclaimedStagedBackups(const std::filesystem::path& folder);
  // Removes the temporaries of processes no longer running from ownFolders(); answers how many went and
  // logs that number when it is not 0.
  static std::size_t removeAll();
};

}  // namespace quillmere
