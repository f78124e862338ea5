// The permission onboarding through quillmere-sim, as a user meets it: Accessibility switched off shows
// the window; allow opens System Settings with the guide beside it; the grant closes the guide, brings the
// previous application back and shows the toast. The permission store keeps the grants between runs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {
namespace {

// Successive calls of run share the home but not the host, so what a second script finds from the
// first has come through the files in that folder.
class PermissionCommandsTest : public testing::Test {
 protected:
  // Plays a whole script on a new host and returns all it printed; the host is gone when the call
  // returns. Without an errors pointer, any error text fails the test. With one, the text replaces
  // what the string held and is left for the caller to check. The status of the script is not
  // looked at, so a test that cares about refusals must read the errors.
  std::string run(const std::string& script, std::string* errors = nullptr, const std::string& flavour = "full") {
    std::ostringstream out, err;
    ScriptOptions o;
    o.home = home.path().string();
    o.flavour = flavour;
    ScriptHost host(out, err, o);
    std::istringstream in(script);
    host.run(in);
    if (errors) *errors = err.str();
    else EXPECT_TRUE(err.str().empty()) << err.str();
    return out.str();
  }
  platform::TemporaryDirectory home{"quillmere-permission-commands"};
  // Opening the window prints its number, so the output of a script that begins with this text
  // starts with the line "1". The text ends in a line break, so commands can be appended directly.
  const std::string desktop =
      "display add 1440x900\n"
      "app launch com.example.editor\n"
      "window open com.example.editor \"Doc\" 200,150,600,400\n"
      "wait 1\n";
};

TEST_F(PermissionCommandsTest, ARevocationShowsTheWindowAndTheGuidedGrantEndsWithTheToast) {
  const std::string out = run(desktop +
                              "onboarding\n"
                              "grant accessibility off\n"
                              "wait 0.3\n"
                              "onboarding\n"
                              "onboarding press allow\n"
                              "wait 1\n"
                              "onboarding\n"
                              "frontmost\n"
                              "system-settings\n"
                              "grant accessibility on\n"
                              "wait 0.5\n"
                              "onboarding\n"
                              "frontmost\n"
                              "toasts\n");
  std::istringstream lines(out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_GE(all.size(), 11u) << out;
  EXPECT_EQ(all[0], "1");  // the window's number
  EXPECT_EQ(all[1], "hidden");
  EXPECT_EQ(all[2], "window visible");
  EXPECT_EQ(all[3], "accessibility missing");
  EXPECT_EQ(all[4], "buttons allow quit close");
  EXPECT_EQ(all[5], "window set-aside");
  EXPECT_EQ(all[6], "accessibility missing");
  // Pins the guide's first number and, below, the whole frame of System Settings; what stands
  // between them is left open.
  EXPECT_EQ(all[7].rfind("guide 424,", 0), 0u) << all[7];
  EXPECT_NE(all[7].find(" beside 200,120,680,560"), std::string::npos) << all[7];
  EXPECT_EQ(all[8], "com.apple.systempreferences");
  EXPECT_NE(out.find("accessibility \"Quillmere\" off"), std::string::npos) << out;
  // The flow began from the program's own window, so the program comes back to the front.
  EXPECT_NE(out.find("hidden\ncom.brindlow.quillmere\ntoast done \"Permission granted\""), std::string::npos) << out;
}

TEST_F(PermissionCommandsTest, TheGuideFollowsSystemSettingsAndItsCardDropsTheApplicationIntoTheList) {
  // Both earlier looks at the window are avoided here: the first onboarding comes after allow has
  // set the window aside, so the text "window visible" can come from the last command alone.
  const std::string out = run(desktop +
                              "grant accessibility off\n"
                              "wait 0.3\n"
                              "onboarding press allow\n"
                              "wait 1\n"
                              "system-settings move 300,200\n"
                              "wait 0.1\n"
                              "onboarding\n"
                              "guide drag-app\n"
                              "system-settings\n"
                              "guide press back\n"
                              "onboarding\n");
  // The move changes the origin from 200,120 to 300,200 and leaves the size at 680 by 560; the
  // guide must report the new place.
  EXPECT_NE(out.find(" beside 300,200,680,560"), std::string::npos) << out;
  EXPECT_NE(out.find("drop taken"), std::string::npos) << out;
  // Taking the drop does not grant the permission: the entry still reads off, and the user has to
  // switch it on.
  EXPECT_NE(out.find("accessibility \"Quillmere\" off"), std::string::npos) << out;
  // The back button ends the guide: the set-aside window comes back.
  EXPECT_NE(out.rfind("window visible"), std::string::npos) << out;
}

TEST_F(PermissionCommandsTest, GrantsLiveInTheStoreSoTheNextRunStartsWithTheWindow) {
  // The output is not needed, just the grant this run leaves behind. The second script has no
  // grant line, so the missing permission it reports must come from the shared home.
  run(desktop + "grant accessibility off\n");
  const std::string out = run(desktop + "onboarding\n");
  EXPECT_NE(out.find("\nwindow visible\naccessibility missing\n"), std::string::npos) << out;
}

TEST_F(PermissionCommandsTest, BadLinesAreRefusedWithAClearMessage) {
  std::string errors;
  // A refused line does not end the script: all five messages are expected from one run. The first
  // three lines are wrong in their words; the last two are well formed but refused because neither
  // the window nor the guide is showing.
  run("grant camera on\ngrant accessibility maybe\ngrant accessibility on now\nonboarding press allow\nguide press back\n",
      &errors);
  EXPECT_NE(errors.find("expected accessibility or screen-recording"), std::string::npos) << errors;
  EXPECT_NE(errors.find("expected on or off"), std::string::npos) << errors;
  EXPECT_NE(errors.find("now is for screen-recording"), std::string::npos) << errors;
  EXPECT_NE(errors.find("the permission window is not on screen"), std::string::npos) << errors;
  EXPECT_NE(errors.find("the guide is not on screen"), std::string::npos) << errors;
}

}  // namespace
}  // namespace quillmere::simhost

namespace quillmere::simhost {
namespace {

TEST_F(PermissionCommandsTest, AScreenRecordingGrantSeenByTheProbeOffersARelaunchThatBringsItIn) {
  const std::string out = run(desktop +
                              "permissions request screen-recording\n"
                              "onboarding press allow\n"
                              "wait 1\n"
                              "grant screen-recording on\n"
                              "permissions\n"
                              "wait 3\n"
                              "toasts\n"
                              "toast click\n"
                              "wait 1\n"
                              "permissions\n");
  // The script asks for the permissions twice and the last answer is granted, so this line comes
  // from the first, right after the switch was turned on. The running program goes on without the
  // permission until it is relaunched.
  EXPECT_NE(out.find("screen-recording missing\n"), std::string::npos) << out;
  EXPECT_NE(out.find("toast done \"Permission granted\" \""), std::string::npos) << out;
  EXPECT_NE(out.find("program relaunched\n"), std::string::npos) << out;
  // Compares the last 47 characters, the two lines of the final permissions command, so a granted
  // line printed earlier cannot satisfy it.
  EXPECT_EQ(out.substr(out.size() - std::string("accessibility granted\nscreen-recording granted\n").size()),
            "accessibility granted\nscreen-recording granted\n")
      << out;
}

}  // namespace
}  // namespace quillmere::simhost

namespace quillmere::simhost {
namespace {

TEST_F(PermissionCommandsTest, TheStatusMenusPermissionItemOpensTheWindowTheUserClosed) {
  const std::string out = run(desktop +
                              "grant accessibility off\n"
                              "wait 0.3\n"
                              "onboarding press close\n"
                              "onboarding\n"
                              "wait 3\n"
                              "onboarding\n"
                              "menu choose menu.allowPermissions\n"
                              "onboarding\n");
  // Three answers in a row: hidden after the close, still hidden three seconds later although the
  // permission is missing, then visible once the menu item is chosen. The window does not come
  // back by itself in that time.
  EXPECT_NE(out.find("hidden\nhidden\nwindow visible\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace quillmere::simhost

namespace quillmere::simhost {
namespace {

TEST_F(PermissionCommandsTest, TheSandboxedFlavourAsksForAMissingOrOutdatedScriptOnceAccessibilityIsGranted) {
  const std::string out = run(desktop +
                                  "onboarding\n"
                                  "bridge script outdate\n"
                                  "wait 5\n"
                                  "onboarding\n"
                                  "bridge script remove\n"
                                  "wait 1\n"
                                  "onboarding\n",
                              nullptr, "sandboxed");
  // The full output is compared, so the first onboarding must find the window hidden, and the
  // button row must offer install-script where a missing accessibility grant offers allow. After
  // the removal the window is already open, and its script line changes from outdated to missing.
  EXPECT_EQ(out,
            "1\nhidden\nbridge script: outdated\n"
            "window visible\naccessibility granted\nscript outdated\nbuttons install-script quit close\n"
            "bridge script: missing\n"
            "window visible\naccessibility granted\nscript missing\nbuttons install-script quit close\n");
}

}  // namespace
}  // namespace quillmere::simhost

namespace quillmere::simhost {
namespace {

// A script's leading display and applications are there before the program launches, as on a real
// machine: the permission window the launch centres sits in the middle of the display, below the menu bar.
TEST_F(PermissionCommandsTest, TheLeadingSetUpRunsBeforeTheLaunchSoTheWindowIsCentredOnTheDisplay) {
  // Leaves the grant switched off in the home, so that the launch in the host below has a reason
  // to show the window.
  run(desktop + "grant accessibility off\n");
  std::ostringstream out, err;
  ScriptOptions o;
  o.home = home.path().string();
  // Built by hand because run returns after its host is destroyed, while this test asks the live
  // host whether the program has started and reads the frame of its window.
  ScriptHost host(out, err, o);
  int line = 0;
  for (const char* text : {"# the desktop first", "display add 1440x900", "app launch com.example.editor",
                           "window open com.example.editor \"Doc\" 200,150,600,400"}) {
    ASSERT_TRUE(host.runLine(text, ++line)) << err.str();
    // Set-up lines, the comment among them, must not launch the program: a launch before the
    // display is added would have no display to centre on.
    EXPECT_FALSE(host.programStarted()) << text;
  }
  // The first line that is not set-up launches the program before it is answered, so the window is
  // visible without a wait.
  ASSERT_TRUE(host.runLine("onboarding", ++line)) << err.str();
  EXPECT_TRUE(host.programStarted());
  EXPECT_NE(out.str().find("window visible"), std::string::npos) << out.str();
  const platform::ui::Window* shown = nullptr;
  for (const platform::ui::Window* w : platform::ui::Window::allWindows())
    if (w->isVisible() && w->title() == "Permissions") shown = w;
  ASSERT_NE(shown, nullptr);
  const platform::Rect f = shown->frame();  // y up from the display's bottom
  // Half of the display's width of 1440, with one point allowed for rounding.
  EXPECT_NEAR(f.midX(), 720, 1) << f.minX() << "," << f.minY();
  // With y running up, maxY is the top edge: 900 less 24 for the menu bar leaves 876 as the
  // highest it may reach.
  EXPECT_LE(f.maxY(), 900 - 24) << "below the menu bar";
  EXPECT_GE(f.minY(), 0);
}

// The save panel follows the script's answer: saved, the helper script is installed; cancelled, it is not.
TEST_F(PermissionCommandsTest, TheInstallButtonMeetsTheSavePanelTheScriptAnswered) {
  // The answer is given before the press that opens the panel. The removal prints the state too,
  // so three states are expected: missing from the removal, missing after the cancelled panel,
  // installed after the saved one.
  const std::string out = run(desktop +
                                  "bridge script remove\n"
                                  "wait 5\n"
                                  "panel answer cancel\n"
                                  "onboarding press install-script\n"
                                  "bridge script\n"
                                  "panel answer save\n"
                                  "onboarding press install-script\n"
                                  "bridge script\n",
                              nullptr, "sandboxed");
  std::vector<std::string> states;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("bridge script: ", 0) == 0) states.push_back(l.substr(15));
  EXPECT_EQ(states, (std::vector<std::string>{"missing", "missing", "installed"})) << out;
  std::string errors;
  // Two answers on one line are refused. Passing the string keeps run from failing the test on the
  // error text that is wanted here.
  run("panel answer save cancel\n", &errors);
  EXPECT_NE(errors.find("expected save, cancel or a path"), std::string::npos) << errors;
}

}  // namespace
}  // namespace quillmere::simhost
