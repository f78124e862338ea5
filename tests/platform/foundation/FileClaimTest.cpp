/*
 * Checks that a FileClaim on a file or folder shuts out further claims until it is destroyed, with
 * claimWaiting giving up once its time has passed.
 */
#include "platform/foundation/FileClaim.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::platform {
namespace {

using std::chrono::milliseconds;

// Folders are claimed like files: copies of the program take turns at opening the library by its folder.
TEST(FileClaim, AFileOrAFolderHasOneClaimantAtATimeAndTheWaitEndsWhenItRunsOut) {
  TemporaryDirectory home("quillmere-file-claim");
  const auto file = home.path() / "staged.json";
  std::ofstream(file) << "{}";
  for (const auto& path : {file, home.path()}) {
    SCOPED_TRACE(path.string());
    std::optional<FileClaim> held = FileClaim::claimWaiting(path, milliseconds(0));
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(FileClaim::isClaimed(path));
    // The holder is this same process, so a claim also excludes others within one program.
    EXPECT_FALSE(FileClaim::claim(path).has_value());
    EXPECT_FALSE(FileClaim::claimWaiting(path, milliseconds(20)).has_value());
    held.reset();
    EXPECT_FALSE(FileClaim::isClaimed(path));
    // The temporary claim ends with this statement, leaving the path free again.
    EXPECT_TRUE(FileClaim::claimWaiting(path, milliseconds(0)).has_value());
  }
  // A missing path cannot be claimed.
  EXPECT_FALSE(FileClaim::claimWaiting(home.path() / "missing", milliseconds(0)).has_value());
}

}  // namespace
}  // namespace quillmere::platform
