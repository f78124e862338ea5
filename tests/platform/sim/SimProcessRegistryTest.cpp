// The registry of the program's processes reads lock files only from a folder of this user that no one
// else can write, and only lock files of this user: a planted one would name the pid the next copy
// signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/SimProcessRegistry.h"

namespace quillmere::sim {
namespace {

namespace fs = std::filesystem;
constexpr const char* kBundle = "com.brindlow.quillmere";

// A lock file held as a live copy holds its own, with this pid inside the name.
class HeldLockFile {
 public:
  HeldLockFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~HeldLockFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;

 private:
  int fd_{-1};
};

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(SimProcessRegistry, TheFolderIsMadePrivateWhateverTheUmask) {
  for (mode_t mask : {mode_t(000), mode_t(077)}) {
    platform::TemporaryDirectory home("quillmere-registry");
    const mode_t previous = ::umask(mask);
    {
      SimProcessRegistry registry(home.path() / "root" / "Processes", kBundle);
      EXPECT_TRUE(registry.isRegistered());
    }
    ::umask(previous);
    EXPECT_EQ(modeOf(home.path() / "root"), 0700u) << "umask " << mask;
    EXPECT_EQ(modeOf(home.path() / "root" / "Processes"), 0700u) << "umask " << mask;
  }
}

TEST(SimProcessRegistry, OnlyLockFilesOfThisUserInAClosedFolderAreRead) {
  platform::TemporaryDirectory home("quillmere-registry");
  const fs::path folder = home.path() / "Processes";
  SimProcessRegistry registry(folder, kBundle);
  ASSERT_TRUE(registry.isRegistered());
  HeldLockFile mine(folder / "4242.lock", kBundle);
  ASSERT_EQ(registry.others(kBundle).size(), 1u);
  EXPECT_EQ(registry.others(kBundle)[0]->processIdentifier(), 4242);

  // A folder left open to others (by an earlier build, or by hand) is closed again before it is read.
  ::chmod(folder.c_str(), 0777);
  EXPECT_EQ(registry.others(kBundle).size(), 1u);
  EXPECT_EQ(modeOf(folder), 0700u);

  // A link in place of a lock file is not followed.
  HeldLockFile target(home.path() / "elsewhere", kBundle);
  fs::create_symlink(home.path() / "elsewhere", folder / "4343.lock");
  EXPECT_EQ(registry.others(kBundle).size(), 1u);

  if (::geteuid() == 0) {
    // Another user's lock file (made here by changing its owner) names no process.
    HeldLockFile planted(folder / "4444.lock", kBundle);
    ASSERT_EQ(::chown((folder / "4444.lock").c_str(), 12345, 12345), 0);
    EXPECT_EQ(registry.others(kBundle).size(), 1u);
    // Nor does any lock file of a folder of another user.
    ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
    EXPECT_TRUE(registry.others(kBundle).empty());
    EXPECT_FALSE(SimProcessRegistry(folder, kBundle).isRegistered());
  }
}

TEST(SimProcessRegistry, AStartTimeIsReadTheSameByEveryReaderAndOrdersProcesses) {
  const auto own = SimProcessRegistry::startTimeOf(::getpid());
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own, SimProcessRegistry::startTimeOf(::getpid()));
  EXPECT_LE(*own, std::chrono::system_clock::now() + std::chrono::seconds(2));
  const auto first = SimProcessRegistry::startTimeOf(1);
  if (first) {
    EXPECT_LE(*first, *own) << "the first process started before this one";
  }
  EXPECT_FALSE(SimProcessRegistry::startTimeOf(0x7ffffff0).has_value());
}

}  // namespace
}  // namespace quillmere::sim
