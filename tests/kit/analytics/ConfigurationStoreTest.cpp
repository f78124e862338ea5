/*
 * Checks how configuration versions are kept: an entry holds an id, a fingerprint and an origin
 * under its key, and the id stays the same until the fingerprint changes. Looking up or recording
 * an entry changes the store in memory, and save() writes it to the user defaults as JSON data.
 * The tests use a private defaults folder, count writes with an observer, and build a second store
 * after relaunch() to see what reached the disk.
 */
#include <gtest/gtest.h>

#include "AnalyticsTestSupport.h"
#include "kit/analytics/AnalyticsConfigurationStore.h"

namespace quillmere {
namespace {

using analytics_testing::CapturedLog;
using analytics_testing::DefaultsFolder;

// Only the key and x vary, so two calls with the same arguments have the same fingerprint and a
// different x gives another one.
AnalyticsConfiguration layout(const std::string& key, std::int64_t x) {
  return AnalyticsConfiguration(key, "layout", AnalyticsConfigurationRole::action,
                                {{"grid_x", x}, {"grid_y", 0}, {"grid_width", 6}, {"grid_height", 12}});
}

class ConfigurationStoreTest : public ::testing::Test {
 protected:
  // Counts the writes of the stored value.
  int writes() const { return writes_; }
  // Counting starts here, so it is called before the first save. The observer lasts as long as the
  // token is held.
  void watch() {
    token_ = folder.defaults()->observe(AnalyticsConfigurationStore::defaultsKey, [this](const std::string&) { ++writes_; });
  }

  DefaultsFolder folder;
  int writes_{0};
  platform::ObserverToken token_;
};

TEST_F(ConfigurationStoreTest, VersionsSurviveARelaunchAndChangeOnlyWithTheFingerprint) {
  watch();
  std::string id;
  {
    AnalyticsConfigurationStore store(folder.defaults());
    EXPECT_TRUE(store.entries().empty());
    auto entry = store.entry(layout("layout.place.custom.A", 0));
    EXPECT_EQ(entry.origin, "existing");
    EXPECT_EQ(entry.id.size(), 36u);
    EXPECT_EQ(entry.id, store.entry(layout("layout.place.custom.A", 0)).id) << "same fingerprint, same id";
    store.save();
    store.save();
    EXPECT_EQ(writes(), 1) << "a save without changes writes nothing";
    id = entry.id;
  }
  // Let go before the relaunch, which drops the defaults system the observer was registered with.
  token_.reset();
  folder.relaunch();
  AnalyticsConfigurationStore store(folder.defaults());
  ASSERT_EQ(store.entries().size(), 1u);
  EXPECT_EQ(store.entry(layout("layout.place.custom.A", 0)).id, id);
  // Finding a stored entry with the same fingerprint is not a change, so there is nothing to save.
  EXPECT_FALSE(store.hasChanges());
  auto moved = store.entry(layout("layout.place.custom.A", 6));
  EXPECT_NE(moved.id, id);
  EXPECT_EQ(moved.origin, "existing");
  EXPECT_TRUE(store.hasChanges());
}

TEST_F(ConfigurationStoreTest, UnreadableStoredValuesStartEmptyAndAreOverwritten) {
  // The first is no JSON, the second is JSON but no object, the third lacks the origin, and the
  // fourth has a number where the origin's text belongs.
  const char* stored[] = {
      "not json",
      "[1, 2]",
      R"({"palette": {"id": "A", "fingerprint": "f"}})",
      R"({"palette": {"id": "A", "fingerprint": "f", "origin": 3}})",
  };
  for (const char* text : stored) {
    std::string s(text);
    folder.defaults()->set(AnalyticsConfigurationStore::defaultsKey, platform::DefaultsValue::Data(s.begin(), s.end()));
    AnalyticsConfigurationStore store(folder.defaults());
    EXPECT_TRUE(store.entries().empty()) << text;
    store.entry(layout("k", 1));
    store.save();
    auto data = folder.defaults()->dataForKey(AnalyticsConfigurationStore::defaultsKey);
    ASSERT_TRUE(data);
    auto json = nlohmann::json::parse(data->begin(), data->end());
    EXPECT_TRUE(json.contains("k")) << text;
    EXPECT_EQ(json["k"].size(), 3u);
  }
  folder.defaults()->set(AnalyticsConfigurationStore::defaultsKey, "a text, not data");
  EXPECT_TRUE(AnalyticsConfigurationStore(folder.defaults()).entries().empty());
}

TEST_F(ConfigurationStoreTest, RemovalsMarkChangesOnlyWhenSomethingGoes) {
  watch();
  AnalyticsConfigurationStore store(folder.defaults());
  store.entry(layout("a", 0));
  store.entry(layout("b", 0));
  store.save();
  int before = writes();
  store.removeEntry("missing");
  // The list names the keys to keep, not those to drop: with both named nothing goes, and with
  // only "a" named below, "b" is removed.
  store.removeEntries({"a", "b"});
  EXPECT_FALSE(store.hasChanges());
  store.save();
  EXPECT_EQ(writes(), before);
  store.removeEntries({"a"});
  EXPECT_TRUE(store.hasChanges());
  EXPECT_EQ(store.entries().count("b"), 0u);
}

TEST_F(ConfigurationStoreTest, WithoutDefaultsItLivesInMemory) {
  AnalyticsConfigurationStore store(nullptr);
  auto e = store.recordNewVersion("palette", "f", "import");
  EXPECT_EQ(store.entries().at("palette"), e);
  // With nowhere to write, a save still settles the pending changes.
  store.save();
  EXPECT_FALSE(store.hasChanges());
}

TEST_F(ConfigurationStoreTest, AnEntryThatCannotBeEncodedIsKeptForTheNextSave) {
  CapturedLog log;
  AnalyticsConfigurationStore store(folder.defaults());
  // The byte 0xff is not valid UTF-8, so the key cannot be written as JSON. The save then warns,
  // writes nothing and leaves the change pending.
  store.recordNewVersion("bad\xff", "f", "existing");
  store.save();
  EXPECT_TRUE(store.hasChanges());
  EXPECT_EQ(log.warnings(), std::vector<std::string>{"[ProductAnalytics] Could not encode configuration versions"});
  EXPECT_FALSE(folder.defaults()->dataForKey(AnalyticsConfigurationStore::defaultsKey));
}

}  // namespace
}  // namespace quillmere
