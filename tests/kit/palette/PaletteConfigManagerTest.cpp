// The palette's active configuration: when a snapshot changes it, which of its ids resolve, its coding.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/actions/ActionRegistry.h"
#include "kit/palette/PaletteConfigManager.h"

namespace quillmere {
namespace {

// Feeds a manager snapshots that carry nothing but a list of palette ids, then reads back the
// configuration it holds and the actions it resolves. Time is a plain number that the tests set by
// hand, so dates can be compared exactly. The coding test needs no manager: it turns a
// configuration into JSON and back, then damages the JSON.
LibraryRuntimeSnapshot withPalette(std::vector<std::string> ids) {
  LibraryRuntimeSnapshot s;
  for (auto& id : ids) s.paletteConfig.orderedActionIDs.emplace_back(std::move(id));
  return s;
}

class PaletteConfigManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<ActionCatalog> catalog{std::make_shared<ActionCatalog>()};
  ActionRegistry registry{catalog};
  // Must stay above the manager, whose lambda reads it through `this`. Assigning a new value moves
  // the manager's time without rebuilding it.
  double clock{10};
  PaletteConfigManager manager{registry, [this] { return clock; }};
};

TEST_F(PaletteConfigManagerTest, OnlyOtherIdsOrAnotherOrderChangeTheConfigurationAndItsDates) {
  EXPECT_EQ(manager.activeConfig(), (PaletteConfig{"Default", {}, 10, 10}));
  // The manager starts with an empty list, so an empty snapshot is no change, even as the first
  // one.
  EXPECT_FALSE(manager.update(withPalette({})));
  clock = 20;
  EXPECT_TRUE(manager.update(withPalette({"layout.place.preset.leftHalf", "layout.place.preset.rightHalf"})));
  clock = 30;
  EXPECT_FALSE(manager.update(withPalette({"layout.place.preset.leftHalf", "layout.place.preset.rightHalf"})));
  EXPECT_EQ(manager.activeConfig().updatedAt, 20) << "an equal list keeps its dates";
  EXPECT_TRUE(manager.update(withPalette({"layout.place.preset.rightHalf", "layout.place.preset.leftHalf"})));
  // A changed list counts as a new configuration: createdAt moves to 30 too, not just updatedAt.
  EXPECT_EQ(manager.activeConfig().createdAt, 30);
}

TEST_F(PaletteConfigManagerTest, UnknownIdsAreSkippedInOrderAndDuplicatesKept) {
  manager.update(withPalette({"layout.place.custom.gone", "layout.place.preset.leftHalf", "nothing.at.all",
                              "layout.place.preset.leftHalf", "core.screen.right"}));
  auto actions = manager.resolvedActions();
  // Five ids go in and two resolve to nothing, which leaves three. The check is fatal because the
  // lines below index into the list.
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].actionID().rawValue(), "layout.place.preset.leftHalf");
  EXPECT_EQ(actions[1].actionID().rawValue(), "layout.place.preset.leftHalf");
  EXPECT_EQ(actions[2].actionID().rawValue(), "core.screen.right");
  EXPECT_EQ(manager.activeConfig().actionIDs.size(), 5u) << "the configuration keeps what it cannot resolve";
}

TEST(PaletteConfigCodingTest, RoundTripsInKeyOrderAndNeedsEveryKey) {
  const PaletteConfig config{"Default", {ActionID("layout.place.preset.leftHalf")}, 1.5, 2.5};
  nlohmann::ordered_json json = config;
  // Comparing text checks the key order as well. It needs ordered_json, since plain nlohmann::json
  // sorts its keys and would put actionIDs first.
  EXPECT_EQ(json.dump(), R"({"name":"Default","actionIDs":["layout.place.preset.leftHalf"],"createdAt":1.5,"updatedAt":2.5})");
  EXPECT_EQ(json.get<PaletteConfig>(), config);
  for (const char* key : {"name", "actionIDs", "createdAt", "updatedAt"}) {
    // A fresh copy for each pass, so exactly one key is missing at a time.
    auto broken = json;
    broken.erase(key);
    EXPECT_THROW(broken.get<PaletteConfig>(), nlohmann::json::exception) << key;
  }
  auto mistyped = json;
  mistyped["actionIDs"] = "layout.place.preset.leftHalf";
  EXPECT_THROW(mistyped.get<PaletteConfig>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace quillmere
