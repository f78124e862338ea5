/*
 * Checks what an executed action reports about itself: its trigger, its outcome, and the ids of
 * the configurations behind the action, its binding and its cycle. A test edits the library
 * snapshot, turns it into a configuration list with relist(), asks ProductAnalytics for an
 * execution context, records the action with it and reads the last captured event. The analytics
 * see the list through a callback of the fixture, so an edit to the snapshot has no effect until
 * relist() runs. The context is made first because the event takes its ids from it.
 */
#include <gtest/gtest.h>

#include "AnalyticsTestSupport.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/DefaultShortcuts.h"

namespace quillmere {
namespace {

using analytics_testing::property;
using analytics_testing::RecorderFixture;
using Value = AnalyticsPropertyValue;

// Each test starts from the default shortcuts and one custom layout, and adds whatever else it
// needs to the snapshot.
class ActionEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings()) library.shortcutBindings[id] = shortcut;
    // The rectangle is x 0, y 6, width 6, height 6; the grid properties of the events are checked
    // against these numbers.
    library.customLayouts[customID] = {"Wide", GridRect(0, 6, 6, 6), 0, 0};
    fixture.library = AnalyticsCustomizationSnapshot::configurations(library);
  }
  void relist() { fixture.library = AnalyticsCustomizationSnapshot::configurations(library); }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  const ActionID customID{"layout.place.custom.7C1D"};
  LibraryRuntimeSnapshot library;
  // Must stay declared before analytics: the callbacks handed over in dependencies() hold its
  // address, so it has to be built first and destroyed last.
  RecorderFixture fixture;
  ProductAnalytics analytics{fixture.dependencies(nullptr)};
};

TEST_F(ActionEventsTest, APresetFromItsDefaultShortcut) {
  AnalyticsAction preset(ActionID("layout.place.preset.leftHalf"));
  auto context = analytics.executionContext(preset, TriggerSource::keyboard);
  EXPECT_EQ(context.featureKey, "left_half");
  EXPECT_FALSE(context.actionConfiguration);
  EXPECT_FALSE(context.bindingConfiguration) << "the default shortcut is no customisation";
  analytics.recordActionExecuted("success", context);
  // Refers into the event vector, which may reallocate on the next recording, so it is read before
  // anything else is recorded.
  const auto& e = fixture.last();
  EXPECT_EQ(e.name, AnalyticsEventName::actionExecuted);
  EXPECT_EQ(*property(e, "trigger_source"), Value("keyboard"));
  EXPECT_EQ(*property(e, "is_automatic"), Value(false));
  EXPECT_EQ(*property(e, "is_direct_user_action"), Value(true));
  EXPECT_EQ(*property(e, "outcome"), Value("success"));
  // property() gives null for a missing key, so this asks that a preset sends no grid property at
  // all, not an empty one.
  EXPECT_FALSE(property(e, "grid_x"));
  EXPECT_TRUE(property(e, "launch_id")) << "common properties underneath";

  // A rebound shortcut is a binding configuration, found under "shortcut:" + the id.
  library.shortcutBindings[preset.id] = KeyboardShortcut{0, 0x100000};
  relist();
  // With no defaults to load from, a second instance starts without the versions of the first and
  // meets the rebound shortcut as new.
  ProductAnalytics fresh(fixture.dependencies(nullptr));
  auto rebound = fresh.executionContext(preset, TriggerSource::keyboard);
  ASSERT_TRUE(rebound.bindingConfiguration);
  EXPECT_EQ(rebound.bindingConfiguration->role, AnalyticsConfigurationRole::binding);
  EXPECT_EQ(rebound.bindingConfiguration->origin, "existing");
  fresh.recordActionExecuted("success", rebound);
  EXPECT_EQ(*property(fixture.last(), "binding_config_id"), Value(rebound.bindingConfiguration->id));
  EXPECT_EQ(*property(fixture.last(), "binding_config_origin"), Value("existing"));
}

TEST_F(ActionEventsTest, APaletteDropOfACustomLayout) {
  // Puts the layout in the palette, which gives the palette trigger a binding to refer to beside
  // the layout's own configuration.
  library.paletteConfig.orderedActionIDs = {customID};
  relist();
  auto context = analytics.executionContext(AnalyticsAction(customID, GridRect(0, 6, 6, 6)), TriggerSource::palette);
  ASSERT_TRUE(context.actionConfiguration);
  ASSERT_TRUE(context.bindingConfiguration);
  EXPECT_EQ(context.actionConfiguration->role, AnalyticsConfigurationRole::action);
  analytics.recordActionExecuted("partial", context);
  const auto& e = fixture.last();
  EXPECT_EQ(*property(e, "feature_key"), Value("custom_layout"));
  EXPECT_EQ(*property(e, "grid_x"), Value(0));
  EXPECT_EQ(*property(e, "grid_y"), Value(6));
  EXPECT_EQ(*property(e, "grid_width"), Value(6));
  EXPECT_EQ(*property(e, "grid_height"), Value(6));
  EXPECT_EQ(*property(e, "action_config_id"), Value(context.actionConfiguration->id));
  EXPECT_EQ(*property(e, "action_config_origin"), Value("existing"));
  EXPECT_EQ(*property(e, "binding_config_id"), Value(context.bindingConfiguration->id));
  // The same configuration keeps its id until it changes.
  EXPECT_EQ(analytics.configurationReference(customID.rawValue())->id, context.actionConfiguration->id);
}

TEST_F(ActionEventsTest, ACycleResolvedToACustomMember) {
  const auto& builtin = BuiltinCycle::all().front();
  // Replaces the members of a built-in cycle but keeps its id. The cycle then has a configuration
  // of its own to report.
  library.cycles[builtin.actionID()] = {builtin.name, {customID, ActionID("layout.place.preset.fill")}, true, 0};
  relist();
  auto context = analytics.executionContext(AnalyticsAction(builtin.actionID()), TriggerSource::trackpadGesture,
                                            "gesture:swipeLeft:0");
  EXPECT_EQ(context.featureKey, "cycle") << "built-in by id, even with edited members";
  ASSERT_TRUE(context.cycleConfiguration);
  EXPECT_FALSE(context.actionConfiguration);
  // The gesture and its level are filled in by the caller, and have to survive the step to the
  // member, because the event is recorded from the member's context.
  context.gesture = "swipe_left";
  context.gestureLevel = 0;

  // The member's context keeps the feature key and configuration of the cycle and adds what the
  // cycle resolved to, so one event names both.
  auto member = analytics.contextForCycleMember(context, AnalyticsAction(customID, GridRect(0, 6, 6, 6)));
  EXPECT_EQ(member.resolvedFeatureKey, std::optional<std::string>("custom_layout"));
  EXPECT_EQ(member.featureKey, "cycle");
  EXPECT_EQ(member.cycleConfiguration, context.cycleConfiguration);
  ASSERT_TRUE(member.actionConfiguration);
  analytics.recordActionExecuted("success", member);
  const auto& e = fixture.last();
  EXPECT_EQ(*property(e, "resolved_feature_key"), Value("custom_layout"));
  EXPECT_EQ(*property(e, "cycle_config_id"), Value(context.cycleConfiguration->id));
  EXPECT_EQ(*property(e, "action_config_id"), Value(member.actionConfiguration->id));
  EXPECT_EQ(*property(e, "gesture"), Value("swipe_left"));
  EXPECT_EQ(*property(e, "level"), Value(0));
  EXPECT_EQ(*property(e, "grid_height"), Value(6));

  // Made from the same cycle context as the custom member. Empty details show that the grid
  // rectangle of the first member was not left behind in it.
  auto preset = analytics.contextForCycleMember(context, AnalyticsAction(ActionID("layout.place.preset.fill")));
  EXPECT_FALSE(preset.actionConfiguration);
  EXPECT_TRUE(preset.details.empty());
  EXPECT_EQ(AnalyticsAction(ActionID("layout.cycle.B44F")).analyticsName(), "custom_cycle");
}

TEST_F(ActionEventsTest, RefusalReasonsOnlyWithTheRefusedOutcome) {
  auto context = analytics.executionContext(AnalyticsAction(ActionID("core.quick.hide")), TriggerSource::trackpadGesture);
  // A reason planted in the details must not reach the event. With "failed" neither source is
  // reported, with "refused" the argument is, and with "refused" but no argument the property
  // stays absent although the details still hold a text.
  context.details["refusal_reason"] = "from details";
  analytics.recordActionExecuted("failed", context, "own_window");
  EXPECT_FALSE(property(fixture.last(), "refusal_reason"));
  analytics.recordActionExecuted("refused", context, "own_window");
  EXPECT_EQ(*property(fixture.last(), "refusal_reason"), Value("own_window"));
  analytics.recordActionExecuted("refused", context);
  EXPECT_FALSE(property(fixture.last(), "refusal_reason"));
}

TEST_F(ActionEventsTest, AnAutomaticWorkspaceRestore) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = ActionID("workspace.place.0B9A");
  library.workspaces.push_back(w);
  relist();
  auto context = analytics.executionContext(AnalyticsAction(w.actionID), TriggerSource::displayTopologyChange);
  // A display change is not something the user bound, so only the workspace itself has a
  // configuration.
  EXPECT_FALSE(context.bindingConfiguration);
  ASSERT_TRUE(context.actionConfiguration);
  analytics.recordActionExecuted("no_op", context);
  EXPECT_EQ(*property(fixture.last(), "feature_key"), Value("workspace_restore"));
  EXPECT_EQ(*property(fixture.last(), "trigger_source"), Value("display_topology_change"));
  EXPECT_EQ(*property(fixture.last(), "is_automatic"), Value(true));
  EXPECT_EQ(*property(fixture.last(), "is_direct_user_action"), Value(false));

  // A run whose action could not be found is still recorded, under the feature key "unknown".
  auto unknown = ProductAnalytics::unresolvedContext(TriggerSource::externalURL);
  analytics.recordActionExecuted("failed", unknown);
  EXPECT_EQ(*property(fixture.last(), "feature_key"), Value("unknown"));
  EXPECT_EQ(*property(fixture.last(), "is_direct_user_action"), Value(false));
}

TEST_F(ActionEventsTest, WithAnalyticsOffThereAreNoReferencesAndNoEvents) {
  // The switch is read through a callback, so it also works on analytics that already exist.
  fixture.enabled = false;
  auto context = analytics.executionContext(AnalyticsAction(customID, GridRect(0, 6, 6, 6)), TriggerSource::palette);
  EXPECT_FALSE(context.actionConfiguration);
  EXPECT_FALSE(context.bindingConfiguration);
  analytics.recordActionExecuted("success", context);
  EXPECT_TRUE(fixture.events.empty());
  // No version is stored either: asking for a context with analytics off leaves no trace for a
  // later save.
  EXPECT_TRUE(analytics.versions().entries().empty());
}

}  // namespace
}  // namespace quillmere
