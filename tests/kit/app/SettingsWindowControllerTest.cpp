// The settings window's controller: one lazily built window, brought forward on later shows and met as
// new after a close (the same one when nothing touched it, else built afresh); the program's activation
// policy, the shared menus, the show and hide notifications and the pane-view reports follow it; the window refuses zoom, miniaturising and full
// screen; it steps aside for the on-screen editor and comes back behind the edited workspace's window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/appearance/DesignTokensColor.h"
#include "core/services/AppPreferences.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/AppEditMenu.h"
#include "kit/app/SettingsSplitView.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/settings/SettingsDetailView.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/kit/app/BuildCounter.h"
#include "tests/kit/app/SettingsWindowFixture.h"
#include "tests/kit/app/TestAnalytics.h"
#include "tests/support/RunTask.h"
#include "tests/support/WindowTouches.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

// Gives each test a controller whose columns are plain text, together with lists of what it posted
// and reported. Tests that need the real columns or special closures replace the controller with
// one of their own before showing it.
class SettingsWindowControllerTest : public ::testing::Test, protected testing::SettingsWindowFixture {
 protected:
  SettingsWindowControllerTest() {
    // Starts as an accessory application, so that turning regular on a show and going back on a
    // close are both visible changes.
    sim.ownApplication().setActivationPolicy(platform::ActivationPolicy::accessory);

    analytics = testing::makeTestAnalytics(
        [this](const ProductAnalytics::Event& e) {
          if (e.name == AnalyticsEventName::settingsViewed) {
            const auto* section = e.properties.at("section").string();
            // Keeps the section's raw value in order of arrival; a property that is not a string
            // is recorded as "?" so that a comparison fails plainly.
            viewed.push_back(section ? *section : "?");
          }
        },
        true);

    auto env = environment();
    env.makeSidebar = [] { return ui::View(ui::Text("Sidebar")); };
    env.makeDetail = [] { return ui::View(ui::Text("Detail")); };
    // Counts the requests to give memory back, which makes their timing checkable on the virtual
    // clock.
    env.releaseFreeMemory = [this] { ++memoryReleases; };
    controller = std::make_unique<SettingsWindowController>(std::move(env));

    // Both notifications go into one list, so tests can compare the order of shows and hides and
    // not just their number.
    for (const char* name : {SettingsWindowController::didShowNotification, SettingsWindowController::didHideNotification})
      tokens.push_back(sim.notifications().addObserver(name, [this](const platform::Notification& n) { posted.push_back(n.name); }));
  }
  ~SettingsWindowControllerTest() override {
    // The controller's last reports reach the lists below, which go before the fixture does.
    controller.reset();
    loop.runUntilIdle();
  }

  platform::ActivationPolicy policy() { return sim.ownApplication().activationPolicy(); }
  // Looks for the program's own bundle identifier among the Dock items, because the activation
  // policy alone does not show what the Dock displays.
  bool inDock() {
    for (const auto& item : desktop.dockItems())
      if (item.bundleIdentifier == sim.bundle().identifier()) return true;
    return false;
  }

  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> posted;
  std::vector<std::string> viewed;
  int memoryReleases{0};
};

const std::string kShow = SettingsWindowController::didShowNotification;
const std::string kHide = SettingsWindowController::didHideNotification;

TEST_F(SettingsWindowControllerTest, TheFirstShowBuildsTheWindowAndMakesTheProgramARegularApplication) {
  // Constructing the controller makes no window and leaves the Dock alone; both wait for the first
  // show.
  EXPECT_EQ(controller->window(), nullptr);
  EXPECT_FALSE(inDock());
  controller->show();
  ui::Window* w = controller->window();
  ASSERT_NE(w, nullptr);
  // Compared as a whole mask: a miniaturisable bit, or any other extra one, would fail here.
  EXPECT_EQ(w->styleMask(), ui::kTitled | ui::kClosable | ui::kResizable | ui::kFullSizeContentView);
  EXPECT_EQ(w->frame().size, (platform::Size{1040, 640}));
  EXPECT_EQ(w->contentMinSize(), (platform::Size{845, 480}));
  EXPECT_TRUE(w->titlebarAppearsTransparent());
  EXPECT_EQ(w->titleVisibility(), ui::TitleVisibility::hidden);
  EXPECT_TRUE(w->isButtonEnabled(ui::WindowButton::close));
  // These two buttons stay in the title bar but are disabled, so the usual row of three keeps its
  // look.
  for (auto b : {ui::WindowButton::miniaturize, ui::WindowButton::zoom}) {
    EXPECT_FALSE(w->isButtonHidden(b));
    EXPECT_FALSE(w->isButtonEnabled(b));
  }
  EXPECT_TRUE(w->collectionBehavior() & ui::collection::fullScreenNone);
  // The window can be dragged, but not by its background, so a drag that starts in a pane's empty
  // area does not move it.
  EXPECT_TRUE(w->isMovable());
  EXPECT_FALSE(w->isMovableByWindowBackground());
  EXPECT_EQ(w->backgroundColor(), DesignTokens::Color::surface());
  EXPECT_EQ(w->title(), "General") << "the stored tab's title";
  EXPECT_EQ(w->delegate(), controller.get());

  // Centred horizontally on the screen's visible frame, inside it.
  const platform::Rect visible = sim.screens().screens().front().visibleFrame;
  // A tolerance of one point allows for an origin rounded to whole points.
  EXPECT_NEAR(w->frame().midX(), visible.midX(), 1);
  EXPECT_TRUE(visible.contains(w->frame()));

  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isKeyWindow());
  EXPECT_EQ(policy(), platform::ActivationPolicy::regular);
  EXPECT_TRUE(inDock());
  EXPECT_TRUE(sim.ownApplication().isActive());
  // The controller registers itself as a holder of the shared menus, which stay installed while
  // there is at least one holder.
  EXPECT_EQ(menus.holders.count(controller.get()), 1u);
  EXPECT_NE(ui::mainMenu(), nullptr) << "the Edit and Window menus are installed";
  EXPECT_EQ(posted, std::vector<std::string>{kShow});
  EXPECT_EQ(viewed, std::vector<std::string>{"general"});
}

// What a column gets from the window (its undo manager, its key state) is there when the column is first
// built: opening the window builds it once.
TEST_F(SettingsWindowControllerTest, EachColumnIsBuiltOnceAsTheWindowOpens) {
  // Shared pointers held by value: the controller belongs to the fixture and outlives this
  // function, so its closures must not refer to locals.
  auto bodies = std::make_shared<int>(0);
  auto undo = std::make_shared<std::shared_ptr<ui::UndoManager>>();
  auto env = environment();
  env.makeSidebar = [] { return ui::View(ui::Text("Sidebar")); };
  env.makeDetail = [bodies, undo] { return ui::View(BuildCounter{bodies, undo}); };
  controller = std::make_unique<SettingsWindowController>(std::move(env));
  controller->show();
  loop.runUntilIdle();
  EXPECT_TRUE(controller->window()->isKeyWindow());
  EXPECT_EQ(*undo, controller->window()->undoManagerPointer());
  // Together with the line above, a count of 1 means that the undo manager was there at the first
  // build. Had it arrived later, the column would have been built a second time.
  EXPECT_EQ(*bodies, 1);
}

TEST_F(SettingsWindowControllerTest, TheColumnsSitSideBySideWithAThinDivider) {
  controller->show();
  auto* split = dynamic_cast<SettingsSplitView*>(controller->window()->contentView());
  ASSERT_NE(split, nullptr);
  EXPECT_TRUE(split->isVertical());
  EXPECT_EQ(split->dividerStyle(), ui::SplitView::DividerStyle::thin);
  ASSERT_EQ(split->panes().size(), 2u);
  // 224 for the sidebar, 1 for the divider and 815 for the detail add up to the window's width of
  // 1040.
  EXPECT_EQ(split->dividerRects(), std::vector<platform::Rect>{platform::Rect(224, 0, 1, 640)});
  EXPECT_EQ(split->panes()[0].view->frame(), platform::Rect(0, 0, 224, 640));
  EXPECT_EQ(split->panes()[1].view->frame(), platform::Rect(225, 0, 815, 640));
  EXPECT_FALSE(split->panes()[0].collapsed);
  auto* detail = dynamic_cast<ui::HostingView*>(split->panes()[1].view);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->host().environment().get(ui::env::undoManager), controller->window()->undoManagerPointer())
      << "Command-Z in a pane reaches the window's undo manager";

  // Resizing keeps the sidebar and gives the rest to the detail.
  controller->window()->userResize({1200, 700});
  EXPECT_EQ(split->panes()[0].view->frame().width(), 224);
  // 1200 - 225 = 975: the detail takes all of the added width.
  EXPECT_EQ(split->panes()[1].view->frame().width(), 1200 - 225);
}

// Each column is laid out at the width the split view gives it: never first at its own ideal size, which
// would lay the whole pane out twice.
TEST_F(SettingsWindowControllerTest, EachColumnIsLaidOutAtItsPlaceInTheWindowOnly) {
  // Shared with the closures, since the controller that holds them lives on after the test body.
  auto sidebarWidths = std::make_shared<std::vector<double>>(), detailWidths = std::make_shared<std::vector<double>>();
  auto recording = [](std::shared_ptr<std::vector<double>> widths) {
    // The reader's closure gets the size offered to the column, so noting it at each call records
    // every width the column was laid out at, including a passing one.
    return ui::View(ui::GeometryReader([widths](const ui::GeometryProxy& proxy) {
      widths->push_back(proxy.size().width);
      return ui::View(ui::Text("Column"));
    }));
  };
  auto env = environment();
  env.makeSidebar = [=] { return recording(sidebarWidths); };
  env.makeDetail = [=] { return recording(detailWidths); };
  controller = std::make_unique<SettingsWindowController>(std::move(env));
  controller->show();
  loop.runUntilIdle();
  (void)controller->window()->render(2);
  // Before its first layout a column is mounted at no size at all; every width after is its place's.
  auto laidOut = [](const std::vector<double>& widths) {
    std::vector<double> sized;
    for (double w : widths)
      if (w > 0) sized.push_back(w);
    return sized;
  };
  // Without these two checks the loops below would pass on empty lists and prove nothing.
  ASSERT_FALSE(laidOut(*sidebarWidths).empty());
  ASSERT_FALSE(laidOut(*detailWidths).empty());
  for (double w : laidOut(*sidebarWidths)) EXPECT_EQ(w, 224);
  for (double w : laidOut(*detailWidths)) EXPECT_EQ(w, 815);
}

TEST_F(SettingsWindowControllerTest, TheDividerIsOpaqueGreyInLightAndFaintWhiteInDark) {
  controller->show();
  ui::Window& w = *controller->window();
  auto* split = dynamic_cast<SettingsSplitView*>(w.contentView());
  ASSERT_NE(split, nullptr);
  // The colour depends on the appearance, so it is resolved for each one. The light grey is 229 /
  // 255, about 0.898, and fully opaque.
  const ui::RGBA light = split->dividerColor().resolve(ui::Appearance::aqua);
  EXPECT_NEAR(light.red, 229 / 255.0, 1e-6);
  EXPECT_EQ(light.alpha, 1);
  const ui::RGBA dark = split->dividerColor().resolve(ui::Appearance::darkAqua);
  EXPECT_NEAR(dark.red, 1, 1e-6);
  // 20 / 255 is about 0.078, faint enough that the surface beneath decides most of what is seen.
  EXPECT_NEAR(dark.alpha, 20 / 255.0, 1e-6);

  // What is drawn: the divider column in the window's appearance.
  w.setAppearance(ui::Appearance::aqua);
  // At scale 1 pixels equal points: x = 224 is the divider's single column, just right of the
  // sidebar's 0 to 223, and y = 320 is half the window's height.
  ui::RGBA drawn = w.render(1).pixel(224, 320);
  EXPECT_NEAR(drawn.red, 229 / 255.0, 0.01);
  w.setAppearance(ui::Appearance::darkAqua);
  drawn = w.render(1).pixel(224, 320);
  const ui::RGBA surface = DesignTokens::Color::surface().resolve(ui::Appearance::darkAqua);
  // White laid over the surface: each channel moves 20 / 255 of the way to 1. A surface red of
  // 0.1, for instance, would give 0.1 + 0.9 x 0.078, about 0.17.
  EXPECT_NEAR(drawn.red, surface.red + (1 - surface.red) * 20 / 255.0, 0.01) << "a faint white line over the dark surface";
}

TEST_F(SettingsWindowControllerTest, ALaterShowBringsTheSameWindowForward) {
  controller->show();
  ui::Window* first = controller->window();
  // Takes the key state away from the settings window, so that the second show has something to
  // bring back.
  ui::Window other(platform::Rect{0, 0, 300, 200}, ui::kTitled);
  other.makeKeyAndOrderFront();
  EXPECT_FALSE(first->isKeyWindow());

  controller->show();
  EXPECT_EQ(controller->window(), first);
  EXPECT_TRUE(first->isKeyWindow());
  EXPECT_EQ(desktop.ownWindowsFrontToBack().front()->number, first->windowNumber());
  // The show notification goes out on each show, even of a window that is already visible, while
  // the pane report is made only for a new view.
  EXPECT_EQ(posted, (std::vector<std::string>{kShow, kShow}));
  EXPECT_EQ(viewed, std::vector<std::string>{"general"}) << "still visible: the same pane is not reported again";
}

TEST_F(SettingsWindowControllerTest, EveryShowMakesTheApplicationMetadataCacheAskAgain) {
  auto env = environment();  // the real columns
  env.releaseFreeMemory = [] {};
  controller = std::make_unique<SettingsWindowController>(std::move(env));
  AppMetadataCache& cache = AppMetadataCache::shared();
  // The cache is shared by the whole process, so names left by another test are removed before
  // this one starts and its own are removed at the end.
  cache.removeAll();
  const auto installLater = [this](const char* id, const char* name) {
    sim::AppSpec spec;
    spec.bundleIdentifier = id;
    spec.name = name;
    desktop.installApplication(spec);
  };

  // Asking before the application is installed makes the cache remember that there was no answer.
  // That remembered miss is what a show has to clear.
  EXPECT_FALSE(cache.displayName("com.example.first"));
  installLater("com.example.first", "First");
  controller->show();
  loop.runUntilIdle();
  EXPECT_EQ(cache.displayName("com.example.first"), "First") << "the first show";

  EXPECT_FALSE(cache.displayName("com.example.second"));
  installLater("com.example.second", "Second");
  EXPECT_FALSE(cache.displayName("com.example.second")) << "kept until the window shows again";
  // No close comes between the two shows, so it is the show itself that clears the misses, not the
  // building of a window.
  controller->show();
  loop.runUntilIdle();
  EXPECT_EQ(cache.displayName("com.example.second"), "Second") << "a later show of the same window";
  cache.removeAll();
}

TEST_F(SettingsWindowControllerTest, ClosingLetsTheWindowGoAndTheNextShowBuildsOneForTheStoredTab) {
  controller->show();
  // The number is kept and not the pointer, because the window may be destroyed further down while
  // its number can still be looked up on the desktop.
  const uint32_t firstNumber = controller->window()->windowNumber();
  EXPECT_TRUE(controller->window()->performClose());

  // The controller lets go at once, although the desktop still has the window hidden for a time; a
  // caller sees no window from here on.
  EXPECT_EQ(controller->window(), nullptr);
  EXPECT_EQ(policy(), platform::ActivationPolicy::accessory);
  EXPECT_FALSE(inDock());
  EXPECT_EQ(posted, (std::vector<std::string>{kShow, kHide}));
  EXPECT_TRUE(menus.holders.empty());
  EXPECT_EQ(ui::mainMenu(), nullptr) << "the last holder went";
  EXPECT_FALSE(analytics->visibleSettingsSection.has_value());
  loop.runUntilIdle();
  // Closing does not give memory back in the same turn of the loop; the request waits for a timer.
  EXPECT_EQ(memoryReleases, 0);
  loop.advance(platform::seconds(1));
  EXPECT_EQ(memoryReleases, 1) << "a second after the close";
  ASSERT_NE(desktop.ownWindow(firstNumber), nullptr) << "closed as it was shown: kept a while for the next show";
  EXPECT_FALSE(desktop.ownWindow(firstNumber)->visible);
  // One second has already gone by, so this passes the end of the keeping time by that much.
  loop.advance(SettingsWindowController::keptAfterClose);
  EXPECT_EQ(desktop.ownWindow(firstNumber), nullptr) << "the while is over";
  EXPECT_EQ(memoryReleases, 2) << "what it held is given back";

  // Changed with no window present, so the new title can only come from the stored selection.
  AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
  controller->show();
  ASSERT_NE(controller->window(), nullptr);
  EXPECT_NE(controller->window()->windowNumber(), firstNumber);
  EXPECT_EQ(controller->window()->title(), "Workspaces");
  EXPECT_EQ(policy(), platform::ActivationPolicy::regular);
  // The close cleared the remembered section, so the new window's pane counts as a fresh view.
  EXPECT_EQ(viewed, (std::vector<std::string>{"general", "workspaces"}));
}

// A window closed as it was shown is the window a new build would make, so the next show brings it back;
// anything that reached it or its columns since it was shown has it built anew. The real columns.
TEST_F(SettingsWindowControllerTest, AWindowClosedAsItWasShownComesBackAndOneTouchedIsBuiltAnew) {
  using Case = testing::KeptWindowCase;
  // A point in the detail column, which begins at x = 225, and inside the window's 1040 x 640.
  const platform::Point inDetail{700, 600};
  // Each row gives a name, what to do while the window is open, whether to close with Command-W,
  // what to do while it is closed, and whether the same window should come back.
  std::vector<Case> cases = {
      {"untouched", {}, false, {}, true},
      {"closed with Command-W", {}, true, {}, true},
      {"its pane changed while closed", {}, false, [] { AppPreferences::setSelectedSettingsPrimaryTab("dock"); }, false},
  };
  // Each kind of touch becomes a row of its own, and for every one of them a new window is
  // expected.
  for (const testing::WindowTouch& t : testing::windowTouches(inDetail, {1200, 700})) cases.push_back({t.name, t.touch, false, {}, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in each round, because an earlier row leaves another tab stored and the first window
    // must start from the same pane.
    AppPreferences::setSelectedSettingsPrimaryTab("general");
    auto env = environment();
    env.releaseFreeMemory = [] {};
    controller = std::make_unique<SettingsWindowController>(std::move(env));
    controller->show();
    loop.runUntilIdle();
    ui::Window* first = controller->window();
    const uint32_t firstNumber = first->windowNumber();
    const platform::Rect firstFrame = first->frame();
    const ui::Bitmap firstPicture = first->render(1);
    if (c.whileOpen) c.whileOpen(*first);
    // Lets the touch take full effect before the close, so the decision is made on a window that
    // has settled.
    loop.runUntilIdle();
    if (c.closeWithCommandW) EXPECT_TRUE(first->sendKey(ui::KeyEvent::named("w", ui::modifiers::command)));
    else EXPECT_TRUE(first->performClose());
    EXPECT_EQ(controller->window(), nullptr);
    // Two seconds take the test past the delayed memory request yet leave it within the time a
    // closed window is kept. Otherwise the untouched rows could not get theirs back.
    loop.advance(platform::seconds(2));
    if (c.whileClosed) c.whileClosed();
    loop.runUntilIdle();

    controller->show();
    loop.runUntilIdle();
    ui::Window* next = controller->window();
    ASSERT_NE(next, nullptr);
    // Identity is judged by window number; the old pointer is not used after the close, since its
    // window may be gone.
    EXPECT_EQ(next->windowNumber() == firstNumber, c.sameWindow);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(next->isKeyWindow());
    EXPECT_EQ(next->title(), controller->window()->title());
    EXPECT_EQ(next->title(), SettingsPane::resolve(AppPreferences::selectedSettingsPrimaryTab(), SettingsPane::visiblePanes()).title());
    // Holds for the resized row too: a window enlarged to 1200 x 700 is not reused, and its
    // successor opens at the first size.
    EXPECT_EQ(next->frame(), firstFrame) << "centred at its first size, as a new window";
    // Pictures are compared only for a window that came back, as a new one may show another pane.
    // One point is in the detail and one in the sidebar.
    if (c.sameWindow) {
      const ui::Bitmap again = next->render(1);
      EXPECT_EQ(again.pixel(700, 300), firstPicture.pixel(700, 300));
      EXPECT_EQ(again.pixel(100, 100), firstPicture.pixel(100, 100));
    }
    next->performClose();
    // Dropping the controller ends the round completely, so no kept window reaches the next row.
    controller.reset();
    loop.runUntilIdle();
  }
  // The stored tab is a shared preference and is put back for the tests that follow.
  AppPreferences::setSelectedSettingsPrimaryTab("general");
}

// A closed window's pane does nothing while it is kept out of sight: a notice posted meanwhile waits for
// the next show, as it waits when no window is left, instead of being taken by a pane nobody sees.
TEST_F(SettingsWindowControllerTest, ANoticePostedWhileTheWindowIsKeptWaitsForTheNextShow) {
  auto& router = WorkspaceSettingsRouter::shared();
  // The router is shared by the whole process, so a notice left over from elsewhere must not be
  // taken for this test's own.
  router.setPendingNotice(std::nullopt);
  // The workspaces pane is the one that takes such notices, so it must be the pane in the kept
  // window for the test to mean anything.
  AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
  auto env = environment();
  env.releaseFreeMemory = [] {};
  controller = std::make_unique<SettingsWindowController>(std::move(env));
  controller->show();
  loop.runUntilIdle();
  const uint32_t firstNumber = controller->window()->windowNumber();
  EXPECT_TRUE(controller->window()->performClose());
  loop.advance(platform::seconds(2));
  // Makes sure that there is a hidden pane which could take the notice; with no window left the
  // next check would hold trivially.
  ASSERT_NE(desktop.ownWindow(firstNumber), nullptr) << "kept";

  router.post({InlineToastMessage::Kind::warning, "Nothing was saved", std::nullopt});
  loop.advance(platform::seconds(1));
  // The loop has run for a second with the hidden pane in place, and the notice is still pending.
  ASSERT_TRUE(router.pendingNotice()) << "no pane that shows takes it";

  controller->show();
  loop.runUntilIdle();
  // The waiting notice counts as a change since the window was shown, so the kept window is given
  // up even though nobody touched it.
  EXPECT_NE(controller->window()->windowNumber(), firstNumber) << "its pane had something to do: built anew";
  EXPECT_FALSE(router.pendingNotice()) << "the pane shown takes it";
  controller->window()->performClose();
  controller.reset();
  loop.runUntilIdle();
  AppPreferences::setSelectedSettingsPrimaryTab("general");
}

TEST_F(SettingsWindowControllerTest, ClosingWhileAnotherHolderNeedsTheMenusKeepsThemButStillTurnsAccessory) {
  // Holders are told apart by address alone, so the address of any local object can stand for
  // another window.
  int workspaceWindow = 0;
  menus.addHolder(&workspaceWindow);
  controller->show();
  controller->window()->performClose();
  EXPECT_NE(ui::mainMenu(), nullptr);
  EXPECT_EQ(policy(), platform::ActivationPolicy::accessory) << "workspace windows do not keep the Dock icon";
  // The menus go with their last holder, not with the settings window.
  menus.removeHolder(&workspaceWindow);
  EXPECT_EQ(ui::mainMenu(), nullptr);
}

TEST_F(SettingsWindowControllerTest, TheUserCannotZoomMiniaturiseOrGoFullScreenButCanResizeDownToTheMinimum) {
  controller->show();
  ui::Window& w = *controller->window();
  const platform::Rect before = w.frame();
  EXPECT_FALSE(w.zoom(sim.screens().screens().front().visibleFrame));
  // Asks the delegate directly as well, so the refusal is checked both at the window and at the
  // controller's own answer.
  EXPECT_FALSE(controller->windowShouldZoom(w, {}));
  EXPECT_FALSE(w.miniaturize());
  EXPECT_FALSE(w.canEnterFullScreen());
  EXPECT_FALSE(w.toggleFullScreen());
  EXPECT_EQ(w.frame(), before);
  EXPECT_TRUE(w.isVisible());
  // The call returns the size really applied. Both 500 and 300 are below the minimum, so each side
  // is raised to its own limit.
  EXPECT_EQ(w.userResize({500, 300}), (platform::Size{845, 480}));
  EXPECT_EQ(w.userResize({1300, 800}), (platform::Size{1300, 800}));
}

TEST_F(SettingsWindowControllerTest, TheTitleFollowsTheSelectionAndVisibleSelectionsAreReported) {
  controller->selectedPaneDidChange(SettingsPane::builtIn(SettingsPrimaryTab::dock));
  EXPECT_EQ(controller->window(), nullptr) << "no window: nothing to title";
  // A selection made without a window is not reported, and the later show reports "general" first,
  // so it is not held back for later either.
  EXPECT_TRUE(viewed.empty());

  controller->show();
  controller->selectedPaneDidChange(SettingsPane::builtIn(SettingsPrimaryTab::gestures));
  EXPECT_EQ(controller->window()->title(), SettingsPrimaryTab(SettingsPrimaryTab::gestures).title());
  EXPECT_EQ(viewed, (std::vector<std::string>{"general", "windows"})) << "reported by raw value";

  // The window object stays while it is hidden, so its title keeps following the selection even
  // though nothing is reported.
  controller->hideForOnScreenEditor();
  controller->selectedPaneDidChange(SettingsPane::builtIn(SettingsPrimaryTab::about));
  EXPECT_EQ(controller->window()->title(), SettingsPrimaryTab(SettingsPrimaryTab::about).title());
  EXPECT_EQ(viewed.size(), 2u) << "ordered out: not a view";
}

TEST_F(SettingsWindowControllerTest, TheOnScreenEditorHidesAndRestoresTheWindowWithoutAHide) {
  EXPECT_EQ(controller->hideForOnScreenEditor(), std::nullopt) << "no window";
  controller->restoreAfterOnScreenEditor(nullptr);
  EXPECT_EQ(controller->window(), nullptr) << "a restore without a hide does nothing";

  controller->show();
  ui::Window* w = controller->window();
  // The screen is returned so that the caller knows where the window was; an empty result means
  // that nothing was hidden.
  const auto screen = controller->hideForOnScreenEditor();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->displayID, sim.screens().screens().front().displayID);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(controller->window(), w) << "the window is kept";
  EXPECT_TRUE(controller->isHiddenForOnScreenEditor());
  EXPECT_EQ(policy(), platform::ActivationPolicy::regular);
  EXPECT_EQ(posted, std::vector<std::string>{kShow}) << "still counts as shown";
  // A second hide reports that it did nothing and leaves the hidden state as it was, so the
  // restore still owed is not lost.
  EXPECT_EQ(controller->hideForOnScreenEditor(), std::nullopt) << "already hidden";
  EXPECT_TRUE(controller->isHiddenForOnScreenEditor());

  // The edited workspace's window is on screen: settings comes back directly behind it.
  ui::Window edited(platform::Rect{200, 200, 600, 400}, ui::kTitled);
  edited.makeKeyAndOrderFront();
  // Placed in front of the edited window, so that the expected order tells "directly behind the
  // edited one" apart from "at the front".
  ui::Window unrelated(platform::Rect{50, 50, 200, 100}, ui::kTitled);
  unrelated.orderFront();
  controller->restoreAfterOnScreenEditor(&edited);
  EXPECT_FALSE(controller->isHiddenForOnScreenEditor());
  EXPECT_TRUE(w->isVisible());
  std::vector<uint32_t> order;
  for (const auto* own : desktop.ownWindowsFrontToBack()) order.push_back(own->number);
  // Front to back. Had the restored window simply been ordered front, it would stand first.
  EXPECT_EQ(order, (std::vector<uint32_t>{unrelated.windowNumber(), edited.windowNumber(), w->windowNumber()}));
  EXPECT_EQ(viewed, (std::vector<std::string>{"general", "general"})) << "the hide cleared the remembered section";

  // The first restore ended the hidden state, so this call has nothing to undo and makes no new
  // report.
  controller->restoreAfterOnScreenEditor(nullptr);
  EXPECT_EQ(viewed.size(), 2u) << "a second restore does nothing";
}

TEST_F(SettingsWindowControllerTest, WithoutTheEditedWindowTheRestoredWindowComesToTheFront) {
  controller->show();
  ui::Window* w = controller->window();
  controller->hideForOnScreenEditor();
  // The window object exists but is not on screen, so it gives no place to go behind and the
  // restore has to choose the front.
  ui::Window edited(platform::Rect{200, 200, 600, 400}, ui::kTitled);  // made, never shown
  ui::Window other(platform::Rect{50, 50, 200, 100}, ui::kTitled);
  // Occupies the front, so that finding the settings window there is a real result.
  other.orderFront();
  controller->restoreAfterOnScreenEditor(&edited);
  EXPECT_EQ(desktop.ownWindowsFrontToBack().front()->number, w->windowNumber());
}

TEST_F(SettingsWindowControllerTest, AShowWhileHiddenForTheEditorBringsItBackAndReportsAgain) {
  controller->show();
  controller->hideForOnScreenEditor();
  // An ordinary show also ends the editor's hide. The restore that comes later must then find
  // nothing to do, or the pane would be reported a third time.
  controller->show();
  EXPECT_FALSE(controller->isHiddenForOnScreenEditor());
  EXPECT_TRUE(controller->window()->isVisible());
  EXPECT_EQ(viewed, (std::vector<std::string>{"general", "general"}));
  controller->restoreAfterOnScreenEditor(nullptr);
  EXPECT_EQ(viewed.size(), 2u) << "the show ended the editor's hide";
}

TEST_F(SettingsWindowControllerTest, TheSettingsColumnsReportTheShownPaneAndTheTitleFollows) {
  // The reporter is one setting for the whole process. The previous one is kept and put back at
  // the end, because this closure refers to the fixture.
  auto previous = SettingsDetailView::setPaneReporter([this](const SettingsPane& pane) { controller->selectedPaneDidChange(pane); });
  // Starts from the live environment to get the real columns; only the analytics and the menus are
  // replaced by the fixture's own.
  auto env = SettingsWindowController::Environment::live();
  env.analytics = [this] { return analytics.get(); };
  env.editMenu = [this] { return &menus; };
  controller = std::make_unique<SettingsWindowController>(std::move(env));

  controller->show();
  loop.runUntilIdle();
  EXPECT_EQ(controller->window()->title(), "General");
  AppPreferences::setSelectedSettingsPrimaryTab("dock");
  controller->window()->render(1);  // the columns update as they are drawn
  // Lets the loop deliver whatever the drawing has queued before the title is read.
  loop.runUntilIdle();
  EXPECT_EQ(controller->window()->title(), SettingsPrimaryTab(SettingsPrimaryTab::dock).title());
  EXPECT_EQ(viewed, (std::vector<std::string>{"general", "dock"}));
  SettingsDetailView::setPaneReporter(previous);
}

TEST_F(SettingsWindowControllerTest, CommandWClosesTheKeySettingsWindowThroughTheInstalledMenu) {
  controller->show();
  // The key goes to the window, the installed menu turns it into a close, and the controller
  // answers as it does to the close button: the window is let go and one hide is posted.
  controller->window()->sendKey(ui::KeyEvent::named("w", ui::modifiers::command));
  EXPECT_EQ(controller->window(), nullptr);
  EXPECT_EQ(posted, (std::vector<std::string>{kShow, kHide}));
}

TEST_F(SettingsWindowControllerTest, SavingFromTheMenuOpensTheWorkspacesPaneWithTheResultOrTheWarning) {
  // A controller whose capture and save report the test sees; the warning goes to the shared router.
  std::vector<WorkspaceCaptureScope> captured;
  // These lists are filled by closures that capture them by reference, within calls the test waits
  // for.
  std::vector<WorkspaceSaveResult> presented;
  auto env = environment();
  env.makeSidebar = [] { return ui::View(ui::Text("Sidebar")); };
  env.makeDetail = [] { return ui::View(ui::Text("Detail")); };
  // The scope is taken by value, so it lives in the coroutine's own frame and stays valid even if
  // the caller's argument is gone when the body runs.
  env.saveWorkspace = [&](WorkspaceCaptureScope scope) -> platform::Task<WorkspaceSaveResult> {
    captured.push_back(scope);
    WorkspaceSaveResult r;
    r.kind = WorkspaceSaveResult::Kind::created;
    r.workspaceID = "ws.new";
    co_return r;
  };
  env.presentSaveResult = [&](const WorkspaceSaveResult& r) { presented.push_back(r); };
  controller = std::make_unique<SettingsWindowController>(std::move(env));
  auto& router = WorkspaceSettingsRouter::shared();
  router.setPendingNotice(std::nullopt);

  // The first attempt runs without the permission and the second with it, using the same
  // controller, so only the permission makes the difference.
  desktop.setAccessibilityTrusted(false);
  // Begins on another tab, so that ending on "workspaces" shows the save itself changed the
  // selection.
  AppPreferences::setSelectedSettingsPrimaryTab("general");
  ASSERT_TRUE(testing::runTask(loop, controller->saveWorkspace(WorkspaceCaptureScope::allApps())));
  EXPECT_TRUE(captured.empty()) << "nothing is captured without Accessibility";
  EXPECT_TRUE(presented.empty());
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::warning);
  EXPECT_EQ(router.pendingNotice()->text, "Saving needs Accessibility access to read windows");
  EXPECT_FALSE(router.pendingNotice()->host);
  EXPECT_EQ(AppPreferences::selectedSettingsPrimaryTab(), "workspaces");
  // No show was called here: the refused save opened the window so that the warning can be seen.
  ASSERT_NE(controller->window(), nullptr);
  EXPECT_TRUE(controller->window()->isVisible());

  // Clears the warning of the first attempt, so that finding none at the end proves the successful
  // save posted none.
  router.setPendingNotice(std::nullopt);
  desktop.setAccessibilityTrusted(true);
  ASSERT_TRUE(testing::runTask(loop, controller->saveWorkspace(WorkspaceCaptureScope::application("com.example.a"))));
  // Exactly one entry, with the scope unchanged: the refused attempt added nothing, and the
  // single-application scope was not widened.
  EXPECT_EQ(captured, (std::vector<WorkspaceCaptureScope>{WorkspaceCaptureScope::application("com.example.a")}));
  ASSERT_EQ(presented.size(), 1u);
  // The result from the save closure reaches the presenting closure with its identifier intact.
  EXPECT_EQ(presented[0].workspaceID, "ws.new");
  EXPECT_FALSE(router.pendingNotice());
}

}  // namespace
}  // namespace quillmere
