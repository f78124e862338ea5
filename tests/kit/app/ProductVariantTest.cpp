/*
 * Checks that a product variant is parsed only from its exact raw value and follows the
 * window-control backend in force, and that resource bundles are looked up through an ordered set
 * of places. Backend overrides are scoped objects, so a variant is read while its override is
 * alive. The lookup test grows one temporary directory tree step by step, and its assertions
 * depend on that order of creation. The remaining tests look for the program's own bundles and
 * expect the process to end when a required one is absent.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/backends/WindowControlBackend.h"
#include "kit/app/ProductVariant.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere {
namespace {

TEST(ProductVariantTest, RawValuesExactly) {
  EXPECT_EQ(productVariantFromRawValue("full"), std::optional<ProductVariant>(ProductVariant::full));
  EXPECT_EQ(productVariantFromRawValue("lite"), std::optional<ProductVariant>(ProductVariant::lite));
  // Matching is case-sensitive, and an unknown or empty value gives no variant instead of a
  // default.
  EXPECT_EQ(productVariantFromRawValue("Full"), std::nullopt);
  EXPECT_EQ(productVariantFromRawValue(""), std::nullopt);
  EXPECT_EQ(ProductVariant(ProductVariant::full).rawValue(), "full");
}

TEST(ProductVariantTest, FollowsTheWindowControlBackend) {
  {
    ScopedWindowControlBackend sandboxed(WindowControlBackend::systemEvents);
    EXPECT_EQ(ProductVariant::current(), ProductVariant::lite);
  }
  ScopedWindowControlBackend full(WindowControlBackend::accessibility);
  EXPECT_EQ(ProductVariant::current(), ProductVariant::full);
}

TEST(ProductVariantTest, TheFirstPlaceHoldingTheBundleWins) {
  platform::TemporaryDirectory root;
  for (const char* place : {"main", "module", "app"}) std::filesystem::create_directories(root / place);
  ResourceBundles::Candidates candidates{root / "main", root / "module", root / "app"};
  // All three places exist but hold no bundle yet, so an existing directory alone is not a match.
  EXPECT_EQ(ResourceBundles::locate("Quillmere_QuillmereKit", candidates), std::nullopt);

  // The bundle is added to the last place first: finding it there shows that the search goes on
  // past two places without it. Adding it to the first place later must then change the answer.
  std::filesystem::create_directories(root / "app" / "Quillmere_QuillmereKit.bundle");
  auto found = ResourceBundles::locate("Quillmere_QuillmereKit", candidates);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->resourcesDirectory(), root / "app" / "Quillmere_QuillmereKit.bundle");

  std::filesystem::create_directories(root / "module" / "Quillmere_QuillmereKit.bundle");
  std::filesystem::create_directories(root / "main" / "Quillmere_QuillmereKit.bundle");
  EXPECT_EQ(ResourceBundles::locate("Quillmere_QuillmereKit", candidates)->resourcesDirectory(),
            root / "main" / "Quillmere_QuillmereKit.bundle");

  // A file of that name is not a bundle.
  platform::TemporaryDirectory other;
  std::filesystem::create_directories(other / "a");
  { std::ofstream(other / "a" / "Quillmere_QuillmereKit.bundle") << "x"; }
  // The path exists but is a regular file, so the lookup has to test for a directory. The two
  // empty places are simply passed over.
  EXPECT_EQ(ResourceBundles::locate("Quillmere_QuillmereKit", {other / "a", std::nullopt, std::nullopt}), std::nullopt);
}

TEST(ProductVariantTest, TheProgramsOwnBundlesAreInstalled) {
  // The source tree's resources folder is the module's resources in a test host.
  auto kit = ResourceBundles::kit();
  EXPECT_TRUE(kit.resourcePath("Acknowledgements", "json").has_value());
  EXPECT_TRUE(ResourceBundles::locate("Quillmere_QuillmereFullKit", ResourceBundles::liveCandidates()).has_value());
}

TEST(ProductVariantDeathTest, AMissingBundleStopsTheProcess) {
  // GoogleTest runs the statement in a child process and matches the text against what that child
  // wrote to standard error, so the test program itself lives on.
  EXPECT_DEATH(ResourceBundles::require("Quillmere_NoSuchModule"), "unable to find bundle named Quillmere_NoSuchModule");
}

}  // namespace
}  // namespace quillmere
