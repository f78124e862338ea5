// MaintenanceActions::ImportFailure: what a failed library import is reported as, shared by the file
// import of the maintenance settings and the restore of an iCloud backup. It lives beside the import's
// own errors, which it classifies, so that the restore (here in the library) can carry it; the settings'
// MaintenanceActions operations join this namespace from above.
#pragma once

#include <exception>

namespace quillmere::MaintenanceActions {

enum class ImportFailure {
  otherVersion,  // written by an incompatible backup format version
  invalidFile,   // not a valid backup
  backupFailed,  // the safety copy could not be written, so nothing was imported
  other,         // anything else, a file that cannot be read included
};

// The failure an import error is reported as, first match winning: LibraryBackupError's unsupported
// version, any other LibraryBackupError, LibraryImportError, anything else. Never fails.
ImportFailure importFailure(const std::exception_ptr& error);
ImportFailure importFailure(const std::exception& error);

// The case's name ("otherVersion", ...).
const char* describe(ImportFailure failure);

}  // namespace quillmere::MaintenanceActions
