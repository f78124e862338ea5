// Every folder quillmere-sim and the program make under a new ROOT is private to the user whatever the
// umask: another local user could otherwise plant a lock file in ROOT/Processes whose pid the next copy
// signals. The simulated bundle "Quillmere.app" may also be readable by others, never writable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

namespace fs = std::filesystem;

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(FolderModes, EveryFolderUnderANewRootIsPrivateWhateverTheUmask) {
  for (mode_t mask : {mode_t(000), mode_t(077), mode_t(022)}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    platform::TemporaryDirectory parent("quillmere-folder-modes");
    const fs::path root = parent.path() / "made" / "root";
    {
      ScopedUmask scoped(mask);
      std::ostringstream out, err;
      ScriptOptions options;
      options.home = root.string();
      ScriptHost host(out, err, options);
      std::istringstream script("display add 1440x900\n"
                                "library set behavior.pinchToCloseEnabled true\n"
                                "snapshot " + (root / "Shots" / "desk.png").string() + "\n"
                                "quit\n");
      EXPECT_EQ(host.run(script), 0) << err.str();
    }
    ASSERT_TRUE(fs::is_directory(root / "Application Support" / "Quillmere"));
    std::vector<fs::path> folders{parent.path() / "made", root};
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
      if (it->is_directory() && !it->is_symlink()) folders.push_back(it->path());
    for (const auto& folder : folders) {
      const auto relative = fs::relative(folder, root).string();
      const bool inBundle = relative.rfind("Quillmere.app", 0) == 0;
      const mode_t mode = modeOf(folder);
      if (inBundle)
        EXPECT_EQ(mode & 022, 0u) << relative << " is writable by others: " << std::oct << mode;
      else
        EXPECT_EQ(mode, 0700u) << relative << ": " << std::oct << mode;
    }
  }
}

}  // namespace
}  // namespace quillmere::simhost
