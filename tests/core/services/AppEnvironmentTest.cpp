/*
 * Checks how the application's name is found and put into texts, where its support folder lies,
 * and how a test host is recognized. The plain tests pass their input directly or run without a
 * platform; the fixture derived from ServicesTest supplies one for the real folder lookup.
 */
#include "core/services/AppEnvironment.h"

#include <gtest/gtest.h>

#include <map>

#include "ServicesFixture.h"

namespace quillmere {
namespace {

using platform::DefaultsValue;

TEST(AppDisplayNameTest, ResolvesDisplayNameThenNameThenFallback) {
  struct Case {
    const char* name;
    DefaultsValue::Dictionary info;
    const char* expected;
  };
  // An entry counts only if it is a text and not empty. The number 3 is therefore skipped like a
  // missing name, and with an empty CFBundleName the fallback is used.
  const Case cases[] = {
      {"display name wins", {{"CFBundleDisplayName", "Quillix Pro"}, {"CFBundleName", "Q"}}, "Quillix Pro"},
      {"empty display name falls to the name", {{"CFBundleDisplayName", ""}, {"CFBundleName", "Quill"}}, "Quill"},
      {"no texts give the fallback", {{"CFBundleDisplayName", 3}, {"CFBundleName", ""}}, "Quillix"},
      {"empty dictionary", {}, "Quillix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppDisplayName::resolve(&c.info), c.expected);
  }
  EXPECT_EQ(AppDisplayName::resolve(nullptr), "Quillix");
}

TEST(AppDisplayNameTest, FormatPutsTheNameFirstAndTreatsArgumentsAsData) {
  EXPECT_EQ(AppDisplayName::format("%@ is on", {}, "Quillix"), "Quillix is on");
  EXPECT_EQ(AppDisplayName::format("%@ moved %@", {std::string("Notes")}, "Quillix"), "Quillix moved Notes");
  // The name itself contains %@. It must come out unchanged, so inserted text is not searched
  // again for placeholders.
  EXPECT_EQ(AppDisplayName::format("%@!", {}, "100%@"), "100%@!");
}

TEST(AppSupportDirectoryTest, BaseIsUsedWithoutTouchingTheDisk) {
  auto url = AppSupportDirectory::url(std::filesystem::path("/nonexistent/base"));
  ASSERT_TRUE(url.hasValue());
  EXPECT_EQ(*url, std::filesystem::path("/nonexistent/base/Quillmere"));
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/base"));
}

TEST(AppSupportDirectoryTest, WithoutAPlatformThereIsNoFolder) { EXPECT_FALSE(AppSupportDirectory::url().hasValue()); }

class AppSupportOnPlatformTest : public ServicesTest {};

TEST_F(AppSupportOnPlatformTest, IsThePlatformsApplicationSupportPlusQuillmere) {
  auto url = AppSupportDirectory::url();
  ASSERT_TRUE(url.hasValue());
  EXPECT_EQ(*url, home.path() / "Application Support" / "Quillmere");
  // Looking up the folder leaves Application Support in place but does not create Quillmere inside
  // it; a caller that writes there has to create it.
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Application Support"));
  EXPECT_FALSE(std::filesystem::exists(*url));
}

TEST(TestProcessTest, TheVariableMarksATestHost) {
  auto lookup = [](std::map<std::string, std::string> env) {
    // The closure owns the map, so the returned c_str() stays valid as long as the closure does. A
    // missing name gives nullptr, as getenv does.
    return [env = std::move(env)](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
  };
  EXPECT_TRUE(TestProcess::isActive(lookup({{"QUILLMERE_TEST_HOST", "1"}})));
  EXPECT_FALSE(TestProcess::isActive(lookup({})));
  // Being set is not enough: an empty value and "0" both count as off.
  EXPECT_FALSE(TestProcess::isActive(lookup({{"QUILLMERE_TEST_HOST", ""}})));
  EXPECT_FALSE(TestProcess::isActive(lookup({{"QUILLMERE_TEST_HOST", "0"}})));
  EXPECT_TRUE(TestProcess::isActive());  // this binary's main sets it
}

}  // namespace
}  // namespace quillmere
