/*
 * Checks the choice between two window control backends, which is shared by the whole process: its
 * starting value, its scoped replacement, and reads from another thread while it changes. The
 * first test expects systemEvents on entry, so a test that changes the value has to put it back.
 */
#include "core/backends/WindowControlBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillmere {
namespace {

TEST(WindowControlBackendTest, StartsWithSystemEventsUntilTheActivationSetsAccessibility) {
  EXPECT_EQ(WindowControlBackend::current(), WindowControlBackend::systemEvents);
  EXPECT_TRUE(WindowControlBackend::isSystemEvents());
  {
    ScopedWindowControlBackend activation(WindowControlBackend::accessibility);
    EXPECT_EQ(WindowControlBackend::current(), WindowControlBackend::accessibility);
    EXPECT_FALSE(WindowControlBackend::isSystemEvents());
  }
  EXPECT_TRUE(WindowControlBackend::isSystemEvents());
}

TEST(WindowControlBackendTest, ReadersOnOtherThreadsSeeOneOfTheTwoValues) {
  // The loop below ends on i = 9999, an odd number, which leaves accessibility set; leaving this
  // scope undoes that.
  ScopedWindowControlBackend scope(WindowControlBackend::systemEvents);
  std::atomic<bool> stop{false};
  std::atomic<int> unknown{0};
  std::thread reader([&] {
    while (!stop.load()) {
      auto value = WindowControlBackend::current();
      if (value != WindowControlBackend::systemEvents && value != WindowControlBackend::accessibility) ++unknown;
    }
  });
  for (int i = 0; i < 10000; ++i) {
    WindowControlBackend::setCurrent(i % 2 ? WindowControlBackend::accessibility : WindowControlBackend::systemEvents);
  }
  // Must come before join(): the reader loops until it sees the flag.
  stop = true;
  reader.join();
  EXPECT_EQ(unknown.load(), 0);
}

}  // namespace
}  // namespace quillmere
