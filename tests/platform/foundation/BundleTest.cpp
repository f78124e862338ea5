/*
 * Checks how Bundle answers from its info dictionary and finds resource files. Some tests read the
 * program's own info, others pass in a small dictionary and a temporary folder. The tests rely on
 * QUILLMERE_RESOURCES as set by the test main, so the one that changes it puts it back.
 */
#include "platform/foundation/Bundle.h"
#include "quillmere_source_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

TEST(BundleTest, TheProgramsOwnInfo) {
  Bundle bundle;
  EXPECT_EQ(bundle.identifier(), "com.brindlow.quillmere");
  EXPECT_EQ(bundle.displayName(), "Quillmere");
  EXPECT_EQ(bundle.version(), QUILLMERE_VERSION);
  EXPECT_FALSE(bundle.buildNumber().empty());
  EXPECT_EQ(bundle.infoValue("LSUIElement"), DefaultsValue(true));
  EXPECT_FALSE(bundle.infoValue("NoSuchKey"));
  // The test main points QUILLMERE_RESOURCES at the source tree.
  EXPECT_EQ(bundle.resourcesDirectory(), fs::path(QUILLMERE_SOURCE_DIR) / "resources");
  EXPECT_TRUE(bundle.resourcePath("en", "json", "strings"));
}

TEST(BundleTest, DisplayNameFallsBackToTheName) {
  // An empty display name counts as missing, and so does one that is not text, as in the next
  // case.
  EXPECT_EQ(Bundle({{"CFBundleDisplayName", ""}, {"CFBundleName", "Name"}}, {}).displayName(), "Name");
  EXPECT_EQ(Bundle({{"CFBundleDisplayName", 3}, {"CFBundleName", "Name"}}, {}).displayName(), "Name");
  EXPECT_EQ(Bundle({}, {}).displayName(), "");
  EXPECT_EQ(Bundle({{"CFBundleIdentifier", 1}}, {}).identifier(), "");
}

TEST(BundleTest, ResourceLookupStaysInsideTheResourcesFolder) {
  TemporaryDirectory temp;
  fs::create_directories(temp / "res" / "strings");
  std::ofstream(temp / "res" / "strings" / "en.json") << "{}";
  std::ofstream(temp / "secret") << "outside";
  Bundle bundle({}, temp / "res");
  EXPECT_EQ(bundle.resourcePath("en", "json", "strings"), temp / "res" / "strings" / "en.json");
  EXPECT_EQ(bundle.resourcePath("en.json", "", "strings"), temp / "res" / "strings" / "en.json");
  EXPECT_EQ(bundle.resourcePath("en", ".json", "strings"), temp / "res" / "strings" / "en.json");
  EXPECT_FALSE(bundle.resourcePath("fr", "json", "strings"));
  // The file really exists one level up, so a lookup that followed the dots or the full path below
  // would find it.
  EXPECT_FALSE(bundle.resourcePath("secret", "", ".."));
  EXPECT_FALSE(bundle.resourcePath("../secret"));
  EXPECT_FALSE(bundle.resourcePath((temp / "secret").string()));
  EXPECT_FALSE(bundle.resourcePath(""));
}

TEST(BundleTest, ResourcesComeFromTheEnvironmentFirst) {
  const char* saved = std::getenv("QUILLMERE_RESOURCES");
  // Copied before setenv, which may invalidate the pointer from getenv. An unset variable is
  // restored as empty, which locateResources() treats like unset.
  std::string restore = saved ? saved : "";
  ::setenv("QUILLMERE_RESOURCES", "/custom/resources", 1);
  EXPECT_EQ(Bundle::locateResources(), fs::path("/custom/resources"));
  ::setenv("QUILLMERE_RESOURCES", "", 1);
  EXPECT_EQ(Bundle::locateResources(), fs::path(QUILLMERE_SOURCE_DIR) / "resources");
  ::setenv("QUILLMERE_RESOURCES", restore.c_str(), 1);
}

}  // namespace
}  // namespace quillmere::platform
