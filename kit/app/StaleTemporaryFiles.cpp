/*
 * Sweeps leftovers of interrupted writes out of the program's own folders. removeAll() clears
 * stale temporaries from the folders ownFolders() lists, then runs the staged-backup sweep over
 * the temporary folder and adds up both counts. The backup sweep swallows file errors, so a file
 * it cannot date or delete stays and is not counted.
 */
#include "kit/app/StaleTemporaryFiles.h"

#include "core/services/AppEnvironment.h"
#include "core/services/DiagnosticLogFile.h"
#include "core/services/Logger.h"
#include "kit/library/LibraryDatabase.h"
#include "platform/Platform.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileClaim.h"
#include "platform/foundation/FileLocations.h"

namespace quillmere {

namespace {
bool isStagedBackup(const std::string& name) {
  const std::string prefix = StaleTemporaryFiles::kStagedBackupPrefix, suffix = StaleTemporaryFiles::kStagedBackupSuffix;
  // The prefix has 15 characters and the suffix 23, so a name needs at least 39. The length test
  // comes first because the suffix position would wrap around on a name shorter than the suffix.
  return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::size_t StaleTemporaryFiles::removeUnclaimedStagedBackups(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code error;
  // Collected first, removed afterwards: whether a directory iterator sees deletions made under it
  // is unspecified.
  std::vector<std::filesystem::path> candidates;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    // is_regular_file() follows links, so the second test is what keeps a link out.
    if (it->is_regular_file(kind) && !it->is_symlink(kind) && isStagedBackup(it->path().filename().string()))
      candidates.push_back(it->path());
  }
  for (const auto& path : candidates) {
    // A save under way holds its claim from just after the write; a file that new is left for a later sweep.
    std::error_code timeError;
    const auto modified = std::filesystem::last_write_time(path, timeError);
    // A file aged 59 s stays, one aged 60 s goes on to the claim test; an unreadable time counts
    // as too new.
    if (timeError || std::filesystem::file_time_type::clock::now() - modified < kStagedBackupGrace) continue;
    if (platform::FileClaim::isClaimed(path)) continue;
    std::error_code ignored;
    if (std::filesystem::remove(path, ignored)) ++removed;
  }
  return removed;
}

std::vector<std::filesystem::path> StaleTemporaryFiles::ownFolders() {
  std::vector<std::filesystem::path> folders;
  if (!platform::Platform::installed() || !platform::Platform::current().files) return folders;
  const auto& files = *platform::Platform::current().files;
  folders.push_back(files.preferencesPath());
  folders.push_back(files.applicationScriptsPath());
  folders.push_back(files.temporaryPath());
  if (auto support = AppSupportDirectory::url()) {
    folders.push_back(*support);
    folders.push_back(*support / LibraryDatabase::kBackupsFolderName);
  }
  if (auto logs = DiagnosticLogFile::logsDirectory()) folders.push_back(*logs);
  return folders;
}

std::size_t StaleTemporaryFiles::removeAll() {
  std::size_t removed = 0;
  for (const auto& folder : ownFolders()) removed += platform::removeStaleTemporaries(folder);
  // Asked again, because ownFolders() just answers an empty list without a platform.
  if (platform::Platform::installed() && platform::Platform::current().files)
    removed += removeUnclaimedStagedBackups(platform::Platform::current().files->temporaryPath());
  if (removed > 0)
    Logger::info([&] { return "[AppDelegate] Removed " + std::to_string(removed) + " stale temporary file(s)"; });
  return removed;
}

}  // namespace quillmere
