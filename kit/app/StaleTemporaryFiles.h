// The start-up sweep of temporaries that a kill during an atomic write left in the program's own folders
// under the root (the library's folder, its backups and logs, the preferences, the helper script's folder).
// A folder the user chose (an export's) is never swept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace quillmere {

struct StaleTemporaryFiles {
  StaleTemporaryFiles() = delete;

  // The folders swept, from the installed platform's file locations; none without a platform.
  static std::vector<std::filesystem::path> ownFolders();
  // Removes the temporaries of processes no longer running from ownFolders(); answers how many went and
  // logs that number when it is not 0.
  static std::size_t removeAll();
};

}  // namespace quillmere
