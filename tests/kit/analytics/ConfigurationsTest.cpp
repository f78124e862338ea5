#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "AnalyticsTestSupport.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/analytics/AnalyticsLibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/library/store/SQLiteLibrarySeed.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "kit/vocabulary/DefaultShortcuts.h"
#include "kit/vocabulary/SwitcherShortcut.h"

namespace quillmere {
namespace {

using Snapshot = AnalyticsCustomizationSnapshot;
using Value = AnalyticsPropertyValue;

LibraryRuntimeSnapshot shipped() {
  LibraryRuntimeSnapshot s;
  for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings()) s.shortcutBindings[id] = shortcut;
  for (const auto& b : SwitcherShortcut::defaultBindings())
    s.shortcutBindings[ActionID(b.name)] = KeyboardShortcut{b.keyCode, b.modifierFlags};
  s.paletteConfig.orderedActionIDs = DefaultPaletteActions::defaultPaletteActionIDs(WindowControlBackend::isSystemEvents());
  std::int64_t order = 0;
  for (const auto& cycle : BuiltinCycle::all())
    s.cycles[cycle.actionID()] = {cycle.name, cycle.defaultMemberIDs(), true, order++};
  return s;
}

std::vector<std::string> keys(const std::vector<AnalyticsConfiguration>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.key);
  return out;
}

const AnalyticsConfiguration* find(const std::vector<AnalyticsConfiguration>& list, const std::string& key) {
  for (const auto& c : list)
    if (c.key == key) return &c;
  return nullptr;
}

WorkspaceSlot slot(double x) {
  WorkspaceSlot s;
  s.id = UUID::random();
  s.app = AppIdentifier{"com.example.editor", std::nullopt};
  s.frameFraction = NormalizedRect(x, 0, 0.5, 1);
  s.windowSelector.titleMatch = WindowSelector::TitleMatch::contains;
  s.windowSelector.titleSnapshot = "Report.txt";
  return s;
}

LibraryRuntimeSnapshot::Workspace workspace(std::size_t slots) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = ActionID("workspace.place.6D6F5A2C-0000-4000-8000-000000000001");
  w.name = "Writing";
  for (std::size_t i = 0; i < slots; ++i) w.content.slots.push_back(slot(0.5 * static_cast<double>(i % 2)));
  return w;
}

class ConfigurationsTest : public ::testing::Test {
 protected:
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
};

TEST_F(ConfigurationsTest, AShippedLibraryHasNoConfigurations) {
  EXPECT_TRUE(Snapshot::configurations(shipped()).empty());
  ScopedWindowControlBackend lite(WindowControlBackend::systemEvents);
  EXPECT_TRUE(Snapshot::configurations(shipped()).empty()) << "the sandboxed flavour's own defaults";
}

TEST_F(ConfigurationsTest, ANewlySeededLibraryHasNoConfigurations) {
  analytics_testing::CapturedLog log;
  auto db = DatabaseQueue::openInMemory();
  LibraryDatabase::migrator().migrate(*db);
  SQLiteLibraryRepository repository(db, DefaultPaletteActions::defaultPaletteActionIDs(false));
  SQLiteLibrarySeed::seed(repository, *db);
  auto snapshot = db->read([](DatabaseConnection& c) { return SQLiteLibraryRepository::snapshot(c); });
  EXPECT_EQ(keys(Snapshot::configurations(snapshot)), std::vector<std::string>{});
}

TEST_F(ConfigurationsTest, ShortcutsReportWhatDiffersFromTheDefaults) {
  auto s = shipped();
  const ActionID leftHalf("layout.place.preset.leftHalf");
  s.shortcutBindings.erase(leftHalf);
  auto list = Snapshot::configurations(s);
  ASSERT_EQ(keys(list), std::vector<std::string>{"shortcut:layout.place.preset.leftHalf"});
  EXPECT_EQ(list[0].type, "shortcut");
  EXPECT_EQ(list[0].role, AnalyticsConfigurationRole::binding);
  EXPECT_EQ(list[0].values, (AnalyticsProperties{{"feature_key", "left_half"}, {"enabled", false}}));
  // No signature: the fingerprint is the hash of the values alone, in their canonical form.
  EXPECT_EQ(list[0].fingerprint, "78841026646efafee12be4cb802bff4ab1fba26bb645d77b3ee86712d1f57042");

  // Rebinding to the default's own combination is no customisation.
  s.shortcutBindings[leftHalf] = DefaultShortcuts::defaultShortcuts().count(leftHalf)
                                     ? KeyboardShortcut::fromRegistrar(DefaultShortcuts::defaultShortcuts().at(leftHalf))
                                     : KeyboardShortcut{};
  EXPECT_TRUE(Snapshot::configurations(s).empty());

  // A shortcut of an action without a default: key code and modifier names; a flag that no name stands
  // for still moves the fingerprint.
  const ActionID undo("core.restore.undo");
  s.shortcutBindings[undo] = KeyboardShortcut{6, 0x100000 | 0x20000};
  auto first = Snapshot::configurations(s);
  const auto* c = find(first, "shortcut:core.restore.undo");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->values, (AnalyticsProperties{{"feature_key", "undo"},
                                            {"enabled", true},
                                            {"key_code", 6},
                                            {"modifiers", Value::strings({"shift", "command"})}}));
  s.shortcutBindings[undo].modifierFlags |= 0x10000;  // caps lock
  auto second = Snapshot::configurations(s);
  const auto* d = find(second, "shortcut:core.restore.undo");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->values, c->values);
  EXPECT_NE(d->fingerprint, c->fingerprint);
}

TEST_F(ConfigurationsTest, GestureBindingsOnDefaultLevelsReportOnlyDepartures) {
  auto s = shipped();
  s.gestureMappings["swipeLeft"][0] = ActionID(ActionID::gestureDisabledSentinel);
  s.gestureMappings["pendingMinimize"][1] = ActionID("core.quick.hide");
  auto list = Snapshot::configurations(s);
  ASSERT_EQ(keys(list), (std::vector<std::string>{"gesture:pendingMinimize:1", "gesture:swipeLeft:0"}));
  EXPECT_EQ(list[1].values, (AnalyticsProperties{{"gesture", "swipe_left"},
                                                 {"level", 0},
                                                 {"feature_key", "disabled"},
                                                 {"trigger_modifier", "option"},
                                                 {"aux_modifier", "none"},
                                                 {"binding_enabled", false}}));
  EXPECT_EQ(list[0].values.at("gesture"), Value("magnify_out_second_stage"));
  EXPECT_EQ(list[0].values.at("aux_modifier"), Value("control"));
  EXPECT_FALSE(list[0].values.count("binding_enabled"));

  // Bound to its own default: nothing.
  auto again = shipped();
  auto byDefault = GestureLevels::defaultActionID(GestureType::swipeLeft, 0);
  ASSERT_TRUE(byDefault);
  again.gestureMappings["swipeLeft"][0] = *byDefault;
  EXPECT_TRUE(Snapshot::configurations(again).empty());
}

TEST_F(ConfigurationsTest, ACustomisedTriggerModifierReportsEveryEffectiveBinding) {
  auto s = shipped();
  s.triggerSettings.gestureTriggerModifier = GestureTriggerModifier::command;
  std::size_t expected = 0;
  for (std::int64_t level : {0, 1})
    for (GestureType g : GestureType::allCases) expected += GestureLevels::defaultActionID(g, level).has_value();
  auto list = Snapshot::configurations(s);
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(list.size(), expected);
  for (const auto& c : list) {
    EXPECT_EQ(c.type, "gesture");
    EXPECT_EQ(c.values.at("trigger_modifier"), Value("command"));
  }
}

TEST_F(ConfigurationsTest, ACustomisedLevelWithoutBindingsOrDefaultsReportsNothing) {
  auto s = shipped();
  s.gestureLevels.levels.push_back(GestureLevelConfig{GestureTriggerModifier::shift});
  EXPECT_TRUE(Snapshot::configurations(s).empty());
  s.gestureMappings["swipeUp"][2] = ActionID("layout.place.preset.topHalf");
  auto list = Snapshot::configurations(s);
  ASSERT_EQ(keys(list), std::vector<std::string>{"gesture:swipeUp:2"});
  EXPECT_EQ(list[0].values.at("aux_modifier"), Value("shift"));
  EXPECT_EQ(list[0].values.at("feature_key"), Value("top_half"));
}

TEST_F(ConfigurationsTest, APaletteThatOnlyFollowsTheMouseKeepsTheDefaultSignature) {
  auto s = shipped();
  s.paletteConfig.followsMouse = true;
  auto list = Snapshot::configurations(s);
  ASSERT_EQ(keys(list), std::vector<std::string>{"palette"});
  const auto& palette = list[0];
  EXPECT_EQ(palette.values.at("position_column"), Value(6));
  EXPECT_EQ(palette.values.at("position_row"), Value(0));
  EXPECT_EQ(palette.values.at("follows_mouse"), Value(true));
  EXPECT_EQ(palette.values.at("ordered_features").array()->front(), Value("fill"));
  auto signature = Snapshot::fingerprint(
      Snapshot::PaletteSignature{DefaultPaletteActions::defaultPaletteActionIDs(false), 0.5, 0.0});
  ASSERT_TRUE(signature);
  EXPECT_EQ(palette.fingerprint,
            AnalyticsConfiguration("palette", "palette", AnalyticsConfigurationRole::binding, palette.values, signature)
                .fingerprint);
  EXPECT_FALSE(Snapshot::fingerprint(Snapshot::PaletteSignature{{}, std::nan(""), 0.0}));
}

TEST_F(ConfigurationsTest, CyclesAreReportedUnlessBuiltInAndUnchanged) {
  auto s = shipped();
  const auto& builtin = BuiltinCycle::all().front();
  auto& entry = s.cycles.at(builtin.actionID());
  entry.memberIDs.pop_back();
  LibraryRuntimeSnapshot::CycleEntry own{"Mine", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.custom.X")}, false, 20};
  s.cycles[ActionID("layout.cycle.5B0F")] = own;
  LibraryRuntimeSnapshot::CustomLayout layout{"Wide", GridRect(0, 6, 6, 6), 0, 0};
  s.customLayouts[ActionID("layout.place.custom.X")] = layout;

  auto list = Snapshot::configurations(s);
  const auto* edited = find(list, builtin.actionID().rawValue());
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->role, AnalyticsConfigurationRole::cycle);
  EXPECT_EQ(edited->values.at("is_builtin"), Value(true));
  EXPECT_EQ(edited->values.at("member_count"), Value(static_cast<std::int64_t>(entry.memberIDs.size())));
  const auto* mine = find(list, "layout.cycle.5B0F");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->values, (AnalyticsProperties{{"is_builtin", false},
                                               {"member_features", Value::strings({"left_half", "custom_layout"})},
                                               {"member_count", 2}}));
  const auto* custom = find(list, "layout.place.custom.X");
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->role, AnalyticsConfigurationRole::action);
  // Pinned: fingerprints are compared with the ones stored by earlier launches.
  EXPECT_EQ(custom->fingerprint, "78c7581ca9d2a2a45f7d5cd9562bf16623160e82df974c158411f26bc97d6608");
}

TEST_F(ConfigurationsTest, WorkspaceValuesAndBuckets) {
  const std::pair<std::size_t, const char*> buckets[] = {{0, "0"},   {1, "1"},   {2, "2_4"},    {4, "2_4"},
                                                         {5, "5_9"}, {9, "5_9"}, {10, "10_plus"}};
  for (const auto& [count, bucket] : buckets) {
    auto s = shipped();
    s.workspaces.push_back(workspace(count));
    auto list = Snapshot::configurations(s);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].values.at("window_count_bucket"), Value(bucket)) << count;
  }
  auto s = shipped();
  auto w = workspace(2);
  w.content.autoApplyOnTopologyMatch = true;
  w.content.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::windowOpens, WorkspaceTrigger::login,
                                                  WorkspaceTrigger::displayConfiguration};
  w.content.nonMemberPolicy = WorkspaceNonMemberPolicy::hidePreviousWorkspace;
  w.content.launchMissingApps = true;
  DisplayTopology topology;
  topology.displays.push_back({platform::Rect(0, 0, 1440, 900), true, std::string("D-1"), std::string("Built-in"), std::nullopt});
  w.content.displayTopology = topology;
  s.workspaces.push_back(w);
  auto list = Snapshot::configurations(s);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].values, (AnalyticsProperties{{"window_count_bucket", "2_4"},
                                                 {"display_count", 1},
                                                 {"launch_missing_apps", true},
                                                 {"non_member_policy", "hide_previous_workspace"},
                                                 {"triggers", Value::strings({"display_configuration", "login", "window_opens"})}}));
}

TEST_F(ConfigurationsTest, RecapturingTheSameWorkspaceKeepsItsFingerprint) {
  auto s = shipped();
  auto w = workspace(2);
  DisplayTopology topology;
  topology.displays.push_back({platform::Rect(0, 0, 1440, 900), true, std::string("D-1"), std::string("Built-in"), std::nullopt});
  w.content.displayTopology = topology;
  s.workspaces.push_back(w);
  std::string original = Snapshot::configurations(s)[0].fingerprint;

  auto recaptured = s;
  auto& content = recaptured.workspaces[0].content;
  for (auto& sl : content.slots) {
    sl.id = UUID::random();
    sl.isFullScreen = true;
    // For "contains" the pattern stands in for the snapshot: the same text either way.
    sl.windowSelector.titlePattern = sl.windowSelector.titleSnapshot;
    sl.windowSelector.titleSnapshot.reset();
  }
  content.displayTopology->displays[0].name = "Colour LCD";
  EXPECT_EQ(Snapshot::configurations(recaptured)[0].fingerprint, original);

  auto moved = s;
  moved.workspaces[0].content.slots[0].frameFraction.x += 0.01;
  auto movedList = Snapshot::configurations(moved);
  EXPECT_NE(movedList[0].fingerprint, original);
  EXPECT_EQ(movedList[0].values, Snapshot::configurations(s)[0].values) << "only the fingerprint moves";
}

TEST_F(ConfigurationsTest, TheListIsSortedByKey) {
  auto s = shipped();
  s.shortcutBindings.erase(ActionID("layout.place.preset.leftHalf"));
  s.workspaces.push_back(workspace(1));
  s.paletteConfig.customRelativeY = 0.25;
  s.customLayouts[ActionID("layout.place.custom.X")] = {"Wide", GridRect(0, 0, 6, 12), 0, 0};
  s.cycles[ActionID("layout.cycle.5B0F")] = {"Mine", {ActionID("layout.place.preset.leftHalf")}, false, 20};
  s.gestureMappings["swipeDown"][0] = ActionID("core.window.minimize");
  auto list = Snapshot::configurations(s);
  EXPECT_EQ(keys(list), (std::vector<std::string>{"gesture:swipeDown:0", "layout.cycle.5B0F", "layout.place.custom.X", "palette",
                                                  "shortcut:layout.place.preset.leftHalf",
                                                  "workspace.place.6D6F5A2C-0000-4000-8000-000000000001"}));
  EXPECT_EQ(find(list, "palette")->values.at("position_row"), Value(3));
}

TEST_F(ConfigurationsTest, FeatureKeysByRule) {
  auto s = shipped();
  s.customLayouts[ActionID("layout.place.custom.X")] = {"Wide", GridRect(0, 0, 6, 12), 0, 0};
  s.workspaces.push_back(workspace(1));
  s.cycles[ActionID("layout.cycle.5B0F")] = {"Mine", {}, false, 20};
  const std::pair<const char*, const char*> cases[] = {
      {"layout.place.custom.X", "custom_layout"},
      {"layout.place.custom.Gone", "unknown"},
      {"workspace.place.6D6F5A2C-0000-4000-8000-000000000001", "workspace_restore"},
      {"layout.cycle.5B0F", "custom_cycle"},
      {"__gesture_disabled__", "disabled"},
      {"core.focus.nextInStack", "focus_next_in_stack"},
      {"layout.place.inline.0.0.6.12", "unknown"},
      {"switcher.allWindows", "unknown"},
  };
  for (const auto& [id, key] : cases) EXPECT_EQ(Snapshot::featureKey(ActionID(id), s), key) << id;
  EXPECT_EQ(Snapshot::featureKey(BuiltinCycle::all().front().actionID(), s), "cycle");
  // The live registry decides for ids the snapshot does not know.
  AnalyticsLibraryGraph::Scoped graph([] { return true; }, [](const ActionID& id) { return id.rawValue() != "core.quick.hide"; });
  EXPECT_EQ(Snapshot::featureKey(ActionID("core.quick.hide"), s), "unknown");
  EXPECT_EQ(Snapshot::featureKey(ActionID("core.quick.minimizeAll"), s), "minimize_all");
}

TEST(AnalyticsConfigurationHelpers, GridPositionsAndModifierNames) {
  const std::pair<double, std::int64_t> positions[] = {{-0.1, 0}, {0.04, 0}, {0.05, 1}, {0.5, 6}, {1.0, 12},
                                                       {1.5, 12}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& [in, out] : positions) EXPECT_EQ(Snapshot::gridPosition(in), out) << in;
  EXPECT_EQ(Snapshot::modifierNames(0x1E0000 | 0x800000 | 0x10000),
            (std::vector<std::string>{"control", "option", "shift", "command", "function"}));
  EXPECT_TRUE(Snapshot::modifierNames(0x10000).empty());
}

}  // namespace
}  // namespace quillmere
