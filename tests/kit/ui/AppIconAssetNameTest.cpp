/*
 * Checks that one flag picks the icon's name, false giving the Lite one.
 */
#include <gtest/gtest.h>

#include "kit/ui/AppIconAssetName.h"

namespace quillmere {
namespace {

TEST(AppIconAssetNameTest, OneIconPerFlavour) {
  EXPECT_EQ(appIconAssetName(true), "QuillmereIcon");
  EXPECT_EQ(appIconAssetName(false), "QuillmereIconLite");
}

}  // namespace
}  // namespace quillmere
