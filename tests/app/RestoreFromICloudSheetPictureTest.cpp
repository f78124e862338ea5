// The restore-from-iCloud sheet as a snapshot of the desktop shows it, in light and dark appearance: its
// list well (here with the empty text) stands out from the sheet around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

class RestoreSheetPictureTest : public ScriptHostFixture {
 protected:
  RestoreSheetPictureTest() : ScriptHostFixture("quillmere-restore-sheet-picture") {}
  // The brightness (0...1) the desktop shows at a global point, read as `pixel` prints it.
  double brightnessAt(double x, double y) {
    take();
    EXPECT_TRUE(run("pixel " + std::to_string(int(x)) + "," + std::to_string(int(y)))) << err.str();
    const std::string printed = take();
    const auto hash = printed.find('#');
    if (hash == std::string::npos) {
      ADD_FAILURE() << printed;
      return 0;
    }
    const long rgb = std::strtol(printed.substr(hash + 1, 6).c_str(), nullptr, 16);
    return double(((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255)) / (3 * 255);
  }
  // The frame a `ui` line printed for the element of that identifier.
  static platform::Rect frameOf(const std::string& tree, const std::string& identifier) {
    const auto line = tree.find("id=" + identifier + " ");
    const auto at = tree.find(" at ", line);
    if (line == std::string::npos || at == std::string::npos) return {};
    double v[4] = {};
    const char* p = tree.c_str() + at + 4;
    for (double& value : v) {
      char* end = nullptr;
      value = std::strtod(p, &end);
      p = end + 1;
    }
    return {v[0], v[1], v[2], v[3]};
  }
};

TEST_F(RestoreSheetPictureTest, TheListWellDiffersFromTheSheetBesideItInBothAppearances) {
  for (const char* line : {"display add 1440x900", "settings open advanced", "icloud automatic off", "icloud account _alice", "wait 2",
                           "ui click \"configuration.icloud.restore\"", "wait 1"})
    ASSERT_TRUE(run(line)) << line << ": " << err.str();
  take();
  ASSERT_TRUE(run("ui")) << err.str();
  const std::string tree = take();
  const platform::Rect sheet = frameOf(tree, "configuration.icloud.sheet");
  const platform::Rect empty = frameOf(tree, "configuration.icloud.sheet.empty");
  ASSERT_GT(sheet.width(), 0) << tree;
  ASSERT_GT(empty.width(), 0) << tree;
  for (const char* appearance : {"light", "dark"}) {
    ASSERT_TRUE(run(std::string("system appearance ") + appearance)) << err.str();
    // The well runs from 24 pt inside the sheet's edges; beside it, the sheet's own background.
    const double inWell = brightnessAt(sheet.minX() + 40, empty.midY());
    const double beside = brightnessAt(sheet.minX() + 10, empty.midY());
    EXPECT_GT(std::abs(inWell - beside), 0.03) << appearance << ": the well " << inWell << ", the sheet " << beside;
  }
}

}  // namespace
}  // namespace quillmere::simhost
