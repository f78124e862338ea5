/*
 * Answers each preset query from one static table with a row per enumerator, indexed by the
 * enumerator's number. Reading by value goes straight to the row; reading by name goes through a
 * hash map built from the same rows, so a spelling is kept in one place for both directions. The
 * JSON functions are thin wrappers over that pair. The action id list is assembled from the
 * preset, move position and screen direction names plus literals. Tables and lists are
 * function-local statics, built on first use and constant afterwards.
 */
#include "kit/vocabulary/PresetLayout.h"

#include <cctype>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"

namespace quillmere {

namespace {

// One table row. An empty unit marks a placement that has no fixed fraction of the screen, which
// is different from a rectangle of zeros. Both pointers refer to string literals, so views made
// from them stay valid for the whole run.
struct PresetRow {
  const char* name;
  std::optional<NormalizedRect> unit;
  const char* key;
};

// Thirds have no exact binary form, so the rows share these constants to make neighbouring edges
// meet. The middle third ends at third + third, the same double as twoThirds, which is where the
// right third starts.
constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;
constexpr double sixth = 1.0 / 6.0;

// Row i must describe the enumerator with value i. Two swapped rows still compile, yet give each
// preset the other's name, rectangle and key. Too many rows fail to compile, but too few leave
// zeroed rows at the end, whose null name cannot be turned into a string_view. A new preset
// therefore needs its enumerator, its row at the same place and a higher caseCount together.
const std::array<PresetRow, PresetLayout::caseCount>& presetTable() {
  using R = NormalizedRect;
  // Rectangles are x, y, width, height, with y growing downwards: bottomHalf starts at y 0.5 and
  // is 0.5 high. Centred rows split the remainder evenly: centerThreeFourths starts at 1/8 and
  // ends at 1/8 + 3/4 = 7/8, leaving 1/8 on either side.
  static const std::array<PresetRow, PresetLayout::caseCount> rows{{
      {"fill", R{0, 0, 1, 1}, "layout.fill"},
      {"almostMaximize", R{1.0 / 20, 1.0 / 20, 9.0 / 10, 9.0 / 10}, "layout.almostMaximize"},
      {"center", std::nullopt, "layout.center"},
      {"centerSixtyPercent", R{1.0 / 5, 1.0 / 5, 3.0 / 5, 3.0 / 5}, "layout.centerSixtyPercent"},
      {"centerSeventyPercent", R{3.0 / 20, 3.0 / 20, 7.0 / 10, 7.0 / 10}, "layout.centerSeventyPercent"},
      {"centerEightyPercent", R{1.0 / 10, 1.0 / 10, 4.0 / 5, 4.0 / 5}, "layout.centerEightyPercent"},
      {"maximizeHeight", std::nullopt, "layout.maximizeHeight"},
      {"maximizeWidth", std::nullopt, "layout.maximizeWidth"},
      {"fillAvailableSpace", std::nullopt, "layout.fillAvailableSpace"},
      {"leftHalf", R{0, 0, 0.5, 1}, "layout.leftHalf"},
      {"rightHalf", R{0.5, 0, 0.5, 1}, "layout.rightHalf"},
      {"topHalf", R{0, 0, 1, 0.5}, "layout.topHalf"},
      {"bottomHalf", R{0, 0.5, 1, 0.5}, "layout.bottomHalf"},
      {"horizontalCenterHalf", R{0.25, 0, 0.5, 1}, "layout.centerHalf"},
      {"verticalCenterHalf", R{0, 0.25, 1, 0.5}, "layout.verticalCenterHalf"},
      {"topLeftQuarter", R{0, 0, 0.5, 0.5}, "layout.topLeft"},
      {"topRightQuarter", R{0.5, 0, 0.5, 0.5}, "layout.topRight"},
      {"bottomLeftQuarter", R{0, 0.5, 0.5, 0.5}, "layout.bottomLeft"},
      {"bottomRightQuarter", R{0.5, 0.5, 0.5, 0.5}, "layout.bottomRight"},
      {"leftThird", R{0, 0, third, 1}, "layout.leftThird"},
      {"rightThird", R{twoThirds, 0, third, 1}, "layout.rightThird"},
      {"leftTwoThirds", R{0, 0, twoThirds, 1}, "layout.firstTwoThirds"},
      {"rightTwoThirds", R{third, 0, twoThirds, 1}, "layout.lastTwoThirds"},
      {"horizontalCenterThird", R{third, 0, third, 1}, "layout.centerThird"},
      {"centerTwoThirds", R{sixth, 0, twoThirds, 1}, "layout.centerTwoThirds"},
      {"topThird", R{0, 0, 1, third}, "layout.topThird"},
      {"bottomThird", R{0, twoThirds, 1, third}, "layout.bottomThird"},
      {"topTwoThirds", R{0, 0, 1, twoThirds}, "layout.topTwoThirds"},
      {"bottomTwoThirds", R{0, third, 1, twoThirds}, "layout.bottomTwoThirds"},
      {"verticalCenterThird", R{0, third, 1, third}, "layout.verticalCenterThird"},
      {"firstFourth", R{0, 0, 0.25, 1}, "layout.firstFourth"},
      {"secondFourth", R{0.25, 0, 0.25, 1}, "layout.secondFourth"},
      {"thirdFourth", R{0.5, 0, 0.25, 1}, "layout.thirdFourth"},
      {"fourthFourth", R{0.75, 0, 0.25, 1}, "layout.fourthFourth"},
      {"leftThreeFourths", R{0, 0, 0.75, 1}, "layout.leftThreeFourths"},
      {"centerThreeFourths", R{1.0 / 8, 0, 0.75, 1}, "layout.centerThreeFourths"},
      {"rightThreeFourths", R{0.25, 0, 0.75, 1}, "layout.rightThreeFourths"},
      {"topLeftSixth", R{0, 0, third, 0.5}, "layout.topLeftSixth"},
      {"topCenterSixth", R{third, 0, third, 0.5}, "layout.topCenterSixth"},
      {"topRightSixth", R{twoThirds, 0, third, 0.5}, "layout.topRightSixth"},
      {"bottomLeftSixth", R{0, 0.5, third, 0.5}, "layout.bottomLeftSixth"},
      {"bottomCenterSixth", R{third, 0.5, third, 0.5}, "layout.bottomCenterSixth"},
      {"bottomRightSixth", R{twoThirds, 0.5, third, 0.5}, "layout.bottomRightSixth"},
      {"topLeftEighth", R{0, 0, 0.25, 0.5}, "layout.topLeftEighth"},
      {"topCenterLeftEighth", R{0.25, 0, 0.25, 0.5}, "layout.topCenterLeftEighth"},
      {"topCenterRightEighth", R{0.5, 0, 0.25, 0.5}, "layout.topCenterRightEighth"},
      {"topRightEighth", R{0.75, 0, 0.25, 0.5}, "layout.topRightEighth"},
      {"bottomLeftEighth", R{0, 0.5, 0.25, 0.5}, "layout.bottomLeftEighth"},
      {"bottomCenterLeftEighth", R{0.25, 0.5, 0.25, 0.5}, "layout.bottomCenterLeftEighth"},
      {"bottomCenterRightEighth", R{0.5, 0.5, 0.25, 0.5}, "layout.bottomCenterRightEighth"},
      {"bottomRightEighth", R{0.75, 0.5, 0.25, 0.5}, "layout.bottomRightEighth"},
      {"topLeftNinth", R{0, 0, third, third}, "layout.topLeftNinth"},
      {"topCenterNinth", R{third, 0, third, third}, "layout.topCenterNinth"},
      {"topRightNinth", R{twoThirds, 0, third, third}, "layout.topRightNinth"},
      {"midLeftNinth", R{0, third, third, third}, "layout.midLeftNinth"},
      {"midCenterNinth", R{third, third, third, third}, "layout.midCenterNinth"},
      {"midRightNinth", R{twoThirds, third, third, third}, "layout.midRightNinth"},
      {"bottomLeftNinth", R{0, twoThirds, third, third}, "layout.bottomLeftNinth"},
      {"bottomCenterNinth", R{third, twoThirds, third, third}, "layout.bottomCenterNinth"},
      {"bottomRightNinth", R{twoThirds, twoThirds, third, third}, "layout.bottomRightNinth"},
      {"topLeftTwoThirds", R{0, 0, twoThirds, 0.5}, "layout.topLeftTwoThirds"},
      {"topRightTwoThirds", R{third, 0, twoThirds, 0.5}, "layout.topRightTwoThirds"},
      {"bottomLeftTwoThirds", R{0, 0.5, twoThirds, 0.5}, "layout.bottomLeftTwoThirds"},
      {"bottomRightTwoThirds", R{third, 0.5, twoThirds, 0.5}, "layout.bottomRightTwoThirds"},
  }};
  return rows;
}

// Expands the indices 0, 1, 2 and so on into one cast each, so the result follows the enumerators
// without naming them. This works because they are numbered from 0 without gaps.
template <std::size_t... I>
constexpr std::array<PresetLayout, sizeof...(I)> makeCases(std::index_sequence<I...>) {
  return {{static_cast<PresetLayout::Value>(I)...}};
}

}  // namespace

const std::array<PresetLayout, PresetLayout::caseCount>& PresetLayout::allCases() {
  // Computed at compile time from caseCount alone; an enumerator added without raising that count
  // would be left out here.
  static constexpr std::array<PresetLayout, caseCount> cases = makeCases(std::make_index_sequence<caseCount>());
  return cases;
}


std::optional<PresetLayout> PresetLayout::fromRawValue(std::string_view raw) {
  // The keys are views of the table's literals, so the map owns no text and its keys cannot
  // dangle. The lambda runs once, on the first call, and C++ guards that initialisation against
  // concurrent callers.
  static const std::unordered_map<std::string_view, PresetLayout> byName = [] {
    std::unordered_map<std::string_view, PresetLayout> map;
    // emplace keeps the first entry for a repeated key, so names must be distinct for every preset
    // to be found again by its own name.
    for (PresetLayout p : allCases()) map.emplace(p.rawValue(), p);
    return map;
  }();
  auto it = byName.find(raw);
  if (it == byName.end()) return std::nullopt;
  return it->second;
}

// This and the next two accessors index without a bounds check, so value_ must be below caseCount.
// Casting an arbitrary number to Value would read past the table.
std::string_view PresetLayout::rawValue() const { return presetTable()[value_].name; }

std::optional<NormalizedRect> PresetLayout::unitRect() const { return presetTable()[value_].unit; }

std::string_view PresetLayout::localizationKey() const { return presetTable()[value_].key; }

// Works only from the raw name, with no localisation. "centerSixtyPercent" gains a capital C, then
// a space before S and before P, giving "Center Sixty Percent"; "fill" becomes "Fill".
std::string PresetLayout::defaultTitle() const {
  std::string out;
  std::string_view raw = rawValue();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // The character functions are undefined for negative arguments other than EOF, and char may be
    // signed, hence the casts to unsigned char.
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    // The test on i keeps a name that begins with a capital from getting a leading space.
    if (upper && i > 0) out += ' ';
    out += static_cast<char>(i == 0 || upper ? std::toupper(static_cast<unsigned char>(c))
                                             : std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

void to_json(nlohmann::json& json, const PresetLayout& preset) { json = std::string(preset.rawValue()); }

// The two failures differ: a value that is not a string, null included, is a type mismatch, while
// a string that names no preset is corrupted data. The empty first argument is the same in both.
PresetLayout presetLayoutFromJSON(const nlohmann::json& json) {
  if (!json.is_string()) throw DecodingError::typeMismatch("", "String");
  // Looks at the string inside the JSON value without copying it; the view is needed only during
  // the look-up.
  auto preset = PresetLayout::fromRawValue(json.get_ref<const std::string&>());
  if (!preset) {
    throw DecodingError::dataCorrupted("", "Cannot initialize PresetLayout from invalid String value " +
                                               json.get<std::string>());
  }
  return *preset;
}

// Owned copies of the raw names in allCases() order, so entry i belongs to the preset with value
// i.
const std::vector<std::string>& presetLayoutNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(PresetLayout::caseCount);
    for (PresetLayout p : PresetLayout::allCases()) out.emplace_back(p.rawValue());
    return out;
  }();
  return names;
}

// The order here carries over into fixedActionIDs(), so moving an entry also moves its action id.
const std::vector<std::string>& movePositionNames() {
  static const std::vector<std::string> names{"top",      "bottom",     "left",        "right", "topLeft",
                                              "topRight", "bottomLeft", "bottomRight", "center"};
  return names;
}

// Ordered differently from the move positions and without a centre, so the two lists cannot stand
// in for each other by index.
const std::vector<std::string>& screenDirectionNames() {
  static const std::vector<std::string> names{"left",    "right",    "top",        "bottom",
                                              "topLeft", "topRight", "bottomLeft", "bottomRight"};
  return names;
}

// Built family by family in a fixed order: 64 presets, 9 positions, 4 nudges, 1 centre, 8 resize
// steps, 3 window controls, 8 screen moves, 2 restores, 5 focus moves and 4 quick actions, 108 in
// all. The first three lists come from the functions above, so a new preset appears here by
// itself.
const std::vector<ActionID>& fixedActionIDs() {
  static const std::vector<ActionID> ids = [] {
    std::vector<ActionID> out;
    for (const auto& p : presetLayoutNames()) out.emplace_back(std::string(ActionID::presetPrefix) + p);
    for (const auto& m : movePositionNames()) out.emplace_back("layout.move.position." + m);
    // The std::string is needed because two character pointers cannot be added; the position names
    // are already strings, so the loop before this one does without it.
    for (const char* d : {"up", "down", "left", "right"}) out.emplace_back(std::string("layout.move.nudge.") + d);
    out.emplace_back("layout.move.macOSCenter");
    for (const char* s : {"larger", "smaller", "scaleUp", "scaleDown", "largerWidth", "smallerWidth", "largerHeight",
                          "smallerHeight"})
      out.emplace_back(std::string("layout.resize.step.") + s);
    for (const char* w : {"core.fullscreen.entireScreen", "core.window.minimize", "core.window.closeWindow"})
      out.emplace_back(w);
    for (const auto& d : screenDirectionNames()) out.emplace_back("core.screen." + d);
    out.emplace_back("core.restore.undo");
    out.emplace_back("core.restore.initialFrame");
    for (const char* f : {"up", "down", "left", "right", "nextInStack"}) out.emplace_back(std::string("core.focus.") + f);
    for (const char* q : {"core.quick.hide", "core.quick.minimizeOthers", "core.quick.minimizeAll", "core.quick.quitApp"})
      out.emplace_back(q);
    return out;
  }();
  return ids;
}

}  // namespace quillmere
