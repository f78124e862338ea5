// What the iCloud backups need of the library: the readiness test (a library that may be backed up), its
// export file, and the account-binding preflight of a backup made on demand. They reach the library
// through the current library environment (the graph bound to this work, else the shared one).
#pragma once

#include <string>

#include "platform/runloop/Task.h"

namespace quillmere {

class LibraryEnvironment;
class SQLiteLibrary;

namespace CloudBackupLibrary {

// Throws CloudBackupFailure::libraryNotReady when the environment has not started, the library is empty
// (a failed emptiness read does not count), could not be opened, or its sync is on but not current.
void checkReadiness(LibraryEnvironment& environment);
// The library export file of the published snapshot. Throws when that snapshot is not what the database
// holds (a failing file never yields an empty backup) or when encoding fails.
std::string exportFile(SQLiteLibrary& library);
// The readiness test, then the current library's export file.
std::string exportCurrentLibrary();
// The readiness test; then, when the library is bound to an iCloud account ("icloud_account"), the signed-in
// user must be that account (else CloudBackupFailure::cloud(accountNeedsAttention)), and the library still
// ready. Read and cloud errors are passed on.
platform::Task<void> preflight();

}  // namespace CloudBackupLibrary
}  // namespace quillmere
