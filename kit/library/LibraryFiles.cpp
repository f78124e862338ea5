/*
 * Wraps file system calls so that failures surface as FileOperationError with the path concerned,
 * except in removeFileIfPresent, which answers with a bool.
 */
#include "kit/library/LibraryFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/foundation/FileLocations.h"

namespace quillmere {
namespace {

// Takes the error number as an argument because a later system call may overwrite errno.
[[noreturn]] void fail(const std::filesystem::path& path, int error, const char* operation) {
  throw FileOperationError(platform::FileError{path, std::error_code(error, std::generic_category()), operation});
}

}  // namespace

// The description is read while initialising the base class, before error is moved into the
// member.
FileOperationError::FileOperationError(platform::FileError error)
    : std::runtime_error(error.description()), error_(std::move(error)) {}

void moveItemWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Only EINVAL and ENOSYS lead to the link fallback; other errors are final. EEXIST names the
  // destination, since that is the path in the way.
  int error = errno;
  if (error != EINVAL && error != ENOSYS) fail(error == EEXIST ? to : from, error, "move");
  // A file system without the no-replace rename: a hard link fails on an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = errno;
    fail(error == EEXIST ? to : from, error, "move");
  }
  // Until this succeeds the file has both names. On failure the new name is dropped, leaving the
  // file under its old one.
  if (::unlink(from.c_str()) != 0) {
    error = errno;
    ::unlink(to.c_str());
    fail(from, error, "move");
  }
}

std::vector<std::filesystem::path> directoryEntries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) throw FileOperationError(platform::FileError{folder, error, "list directory"});
  std::vector<std::filesystem::path> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    entries.push_back(it->path());
  }
  // A failed increment turns the iterator into the end iterator, so the loop can finish without
  // reaching its own check.
  if (error) throw FileOperationError(platform::FileError{folder, error, "list directory"});
  return entries;
}

void createDirectories(const std::filesystem::path& folder) {
  auto made = platform::FileLocations::createDirectories(folder);
  if (!made) throw FileOperationError(made.error());
}

bool removeFileIfPresent(const std::filesystem::path& file) noexcept {
  // The error code decides, not the result of remove, which is also false for a missing file.
  std::error_code error;
  std::filesystem::remove(file, error);
  return !error;
}

}  // namespace quillmere
