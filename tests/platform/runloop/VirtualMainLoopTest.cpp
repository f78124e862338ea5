#include "platform/runloop/VirtualMainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere::platform {
namespace {

TEST(VirtualMainLoop, TimersFireAtTheirDueTimeInDueThenInsertionOrder) {
  VirtualMainLoop loop;
  std::vector<std::string> fired;
  auto record = [&](std::string name) {
    return [&, name] { fired.push_back(name + "@" + std::to_string(toSeconds(loop.uptime()))); };
  };
  loop.after(seconds(2), record("b"));
  loop.after(seconds(1), record("a1"));
  loop.after(seconds(1), record("a2"));
  loop.post(record("posted"));
  loop.advance(seconds(3));
  EXPECT_EQ(fired, (std::vector<std::string>{"posted@0.000000", "a1@1.000000", "a2@1.000000", "b@2.000000"}));
  EXPECT_EQ(loop.uptime(), seconds(3));
}

TEST(VirtualMainLoop, ChargeMovesTimeWithoutRunningAnything) {
  VirtualMainLoop loop;
  bool fired = false;
  loop.after(seconds(1), [&] { fired = true; });
  loop.charge(seconds(5));
  EXPECT_FALSE(fired);
  loop.advance(Duration{0});
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace quillmere::platform
