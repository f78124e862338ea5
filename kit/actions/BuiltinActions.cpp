#include "kit/actions/BuiltinActions.h"

#include <string>

#include "kit/execution/Action.h"

namespace quillmere {

namespace {
struct PresetRow {
  PresetLayout preset;
  const char* key;  // null: "layout." + the case name
  const char* english;
  // The first four rows take their names from the string table alone: without the key there, the key
  // itself is shown.
  bool fromTableOnly{false};
};

const PresetRow kPresetRows[] = {
    {PresetLayout::leftHalf, nullptr, "Left Half", true},
    {PresetLayout::rightHalf, nullptr, "Right Half", true},
    {PresetLayout::fill, nullptr, "Fill", true},
    {PresetLayout::center, nullptr, "Center", true},
    {PresetLayout::centerSixtyPercent, nullptr, "Center 60%"},
    {PresetLayout::centerSeventyPercent, nullptr, "Center 70%"},
    {PresetLayout::centerEightyPercent, nullptr, "Center 80%"},
    {PresetLayout::topHalf, nullptr, "Top Half"},
    {PresetLayout::bottomHalf, nullptr, "Bottom Half"},
    {PresetLayout::horizontalCenterHalf, "layout.centerHalf", "Center Half"},
    {PresetLayout::topLeftQuarter, "layout.topLeft", "Top Left"},
    {PresetLayout::topRightQuarter, "layout.topRight", "Top Right"},
    {PresetLayout::bottomLeftQuarter, "layout.bottomLeft", "Bottom Left"},
    {PresetLayout::bottomRightQuarter, "layout.bottomRight", "Bottom Right"},
    {PresetLayout::leftThird, nullptr, "Left Third"},
    {PresetLayout::horizontalCenterThird, "layout.centerThird", "Center Third"},
    {PresetLayout::rightThird, nullptr, "Right Third"},
    {PresetLayout::leftTwoThirds, "layout.firstTwoThirds", "First Two Thirds"},
    {PresetLayout::centerTwoThirds, nullptr, "Center Two Thirds"},
    {PresetLayout::rightTwoThirds, "layout.lastTwoThirds", "Last Two Thirds"},
    {PresetLayout::topThird, nullptr, "Top Third"},
    {PresetLayout::verticalCenterThird, nullptr, "Vertical Center Third"},
    {PresetLayout::bottomThird, nullptr, "Bottom Third"},
    {PresetLayout::topTwoThirds, nullptr, "Top Two Thirds"},
    {PresetLayout::bottomTwoThirds, nullptr, "Bottom Two Thirds"},
    {PresetLayout::firstFourth, nullptr, "First Fourth"},
    {PresetLayout::secondFourth, nullptr, "Second Fourth"},
    {PresetLayout::thirdFourth, nullptr, "Third Fourth"},
    {PresetLayout::fourthFourth, nullptr, "Fourth Fourth"},
    {PresetLayout::leftThreeFourths, nullptr, "Left Three Fourths"},
    {PresetLayout::centerThreeFourths, nullptr, "Center Three Fourths"},
    {PresetLayout::rightThreeFourths, nullptr, "Right Three Fourths"},
    {PresetLayout::topLeftSixth, nullptr, "Top Left Sixth"},
    {PresetLayout::topCenterSixth, nullptr, "Top Center Sixth"},
    {PresetLayout::topRightSixth, nullptr, "Top Right Sixth"},
    {PresetLayout::bottomLeftSixth, nullptr, "Bottom Left Sixth"},
    {PresetLayout::bottomCenterSixth, nullptr, "Bottom Center Sixth"},
    {PresetLayout::bottomRightSixth, nullptr, "Bottom Right Sixth"},
    {PresetLayout::topLeftNinth, nullptr, "Top Left Ninth"},
    {PresetLayout::topCenterNinth, nullptr, "Top Center Ninth"},
    {PresetLayout::topRightNinth, nullptr, "Top Right Ninth"},
    {PresetLayout::midLeftNinth, nullptr, "Middle Left Ninth"},
    {PresetLayout::midCenterNinth, nullptr, "Middle Center Ninth"},
    {PresetLayout::midRightNinth, nullptr, "Middle Right Ninth"},
    {PresetLayout::bottomLeftNinth, nullptr, "Bottom Left Ninth"},
    {PresetLayout::bottomCenterNinth, nullptr, "Bottom Center Ninth"},
    {PresetLayout::bottomRightNinth, nullptr, "Bottom Right Ninth"},
    {PresetLayout::topLeftEighth, nullptr, "Top Left Eighth"},
    {PresetLayout::topCenterLeftEighth, nullptr, "Top Center Left Eighth"},
    {PresetLayout::topCenterRightEighth, nullptr, "Top Center Right Eighth"},
    {PresetLayout::topRightEighth, nullptr, "Top Right Eighth"},
    {PresetLayout::bottomLeftEighth, nullptr, "Bottom Left Eighth"},
    {PresetLayout::bottomCenterLeftEighth, nullptr, "Bottom Center Left Eighth"},
    {PresetLayout::bottomCenterRightEighth, nullptr, "Bottom Center Right Eighth"},
    {PresetLayout::bottomRightEighth, nullptr, "Bottom Right Eighth"},
    {PresetLayout::topLeftTwoThirds, nullptr, "Top Left Two Thirds"},
    {PresetLayout::topRightTwoThirds, nullptr, "Top Right Two Thirds"},
    {PresetLayout::bottomLeftTwoThirds, nullptr, "Bottom Left Two Thirds"},
    {PresetLayout::bottomRightTwoThirds, nullptr, "Bottom Right Two Thirds"},
};

struct MoveRow {
  MovePosition position;
  const char* english;
};

const MoveRow kMoveRows[] = {
    {MovePosition::top, "Top"},          {MovePosition::right, "Right"},         {MovePosition::bottom, "Bottom"},
    {MovePosition::left, "Left"},        {MovePosition::topLeft, "Top Left"},    {MovePosition::topRight, "Top Right"},
    {MovePosition::bottomLeft, "Bottom Left"}, {MovePosition::bottomRight, "Bottom Right"}, {MovePosition::center, "Center"},
};
}  // namespace

std::vector<CatalogAction> BuiltinActions::builtinActions(double now) {
  std::vector<CatalogAction> actions;
  actions.reserve(count);
  for (const auto& row : kPresetRows) {
    const std::string raw(row.preset.rawValue());
    const std::string key = row.key ? std::string(row.key) : "layout." + raw;
    actions.push_back(CatalogAction{ActionID(std::string(ActionID::presetPrefix) + raw),
                                    standardLocalize(key, row.fromTableOnly ? std::string_view(key) : row.english),
                                    CatalogActionContent::builtinAction(), now, now});
  }
  for (const auto& row : kMoveRows) {
    const std::string raw(row.position.rawValue());
    actions.push_back(CatalogAction{ActionID("layout.move.position." + raw),
                                    standardLocalize("layout.movePosition." + raw, row.english),
                                    CatalogActionContent::builtinAction(), now, now});
  }
  return actions;
}

}  // namespace quillmere
