// The program's windows while another application is in front, as a snapshot shows them: the settings
// window's close, minimise and zoom buttons are coloured while the program is in front and grey, as its
// sidebar is, once a click on another application's window brings that application forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/sim/Desktop.h"
#include "platform/ui/Bitmap.h"
#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;

class InactiveWindowsTest : public ScriptHostFixture {
 protected:
  InactiveWindowsTest() : ScriptHostFixture("quillmere-inactive-windows") {}
  ui::Bitmap snapshot(const std::string& name) {
    const std::string path = (home.path() / name).string();
    EXPECT_TRUE(run("snapshot " + path + " display 1")) << err.str();
    return ui::Bitmap::readPNG(path, 1);
  }
  // How far a colour is from grey: the spread of its components.
  static double saturation(const ui::RGBA& c) {
    return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue});
  }
};

TEST_F(InactiveWindowsTest, TheSettingsWindowsTitleBarButtonsGreyWhileAnotherApplicationIsInFront) {
  ASSERT_TRUE(run("display add 1440x900"));
  ASSERT_TRUE(run("app launch com.example.editor name \"Editor\""));
  ASSERT_TRUE(run("window open com.example.editor \"Notes\" 1250,100,180,300"));
  ASSERT_TRUE(run("settings open general")) << err.str();
  ASSERT_TRUE(run("wait 0.5"));
  const platform::Rect settings = host.desktop().ownWindowsFrontToBack().front()->frame;
  // The three buttons' centres: 12-point circles from 8,8 of the window, 20 points apart.
  const auto lights = [&](const ui::Bitmap& shot) {
    double most = 0;
    for (int i = 0; i < 3; ++i) most = std::max(most, saturation(shot.colorAt({settings.minX() + 14 + 20.0 * i, settings.minY() + 14})));
    return most;
  };
  EXPECT_GT(lights(snapshot("front.png")), 0.4) << "the buttons are not coloured while the program is in front";
  ASSERT_TRUE(run("click left at 1340,250")) << err.str();
  ASSERT_TRUE(run("wait 0.5"));
  take();
  ASSERT_TRUE(run("frontmost"));
  EXPECT_EQ(take(), "com.example.editor\n") << "the click did not bring the other application forward";
  EXPECT_LT(lights(snapshot("behind.png")), 0.1) << "the buttons stay coloured while another application is in front";
}

}  // namespace
}  // namespace quillmere::simhost
