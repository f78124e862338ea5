#include "kit/app/StaleTemporaryFiles.h"

#include "core/services/AppEnvironment.h"
#include "core/services/DiagnosticLogFile.h"
#include "core/services/Logger.h"
#include "kit/library/LibraryDatabase.h"
#include "platform/Platform.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileLocations.h"

namespace quillmere {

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
  if (removed > 0)
    Logger::info([&] { return "[AppDelegate] Removed " + std::to_string(removed) + " stale temporary file(s)"; });
  return removed;
}

}  // namespace quillmere
