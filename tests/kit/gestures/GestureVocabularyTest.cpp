/*
 * Checks how gesture names and modifier levels are read from stored data, chosen from the held
 * keys, edited and bound to actions. Level 0 is the base level, reached with the trigger modifier
 * alone; the later ones ask for one extra modifier on top. The tests build a GestureLevels by hand
 * and compare whole values, so a refused edit shows as an unchanged copy. Default actions also
 * depend on the current window control backend, which is overridden for one block at a time.
 */
#include <gtest/gtest.h>

#include "core/appearance/DecodingError.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/vocabulary/GestureVocabulary.h"

namespace quillmere {
namespace {

using M = GestureTriggerModifier;

// Appends the entries exactly as given, without decode's normalisation, so an expected value can
// be spelled out level by level.
GestureLevels levels(std::initializer_list<std::optional<GestureTriggerModifier>> auxes) {
  GestureLevels l;
  for (const auto& a : auxes) l.levels.push_back(GestureLevelConfig{a});
  return l;
}

TEST(GestureTypeTest, StoredNamesOfTheSecondStages) {
  EXPECT_EQ(GestureType::fromRawValue("pendingMinimize"), GestureType(GestureType::magnifyOutSecondStage));
  EXPECT_EQ(GestureType::fromRawValue("pendingFullscreen"), GestureType(GestureType::magnifyInSecondStage));
  // The enumerator's own spelling is no stored name; only the pending form is read back.
  EXPECT_FALSE(GestureType::fromRawValue("magnifyOutSecondStage"));
  EXPECT_EQ(GestureType(GestureType::magnifyInSecondStage).rawValue(), "pendingFullscreen");
  EXPECT_EQ(GestureType(GestureType::magnifyOut).localizedName(), "Pinch Close");
}

TEST(GestureLevelsTest, Normalisation) {
  // An empty list is padded to two levels, neither with an extra modifier.
  EXPECT_EQ(GestureLevels::decode(nlohmann::json::parse(R"({"levels": []})")), levels({std::nullopt, std::nullopt}));
  auto five = GestureLevels::decode(nlohmann::json::parse(
      R"({"levels": [{"aux": "option"}, {"aux": "control"}, {"aux": "control"}, {"aux": "bogus"}, {"aux": "shift"}]})"));
  // The base level loses its option, the second control is a duplicate and "bogus" is unknown, so
  // all three become empty; the fifth entry is cut off.
  EXPECT_EQ(five, levels({std::nullopt, M::control, std::nullopt, std::nullopt}));
  // A missing list is an error, unlike an empty one.
  EXPECT_THROW(GestureLevels::decode(nlohmann::json::object()), DecodingError);
  EXPECT_EQ(GestureLevelConfig{}.encode(), nlohmann::json::object());
}

TEST(GestureLevelsTest, ChoosingALevelFromTheHeldModifiers) {
  auto l = levels({std::nullopt, M::shift, M::control});
  const std::uint64_t option = 0x80000, shift = 0x20000, control = 0x40000, caps = 0x10000;
  EXPECT_EQ(l.levelIndex(option, M::option), 0);
  EXPECT_EQ(l.levelIndex(option | shift, M::option), 1);
  // Caps Lock is ignored when the held modifiers are matched.
  EXPECT_EQ(l.levelIndex(option | control | caps, M::option), 2);
  // Two extra modifiers match no level, rather than the first that fits.
  EXPECT_FALSE(l.levelIndex(option | shift | control, M::option));
  EXPECT_FALSE(l.levelIndex(shift, M::option));
  // This lookup takes the extra modifiers alone, so the trigger need not be among the flags.
  EXPECT_EQ(l.levelIndexForAuxFlags(shift, M::option), 1);
  EXPECT_FALSE(GestureLevels::levelIndexForAuxFlags(option, M::option, l));
  // A level whose extra modifier is the trigger itself is never chosen: the trigger held alone is the base
  // level, and that modifier held as the extra one chooses nothing.
  auto same = levels({std::nullopt, M::option});
  EXPECT_EQ(GestureLevels::levelIndex(option, M::option, same), std::optional<std::int64_t>(0));
  EXPECT_FALSE(GestureLevels::levelIndexForAuxFlags(option, M::option, same));
}

TEST(GestureLevelsTest, EditingLevels) {
  auto four = levels({std::nullopt, M::option, M::control, M::shift});
  auto copy = four;
  // Four levels are the limit, so this append changes nothing.
  copy.appendLevel(M::command);
  EXPECT_EQ(copy, four);
  auto three = levels({std::nullopt, M::option, M::control});
  // The new level takes a free modifier: option and control are in use and command is the trigger,
  // which leaves shift.
  three.appendLevel(M::command);
  EXPECT_EQ(three, levels({std::nullopt, M::option, M::control, M::shift}));

  auto l = levels({std::nullopt, M::option, M::control});
  const auto before = l;
  // Four refused edits: level 0 is the base, index 3 is past the end, command is the trigger, and
  // control already belongs to level 2.
  l.setAux(M::shift, 0, M::command);
  l.setAux(M::shift, 3, M::command);
  l.setAux(M::command, 1, M::command);
  l.setAux(M::control, 1, M::command);
  EXPECT_EQ(l, before);
  l.setAux(std::nullopt, 1, M::command);
  EXPECT_FALSE(l.levels[1].aux);
}

TEST(GestureLevelsTest, BindingsAndDefaults) {
  GestureBindingTable table;
  // This reserved ID marks a gesture as switched off, which the lookup reports differently from a
  // missing entry.
  table["swipeLeft"][0] = ActionID("__gesture_disabled__");
  table["swipeLeft"][1] = ActionID("core.screen.right");
  EXPECT_EQ(GestureLevels::boundActionID(GestureType::swipeLeft, 0, table).kind, GestureBindingLookup::Kind::disabled);
  EXPECT_EQ(GestureLevels::boundActionID(GestureType::swipeLeft, 1, table).actionID, ActionID("core.screen.right"));
  EXPECT_EQ(GestureLevels::boundActionID(GestureType::swipeUp, 0, table).kind, GestureBindingLookup::Kind::unbound);

  {
    ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
    EXPECT_EQ(GestureLevels::defaultActionID(GestureType::swipeDown, 0), ActionID("layout.place.preset.centerSixtyPercent"));
  }
  {
    ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
    EXPECT_EQ(GestureLevels::defaultActionID(GestureType::swipeDown, 0), ActionID("layout.place.preset.center"));
  }
  EXPECT_FALSE(GestureLevels::builtinDefaultActionID(GestureType::magnifyIn, 1));
  EXPECT_FALSE(GestureLevels::builtinDefaultActionID(GestureType::swipeLeft, 2));
}

}  // namespace
}  // namespace quillmere
