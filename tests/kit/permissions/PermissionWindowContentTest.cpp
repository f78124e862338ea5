#include <gtest/gtest.h>

#include "core/backends/WindowControlBackend.h"
#include "kit/permissions/PermissionWindowContent.h"

namespace quillmere {
namespace {

TEST(PermissionWindowContent, TheTwoContentsDifferOnlyWhereTheFlavourSays) {
  {
    ScopedWindowControlBackend full(WindowControlBackend::accessibility);
    EXPECT_EQ(PermissionWindowContent::onboarding(),
              PermissionWindowContent("permission.onboarding.title", "permission.center.title",
                                      {PermissionCapability::accessibility}, false, true));
    EXPECT_EQ(PermissionWindowContent::onboarding(), PermissionWindowContent::onboarding());
  }
  {
    ScopedWindowControlBackend sandboxed(WindowControlBackend::systemEvents);
    EXPECT_TRUE(PermissionWindowContent::onboarding().asksForWindowControlScript);
    EXPECT_EQ(PermissionWindowContent::screenRecording(),
              PermissionWindowContent("permission.screenRecording.window.title", "permission.screenRecording.window.title",
                                      {PermissionCapability::screenRecording}, false, false));
  }
}

}  // namespace
}  // namespace quillmere
