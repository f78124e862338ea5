// The application type and the launch steps it brings about: one menu-bar item whose menu is the status
// menu (with the permission item while Accessibility is missing), the defaults write of its creation, the
// flavour's application icon, push registration only with the entitlement, the launch prompt step, and
// the status-menu observer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/app/LaunchPromptSequence.h"
#include "kit/app/MenuBarExtensions.h"
#include "kit/app/QuillmereApp.h"
#include "kit/permissions/PermissionGrantState.h"
#include "platform/appkit/MenuTracking.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/kit/app/SimDesktopFixture.h"
#include "tests/support/InertGestureManager.h"

namespace quillmere {
namespace {

// Tests call make() to create the scene and launch() to run its delegate. The two are separate so
// that a test can set flags, entitlements or defaults beforehand, and can tell what creation does
// from what launching does.
class QuillmereAppTest : public ::testing::Test,
                         protected testing::SimDesktopFixture,
                         protected testing::LibraryGraphHolder {
 protected:
  QuillmereAppTest() {
    desktop.addDisplay({1440, 900});
    makeGraph();
  }
  ~QuillmereAppTest() override {
    // The application was launched with the scene's delegate, so it is terminated while that
    // delegate still exists. A test may already have terminated it, in which case this is a second
    // call.
    app.terminate();
    scene.reset();
    MenuBarExtensions::removeAll();
    PermissionGrantState::resetShared();  // it observes this fixture's notification centre
  }

  // Builds the scene from live dependencies with the noisy or outward-reaching parts replaced. The
  // adjust callback runs after the fixture's own settings, so what a test sets there wins.
  void make(std::function<void(AppDelegate::Environment&)> adjust = {}) {
    AppDependencyContainer deps;
    deps.shortcutManager = std::make_shared<ShortcutManager>(ShortcutManager::Providers::live());
    deps.gestureManager = std::make_shared<InertGestureManager>();
    // The library is handed out by reference and stays owned by the fixture, so it has to outlive
    // the scene.
    deps.makeLibrary = [this]() -> LibraryGraph& { return *graph; };
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = nullptr;
    env.startsLoginItems = false;
    env.recordsAnalytics = false;
    // The same sequence object is kept by the fixture, which lets a test read its token after
    // launch.
    env.launchPrompts = prompts;
    env.refreshLoginItems = [this]() -> platform::Task<void> { return countRefresh(); };
    // The default argument is an empty function, and calling an empty std::function throws.
    if (adjust) adjust(env);
    StatusBarMenuView menu = QuillmereApp::statusMenu(QuillmereApp::liveMenuInputs);
    menu.grants = &grants;
    menu.showPermissionOnboarding = [this] { ++onboardingShown; };
    scene = std::make_unique<QuillmereApp>(std::move(deps), std::move(env), std::move(menu));
  }
  void launch() {
    app.launch(scene->delegate());
    // Runs the work that launching has queued, so that assertions after launch() see its results.
    loop.runUntilIdle();
  }
  // A coroutine that finishes without waiting for anything; the count is its only effect.
  platform::Task<void> countRefresh() {
    ++loginRefreshes;
    co_return;
  }
  // Asks for the items anew on each call, so the list reflects the state at that moment.
  // Separators become "---" so that a comparison covers the grouping as well as the order.
  std::vector<std::string> identifiers() const {
    std::vector<std::string> out;
    for (const auto& item : scene->statusMenu().items()) out.push_back(item.isSeparator() ? "---" : item.identifier);
    return out;
  }

  // Comes before grants because the closure below reads it through this.
  bool trusted{true};
  PermissionGrantState grants{PermissionCapability::required(), sim.notifications(),
                              [this](PermissionCapability) { return trusted; }};
  std::shared_ptr<LaunchPromptSequence> prompts{LaunchPromptSequence::make()};
  int onboardingShown{0};
  int loginRefreshes{0};
  // Declared last, so the grant state and prompt sequence it refers to are still there when it is
  // destroyed.
  std::unique_ptr<QuillmereApp> scene;
};

TEST_F(QuillmereAppTest, OneMenuBarItemWhoseMenuIsTheStatusMenu) {
  auto& defaults = sim.defaults().standard();
  // Seeds the opposite value. Finding false after make(), before any launch, shows that creating
  // the application overwrites a stored value and does not merely supply a default for an absent
  // one.
  defaults.set(QuillmereApp::displayCycleAssertKey, platform::DefaultsValue(true));
  make();
  EXPECT_EQ(defaults.objectForKey(QuillmereApp::displayCycleAssertKey), std::optional(platform::DefaultsValue(false)));
  ASSERT_EQ(platform::ui::MenuBarExtra::all().size(), 1u);
  // Compared by address: the registered item is the scene's own, not an equal copy.
  EXPECT_EQ(&scene->menuBarExtra(), platform::ui::MenuBarExtra::all().front());
  launch();
  EXPECT_TRUE(sim.ownApplication().windows().empty()) << "the scene opens no window";
  // The Workspaces section of an empty library stands between the toggle and Settings.
  EXPECT_EQ(identifiers(), (std::vector<std::string>{"menu.enabled", "---", "menu.workspace.save", "menu.workspace.update",
                                                     "menu.workspace.undo", "---", "menu.workspace.manage", "---",
                                                     "menu.settings", "---", "menu.quit"}));
  const auto items = scene->menuBarExtra().menuItems();
  // Seven commands and four separators. Index 0 is therefore the toggle and index 10 is Quit.
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(items[0].checked, std::optional<bool>(true));
  ASSERT_TRUE(items[10].shortcut.has_value());
  EXPECT_EQ(items[10].shortcut->key.character, "q");
}

TEST_F(QuillmereAppTest, WhileAccessibilityIsMissingTheMenuBeginsWithThePermissionItem) {
  trusted = false;
  // The permission is taken away and the state refreshed before the scene is made, so even the
  // first menu built has the permission item.
  grants.refresh();
  make();
  launch();
  EXPECT_EQ(identifiers().front(), "menu.allowPermissions");
  EXPECT_EQ(scene->statusMenu().items().front().title, "Allow Accessibility Access…");
  EXPECT_EQ(identifiers()[1], "---");
  // Choosing the item runs its action, which the fixture has replaced with a counter.
  EXPECT_TRUE(scene->statusMenu().choose("menu.allowPermissions"));
  EXPECT_EQ(onboardingShown, 1);
  EXPECT_EQ(scene->label().status(), MenuBarIconStatus::needsPermissions);

  trusted = true;
  // The scene is not made again. The notification makes the grant state check once more, and the
  // next call of identifiers() builds a menu without the item.
  sim.notifications().post(PermissionGrantState::didBecomeActiveNotification);
  EXPECT_EQ(identifiers().front(), "menu.enabled") << "gone at the next build";
  EXPECT_EQ(scene->label().status(), MenuBarIconStatus::on);
}

TEST_F(QuillmereAppTest, TheIconFollowsTheFlavourAndPushNeedsTheEntitlement) {
  {
    ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
    make();
    launch();
    EXPECT_EQ(sim.ownApplication().applicationIconImageName(), "QuillmereIconLite");
    EXPECT_FALSE(sim.ownApplication().isRegisteredForRemoteNotifications());
    // Terminated inside the block, so shutting down still happens under the same backend as the
    // launch.
    app.terminate();
  }
}

TEST_F(QuillmereAppTest, TheFullFlavourHasItsIconAndAPushEntitlementRegisters) {
  ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
  // Set before make() and launch(), so the entitlement is already in place when launching decides
  // about push registration.
  sim.ownApplication().setEntitlement(AppDelegate::pushEntitlement, platform::DefaultsValue("development"));
  make();
  launch();
  EXPECT_EQ(sim.ownApplication().applicationIconImageName(), "QuillmereIcon");
  EXPECT_TRUE(sim.ownApplication().isRegisteredForRemoteNotifications());
}

TEST_F(QuillmereAppTest, TheLaunchPromptStepWaitsForTheOnboardingWindowAndGuidePanel) {
  // Captured by reference, so the assignments further down change what the environment's closures
  // answer.
  bool visible = true;
  bool setAside = false;
  make([&](AppDelegate::Environment& env) {
    env.isPermissionOnboardingVisible = [&] { return visible; };
    env.isPermissionOnboardingSetAside = [&] { return setAside; };
  });
  launch();
  // The token stands at 1 as long as the prompt step is held back and moves to 2 once it may go
  // on.
  EXPECT_EQ(prompts->token(), 1) << "waiting";
  visible = false;
  setAside = true;
  sim.notifications().post(PermissionOnboardingWait::didHide);
  // The window has gone, but being set aside still holds the step back: a notification only causes
  // another check, and both conditions must be clear.
  EXPECT_EQ(prompts->token(), 1) << "set aside for the guide";
  setAside = false;
  sim.notifications().post(PermissionOnboardingWait::guidePanelDidClose);
  EXPECT_EQ(prompts->token(), 2);
}

TEST_F(QuillmereAppTest, OpeningTheStatusItemsMenuPostsOnceOtherMenusNothing) {
  make();
  launch();
  MenuBarExtensions::installStatusMenuObserver();  // a second install changes nothing
  int opened = 0;
  auto token = sim.notifications().addObserver(MenuBarExtensions::statusMenuDidOpen,
                                               [&](const platform::Notification&) { ++opened; });
  // Posts the start of menu tracking as if caused by an event in a window of the given class.
  // Without a class the key is left out of the user info altogether.
  auto open = [&](std::optional<std::string> windowClass) {
    platform::Notification n(platform::MenuTracking::didBeginTrackingNotification);
    if (windowClass) n.userInfo.emplace(platform::MenuTracking::currentEventWindowClassKey, *windowClass);
    sim.notifications().post(n);
  };
  open(std::string(platform::MenuTracking::statusBarWindowClass));
  open(std::string("NSWindow"));
  open(std::nullopt);
  // Of the three posts only the status bar's counts. A second observer from the repeated install
  // would have made this 2.
  EXPECT_EQ(opened, 1);
}

TEST_F(QuillmereAppTest, ShowingSettingsRefreshesTheLoginItemHidingDoesNot) {
  make();
  launch();
  sim.notifications().post(AppDelegate::settingsDidShow);
  // Lets the refresh started by the show finish before the hide is posted, so the two cannot be
  // confused.
  loop.runUntilIdle();
  sim.notifications().post(AppDelegate::settingsDidHide);
  loop.runUntilIdle();
  // The total since the fixture was made, so it also shows that the launch itself caused no
  // refresh under these settings.
  EXPECT_EQ(loginRefreshes, 1);
}

}  // namespace
}  // namespace quillmere
