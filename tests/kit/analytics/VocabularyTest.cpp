/*
 * Pins the exact words and value types that analytics reports for events, permissions, trigger
 * sources, actions and gestures. Most tests walk a table or a full list of cases through a
 * conversion and compare the result with literal text, so a changed spelling fails here. Names
 * that must not collide are gathered in a set whose size is then checked. The tests share no
 * fixture or state and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/services/ExecutionAvailability.h"
#include "kit/analytics/ActionAnalytics.h"
#include "kit/vocabulary/AnalyticsActionNames.h"
#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {
namespace {

using Value = AnalyticsPropertyValue;

// Each capital starts a new word, even inside a run, so "ABC" becomes "a_b_c"; a capital in first
// place gets no leading underscore.
TEST(AnalyticsVocabulary, SnakeCaseSeparatesEveryCapital) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"left", "left"},
      {"Left", "left"},
      {"topLeft", "top_left"},
      {"nextInStack", "next_in_stack"},
      {"centerSixtyPercent", "center_sixty_percent"},
      {"macOSCenter", "mac_o_s_center"},
      {"ABC", "a_b_c"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(snakeCased(in), out) << in;
}

TEST(AnalyticsVocabulary, EventNamesRoundTripExactly) {
  // Two events with the same text would collapse into one entry and miss the count below.
  std::set<std::string> seen;
  for (auto name : AnalyticsEventName::allCases) {
    std::string raw(AnalyticsEventName(name).rawValue());
    seen.insert(raw);
    ASSERT_TRUE(AnalyticsEventName::fromRawValue(raw));
    EXPECT_EQ(*AnalyticsEventName::fromRawValue(raw), name);
  }
  EXPECT_EQ(seen.size(), 12u);
  EXPECT_EQ(AnalyticsEventName(AnalyticsEventName::customizationChanged).rawValue(), "customization_changed");
  // Lookup is exact: neither a different case nor a trailing space is forgiven.
  EXPECT_FALSE(AnalyticsEventName::fromRawValue("App_Started"));
  EXPECT_FALSE(AnalyticsEventName::fromRawValue("app_started "));
}

TEST(AnalyticsVocabulary, PropertyValuesDecodeByKindInOrder) {
  // An empty expected value means that decoding must refuse the input.
  struct Case {
    const char* json;
    std::optional<Value> expected;
  };
  // The smallest 64-bit integer is accepted, while one above the largest is refused instead of
  // wrapping. Fractions, nulls and objects are refused too, and one bad element rejects its whole
  // array.
  const Case cases[] = {
      {"true", Value(true)},
      {"1", Value(std::int64_t{1})},
      {"\"1\"", Value("1")},
      {"[1, \"a\", false]", Value(Value::Array{Value(1), Value("a"), Value(false)})},
      {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
      {"9223372036854775808", std::nullopt},
      {"1.5", std::nullopt},
      {"null", std::nullopt},
      {"{\"a\": 1}", std::nullopt},
      {"[1, null]", std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = Value::fromJSON(nlohmann::json::parse(c.json));
    EXPECT_EQ(decoded, c.expected) << c.json;
    if (decoded) {
      // Encoding must give back the same kind, so true does not return as 1.
      EXPECT_EQ(decoded->toJSON(), nlohmann::json::parse(c.json)) << c.json;
    }
  }
  // Equality includes the kind. Without that, the table above could pass with a value decoded as
  // the wrong type.
  EXPECT_NE(Value(1), Value(true));
  EXPECT_NE(Value("1"), Value(1));
}

TEST(AnalyticsVocabulary, PermissionStatusWords) {
  EXPECT_EQ(AnalyticsPermissionStatus::fromRawValue("granted_pending_relaunch"),
            std::optional<AnalyticsPermissionStatus>(AnalyticsPermissionStatus::grantedPendingRelaunch));
  EXPECT_FALSE(AnalyticsPermissionStatus::fromRawValue("Granted"));
  EXPECT_EQ(analyticsName(PermissionCapability::screenRecording), "screen_recording");
  EXPECT_EQ(analyticsName(PermissionCapability::accessibility), "accessibility");
}

TEST(AnalyticsVocabulary, TriggerSourcesCountAsDirectUnlessAutomaticLinkOrUnknown) {
  for (auto source : TriggerSource::allCases) {
    TriggerSource s(source);
    // These four sources are the full list of exceptions. A source added to allCases is expected
    // to count as direct until it is named here.
    bool indirect = source == TriggerSource::displayTopologyChange || source == TriggerSource::workspaceAutomation ||
                    source == TriggerSource::externalURL || source == TriggerSource::unknown;
    EXPECT_EQ(isDirectUserAction(s), !indirect) << s.rawValue();
  }
}

TEST(AnalyticsActionNames, PresetNamesAreDistinctSnakeCase) {
  // A set again, so two presets that share a word would bring the count below 64.
  std::set<std::string> names;
  for (const auto& preset : presetLayoutNames()) {
    auto name = AnalyticsAction(ActionID(std::string(ActionID::presetPrefix) + preset)).analyticsName();
    ASSERT_TRUE(name) << preset;
    names.insert(*name);
  }
  EXPECT_EQ(names.size(), 64u);
  EXPECT_EQ(presetAnalyticsName("leftHalf"), "left_half");
  EXPECT_EQ(presetAnalyticsName("midCenterNinth"), "mid_center_ninth");
  // An unknown preset gives no name; it is not simply turned into snake case.
  EXPECT_FALSE(presetAnalyticsName("leftHalves"));
}

TEST(AnalyticsActionNames, EveryFamilyHasItsWord) {
  // Custom, inline and workspace ids map to one word per family whatever their suffix, so the
  // user's own identifier stays out of the name. Some words do not follow the snake case rule:
  // macOSCenter gives "macos_center", not "mac_o_s_center", and hide gives "hide_app". An id with
  // an unknown family or ending has no name.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"layout.place.preset.fill", "fill"},
      {"layout.place.preset.topLeftQuarter", "top_left_quarter"},
      {"layout.place.custom.6F1C", "custom_layout"},
      {"layout.place.inline.0.0.6.12", "inline_layout"},
      {"layout.resize.step.larger", "resize_larger"},
      {"layout.resize.step.smaller", "resize_smaller"},
      {"layout.resize.step.scaleUp", "scale_up"},
      {"layout.resize.step.smallerHeight", "smaller_height"},
      {"layout.move.position.bottomRight", "move_bottom_right"},
      {"layout.move.position.center", "move_center"},
      {"layout.move.nudge.up", "nudge_up"},
      {"layout.move.macOSCenter", "macos_center"},
      {"core.fullscreen.entireScreen", "fullscreen"},
      {"core.window.minimize", "minimize"},
      {"core.window.closeWindow", "close_window"},
      {"core.screen.topLeft", "screen_top_left"},
      {"core.restore.undo", "undo"},
      {"core.restore.initialFrame", "restore_initial_frame"},
      {"core.focus.nextInStack", "focus_next_in_stack"},
      {"core.quick.hide", "hide_app"},
      {"core.quick.minimizeOthers", "minimize_others"},
      {"core.quick.minimizeAll", "minimize_all"},
      {"core.quick.quitApp", "quit_app"},
      {"workspace.place.9B2E", "workspace_restore"},
      {"layout.cycle.my-own", "custom_cycle"},
      {"layout.place.preset.nope", std::nullopt},
      {"core.focus.sideways", std::nullopt},
      {"something.else", std::nullopt},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(AnalyticsAction(ActionID(id)).analyticsName(), name) << id;
  // Built-in cycles all report "cycle", unlike the "custom_cycle" expected for layout.cycle.my-own
  // above.
  for (const auto& cycle : BuiltinCycle::all())
    EXPECT_EQ(AnalyticsAction(cycle.actionID()).analyticsName(), "cycle") << cycle.slug;
  // Every fixed id has a word.
  for (const auto& id : fixedActionIDs()) EXPECT_TRUE(AnalyticsAction(id).analyticsName()) << id.rawValue();
}

TEST(AnalyticsActionNames, GridDetailsOnlyForGridPlacements) {
  // A custom id holds no rectangle, so it has to be passed in beside the id.
  AnalyticsAction custom(ActionID("layout.place.custom.A1"), GridRect(0, 6, 6, 6));
  EXPECT_EQ(custom.analyticsProperties(),
            (AnalyticsProperties{{"grid_x", 0}, {"grid_y", 6}, {"grid_width", 6}, {"grid_height", 6}}));
  EXPECT_TRUE(custom.analyticsProperties().at("grid_x").integer());
  // An inline id spells its rectangle out, negative numbers included.
  EXPECT_EQ(AnalyticsAction(ActionID("layout.place.inline.-1.0.6.12")).analyticsProperties(),
            (AnalyticsProperties{{"grid_x", -1}, {"grid_y", 0}, {"grid_width", 6}, {"grid_height", 12}}));
  // Three numbers, or a fourth with trailing text, make the whole rectangle unreadable, and then
  // no grid property is reported at all.
  EXPECT_TRUE(AnalyticsAction(ActionID("layout.place.inline.1.2.3")).analyticsProperties().empty());
  EXPECT_TRUE(AnalyticsAction(ActionID("layout.place.inline.1.2.3.4x")).analyticsProperties().empty());
  // A preset reports no grid even when a rectangle is supplied.
  EXPECT_TRUE(AnalyticsAction(ActionID("layout.place.preset.leftHalf"), GridRect(0, 0, 6, 12)).analyticsProperties().empty());
}

// Starts from executable actions rather than from id text, so it also covers the step that builds
// the id and takes the rectangle out of the placement.
TEST(AnalyticsActionNames, ExecutableActionsCarryTheirGridRectangle) {
  Action custom(PlacementSpec(CustomPlacement{"7C1D", "Wide", GridRect(0, 6, 6, 6)}));
  auto a = analyticsAction(custom);
  // The id ends in the placement's identifier, 7C1D; its title "Wide" appears in neither the id
  // nor the name.
  EXPECT_EQ(a.id.rawValue(), "layout.place.custom.7C1D");
  EXPECT_EQ(a.analyticsName(), "custom_layout");
  EXPECT_EQ(a.analyticsProperties().at("grid_height"), Value(6));
  auto inlined = analyticsAction(Action(PlacementSpec::inlineGrid(GridRect(3, 0, 6, 12))));
  EXPECT_EQ(inlined.analyticsName(), "inline_layout");
  // The 3 is the x of the rectangle passed in, GridRect(3, 0, 6, 12).
  EXPECT_EQ(inlined.analyticsProperties().at("grid_x"), Value(3));
  EXPECT_EQ(analyticsAction(Action(ScreenAction(ScreenAction::bottomLeft))).analyticsName(), "screen_bottom_left");
  EXPECT_EQ(analyticsAction(Action(LayoutAction(MoveAction::macOSCenter()))).analyticsName(), "macos_center");
  EXPECT_EQ(analyticsAction(Action(QuickAction(QuickAction::hide))).analyticsName(), "hide_app");
}

// The expected words follow the enumerators by the snake case rule, so rotateCounterClockwise
// gives three words. Renaming an enumerator would therefore change what is reported.
TEST(AnalyticsActionNames, GestureNamesUseCaseNamesNotStoredNames) {
  EXPECT_EQ(analyticsName(GestureType::swipeTopLeft), "swipe_top_left");
  EXPECT_EQ(analyticsName(GestureType::magnifyOutSecondStage), "magnify_out_second_stage");
  EXPECT_EQ(analyticsName(GestureType::magnifyInSecondStage), "magnify_in_second_stage");
  EXPECT_EQ(analyticsName(GestureType::rotateCounterClockwise), "rotate_counter_clockwise");
  EXPECT_EQ(analyticsName(GestureType::forceClick), "force_click");
}

}  // namespace
}  // namespace quillmere
