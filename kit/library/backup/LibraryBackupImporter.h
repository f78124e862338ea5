// LibraryBackupImporter stands between a backup file and the library: decode() checks the version and
// reads the document, pruneReferences() drops references to actions this installation does not know
// (counting them), cleanNames() cleans the names as the editors do, validate() checks that what is left
// is consistent and within the bounds of names and workspaces. Only a backup that passes all three
// is handed to the replace. Ids are never changed. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kit/library/backup/LibraryBackup.h"

namespace quillmere {

struct LibraryBackupImporter {
  LibraryBackupImporter() = delete;

  // A file larger than this is refused as malformed before it is parsed.
  static constexpr std::size_t maximumFileSize = 64u * 1024 * 1024;
  // Deeper nesting than any backup has is refused as malformed before it is parsed.
  static constexpr std::size_t maximumNestingDepth = 64;

  struct VersionProbe {
    std::int64_t version{0};
  };

  struct PrunedBackup {
    LibraryBackup backup;
    std::vector<std::string> skippedReferences;  // in the order dropped, once per place
  };

  using KnownActionIDs = std::unordered_set<std::string>;

  // Throws LibraryBackupError: malformed (not JSON, no integer "version", any member that does not fit,
  // a number that is not finite), unsupportedVersion (any version but 1, checked first).
  static LibraryBackup decode(std::string_view bytes);
  static PrunedBackup pruneReferences(const LibraryBackup& backup, const KnownActionIDs& knownActionIDs);
  // Names as the editors keep them: valid UTF-8 without control characters, trimmed; a blank one becomes
  // its family's untitled name. Lengths are kept: validate() refuses a name beyond the bound.
  static void cleanNames(LibraryBackup& backup);
  // Throws the first failure found; outside references are checked only when `knownActionIDs` is given.
  static void validate(const PrunedBackup& pruned, const KnownActionIDs* knownActionIDs);

  // "layout.cycle." + each built-in slug.
  static bool isBuiltinCycleID(std::string_view id);
  // A reference the file itself must define: a custom layout, a workspace or a user cycle.
  static bool isFileReference(std::string_view id);
};

}  // namespace quillmere
