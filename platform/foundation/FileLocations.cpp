/*
 * Settles one root folder and derives the program's folders from it. rootFromEnvironment picks a
 * root from the environment or the home folder, the constructor makes its root absolute, and the
 * methods ending in Path only join names to it. Those ending in Directory also create the folder
 * through createDirectories and return either its path or a FileError.
 */
#include "platform/foundation/FileLocations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/foundation/Bundle.h"

namespace quillmere::platform {

namespace fs = std::filesystem;

namespace {

const char* nonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::optional<fs::path> homeFolder() {
  if (const char* home = nonEmptyEnvironment("HOME")) return fs::path(home);
  // No HOME (daemons, some test runners): the password database still knows.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when there is no fixed limit, hence the fallback size. pw_dir points
  // into this buffer, so it is copied into a path before the buffer goes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      *result->pw_dir) {
    return fs::path(result->pw_dir);
  }
  return std::nullopt;
}

// Normalising is textual and does not touch the disk: "/a/../b" becomes "/b". If the absolute form
// cannot be worked out, the path given is normalised instead.
fs::path absoluteOf(fs::path path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal();
}

}  // namespace

FileLocations::FileLocations(fs::path root) : root_(absoluteOf(std::move(root))) {}

Expected<fs::path, FileError> FileLocations::rootFromEnvironment() {
  // This value is the root itself, with no "quillmere" added, and may be relative.
  if (const char* home = nonEmptyEnvironment("QUILLMERE_HOME")) return absoluteOf(home);
  // The XDG rules: an empty or relative value is ignored.
  if (const char* data = nonEmptyEnvironment("XDG_DATA_HOME"); data && fs::path(data).is_absolute()) {
    return absoluteOf(fs::path(data) / "quillmere");
  }
  if (auto home = homeFolder()) return absoluteOf(*home / ".local" / "share" / "quillmere");
  return unexpected(FileError{fs::path("~"), std::make_error_code(std::errc::no_such_file_or_directory),
                              "find the home folder"});
}

fs::path FileLocations::applicationSupportPath() const { return root_ / kApplicationSupportFolder; }
fs::path FileLocations::applicationScriptsPath() const { return root_ / kApplicationScriptsFolder / Bundle::kIdentifier; }
fs::path FileLocations::preferencesPath() const { return root_ / kPreferencesFolder; }
fs::path FileLocations::temporaryPath() const { return root_ / kTemporaryFolder; }

Expected<fs::path, FileError> FileLocations::applicationSupportDirectory() const {
  return createDirectories(applicationSupportPath());
}
Expected<fs::path, FileError> FileLocations::applicationScriptsDirectory() const {
  return createDirectories(applicationScriptsPath());
}
Expected<fs::path, FileError> FileLocations::preferencesDirectory() const { return createDirectories(preferencesPath()); }
Expected<fs::path, FileError> FileLocations::temporaryDirectory() const { return createDirectories(temporaryPath()); }

Expected<fs::path, FileError> FileLocations::createDirectories(const fs::path& path) {
  // Each missing folder, parents included, is made private (0700) whatever the umask: the folders hold the
  // library, the preferences and the helper script that the program runs by path.
  fs::path prefix;
  // For "/a/b" the prefixes are "/", "/a" and "/a/b". Folders that already exist are skipped, so
  // their modes stay as they are.
  for (const auto& part : path) {
    prefix /= part;
    std::error_code ec;
    if (fs::is_directory(prefix, ec)) continue;
    if (::mkdir(prefix.c_str(), 0700) != 0) {
      const int error = errno;
      if (error == EEXIST && fs::is_directory(prefix, ec)) continue;  // made meanwhile by someone else
      // EEXIST here means that something other than a folder has the name, reported as ENOTDIR.
      // The error carries the full path asked for, not the prefix that failed.
      return unexpected(FileError{path, std::error_code(error == EEXIST ? ENOTDIR : error, std::generic_category()),
                                  "create directory"});
    }
    ::chmod(prefix.c_str(), 0700);
  }
  // An empty path never enters the loop and fails here.
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    return unexpected(FileError{path, ec ? ec : std::make_error_code(std::errc::not_a_directory), "create directory"});
  }
  return path;
}

}  // namespace quillmere::platform
