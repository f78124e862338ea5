/*
 * Compares the contents of the onboarding and Screen Recording windows under each window control
 * backend, then looks up the text keys in the English string table. The content depends on the
 * backend in force when it is built, so each check first installs one for its scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "kit/permissions/PermissionWindowContent.h"
#include "platform/foundation/Localizer.h"
#include "quillmere_source_dir.h"

namespace quillmere {
namespace {

TEST(PermissionWindowContent, TheTwoContentsDifferOnlyWhereTheFlavourSays) {
  {
    ScopedWindowControlBackend full(WindowControlBackend::accessibility);
    EXPECT_EQ(PermissionWindowContent::onboarding(),
              PermissionWindowContent("permission.onboarding.title", "permission.center.title",
                                      {PermissionCapability::accessibility}, false, true));
    // Two separately built contents compare equal, so equality goes by value.
    EXPECT_EQ(PermissionWindowContent::onboarding(), PermissionWindowContent::onboarding());
  }
  {
    // The braces end the first override before this one begins, so the two never nest.
    ScopedWindowControlBackend sandboxed(WindowControlBackend::systemEvents);
    EXPECT_TRUE(PermissionWindowContent::onboarding().asksForWindowControlScript);
    EXPECT_EQ(PermissionWindowContent::screenRecording(),
              PermissionWindowContent("permission.screenRecording.window.title", "permission.screenRecording.window.title",
                                      {PermissionCapability::screenRecording}, false, false));
  }
}

// Every key the two windows show has its English text: the headings, the window titles and the rows.
TEST(PermissionWindowContent, TheStringTableHoldsEveryKeyTheWindowsShow) {
  // Reads the table from the source tree, so a key missing from the resource file itself fails the
  // test.
  auto table = platform::Localizer::fromFile(std::string(QUILLMERE_SOURCE_DIR) + "/resources/strings/en.json");
  ASSERT_TRUE(table) << table.error();
  // With this backend onboarding asks for the window control script, whose texts are checked
  // further down.
  ScopedWindowControlBackend sandboxed(WindowControlBackend::systemEvents);
  for (const PermissionWindowContent& content : {PermissionWindowContent::onboarding(), PermissionWindowContent::screenRecording()}) {
    std::vector<std::string> keys{content.titleKey, content.windowTitleKey};
    for (PermissionCapability capability : content.capabilities) {
      keys.emplace_back(capability.titleKey());
      keys.emplace_back(capability.descriptionKey());
    }
    // The fallback doubles as a marker: getting it back means the table has no such key, and the
    // key is printed.
    for (const std::string& key : keys) EXPECT_NE(table->string(key, "<missing>"), "<missing>") << key;
  }
  // These keys are not part of the content objects, so the loop above cannot reach them and they
  // are listed by hand.
  for (const char* key : {"permission.onboarding.allow", "permission.onboarding.granted", "permission.onboarding.quit",
                          "permission.script.title", "permission.script.missingHelp", "permission.script.outdatedHelp",
                          "permission.script.install", "permission.script.update"})
    EXPECT_NE(table->string(key, "<missing>"), "<missing>") << key;
  const std::string heading = table->string(PermissionWindowContent::screenRecording().titleKey, "<missing>");
  EXPECT_EQ(heading.find("Welcome"), std::string::npos) << "the Screen Recording window has its own heading: " << heading;
}

}  // namespace
}  // namespace quillmere
