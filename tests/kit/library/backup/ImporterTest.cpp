#include <gtest/gtest.h>

#include "kit/vocabulary/UUID.h"

#include "BackupTestSupport.h"

namespace quillmere::testing_support {
namespace {

using nlohmann::json;

const LibraryBackupImporter::KnownActionIDs kKnown{"layout.place.preset.fill", "layout.place.preset.leftHalf",
                                                   "layout.place.preset.center", "layout.cycle.maximize",
                                                   "__gesture_disabled__", "switcher.allWindows"};

LibraryBackupImporter::PrunedBackup prune(const json& doc) {
  return LibraryBackupImporter::pruneReferences(decodeJSON(doc), kKnown);
}

std::optional<LibraryBackupError> validationError(const json& doc) {
  try {
    LibraryBackupImporter::validate(prune(doc), &kKnown);
  } catch (const LibraryBackupError& e) {
    return e;
  }
  return std::nullopt;
}

// `count` slots of distinct ids, and a display topology of `count` displays.
json slots(int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) list.push_back(slotJSON(UUID::random().uppercaseText()));
  return list;
}
json displays(int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"frame", {{i * 100, 0}, {100, 100}}}, {"isPrimary", i == 0}});
  return {{"displays", std::move(list)}};
}

json cycle(const std::string& id, std::vector<std::string> members) {
  return {{"actionID", id}, {"name", id}, {"sortOrder", 0}, {"members", std::move(members)}};
}

TEST(ImporterPruneTest, UnknownOutsideReferencesAreDroppedAndCounted) {
  auto doc = minimalBackup();
  doc["palette"]["actions"] = {"layout.place.preset.fill", "layout.place.preset.gone", "layout.place.custom.X"};
  doc["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.preset.fill", "layout.place.preset.leftHalf", "layout.place.preset.gone"}),
                               cycle("layout.cycle.user-2", {"layout.place.preset.fill", "layout.place.preset.missing"})});
  doc["palette"]["actions"].push_back("layout.cycle.user-2");
  doc["shortcuts"]["layout.cycle.user-2"] = {{"keyCode", 1}, {"modifierFlags", 0}};
  doc["gestures"]["bindings"]["dock.swipeUp"] = {{"0", "nothing.known"}};
  doc["gestures"]["bindings"]["swipeLeft"] = {{"0", "nothing.known"}};
  auto pruned = prune(doc);
  EXPECT_EQ(pruned.skippedReferences,
            (std::vector<std::string>{"layout.place.preset.gone", "layout.place.preset.missing", "layout.place.preset.gone",
                                      "layout.cycle.user-2", "layout.cycle.user-2", "nothing.known"}));
  const auto& b = pruned.backup;
  EXPECT_EQ(b.palette.actions, (std::vector<std::string>{"layout.place.preset.fill", "layout.place.custom.X"}))
      << "a file reference is kept even when undefined";
  ASSERT_EQ(b.cycles.size(), 1u);
  EXPECT_EQ(b.cycles[0].members, (std::vector<std::string>{"layout.place.preset.fill", "layout.place.preset.leftHalf"}));
  EXPECT_EQ(b.gestures.bindings.count("dock.swipeUp"), 0u);
  EXPECT_TRUE(b.gestures.bindings.at("swipeLeft").empty()) << "the gesture stays, without bindings";
  EXPECT_TRUE(b.shortcuts.empty());
}

TEST(ImporterValidateTest, TheValidationTable) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::optional<LibraryBackupError> expected;
  };
  const std::string slot = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
  std::vector<std::string> twelve, thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back("layout.place.custom." + std::to_string(i));
  twelve.assign(thirteen.begin(), thirteen.begin() + 12);
  auto withLayouts = [](json& d, const std::vector<std::string>& ids) {
    for (const auto& id : ids) d["layouts"].push_back(layoutJSON(id));
  };
  const Case cases[] = {
      {"a consistent file", [](json& d) {
         d["layouts"].push_back(layoutJSON("layout.place.custom.A"));
         d["palette"]["actions"] = {"layout.place.custom.A", "layout.place.preset.fill"};
         d["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.custom.A", "layout.place.preset.fill"})});
         d["gestures"]["bindings"]["swipeLeft"] = {{"1", "layout.cycle.user-1"}, {"0", "__gesture_disabled__"}};
         d["shortcuts"]["switcher.allWindows"] = {{"keyCode", 48}, {"modifierFlags", 1048576}};
       }, std::nullopt},
      {"undefined custom layout", [](json& d) { d["palette"]["actions"] = {"layout.place.custom.nope"}; },
       LibraryBackupError::danglingReference("layout.place.custom.nope")},
      {"duplicate layout", [](json& d) {
         d["layouts"] = {layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.A")};
       }, LibraryBackupError::duplicate("layout.place.custom.A")},
      {"slot id twice across workspaces", [slot](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1", json::array({slotJSON(slot)})),
                                         workspaceJSON("workspace.place.2", json::array({slotJSON(slot)}))});
       }, LibraryBackupError::duplicate("6F9619FF-8B86-D011-B42D-00CF4FC964FF")},
      {"a thousand slots", [](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.1", slots(1000))}); }, std::nullopt},
      {"a thousand and one slots", [](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.1", slots(1001))}); },
       LibraryBackupError::workspaceTooLarge("workspace.place.1", "slots", 1001, 1000)},
      {"sixty-four displays", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(64);
       }, std::nullopt},
      {"sixty-five displays", [](json& d) {
         d["workspaces"] = json::array({workspaceJSON("workspace.place.1")});
         d["workspaces"][0]["content"]["displayTopology"] = displays(65);
       }, LibraryBackupError::workspaceTooLarge("workspace.place.1", "displays", 65, 64)},
      {"twelve palette cards", [&](json& d) { withLayouts(d, twelve); d["palette"]["actions"] = twelve; }, std::nullopt},
      {"thirteen palette cards", [&](json& d) { withLayouts(d, thirteen); d["palette"]["actions"] = thirteen; },
       LibraryBackupError::malformed()},
      {"layout of the wrong family", [](json& d) { d["layouts"] = json::array({layoutJSON("workspace.place.A")}); }, LibraryBackupError::malformed()},
      {"workspace of the wrong family", [](json& d) { d["workspaces"] = json::array({workspaceJSON("layout.place.custom.A")}); },
       LibraryBackupError::malformed()},
      {"built-in cycle id", [](json& d) {
         d["cycles"] = json::array({cycle("layout.cycle.maximize", {"layout.place.preset.fill", "layout.place.preset.leftHalf"})});
       }, LibraryBackupError::malformed()},
      {"repeated cycle member", [](json& d) {
         d["cycles"] = json::array({cycle("layout.cycle.user-1", {"layout.place.preset.fill", "layout.place.preset.fill"})});
       }, LibraryBackupError::malformed()},
      {"level key past the levels", [](json& d) { d["gestures"]["bindings"]["swipeUp"] = {{"2", "layout.place.preset.fill"}}; },
       LibraryBackupError::malformed()},
      {"level key that is no number", [](json& d) { d["gestures"]["bindings"]["swipeUp"] = {{"one", "layout.place.preset.fill"}}; },
       LibraryBackupError::malformed()},
      {"level key within the levels", [](json& d) { d["gestures"]["bindings"]["swipeUp"] = {{"1", "layout.place.preset.fill"}}; },
       std::nullopt},
      {"layout of no cells", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         d["layouts"][0]["gridRect"] = {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}};
       }, LibraryBackupError::layoutOutsideGrid("layout.place.custom.Z")},
      {"layout past the grid's edge", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         d["layouts"][0]["gridRect"] = {{"x", 6}, {"y", 0}, {"width", 7}, {"height", 12}};
       }, LibraryBackupError::layoutOutsideGrid("layout.place.custom.Z")},
      {"layout far off the grid", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         d["layouts"][0]["gridRect"] = {{"x", -9000000000000000000}, {"y", 0}, {"width", 6}, {"height", 12}};
       }, LibraryBackupError::layoutOutsideGrid("layout.place.custom.Z")},
      {"layout of the whole grid", [](json& d) {
         d["layouts"] = json::array({layoutJSON("layout.place.custom.Z")});
         d["layouts"][0]["gridRect"] = {{"x", 0}, {"y", 0}, {"width", 12}, {"height", 12}};
       }, std::nullopt},
      {"empty layout id", [](json& d) { d["layouts"] = json::array({layoutJSON("layout.place.custom.")}); },
       LibraryBackupError::emptyIdentifier("layout.place.custom.")},
      {"empty workspace id", [](json& d) { d["workspaces"] = json::array({workspaceJSON("workspace.place.")}); },
       LibraryBackupError::emptyIdentifier("workspace.place.")},
      {"empty cycle id", [](json& d) {
         d["cycles"] = json::array({cycle("layout.cycle.", {"layout.place.preset.fill", "layout.place.preset.leftHalf"})});
       }, LibraryBackupError::emptyIdentifier("layout.cycle.")},
  };
  for (const auto& c : cases) {
    auto doc = minimalBackup();
    c.change(doc);
    auto error = validationError(doc);
    if (c.expected) {
      ASSERT_TRUE(error) << c.what;
      EXPECT_EQ(*error, *c.expected) << c.what << ": " << error->what() << " " << error->text();
    } else {
      EXPECT_FALSE(error) << c.what << ": " << (error ? error->text() : "");
    }
  }
}

TEST(ImporterValidateTest, OutsideReferencesAreCheckedOnlyWithAKnownSet) {
  auto doc = minimalBackup();
  doc["palette"]["actions"] = {"core.unknown"};
  auto b = decodeJSON(doc);
  LibraryBackupImporter::PrunedBackup unpruned{b, {}};
  EXPECT_NO_THROW(LibraryBackupImporter::validate(unpruned, nullptr));
  EXPECT_THROW(LibraryBackupImporter::validate(unpruned, &kKnown), LibraryBackupError);
}

}  // namespace
}  // namespace quillmere::testing_support
