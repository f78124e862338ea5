/*
 * Decides whether the current library may be backed up, produces its export bytes, and compares
 * the signed-in iCloud user with the account recorded in the library's metadata. The readiness
 * test reports by throwing, so both the export and the preflight run it first and go on only when
 * it returns.
 */
#include "kit/library/icloud/CloudBackupLibrary.h"

#include <optional>
#include <stdexcept>

#include "kit/library/backup/LibraryExport.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/icloud/CloudBackupOutcome.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/Platform.h"
#include "platform/cloud/CloudKit.h"

namespace quillmere::CloudBackupLibrary {

void checkReadiness(LibraryEnvironment& environment) {
  if (!environment.isStarted()) throw CloudBackupFailure::libraryNotReady();
  SQLiteLibrary& library = environment.library();
  bool empty = false;
  try {
    empty = library.repository().database().read([](DatabaseConnection& db) { return SQLiteLibrary::isLibraryEmpty(db); });
  } catch (const std::exception&) {
    // A read that throws is not taken for an empty library; the two checks below still apply.
    empty = false;
  }
  if (empty) throw CloudBackupFailure::libraryNotReady();
  if (library.openIssue() && library.openIssue()->isInMemory()) throw CloudBackupFailure::libraryNotReady();
  // Having no sync object, or one that is switched off, is no obstacle. With sync on, any status
  // but current refuses the backup.
  if (LibrarySync* sync = environment.sync(); sync && sync->isEnabled() && sync->status() != LibrarySync::Status::current)
    throw CloudBackupFailure::libraryNotReady();
}

std::string exportFile(SQLiteLibrary& library) { return LibraryExport::encoded(library); }

std::string exportCurrentLibrary() {
  LibraryEnvironment& environment = LibraryEnvironment::current();
  checkReadiness(environment);
  return exportFile(environment.library());
}

platform::Task<void> preflight() {
  checkReadiness(LibraryEnvironment::current());
  std::optional<std::string> bound =
      LibraryEnvironment::current().library().repository().database().read([](DatabaseConnection& db) -> std::optional<std::string> {
        auto value = db.fetchValue("SELECT value FROM metadata WHERE key = 'icloud_account'");
        // A missing row and a null text pointer both mean that no account is bound, and the
        // preflight then ends without contacting iCloud.
        const std::string* text = value ? value->text() : nullptr;
        return text ? std::optional<std::string>(*text) : std::nullopt;
      });
  if (!bound) co_return;
  auto* cloud = platform::Platform::installed() ? platform::Platform::current().cloud : nullptr;
  if (!cloud) throw CloudBackupFailure::cloud(CloudBackupStoreError::other);
  std::shared_ptr<platform::CloudContainer> container = cloud->container(kICloudContainerIdentifier);
  const std::string user = co_await container->userRecordName();
  // The library may have changed while the user record was awaited, so readiness is tested again.
  // It comes before the comparison, so an unready library is reported ahead of a wrong account.
  checkReadiness(LibraryEnvironment::current());
  if (user != *bound) throw CloudBackupFailure::cloud(CloudBackupStoreError::accountNeedsAttention);
}

}  // namespace quillmere::CloudBackupLibrary
