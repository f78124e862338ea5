/*
 * Builds four constant lists of names and action ids, each on the first call of its function, and
 * hands out references that stay valid until the program ends. The id list is put together from
 * the three name lists plus a few literal suffixes, so a name added to one of those lists also
 * becomes a new action id. Initialization of the function-local statics is thread-safe, and
 * nothing changes the lists afterwards.
 */
#include "kit/execution/PresetLayout.h"

namespace quillmere {

// Each name becomes an id behind ActionID::presetPrefix, so renaming an entry changes its id and
// moving one shifts the order of fixedActionIDs().
const std::vector<std::string>& presetLayoutNames() {
  static const std::vector<std::string> names{
      "fill", "almostMaximize", "center", "centerSixtyPercent", "centerSeventyPercent", "centerEightyPercent",
      "maximizeHeight", "maximizeWidth", "fillAvailableSpace", "leftHalf", "rightHalf", "topHalf", "bottomHalf",
      "horizontalCenterHalf", "verticalCenterHalf", "topLeftQuarter", "topRightQuarter", "bottomLeftQuarter",
      "bottomRightQuarter", "leftThird", "rightThird", "leftTwoThirds", "rightTwoThirds", "horizontalCenterThird",
      "centerTwoThirds", "topThird", "bottomThird", "topTwoThirds", "bottomTwoThirds", "verticalCenterThird",
      "firstFourth", "secondFourth", "thirdFourth", "fourthFourth", "leftThreeFourths", "centerThreeFourths",
      "rightThreeFourths", "topLeftSixth", "topCenterSixth", "topRightSixth", "bottomLeftSixth", "bottomCenterSixth",
      "bottomRightSixth", "topLeftEighth", "topCenterLeftEighth", "topCenterRightEighth", "topRightEighth",
      "bottomLeftEighth", "bottomCenterLeftEighth", "bottomCenterRightEighth", "bottomRightEighth", "topLeftNinth",
      "topCenterNinth", "topRightNinth", "midLeftNinth", "midCenterNinth", "midRightNinth", "bottomLeftNinth",
      "bottomCenterNinth", "bottomRightNinth", "topLeftTwoThirds", "topRightTwoThirds", "bottomLeftTwoThirds",
      "bottomRightTwoThirds"};
  return names;
}

// "topLeft" here yields the id "layout.move.position.topLeft".
const std::vector<std::string>& movePositionNames() {
  static const std::vector<std::string> names{"top",      "bottom",     "left",        "right", "topLeft",
                                              "topRight", "bottomLeft", "bottomRight", "center"};
  return names;
}

// The same words as the move positions without "center", but in another order: index 0 is "left"
// here and "top" there, so an index into one list does not fit the other.
const std::vector<std::string>& screenDirectionNames() {
  static const std::vector<std::string> names{"left",    "right",    "top",        "bottom",
                                              "topLeft", "topRight", "bottomLeft", "bottomRight"};
  return names;
}

const std::vector<ActionID>& fixedActionIDs() {
  // The lambda runs once, which lets the finished vector be const. The order of the blocks below
  // is the order of the ids.
  static const std::vector<ActionID> ids = [] {
    std::vector<ActionID> out;
    // The std::string wrapper makes + join text whatever string type the prefix has.
    for (const auto& p : presetLayoutNames()) out.emplace_back(std::string(ActionID::presetPrefix) + p);
    for (const auto& m : movePositionNames()) out.emplace_back("layout.move.position." + m);
    for (const char* d : {"up", "down", "left", "right"}) out.emplace_back(std::string("layout.move.nudge.") + d);
    out.emplace_back("layout.move.macOSCenter");
    for (const char* s : {"larger", "smaller", "scaleUp", "scaleDown", "largerWidth", "smallerWidth", "largerHeight",
                          "smallerHeight"})
      out.emplace_back(std::string("layout.resize.step.") + s);
    for (const char* w : {"core.fullscreen.entireScreen", "core.window.minimize", "core.window.closeWindow"})
      out.emplace_back(w);
    // Yields, for example, "core.screen.topLeft".
    for (const auto& d : screenDirectionNames()) out.emplace_back("core.screen." + d);
    out.emplace_back("core.restore.undo");
    out.emplace_back("core.restore.initialFrame");
    for (const char* f : {"up", "down", "left", "right", "nextInStack"}) out.emplace_back(std::string("core.focus.") + f);
    for (const char* q : {"core.quick.hide", "core.quick.minimizeOthers", "core.quick.minimizeAll", "core.quick.quitApp"})
      out.emplace_back(q);
    // The blocks add 64 + 9 + 4 + 1 + 8 + 3 + 8 + 2 + 5 + 4 = 108 ids.
    return out;
  }();
  return ids;
}

}  // namespace quillmere
