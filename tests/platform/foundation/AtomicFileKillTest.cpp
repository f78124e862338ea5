// A process killed in the middle of an atomic write, right after its temporary reached the disk: the
// target is untouched and nothing is left beside it, in a folder no start-up sweep visits.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace {
// Set in a forked child: the system's fsync returns, then the process is killed before its next step.
volatile bool killAfterSync = false;
}  // namespace

// The C library's fsync, passed through; in an armed child, the kill follows the flush.
extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  const int result = real(fd);
  if (killAfterSync) ::raise(SIGKILL);
  return result;
}

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(AtomicFileKillTest, AKillBetweenTheTemporarysSyncAndItsRenameLeavesNothingBesideTheFile) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over an earlier export" : "a new export");
    TemporaryDirectory chosen;  // a folder the user chose for the export
    const fs::path file = chosen / "Library.json";
    if (existing) {
      ASSERT_TRUE(writeFileAtomically(file, "earlier"));
    }
    const pid_t child = ::fork();
    if (child == 0) {
      killAfterSync = true;
      (void)writeFileAtomically(file, "the new export");
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the write was not killed after its sync: " << status;
    EXPECT_EQ(namesIn(chosen.path()), existing ? std::set<std::string>{"Library.json"} : std::set<std::string>{});
    if (existing) {
      EXPECT_EQ(*readWholeFile(file), "earlier");
    }
    // The next run exports again: the one file, whole, and still nothing else.
    ASSERT_TRUE(writeFileAtomically(file, "the next export"));
    EXPECT_EQ(namesIn(chosen.path()), std::set<std::string>{"Library.json"});
    EXPECT_EQ(*readWholeFile(file), "the next export");
  }
}

}  // namespace
}  // namespace quillmere::platform
