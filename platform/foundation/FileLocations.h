// FileLocations: where the program keeps its files. Everything lives under one root ROOT:
//   ROOT/Application Support                              the application-support directory
//   ROOT/Application Scripts/com.brindlow.quillmere       the program's application-scripts folder
//   ROOT/Preferences                                       one JSON file per user-defaults suite
//   ROOT/Temporary                                         the user's own temporary folder (mode 0700), in
//                                                          place of a /tmp that every user shares
// ROOT is QUILLMERE_HOME, else $XDG_DATA_HOME/quillmere, else ~/.local/share/quillmere (empty and relative
// values of the XDG variable are ignored, as the XDG rules say). The *Path() reads never touch the disk;
// the *Directory() calls create the folder (and its parents) when missing. Immutable; any thread.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"

namespace quillmere::platform {

class FileLocations {
 public:
  // An explicit root (tests, --home). A relative root is made absolute against the working directory.
  explicit FileLocations(std::filesystem::path root);
  // The root from the environment (see above); fails only when no home folder can be found.
  static Expected<std::filesystem::path, FileError> rootFromEnvironment();

  const std::filesystem::path& root() const { return root_; }

  std::filesystem::path applicationSupportPath() const;
  std::filesystem::path applicationScriptsPath() const;
  std::filesystem::path preferencesPath() const;
  std::filesystem::path temporaryPath() const;

  Expected<std::filesystem::path, FileError> applicationSupportDirectory() const;
  Expected<std::filesystem::path, FileError> applicationScriptsDirectory() const;
  Expected<std::filesystem::path, FileError> preferencesDirectory() const;
  Expected<std::filesystem::path, FileError> temporaryDirectory() const;

  // Creates `path` with any missing parents, each new folder with mode 0700 whatever the umask; an existing
  // folder is success (its mode unchanged), an existing file an error.
  static Expected<std::filesystem::path, FileError> createDirectories(const std::filesystem::path& path);

  static constexpr const char* kApplicationSupportFolder = "Application Support";
  static constexpr const char* kApplicationScriptsFolder = "Application Scripts";
  static constexpr const char* kPreferencesFolder = "Preferences";
  static constexpr const char* kTemporaryFolder = "Temporary";

 private:
  std::filesystem::path root_;
};

}  // namespace quillmere::platform
