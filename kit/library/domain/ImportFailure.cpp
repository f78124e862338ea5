/*
 * Sorts import exceptions into a few reportable kinds by their dynamic type. The exception_ptr
 * form rethrows what it holds and passes it to the reference form, so both give the same answer.
 */
#include "kit/library/domain/ImportFailure.h"

#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/domain/LibraryServices.h"

namespace quillmere::MaintenanceActions {

ImportFailure importFailure(const std::exception& error) {
  if (const auto* backup = dynamic_cast<const LibraryBackupError*>(&error))
    return backup->kind() == LibraryBackupError::Kind::unsupportedVersion ? ImportFailure::otherVersion : ImportFailure::invalidFile;
  if (dynamic_cast<const LibraryImportError*>(&error)) return ImportFailure::backupFailed;
  return ImportFailure::other;
}

ImportFailure importFailure(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined, so it is answered before the try.
  if (!error) return ImportFailure::other;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return importFailure(e);
  } catch (...) {
    return ImportFailure::other;
  }
}

const char* describe(ImportFailure failure) {
  switch (failure) {
    case ImportFailure::otherVersion: return "otherVersion";
    case ImportFailure::invalidFile: return "invalidFile";
    case ImportFailure::backupFailed: return "backupFailed";
    case ImportFailure::other: return "other";
  }
  // Reached only by a value outside the enumerators.
  return "other";
}

}  // namespace quillmere::MaintenanceActions
