// The file operations the library needs beyond the standard library: a move that fails when its
// destination exists (rename(2) would replace it), and directory listing with hidden entries. Failures
// throw FileOperationError, which carries the platform's FileError.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/foundation/FileError.h"

namespace quillmere {

class FileOperationError : public std::runtime_error {
 public:
  explicit FileOperationError(platform::FileError error);
  const platform::FileError& error() const { return error_; }

 private:
  platform::FileError error_;
};

// Moves `from` to `to` within one file system; an existing `to` fails with EEXIST and is left alone.
void moveItemWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// The entries of `folder`, hidden ones included, in no particular order.
std::vector<std::filesystem::path> directoryEntries(const std::filesystem::path& folder);
// Creates `folder` with its missing parents; an existing folder is fine, a file in the way fails.
void createDirectories(const std::filesystem::path& folder);
// Removes a file when present; answers whether it could (a missing file counts as removed).
bool removeFileIfPresent(const std::filesystem::path& file) noexcept;

}  // namespace quillmere
