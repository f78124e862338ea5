#include "platform/runloop/Detached.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

using std::chrono::seconds;

Task<void> sleepThenRecord(std::shared_ptr<std::vector<std::string>> log) {
  log->push_back("started");
  co_await sleep(seconds(2));
  log->push_back("ended");
}

TEST(Detached, RunsOnTheInstalledMainLoopFromALaterTurnToItsEnd) {
  VirtualMainLoop loop;
  Platform platform;
  platform.mainLoop = &loop;
  ScopedPlatform installed(platform);
  auto log = std::make_shared<std::vector<std::string>>();
  runDetached(sleepThenRecord(log));
  EXPECT_TRUE(log->empty());
  loop.runUntilIdle();
  EXPECT_EQ(*log, (std::vector<std::string>{"started"}));
  loop.advance(seconds(2));
  EXPECT_EQ(*log, (std::vector<std::string>{"started", "ended"}));
  EXPECT_EQ(log.use_count(), 1) << "the finished task's frame is gone";
}

// A view tested alone has no loop: its work is dropped without starting, and what it holds is let go.
TEST(Detached, WithNoPlatformOrNoLoopTheTaskIsDroppedUnstarted) {
  for (bool withPlatform : {false, true}) {
    SCOPED_TRACE(withPlatform ? "a platform without a loop" : "no platform");
    Platform platform;
    std::unique_ptr<ScopedPlatform> installed;
    if (withPlatform) installed = std::make_unique<ScopedPlatform>(platform);
    else if (Platform::installed()) continue;  // one is installed for the whole test program
    auto log = std::make_shared<std::vector<std::string>>();
    runDetached(sleepThenRecord(log));
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(log.use_count(), 1);
  }
}

}  // namespace
}  // namespace quillmere::platform
