/*
 * Checks the workspace over the simulated desktop: launching, opening and ending applications,
 * their bundles, sleep, space changes and opened URLs. The fixture records each observed
 * notification as a short text, and tests compare the whole record, which checks the order as well
 * as the content. Changes are made first and the virtual loop is then run or advanced, because
 * notifications and completions arrive on later turns. Launches with a delay need the clock moved,
 * not just an idle loop.
 */
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include "SimPlatformFixture.h"

namespace quillmere::sim {
namespace {

using platform::Notification;
using platform::RunningApplicationRef;
using platform::Workspace;
using platform::WorkspaceError;

class SimWorkspaceTest : public SimPlatformTest {
 protected:
  SimWorkspaceTest() {
    desktop.addDisplay({1440, 900});
    AppSpec mail;
    mail.bundleIdentifier = "com.example.mail";
    mail.name = "Mail";
    // The delay leaves a span of two seconds in which the process exists but has not finished
    // launching. Several tests act within it.
    mail.launchDelay = platform::seconds(2);
    mail.windows = {WindowSpec{.title = "Inbox", .frame = {50, 50, 800, 600}}};
    // Installed but not started, so Mail can be opened by its identifier and does not yet run when
    // a test begins.
    desktop.installApplication(mail);
    for (const char* name : {Workspace::kWillLaunchApplication, Workspace::kDidLaunchApplication,
                             Workspace::kDidActivateApplication, Workspace::kDidDeactivateApplication,
                             Workspace::kDidHideApplication, Workspace::kDidUnhideApplication,
                             Workspace::kDidTerminateApplication, Workspace::kWillSleep, Workspace::kDidWake,
                             Workspace::kActiveSpaceDidChange, Workspace::kScreensDidSleep}) {
      // The token is kept in a member, so the observation lasts for the whole test.
      tokens.push_back(workspace().notificationCenter().addObserver(name, [this](const Notification& n) {
        const RunningApplicationRef* app = n.info<RunningApplicationRef>(Workspace::kApplicationKey);
        // Drops the common prefix, so NSWorkspaceDidWakeNotification is recorded as
        // DidWakeNotification.
        std::string entry = n.name.substr(std::string("NSWorkspace").size());
        // Sleep, wake and space notifications carry no application and are recorded by name alone.
        if (app && *app) entry += " " + (*app)->localizedName().value_or("?");
        heard.push_back(entry);
      }));
    }
  }
  SimWorkspace& workspace() { return sim.workspace(); }

  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> heard;
};

TEST_F(SimWorkspaceTest, NotificationsArriveOnTheMainLoopInTheOrderThingsHappened) {
  AppSpec notes;
  notes.bundleIdentifier = "com.example.notes";
  notes.name = "Notes";
  notes.windows = {WindowSpec{.title = "Note", .frame = {100, 100, 300, 300}}};
  pid_t pid = desktop.launchApplication(notes);
  EXPECT_TRUE(heard.empty());  // never during the change itself
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"WillLaunchApplicationNotification Notes",
                                              "DidLaunchApplicationNotification Notes",
                                              "DidActivateApplicationNotification Notes"}));

  heard.clear();
  RunningApplicationRef app = workspace().runningApplication(pid);
  ASSERT_TRUE(app);
  // The three steps change the desktop at once but are reported together later. Hiding the active
  // application also deactivates it. Showing it again does not activate it, so its end brings no
  // second deactivation.
  EXPECT_TRUE(app->hide());
  EXPECT_TRUE(app->isHidden());
  EXPECT_TRUE(app->unhide());
  EXPECT_TRUE(app->terminate());
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"DidHideApplicationNotification Notes",
                                              "DidDeactivateApplicationNotification Notes",
                                              "DidUnhideApplicationNotification Notes",
                                              "DidTerminateApplicationNotification Notes"}));
  EXPECT_TRUE(app->isTerminated());
  // A process that has ended cannot be ended again, and the workspace no longer finds its pid,
  // while the reference held here stays usable.
  EXPECT_FALSE(app->terminate());
  EXPECT_EQ(workspace().runningApplication(pid), nullptr);
  EXPECT_EQ(app->localizedName(), "Notes");  // what it was stays readable
}

TEST_F(SimWorkspaceTest, OpenByIdentifierCompletesWhenTheLaunchFinishesAfterItsDelay) {
  std::optional<platform::Expected<RunningApplicationRef, WorkspaceError>> result;
  workspace().openApplication("com.example.mail", {}, [&](auto r) { result = std::move(r); });
  // At 1.9 of the 2 seconds the process is already running, but it has no windows and the
  // completion has not been called.
  loop.advance(platform::seconds(1.9));
  EXPECT_FALSE(result);
  ASSERT_TRUE(desktop.runningApplication("com.example.mail"));
  EXPECT_TRUE(desktop.windowsOf(desktop.runningApplication("com.example.mail")->pid).empty());

  // Brings the total to the full 2 seconds, at which the launch finishes and the completion runs.
  loop.advance(platform::seconds(0.1));
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->hasValue());
  RunningApplicationRef mail = result->value();
  EXPECT_EQ(mail->bundleIdentifier(), "com.example.mail");
  EXPECT_TRUE(mail->isFinishedLaunching());
  EXPECT_TRUE(mail->isActive());
  EXPECT_EQ(desktop.windowsOf(mail->processIdentifier()).size(), 1u);
  // Equality here compares references, so every lookup of a running process must return the same
  // object.
  EXPECT_EQ(workspace().frontmostApplication(), mail);  // one object per process

  // Opening it again answers the same process, on a later turn.
  result.reset();
  workspace().openApplication("com.example.mail", {}, [&](auto r) { result = std::move(r); });
  // Even with Mail already running, the completion must not be called from inside openApplication.
  EXPECT_FALSE(result);
  loop.runUntilIdle();
  ASSERT_TRUE(result && result->hasValue());
  EXPECT_EQ(result->value(), mail);
}

TEST_F(SimWorkspaceTest, AnUnknownIdentifierOrALaunchThatEndsEarlyCompletesWithAnError) {
  std::optional<platform::Expected<RunningApplicationRef, WorkspaceError>> unknown, quit;
  // The failure is reported through the completion on a later turn, as a success would be, and not
  // from the call itself.
  workspace().openApplication("com.example.missing", {}, [&](auto r) { unknown = std::move(r); });
  EXPECT_FALSE(unknown);
  loop.runUntilIdle();
  ASSERT_TRUE(unknown);
  ASSERT_FALSE(unknown->hasValue());
  EXPECT_EQ(unknown->error().code, WorkspaceError::applicationNotFound);
  EXPECT_FALSE(workspace().urlForApplication("com.example.missing"));

  workspace().openApplication("com.example.mail", {}, [&](auto r) { quit = std::move(r); });
  // Quits Mail inside its launch delay. Advancing 3 seconds passes the moment at which the launch
  // would have finished, so a late success would be seen too.
  desktop.quitApplication(desktop.runningApplication("com.example.mail")->pid);
  loop.advance(platform::seconds(3));
  ASSERT_TRUE(quit);
  ASSERT_FALSE(quit->hasValue());
  EXPECT_EQ(quit->error().code, WorkspaceError::launchFailed);
}

TEST_F(SimWorkspaceTest, AnOpenThatDoesNotActivateLeavesTheFrontmostAlone) {
  auto before = workspace().frontmostApplication();
  platform::OpenConfiguration quiet;
  quiet.activates = false;
  bool done = false;
  workspace().openApplication("com.example.mail", quiet, [&](auto r) { done = r.hasValue(); });
  // Exactly the launch delay, so the application has finished launching by the time the frontmost
  // one is compared.
  loop.advance(platform::seconds(2));
  EXPECT_TRUE(done);
  EXPECT_EQ(workspace().frontmostApplication(), before);
}

TEST_F(SimWorkspaceTest, RunningApplicationsIncludeTheDockAndTheProgramItself) {
  auto apps = workspace().runningApplications();
  // Guards the two indexes below: the Dock comes first and the program itself second.
  ASSERT_GE(apps.size(), 2u);
  EXPECT_EQ(apps[0]->bundleIdentifier(), Desktop::kDockBundleIdentifier);
  EXPECT_EQ(apps[1]->processIdentifier(), desktop.ownPid());
  EXPECT_EQ(apps[1]->activationPolicy(), platform::ActivationPolicy::accessory);
  EXPECT_EQ(workspace().runningApplications(Desktop::kOwnBundleIdentifier).size(), 1u);
  // Mail is installed but not running, so its URL must come from the installed applications.
  EXPECT_EQ(workspace().urlForApplication("com.example.mail"), "file:///Applications/Mail.app/");
}

TEST_F(SimWorkspaceTest, TheBundleAtAnApplicationsURLCarriesItsIdentifierNamesAndDeclaredDisplayName) {
  AppSpec notes;
  notes.bundleIdentifier = "com.example.notes";
  notes.displayName = "Notes & Sketches";
  desktop.installApplication(notes);

  auto mail = workspace().bundle("file:///Applications/Mail.app/");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->identifier(), "com.example.mail");
  // Mail declares no display name, so that key is absent and displayName falls back to the name.
  EXPECT_FALSE(mail->infoValue("CFBundleDisplayName"));
  EXPECT_EQ(mail->displayName(), "Mail");

  auto url = workspace().urlForApplication("com.example.notes");
  ASSERT_TRUE(url);
  auto installed = workspace().bundle(*url);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->displayName(), "Notes & Sketches");
  ASSERT_TRUE(installed->infoValue("CFBundleName"));
  // The declared display name does not replace the bundle name; the two are kept as separate
  // values.
  EXPECT_EQ(*installed->infoValue("CFBundleName")->getString(), "Notes");

  // A running copy answers for the same URL with the same values.
  desktop.launchApplication(notes);
  // From here the same URL belongs to both an installed and a running application, and the answer
  // must not change.
  loop.runUntilIdle();
  auto running = workspace().bundle(*url);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->displayName(), "Notes & Sketches");

  EXPECT_FALSE(workspace().bundle("file:///Applications/Missing.app/"));
  EXPECT_FALSE(workspace().bundle(""));
}

TEST_F(SimWorkspaceTest, SleepWakeAndSpaceChangesComeInOrderAndSleepMovesOnlyTheWallClock) {
  const auto uptime = loop.uptime();
  const auto date = loop.now();
  // Both calls are made before the loop runs. The wake is still recorded last, after the screens'
  // sleep, so it is not posted together with the start of the sleep.
  workspace().simulateSleep(std::chrono::hours(1));
  workspace().simulateScreensSleep();
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"WillSleepNotification", "ScreensDidSleepNotification",
                                              "DidWakeNotification"}));
  // An hour of sleep moves the date by one hour and the uptime by nothing, so timers that count
  // uptime do not come due through it.
  EXPECT_EQ(loop.uptime(), uptime);
  EXPECT_EQ(loop.now() - date, std::chrono::hours(1));

  heard.clear();
  AppSpec player;
  player.bundleIdentifier = "com.example.player";
  player.windows = {WindowSpec{.title = "Movie", .frame = {0, 24, 640, 480}}};
  pid_t pid = desktop.launchApplication(player);
  loop.runUntilIdle();
  // Discards the launch notifications, so that only what full screen causes is compared.
  heard.clear();
  desktop.setFullScreen(desktop.windowsOf(pid).at(0)->number, true);
  // Moves the clock as well as running the loop, which gives the change of space time to complete.
  // One notification is expected for it.
  loop.advance(platform::seconds(1));
  EXPECT_EQ(heard, std::vector<std::string>{"ActiveSpaceDidChangeNotification"});
}

TEST_F(SimWorkspaceTest, OpenURLRecordsWhatLooksLikeAURL) {
  EXPECT_TRUE(workspace().openURL("quillmere://open?workspace=Focus"));
  EXPECT_TRUE(workspace().openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
  // Refused for lack of a scheme: this text has no colon, and the next has nothing before it.
  // Refused texts are not recorded, so two of the four remain.
  EXPECT_FALSE(workspace().openURL("not a url"));
  EXPECT_FALSE(workspace().openURL(":nothing"));
  EXPECT_EQ(desktop.openedURLs().size(), 2u);
}

}  // namespace
}  // namespace quillmere::sim
