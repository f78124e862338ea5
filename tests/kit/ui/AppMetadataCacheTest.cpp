/*
 * Exercises a cache of application names and icons keyed by bundle identifier, together with the
 * lookups that feed it. Counting callbacks show how often an answer is asked for, a table of
 * bundle dictionaries shows how a name is chosen, and a simulated desktop stands behind the system
 * resolvers and the shared cache. That cache outlives a single test, so the tests using it empty
 * it before their first lookup and again at the end.
 */
#include "kit/ui/AppMetadataCache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"

namespace quillmere {
namespace {

TEST(AppMetadataCacheTest, EachIdentifierIsAskedOnceAbsentAnswersIncludedUntilTheCacheIsEmptied) {
  std::map<std::string, int> iconAsks, nameAsks;
  // The callbacks count their calls and give an absent answer for one identifier. Any other name
  // request gets "Mail", which is why the notes application is called that further down.
  AppMetadataCache cache(
      [&](const std::string& id) -> std::optional<platform::ui::View> {
        ++iconAsks[id];
        if (id == "com.example.missing") return std::nullopt;
        return platform::ui::View();
      },
      [&](const std::string& id) -> std::optional<std::string> {
        ++nameAsks[id];
        if (id == "com.example.missing") return std::nullopt;
        return "Mail";
      });

  // Three rounds over a present and an absent application must cost one call each; a cache that
  // kept only the answers found would ask for the missing one three times.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(cache.displayName("com.example.mail"), "Mail");
    EXPECT_EQ(cache.displayName(std::string("com.example.missing")), std::nullopt);
    EXPECT_TRUE(cache.icon("com.example.mail"));
    EXPECT_FALSE(cache.icon("com.example.missing"));
  }
  EXPECT_EQ(nameAsks, (std::map<std::string, int>{{"com.example.mail", 1}, {"com.example.missing", 1}}));
  EXPECT_EQ(iconAsks, (std::map<std::string, int>{{"com.example.mail", 1}, {"com.example.missing", 1}}));

  // A name looked up does not count as an icon looked up, and the other way round.
  EXPECT_EQ(cache.displayName("com.example.notes"), "Mail");
  // Uses count() because operator[] would add the missing key to the map.
  EXPECT_EQ(iconAsks.count("com.example.notes"), 0u);

  cache.removeAll();
  EXPECT_FALSE(cache.displayName("com.example.missing"));
  EXPECT_TRUE(cache.icon("com.example.mail"));
  // Two calls in all: emptying the cache and the lookup after it together cost one more.
  EXPECT_EQ(nameAsks["com.example.missing"], 2);
  EXPECT_EQ(iconAsks["com.example.mail"], 2);
}

TEST(AppMetadataCacheTest, ABundlesNameIsItsDisplayNameElseItsNameElseNone) {
  using Info = platform::DefaultsValue::Dictionary;
  // Only the type of the value decides, not whether it has content: an empty display name is still
  // text and wins, whereas `true` or the number 7 is passed over as if the key were absent.
  const struct {
    const char* what;
    Info info;
    std::optional<std::string> name;
  } cases[] = {
      {"both", {{"CFBundleDisplayName", "Mail Plus"}, {"CFBundleName", "Mail"}}, "Mail Plus"},
      {"name only", {{"CFBundleName", "Mail"}}, "Mail"},
      {"an empty display name stays", {{"CFBundleDisplayName", ""}, {"CFBundleName", "Mail"}}, ""},
      {"a display name that is no text", {{"CFBundleDisplayName", true}, {"CFBundleName", "Mail"}}, "Mail"},
      {"neither", {{"CFBundleIdentifier", "com.example.mail"}}, std::nullopt},
      {"a name that is no text", {{"CFBundleName", std::int64_t{7}}}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppMetadataCache::bundleDisplayName(platform::Bundle(c.info, {})), c.name) << c.what;
}

// Member order matters: the loop, the desktop and the simulated platform are built before the
// scope that installs it, and that scope ends first on destruction.
class AppMetadataCacheDesktopTest : public ::testing::Test {
 protected:
  AppMetadataCacheDesktopTest() { desktop.addDisplay({1440, 900}); }
  // Passing no display name leaves it out of the bundle, so the resolver falls back on the plain
  // name.
  void install(std::string id, std::string name, std::optional<std::string> displayName) {
    sim::AppSpec spec;
    spec.bundleIdentifier = std::move(id);
    spec.name = std::move(name);
    spec.displayName = std::move(displayName);
    desktop.installApplication(std::move(spec));
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

TEST_F(AppMetadataCacheDesktopTest, TheSystemResolversReadTheInstalledBundles) {
  install("com.example.mail", "Mail", std::nullopt);
  install("com.example.notes", "Notes", "Notes & Sketches");

  EXPECT_EQ(AppMetadataCache::resolveDisplayName("com.example.mail"), "Mail");
  EXPECT_EQ(AppMetadataCache::resolveDisplayName("com.example.notes"), "Notes & Sketches");
  EXPECT_EQ(AppMetadataCache::resolveDisplayName("com.example.missing"), std::nullopt);
  EXPECT_EQ(AppMetadataCache::resolveDisplayName(""), std::nullopt);
  EXPECT_TRUE(AppMetadataCache::resolveIcon("com.example.mail"));
  EXPECT_FALSE(AppMetadataCache::resolveIcon("com.example.missing"));
}

TEST_F(AppMetadataCacheDesktopTest, AnApplicationInstalledAfterItsLookupIsSeenOnlyAfterTheCacheIsEmptied) {
  // The shared instance may still hold answers from another test's desktop, hence the emptying
  // before the first lookup.
  AppMetadataCache& cache = AppMetadataCache::shared();
  cache.removeAll();
  EXPECT_FALSE(cache.displayName("com.example.late"));
  EXPECT_FALSE(cache.icon("com.example.late"));
  install("com.example.late", "Late", std::nullopt);
  EXPECT_FALSE(cache.displayName("com.example.late")) << "the absent answer is kept";
  cache.removeAll();
  EXPECT_EQ(cache.displayName("com.example.late"), "Late");
  EXPECT_TRUE(cache.icon("com.example.late"));
  cache.removeAll();
}

// Emptying asks every application afresh; the generation that keys drawings made from the answers moves
// on only when an answer changed, so a settings window shown again with the same applications draws its
// kept miniatures again.
TEST_F(AppMetadataCacheDesktopTest, TheGenerationMovesOnOnlyWhenAnAnswerChanged) {
  AppMetadataCache& cache = AppMetadataCache::shared();
  install("com.example.mail", "Mail", std::nullopt);
  cache.removeAll();
  EXPECT_EQ(cache.displayName("com.example.mail"), "Mail");
  EXPECT_TRUE(cache.icon("com.example.mail"));
  // Asks for an application not yet installed, so that an absent answer is on record. Installing
  // it later then changes a known answer, which is what moves the generation on.
  EXPECT_FALSE(cache.icon("com.example.later"));
  const std::uint64_t before = cache.generation();
  cache.removeAll();
  EXPECT_EQ(cache.generation(), before) << "the same answers";
  EXPECT_EQ(cache.displayName("com.example.mail"), "Mail");
  install("com.example.later", "Later", std::nullopt);
  // No lookup stands between this and reading the generation, so the change is noticed without
  // waiting for someone to ask for the icon again.
  cache.removeAll();
  EXPECT_GT(cache.generation(), before) << "an application installed since";
  EXPECT_TRUE(cache.icon("com.example.later"));
  // Hides the fixture's member of the same name. Emptying once more with nothing newly installed
  // must leave this number as it is.
  const std::uint64_t installed = cache.generation();
  cache.removeAll();
  EXPECT_EQ(cache.generation(), installed);
  cache.removeAll();
}

}  // namespace
}  // namespace quillmere
