// The program's windows in dark appearance, as a snapshot shows them: a window without a background of
// its own (the action selector over the settings window) draws the dark window background behind its
// content, and the settings window shows no light seam between its sidebar and its detail column.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/app/ScriptHostFixture.h"
#include "platform/sim/Desktop.h"
#include "platform/ui/Bitmap.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;

class DarkSurfacesTest : public ScriptHostFixture {
 protected:
  DarkSurfacesTest() : ScriptHostFixture("quillmere-dark-surfaces") {}
  ui::Bitmap snapshot(const std::string& name) {
    const std::string path = (home.path() / name).string();
    EXPECT_TRUE(run("snapshot " + path + " display 1")) << err.str();
    return ui::Bitmap::readPNG(path, 1);
  }
  // The frontmost of the program's windows (global points, y down).
  platform::Rect frontWindow() { return host.desktop().ownWindowsFrontToBack().front()->frame; }
  static double brightness(const ui::RGBA& c) { return (c.red + c.green + c.blue) / 3; }
};

TEST_F(DarkSurfacesTest, TheSelectorInDarkDrawsTheDarkWindowBackgroundBehindItsTitle) {
  ASSERT_TRUE(run("display add 1440x900"));
  ASSERT_TRUE(run("settings open windows")) << err.str();
  ASSERT_TRUE(run("system appearance dark")) << err.str();
  const platform::Rect settings = frontWindow();
  ASSERT_TRUE(run("selector open gesture")) << err.str();
  const platform::Rect selector = frontWindow();
  ASSERT_NE(selector, settings);
  const ui::Bitmap shot = snapshot("selector.png");
  ASSERT_FALSE(shot.isEmpty());
  // Beside the title ("Select Action", at the top left) and between it and the filter button: the
  // window's own background, dark; the title itself is drawn light on it.
  for (const double x : {selector.minX() + 10, selector.midX(), selector.minX() + 200})
    EXPECT_LT(brightness(shot.colorAt({x, selector.minY() + 12})), 0.3) << "at x " << x;
  double lightest = 0;
  for (double x = selector.minX() + 20; x < selector.minX() + 160; x += 0.5)
    lightest = std::max(lightest, brightness(shot.colorAt({x, selector.minY() + 29})));
  EXPECT_GT(lightest, 0.7) << "the title reads light on the dark background";
}

TEST_F(DarkSurfacesTest, TheSettingsSidebarMeetsItsDetailColumnWithoutALightSeam) {
  ASSERT_TRUE(run("display add 1440x900"));
  ASSERT_TRUE(run("settings open windows")) << err.str();
  ASSERT_TRUE(run("system appearance dark")) << err.str();
  const platform::Rect settings = frontWindow();
  const ui::Bitmap shot = snapshot("settings.png");
  // Every column across the sidebar's edge, low in the window where no row is drawn.
  const double y = settings.maxY() - 60;
  double lightest = 0;
  for (double x = settings.minX() + 180; x < settings.minX() + 260; x += 1)
    lightest = std::max(lightest, brightness(shot.colorAt({x + 0.5, y})));
  EXPECT_LT(lightest, 0.3) << "a light line between the sidebar and the detail column";
}

}  // namespace
}  // namespace quillmere::simhost
