// The action vocabulary: ids, families, required features, titles, presets and their coding, move
// positions, and the lookup of every fixed id.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"
#include "kit/execution/Action.h"
#include "kit/execution/ActionLookup.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;

TEST(ActionID, FormatterCoversEveryFamily) {
  struct Case {
    Action action;
    const char* id;
  };
  const Case cases[] = {
      {PresetLayout::leftHalf, "layout.place.preset.leftHalf"},
      {PlacementSpec(CustomPlacement{"6F9A", "Mine", GridRect(0, 0, 6, 12)}), "layout.place.custom.6F9A"},
      {PlacementSpec::inlineGrid(GridRect(0, 0, 6, 12)), "layout.place.inline.0.0.6.12"},
      {PlacementSpec::inlineGrid(GridRect(-1, 0, 6, 12)), "layout.place.inline.-1.0.6.12"},
      {LayoutAction(ResizeAction::smallerHeight), "layout.resize.step.smallerHeight"},
      {LayoutAction(MoveAction(MovePosition::bottomLeft)), "layout.move.position.bottomLeft"},
      {LayoutAction(MoveAction(NudgeDirection::up)), "layout.move.nudge.up"},
      {LayoutAction(MoveAction::macOSCenter()), "layout.move.macOSCenter"},
      {WindowControlAction::fullScreen, "core.fullscreen.entireScreen"},
      {WindowControlAction::closeWindow, "core.window.closeWindow"},
      {ScreenAction::topRight, "core.screen.topRight"},
      {RestoreAction::initialFrame, "core.restore.initialFrame"},
      {FocusAction::nextInStack, "core.focus.nextInStack"},
      {QuickAction::minimizeOthers, "core.quick.minimizeOthers"},
      {WorkspaceAction{"AB-12", {}}, "workspace.place.AB-12"},
      {CycleAction{"left-right", "Anything"}, "layout.cycle.left-right"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.action.actionID().rawValue(), c.id);
}

// The two lists are parallel: the id at index i must be the one that the action at index i formats
// to. Adding a fixed action therefore means adding it at the same position in both and raising the
// count.
TEST(ActionID, FixedIdsAreThe108AndEachLooksUpToItsAction) {
  const auto& ids = fixedActionIDs();
  // Both sizes are asserted rather than expected, because the loop uses one index for both lists
  // and a shorter actions list would be read past its end.
  ASSERT_EQ(ids.size(), 108u);
  const auto& actions = ActionLookup::fixedActions();
  ASSERT_EQ(actions.size(), 108u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(actions[i].actionID(), ids[i]);
    auto found = ActionLookup::fixedAction(ids[i]);
    // Stops the test before the next line dereferences an empty result.
    ASSERT_TRUE(found) << ids[i].rawValue();
    EXPECT_EQ(*found, actions[i]);
  }
  // A well-formed inline id is still not fixed, since its numbers vary. The second lookup differs
  // from a fixed id by one capital letter, so matching is case-sensitive.
  EXPECT_FALSE(ActionLookup::fixedAction(ActionID("layout.place.inline.0.0.6.12")));
  EXPECT_FALSE(ActionLookup::fixedAction(ActionID("layout.place.preset.LeftHalf")));
}

// An empty feature means that the action needs none. "core.quick.quitApp" has a feature of its
// own, yet "core.quick.quitAppNow" falls through to extendedActions, so that id is matched whole
// and not as a prefix. An id that matches neither a family nor the basic set, even an empty one,
// also ends at extendedActions.
TEST(ActionID, RequiredFeatureByFamilyThenBasicSet) {
  struct Case {
    const char* id;
    std::optional<Feature> feature;
  };
  const Case cases[] = {
      {"layout.place.preset.leftHalf", std::nullopt},
      {"layout.place.preset.almostMaximize", Feature::extendedActions},
      {"core.quick.quitApp", Feature::quitApp},
      {"core.quick.quitAppNow", Feature::extendedActions},
      {"layout.cycle.", Feature::cycle},
      {"", Feature::extendedActions},
      {"core.focus.left", Feature::directionalFocus},
      {"workspace.place.X", Feature::workspaces},
      {"layout.place.custom.X", Feature::customLayouts},
      {"layout.resize.step.larger", Feature::extendedActions},
      {"core.screen.bottomLeft", std::nullopt},
      {"core.quick.minimizeAll", Feature::extendedActions},
  };
  for (const auto& c : cases) {
    auto feature = ActionID(c.id).requiredFeature();
    // Presence is compared first so that a missing feature is reported; the ordinals are read only
    // when both sides hold a value.
    EXPECT_EQ(feature.has_value(), c.feature.has_value()) << c.id;
    if (feature && c.feature) {
      EXPECT_EQ(feature->ordinal(), c.feature->ordinal()) << c.id;
    }
  }
  EXPECT_EQ(ActionID::basicActionIDs().size(), 38u);
  // Keeps the ungated set apart from these families. An id under "core.focus." or "workspace.",
  // for example, is expected above to need a feature, so listing it as basic would contradict
  // that.
  for (const ActionID& id : ActionID::basicActionIDs()) {
    for (const char* family : {"core.focus.", "layout.move.nudge.", "layout.resize.", "layout.place.inline.",
                               "layout.place.custom.", "workspace.", "layout.cycle."}) {
      EXPECT_FALSE(id.hasPrefix(family)) << id.rawValue();
    }
  }
}

// The id is the JSON string itself, not an object with a field, which is why the dumped text
// includes the quotes.
TEST(ActionID, CodesAsBareJSONString) {
  nlohmann::json j = ActionID("layout.move.macOSCenter");
  EXPECT_EQ(j.dump(), "\"layout.move.macOSCenter\"");
  EXPECT_EQ(nlohmann::json::parse("\"layout.move.macOSCenter\"").get<ActionID>().rawValue(), "layout.move.macOSCenter");
}

// localizedTitle asks a callback for each text, passing a key and an English fallback. Returning
// the fallback every time exposes the built-in titles. The cycle shows its own title and not its
// id "x".
TEST(ActionTitles, EnglishDefaults) {
  auto english = [](std::string_view, std::string_view fallback) { return std::string(fallback); };
  EXPECT_EQ(Action(ScreenAction::topRight).localizedTitle(english), "Top Right Display");
  EXPECT_EQ(Action(RestoreAction::initialFrame).localizedTitle(english), "Restore");
  EXPECT_EQ(Action(PresetLayout::midCenterNinth).localizedTitle(english), "Mid Center Ninth");
  EXPECT_EQ(Action(FocusAction::nextInStack).localizedTitle(english), "Focus Next in Stack");
  EXPECT_EQ(Action(LayoutAction(MoveAction::macOSCenter())).localizedTitle(english), "macOS Center");
  EXPECT_EQ(Action(CycleAction{"x", "My Cycle"}).localizedTitle(english), "My Cycle");
  EXPECT_EQ(Action::nudgeTitle(NudgeDirection::left), "Nudge Left");
  // A translated direction is data in the template, never read as a format.
  auto translated = [](std::string_view key, std::string_view fallback) {
    // Only the direction word is replaced; the surrounding template stays English, giving "%@ 100%
    // Display". A second formatting pass over the result would take the inserted "%@" for a
    // placeholder.
    if (key == "screen.direction.left") return std::string("%@ 100%");
    return std::string(fallback);
  };
  EXPECT_EQ(Action(ScreenAction::left).localizedTitle(translated), "%@ 100% Display");
}

// The placement's name is returned as it stands. The counter is captured by reference, so a single
// lookup would show up in it.
TEST(ActionTitles, CustomPlacementAsksNothing) {
  int calls = 0;
  auto counting = [&](std::string_view, std::string_view fallback) {
    ++calls;
    return std::string(fallback);
  };
  EXPECT_EQ(Action(PlacementSpec(CustomPlacement{"1", "Left Strip", GridRect(0, 0, 2, 12)})).localizedTitle(counting),
            "Left Strip");
  EXPECT_EQ(calls, 0);
}

TEST(PresetLayout, TableValues) {
  EXPECT_EQ(PresetLayout::allCases().size(), 64u);
  EXPECT_EQ(PresetLayout::fromRawValue("leftHalf"), PresetLayout(PresetLayout::leftHalf));
  EXPECT_FALSE(PresetLayout::fromRawValue("LeftHalf"));
  EXPECT_FALSE(PresetLayout::fromRawValue("left-half"));
  // Unit rectangles are fractions of the container: a start of 1/6 plus a width of 2/3 leaves 1/6
  // free on the right.
  EXPECT_EQ(PresetLayout(PresetLayout::centerTwoThirds).unitRect(), NormalizedRect(1.0 / 6, 0, 2.0 / 3, 1));
  EXPECT_EQ(PresetLayout(PresetLayout::verticalCenterHalf).unitRect(), NormalizedRect(0, 0.25, 1, 0.5));
  // These presets have no fixed rectangle, so callers of unitRect must handle an empty result.
  for (auto open : {PresetLayout::center, PresetLayout::maximizeHeight, PresetLayout::maximizeWidth,
                    PresetLayout::fillAvailableSpace}) {
    EXPECT_FALSE(PresetLayout(open).unitRect());
  }
  // Keys cannot be built from the raw value: topLeftQuarter drops "Quarter", while leftThird keeps
  // its full name.
  EXPECT_EQ(PresetLayout(PresetLayout::topLeftQuarter).localizationKey(), "layout.topLeft");
  EXPECT_EQ(PresetLayout(PresetLayout::leftThird).localizationKey(), "layout.leftThird");
  EXPECT_EQ(PresetLayout(PresetLayout::fill).defaultTitle(), "Fill");
  for (PresetLayout p : PresetLayout::allCases()) {
    EXPECT_EQ(PresetLayout::fromRawValue(p.rawValue()), p);
    if (auto u = p.unitRect()) {
      EXPECT_GE(u->x, 0);
      // Thirds and sixths are not exact in binary, so a sum may pass 1 by a rounding error; the
      // tolerance allows just that.
      EXPECT_LE(u->x + u->width, 1 + 1e-12) << p.rawValue();
      EXPECT_LE(u->y + u->height, 1 + 1e-12) << p.rawValue();
    }
  }
}

TEST(PlacementSpec, CodingRoundTripsAndRejectsOtherShapes) {
  const PlacementSpec specs[] = {PlacementSpec(PresetLayout::leftHalf),
                                 PlacementSpec(CustomPlacement{"ID", "Name", GridRect(1, 2, 3, 4)}),
                                 PlacementSpec::inlineGrid(GridRect(0, 0, 6, 12))};
  // The encoded form is an object with one key naming the case, and the payload sits under "_0".
  for (const auto& spec : specs) EXPECT_EQ(PlacementSpec::decode(spec.encode()), spec);
  EXPECT_EQ(PlacementSpec(PresetLayout::leftHalf).encode().dump(), R"({"preset":{"_0":"leftHalf"}})");

  // Two recognised keys and none at all are the same error, with the same message.
  for (const char* text : {R"({"preset":{"_0":"leftHalf"},"inline":{"_0":{"x":0,"y":0,"width":1,"height":1}}})", "{}"}) {
    try {
      PlacementSpec::decode(nlohmann::json::parse(text));
      // Reached only when decode returns instead of throwing. It records the failure and lets the
      // loop go on to the next text.
      ADD_FAILURE() << text;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.");
    }
  }
  // Unrecognised keys are not counted, so "note" does not make this a two-key object.
  EXPECT_EQ(PlacementSpec::decode(nlohmann::json::parse(R"({"preset":{"_0":"leftHalf"},"note":1})")),
            PlacementSpec(PresetLayout::leftHalf));
  // One recognised key is not enough: an unknown preset name or a payload without "_0" also
  // throws.
  EXPECT_THROW(PlacementSpec::decode(nlohmann::json::parse(R"({"preset":{"_0":"sideways"}})")), DecodingError);
  EXPECT_THROW(PlacementSpec::decode(nlohmann::json::parse(R"({"custom":{"id":"x","gridRect":{}}})")), DecodingError);
}

TEST(MovePosition, OriginsInsideTheContainer) {
  const Rect c{0, 25, 1440, 875};
  // The container starts at y 25. Top right gives x = 1440 - 400 = 1040 and y = 25; bottom gives x
  // = (1440 - 400) / 2 = 520 and y = 25 + 875 - 300 = 600.
  EXPECT_EQ(MovePosition(MovePosition::topRight).origin({400, 300}, c, {7, 7}), (Point{1040, 25}));
  EXPECT_EQ(MovePosition(MovePosition::bottom).origin({400, 300}, c, {7, 7}), (Point{520, 600}));
  for (MovePosition m : MovePosition::allCases) {
    // A window 1600 wide overhangs the 1440 container. Plain arithmetic would give -160 for right
    // positions and -80 for centred ones, but every position pins x to the container's left edge.
    EXPECT_EQ(m.origin({1600, 300}, c, {7, 7}).x, 0) << m.rawValue();
  }
  // With a container of zero width there is nothing to align to, so the third argument comes back
  // unchanged.
  EXPECT_EQ(MovePosition(MovePosition::center).origin({400, 300}, Rect{0, 0, 0, 100}, {7, 9}), (Point{7, 9}));
  // The two fractions are clamped to 0 through 1 before scaling: 1.5 becomes the full 1440 and
  // -0.2 becomes a height of 0.
  EXPECT_EQ(MovePosition(MovePosition::top).frame(1.5, -0.2, c), (Rect{0, 25, 1440, 0}));
  EXPECT_FALSE(MovePosition::fromRawValue("Center"));
  EXPECT_EQ(MovePosition::fromRawValue("center"), MovePosition(MovePosition::center));
}

// Sharing the "layout.cycle." prefix is not enough; an id outside the built-in set gives no name.
TEST(BuiltinCycle, LocalizedNameOnlyForBuiltins) {
  EXPECT_EQ(BuiltinCycle::localizedName("layout.cycle.left-right"), "Cycle Left to Right");
  EXPECT_FALSE(BuiltinCycle::localizedName("layout.cycle.6A1F0E0B-0000-4000-8000-000000000000"));
}

// Equality is stricter than the id: the cycles titled "x" and "y" share the id "a" and still
// differ, as do placements that differ only in grid width.
TEST(Action, EqualityComparesPayloads) {
  EXPECT_EQ(Action(CycleAction{"a", "x"}), Action(CycleAction{"a", "x"}));
  EXPECT_NE(Action(CycleAction{"a", "x"}), Action(CycleAction{"a", "y"}));
  EXPECT_NE(Action(PlacementSpec(CustomPlacement{"1", "n", GridRect(0, 0, 1, 1)})),
            Action(PlacementSpec(CustomPlacement{"1", "n", GridRect(0, 0, 2, 1)})));
  WorkspaceContent content;
  content.autoApplyOnTopologyMatch = true;
  EXPECT_NE(Action(WorkspaceAction{"w", content}), Action(WorkspaceAction{"w", {}}));
  // Only equal actions are required to hash alike. Unequal ones may collide, so nothing is
  // asserted about them.
  EXPECT_EQ(std::hash<Action>()(Action(PresetLayout::fill)), std::hash<Action>()(Action(PresetLayout::fill)));
}

}  // namespace
}  // namespace quillmere
