// LibraryExport: the backup file of the live library, the one source of every copy made of it: the
// Configuration pane's export, quillmere-sim's `library export` and the iCloud backups' payload. A copy is
// refused when its bytes would pass for the user's library and are not: while the library is held in
// memory because its file could not be opened at start (the copy would hold only this session's changes,
// and written over an older export it would lose that one), and while the published snapshot is not what
// the database held at its last read.
#pragma once

#include <stdexcept>
#include <string>

namespace quillmere {

class SQLiteLibrary;

class LibraryExportRefusal : public std::runtime_error {
 public:
  enum class Kind {
    libraryNotOpened,  // the library's file could not be opened at start; the library is in memory
    snapshotNotRead,   // the snapshot was not read from the database (or its last read failed)
  };
  explicit LibraryExportRefusal(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct LibraryExport {
  LibraryExport() = delete;

  // The encoded backup of `library`'s published snapshot. Throws LibraryExportRefusal as above, and
  // LibraryBackupEncodingError when the snapshot cannot be encoded.
  static std::string encoded(SQLiteLibrary& library);
};

}  // namespace quillmere
