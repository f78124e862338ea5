// The gesture vocabulary: the fifteen gesture kinds (GestureType, with the stored names of the two
// second-stage pinches), the gesture levels that an extra modifier held with the trigger modifier
// selects, and the lookup of the action bound to a gesture at a level, with the built-in defaults and
// the sentinel that switches a gesture off. Values and pure functions; any thread, except
// defaultActionID, which reads the feature gate.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

class GestureType {
 public:
  enum Value : std::uint8_t {
    swipeLeft,
    swipeRight,
    swipeUp,
    swipeDown,
    swipeTopLeft,
    swipeTopRight,
    swipeBottomLeft,
    swipeBottomRight,
    magnifyOut,
    magnifyIn,
    magnifyOutSecondStage,
    magnifyInSecondStage,
    rotateClockwise,
    rotateCounterClockwise,
    forceClick,
  };
  static constexpr Value allCases[] = {swipeLeft,        swipeRight,       swipeUp,     swipeDown,
                                       swipeTopLeft,     swipeTopRight,    swipeBottomLeft,
                                       swipeBottomRight, magnifyOut,       magnifyIn,   magnifyOutSecondStage,
                                       magnifyInSecondStage, rotateClockwise, rotateCounterClockwise, forceClick};

  constexpr GestureType(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }    // NOLINT

  // The stored name: the case name, except "pendingMinimize" and "pendingFullscreen" for the two second
  // stages. Exact match; the case names of the second stages give nothing.
  static std::optional<GestureType> fromRawValue(std::string_view rawValue);
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  std::string localizedName() const;

  // The gestures the settings panes offer, each second stage after its first stage; force click only
  // with both flags on or a Force Touch trackpad.
  static std::vector<GestureType> availableCases(bool includeForceClick, bool forceClickAllowed);

 private:
  Value value_;
};

struct GestureLevel {
  std::int64_t index{0};
  friend auto operator<=>(const GestureLevel&, const GestureLevel&) = default;
};

struct GestureLevelConfig {
  std::optional<GestureTriggerModifier> aux;

  // {"aux": "control"}; the key left out without a modifier; an unknown text reads as none.
  nlohmann::json encode() const;
  static GestureLevelConfig decode(const nlohmann::json& json);

  friend bool operator==(const GestureLevelConfig& a, const GestureLevelConfig& b) {
    if (a.aux.has_value() != b.aux.has_value()) return false;
    return !a.aux || static_cast<GestureTriggerModifier::Value>(*a.aux) == static_cast<GestureTriggerModifier::Value>(*b.aux);
  }
};

// What a binding table says for a gesture at a level.
struct GestureBindingLookup {
  enum class Kind { unbound, disabled, bound };
  Kind kind{Kind::unbound};
  std::optional<ActionID> actionID;  // when bound
  friend bool operator==(const GestureBindingLookup&, const GestureBindingLookup&) = default;
};

// The library's gesture bindings: gesture's stored name -> level index -> action id.
using GestureBindingTable = std::unordered_map<std::string, std::unordered_map<std::int64_t, ActionID>>;

struct GestureLevels {
  static constexpr std::size_t maximumCount = 4;  // the number of trigger modifiers
  static constexpr std::uint64_t relevantFlags = 0x1e0000;

  std::vector<GestureLevelConfig> levels;

  std::vector<GestureLevel> allLevels() const;
  // Cut to 4, entry 0 without modifier, later repeats cleared, padded to 2 entries.
  static std::vector<GestureLevelConfig> normalized(std::vector<GestureLevelConfig> levels);
  std::optional<std::int64_t> levelIndex(GestureTriggerModifier forAux) const;
  std::vector<GestureTriggerModifier> availableAuxModifiers(std::int64_t forLevel, GestureTriggerModifier current) const;
  void setAux(std::optional<GestureTriggerModifier> aux, std::int64_t forLevel, GestureTriggerModifier trigger);
  void appendLevel(GestureTriggerModifier trigger);
  // The level the held modifiers select with the trigger modifier held; none when none does.
  std::optional<std::int64_t> levelIndex(std::uint64_t forFlags, GestureTriggerModifier trigger) const;
  // The level whose extra modifier alone is held (never level 0); levels whose modifier is the trigger's
  // are skipped.
  std::optional<std::int64_t> levelIndexForAuxFlags(std::uint64_t flags, GestureTriggerModifier trigger) const;
  // The same two over a given list, for callers that hold the levels apart from a GestureLevels value.
  static std::optional<std::int64_t> levelIndex(std::uint64_t forFlags, GestureTriggerModifier trigger,
                                                const GestureLevels& levels) {
    return levels.levelIndex(forFlags, trigger);
  }
  static std::optional<std::int64_t> levelIndexForAuxFlags(std::uint64_t flags, GestureTriggerModifier trigger,
                                                           const GestureLevels& levels) {
    return levels.levelIndexForAuxFlags(flags, trigger);
  }

  // The built-in default of a gesture at level 0 or 1; none elsewhere.
  static std::optional<ActionID> builtinDefaultActionID(GestureType gesture, std::int64_t level);
  // The default in force: System Events swaps the centred sixty percent for the plain centre, and an id
  // whose feature is unavailable gives none.
  static std::optional<ActionID> defaultActionID(GestureType gesture, std::int64_t level);
  static GestureBindingLookup boundActionID(GestureType gesture, std::int64_t level, const GestureBindingTable& table);

  // {"levels": [...]}; decoding normalises; a missing "levels" throws DecodingError.
  nlohmann::json encode() const;
  static GestureLevels decode(const nlohmann::json& json);

  friend bool operator==(const GestureLevels&, const GestureLevels&) = default;
};

struct GestureLevelBinding {
  std::map<std::string, std::string> actionIDs;
  nlohmann::json encode() const;
  static GestureLevelBinding decode(const nlohmann::json& json);
  friend bool operator==(const GestureLevelBinding&, const GestureLevelBinding&) = default;
};

}  // namespace quillmere
