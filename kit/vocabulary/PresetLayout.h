// PresetLayout: the 64 built-in placements (halves, thirds, quarters, fourths, sixths, eighths, ninths,
// centred sizes and four computed placements), each with its unit rectangle in fractions of a screen's
// safe frame (x from its left edge, y from its top edge), its localisation key and its default title.
// Also the names of the other fixed action families and the list of every fixed action id.
// Values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

class PresetLayout {
 public:
  // Declaration order is the order of every list of presets.
  enum Value : std::uint8_t {
    fill, almostMaximize, center, centerSixtyPercent, centerSeventyPercent, centerEightyPercent, maximizeHeight,
    maximizeWidth, fillAvailableSpace, leftHalf, rightHalf, topHalf, bottomHalf, horizontalCenterHalf,
    verticalCenterHalf, topLeftQuarter, topRightQuarter, bottomLeftQuarter, bottomRightQuarter, leftThird,
    rightThird, leftTwoThirds, rightTwoThirds, horizontalCenterThird, centerTwoThirds, topThird, bottomThird,
    topTwoThirds, bottomTwoThirds, verticalCenterThird, firstFourth, secondFourth, thirdFourth, fourthFourth,
    leftThreeFourths, centerThreeFourths, rightThreeFourths, topLeftSixth, topCenterSixth, topRightSixth,
    bottomLeftSixth, bottomCenterSixth, bottomRightSixth, topLeftEighth, topCenterLeftEighth,
    topCenterRightEighth, topRightEighth, bottomLeftEighth, bottomCenterLeftEighth, bottomCenterRightEighth,
    bottomRightEighth, topLeftNinth, topCenterNinth, topRightNinth, midLeftNinth, midCenterNinth, midRightNinth,
    bottomLeftNinth, bottomCenterNinth, bottomRightNinth, topLeftTwoThirds, topRightTwoThirds,
    bottomLeftTwoThirds, bottomRightTwoThirds,
  };
  static constexpr std::size_t caseCount = 64;

  constexpr PresetLayout(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }     // NOLINT

  static const std::array<PresetLayout, caseCount>& allCases();
  // Exactly the case names, case-sensitive; none for anything else.
  static std::optional<PresetLayout> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;

  // None for center, maximizeHeight, maximizeWidth and fillAvailableSpace: the planner computes those.
  std::optional<NormalizedRect> unitRect() const;
  // "layout." + the raw value, except for the eight presets whose keys are older names.
  std::string_view localizationKey() const;
  // The raw value cut into words before each upper-case letter, each word capitalised, joined by spaces.
  std::string defaultTitle() const;

 private:
  Value value_;
};

// One JSON string; decoding anything else throws DecodingError (data corrupted).
void to_json(nlohmann::json& json, const PresetLayout& preset);
PresetLayout presetLayoutFromJSON(const nlohmann::json& json);

// The 64 preset names in their fixed order ("fill", "almostMaximize", "center", ...).
const std::vector<std::string>& presetLayoutNames();
// The nine move positions: top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, center.
const std::vector<std::string>& movePositionNames();
// The eight screen directions: left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight.
const std::vector<std::string>& screenDirectionNames();
// The 108 fixed ids: presets, move positions, nudges, the macOS centre, resize steps, window control,
// screen moves, restore, focus and quick actions, in that order.
const std::vector<ActionID>& fixedActionIDs();

}  // namespace quillmere
