/*
 * Checks that the motion preference asks its installed reader at each call, keeps no earlier
 * answer, and reports false before the scoped reader exists and after it is gone.
 */
#include "core/appearance/MotionPreference.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(MotionPreference, ReadsTheSettingAfreshAtEveryCall) {
  EXPECT_FALSE(MotionPreference::reduceMotion());  // no reader installed
  bool setting = false;
  int reads = 0;
  {
    ScopedMotionPreferenceReader scoped([&] {
      ++reads;
      return setting;
    });
    EXPECT_FALSE(MotionPreference::reduceMotion());
    setting = true;
    EXPECT_TRUE(MotionPreference::reduceMotion());
    EXPECT_EQ(reads, 2);
  }
  EXPECT_FALSE(MotionPreference::reduceMotion());
}

}  // namespace
}  // namespace quillmere
