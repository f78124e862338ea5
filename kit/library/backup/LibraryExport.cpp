/*
 * Encodes the library's published snapshot as backup text, after refusing the states in which that
 * snapshot does not stand for the library's file. The refusal's kind selects its message.
 */
#include "kit/library/backup/LibraryExport.h"

#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/store/SQLiteLibrary.h"

namespace quillmere {

namespace {
const char* describe(LibraryExportRefusal::Kind kind) {
  switch (kind) {
    case LibraryExportRefusal::Kind::libraryNotOpened:
      return "the library file could not be opened at start; the library in memory holds only this session's changes";
    case LibraryExportRefusal::Kind::snapshotNotRead: break;
  }
  return "the library could not be read from its file";
}
}  // namespace

LibraryExportRefusal::LibraryExportRefusal(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

std::string LibraryExport::encoded(SQLiteLibrary& library) {
  // The in-memory case is tested first, so its more specific reason is the one reported.
  if (library.openIssue() && library.openIssue()->isInMemory()) throw LibraryExportRefusal(LibraryExportRefusal::Kind::libraryNotOpened);
  if (!library.snapshotReflectsDatabase()) throw LibraryExportRefusal(LibraryExportRefusal::Kind::snapshotNotRead);
  auto snapshot = library.snapshotStore().sharedSnapshot();
  // A null snapshot is refused as unread, since it is dereferenced below.
  if (!snapshot) throw LibraryExportRefusal(LibraryExportRefusal::Kind::snapshotNotRead);
  return LibraryBackup(*snapshot).encoded();
}

}  // namespace quillmere
