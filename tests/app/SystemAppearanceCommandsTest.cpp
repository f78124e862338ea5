// quillmere-sim's settings of the simulated system: the program's windows draw in the appearance the
// script sets (the settings header dark after `system appearance dark`, the open help popover drawn with
// it), the commands refuse what they cannot take, and a run leaves the defaults behind.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/SystemUISettings.h"

namespace quillmere::simhost {
namespace {

namespace ui = platform::ui;

class SystemAppearanceCommandsTest : public ::testing::Test {
 protected:
  bool run(const std::string& line) { return host->runLine(line, ++number); }
  ui::Bitmap snapshot(const std::string& name) {
    const std::string path = (home.path() / name).string();
    EXPECT_TRUE(run("snapshot " + path)) << err.str();
    return ui::Bitmap::readPNG(path, 1);
  }

  platform::TemporaryDirectory home{"quillmere-system-commands"};
  std::ostringstream out, err;
  std::unique_ptr<ScriptHost> host = std::make_unique<ScriptHost>(out, err, [this] {
    ScriptOptions o;
    o.home = home.path().string();
    return o;
  }());
  int number{0};
};

TEST_F(SystemAppearanceCommandsTest, TheSettingsHeaderAndItsHelpPopoverDrawInTheSystemsAppearance) {
  ASSERT_TRUE(run("display add 1440x900"));
  ASSERT_TRUE(run("settings open tools")) << err.str();
  ASSERT_TRUE(run("ui click \"settings.pane.help\"")) << err.str();
  // The header's surface beside the title, and the popover below the badge (global points; the
  // desktop picture is drawn at scale 1 here with its 20-point frame around the display).
  const ui::Bitmap light = snapshot("light.png");
  ASSERT_TRUE(run("system appearance dark")) << err.str();
  const ui::Bitmap dark = snapshot("dark.png");
  ASSERT_FALSE(light.isEmpty());
  const double sx = light.pixelWidth() / (1440.0 + 40), sy = light.pixelHeight() / (900.0 + 40);
  auto at = [&](const ui::Bitmap& b, double x, double y) { return b.colorAt({(x + 20) * sx / b.scale(), (y + 20) * sy / b.scale()}); };
  const double headerX = 900, headerY = 110;
  EXPECT_GT(at(light, headerX, headerY).red, 0.8);
  EXPECT_LT(at(dark, headerX, headerY).red, 0.3);
  // The popover's fill, 10 points inside its left edge.
  const double popX = 400, popY = 180;
  EXPECT_GT(at(light, popX, popY).red, 0.7);
  EXPECT_LT(at(dark, popX, popY).red, 0.4);
  EXPECT_EQ(ui::SystemUISettings::current().colorScheme, ui::ColorScheme::dark);
  host.reset();
  EXPECT_EQ(ui::SystemUISettings::current(), ui::SystemUISettings::Values{});
}

TEST_F(SystemAppearanceCommandsTest, VersionsAndSwitchesAreCheckedAndPrinted) {
  ASSERT_TRUE(run("system version 14"));
  EXPECT_EQ(ui::SystemUISettings::current().version.major, 14);
  ASSERT_TRUE(run("system version 15.1"));
  EXPECT_TRUE(ui::SystemUISettings::current().version.atLeast(15, 1));
  ASSERT_TRUE(run("system reduce-motion on"));
  EXPECT_TRUE(ui::SystemUISettings::current().reduceMotion);
  EXPECT_EQ(out.str(), "system version 14.0\nsystem version 15.1\nsystem reduce-motion on\n");
  EXPECT_FALSE(run("system version fifteen"));
  EXPECT_FALSE(run("system reduce-motion maybe"));
  EXPECT_FALSE(run("system appearance blue"));
}

// Reduced motion reaches the overlays of the assembled program: a toast that fades in over 0.3 s is
// already whole 0.13 s after it was shown once the system asks for less motion.
TEST(ReduceMotionTest, AToastStandsWholeAtOnceUnderTheSystemsSetting) {
  auto settledEarly = [](bool reduce) {
    platform::TemporaryDirectory home{"quillmere-reduce-motion"};
    std::ostringstream out, err;
    ScriptOptions o;
    o.home = home.path().string();
    ScriptHost host(out, err, o);
    int number = 0;
    auto run = [&](const std::string& line) { return host.runLine(line, ++number); };
    auto snapshot = [&](const std::string& name) {
      const std::string path = (home.path() / name).string();
      EXPECT_TRUE(run("snapshot " + path)) << err.str();
      return ui::Bitmap::readPNG(path, 1);
    };
    EXPECT_TRUE(run("display add 1440x900")) << err.str();
    EXPECT_TRUE(run(std::string("system reduce-motion ") + (reduce ? "on" : "off"))) << err.str();
    EXPECT_TRUE(run("toast present info \"Saved\"")) << err.str();
    EXPECT_TRUE(run("wait 0.13")) << err.str();
    const ui::Bitmap early = snapshot("early.png");
    EXPECT_TRUE(run("wait 0.5")) << err.str();
    const ui::Bitmap late = snapshot("late.png");
    EXPECT_TRUE(run("toasts")) << err.str();
    EXPECT_NE(out.str().find("Saved"), std::string::npos) << out.str();
    EXPECT_EQ(early.pixelWidth(), late.pixelWidth());
    int differing = 0;
    for (int y = 0; y < early.pixelHeight(); ++y)
      for (int x = 0; x < early.pixelWidth(); ++x) {
        const platform::Point at{(x + 0.5) / early.scale(), (y + 0.5) / early.scale()};
        const ui::RGBA a = early.colorAt(at), b = late.colorAt(at);
        if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.02) ++differing;
      }
    return differing;
  };
  EXPECT_GT(settledEarly(false), 100);
  EXPECT_EQ(settledEarly(true), 0);
}

}  // namespace
}  // namespace quillmere::simhost
