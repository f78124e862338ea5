// Every folder quillmere-sim and the program make under a new ROOT is private to the user whatever the
// umask: another local user could otherwise plant a lock file in ROOT/Processes whose pid the next copy
// signals. The simulated bundle "Quillmere.app" may also be readable by others, never writable. The
// program `quillmere` is run too, on its XDG root (XDG_DATA_HOME/quillmere), which it makes itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "tests/app/ChildProcess.h"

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

// Every folder from `top` down is the user's alone, but for the simulated bundle's, which others may read.
void expectPrivateFolders(const fs::path& top, const fs::path& root) {
  std::vector<fs::path> folders{top};
  for (fs::recursive_directory_iterator it(top), end; it != end; ++it)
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

// Sets an environment variable for as long as it lives (the children made meanwhile inherit it).
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (previous_) ::setenv(name_, previous_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(FolderModes, TheProgramMakesItsXDGRootAndEveryFolderUnderItPrivateWhateverTheUmask) {
  const fs::path program = testing::builtProgram("quillmere");
  ASSERT_TRUE(fs::exists(program)) << program;
  for (mode_t mask : {mode_t(000), mode_t(022)}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    platform::TemporaryDirectory parent("quillmere-folder-modes");
    const fs::path data = parent.path() / "made" / "share";
    const fs::path root = data / "quillmere";
    {
      ScopedEnvironment xdg("XDG_DATA_HOME", data.string());
      // Its usage events go nowhere: every HTTPS request meets a closed port on this machine.
      ScopedEnvironment proxy("https_proxy", "http://127.0.0.1:9");
      ScopedEnvironment upperProxy("HTTPS_PROXY", "http://127.0.0.1:9");
      std::optional<testing::ChildProcess> child;
      {
        ScopedUmask scoped(mask);
        child.emplace(program, std::vector<std::string>{});
      }
      ASSERT_TRUE(child->started());
      ASSERT_TRUE(child->waitFor("[Quillmere] main loop running", std::chrono::seconds(20))) << child->output();
      child->signal(SIGTERM);
      ASSERT_EQ(child->waitForExit(std::chrono::seconds(20)), std::optional<int>(0)) << child->output();
    }
    ASSERT_TRUE(fs::is_directory(root / "Application Support" / "Quillmere"));
    ASSERT_TRUE(fs::is_directory(root / "Processes"));
    expectPrivateFolders(parent.path() / "made", root);
  }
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
    expectPrivateFolders(parent.path() / "made", root);
  }
}

}  // namespace
}  // namespace quillmere::simhost
