// Two workspace windows over the shared router, as the composition root sets them up: a notice with no
// host shows only in the key workspace window (and stays for the pane while none is key), a notice for a
// workspace's window only there, one pending before a window opened is not taken by it, and a restore's
// inline result shows only while a workspace window is key. A window's toast shows on its own display,
// also while another window is key on another display.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/app/AppEditMenu.h"
#include "kit/app/WorkspaceWindowController.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/overlays/RuntimeToastWindow.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/app/LibraryGraphFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;
using Notice = WorkspaceSettingsRouter::Notice;

class WorkspaceWindowNoticesTest : public LibraryGraphTest {
 protected:
  WorkspaceWindowNoticesTest() {
    ui::setMainMenu(nullptr);
    // The windows read the session of this test's platform, not an earlier test's.
    WorkspaceSession::resetShared();
    previousBridge = ui::Window::defaultBridge();
    ui::Window::setDefaultBridge(&bridge);
    a = ActionID(LibraryServices::createWorkspace("A", WorkspaceContent{}));
    b = ActionID(LibraryServices::createWorkspace("B", WorkspaceContent{}));
    loop.runUntilIdle();
    WorkspaceCatalogStore::shared().reloadWorkspaces();
    auto env = WorkspaceWindowController::Environment::live();
    env.editMenu = [this] { return &menus; };
    controller = std::make_unique<WorkspaceWindowController>(std::move(env));
    router().setDetailPresenter(controller.get());
    router().setPendingNotice(std::nullopt);
    RuntimeToastPresenter::shared().dropWindow();
  }
  ~WorkspaceWindowNoticesTest() override {
    router().setDetailPresenter(nullptr);
    router().setPendingNotice(std::nullopt);
    controller->closeAll();
    controller.reset();
    loop.runUntilIdle();
    WorkspaceSession::resetShared();
    RuntimeToastPresenter::shared().dropWindow();
    ui::Window::setDefaultBridge(previousBridge);
    ui::setMainMenu(nullptr);
  }

  static WorkspaceSettingsRouter& router() { return WorkspaceSettingsRouter::shared(); }
  void open(const ActionID& id) {
    controller->show(id);
    loop.runUntilIdle();
  }
  // The windows draw their next frame, as the screen would ask them to.
  void settle() {
    loop.runUntilIdle();
    for (const ActionID& id : controller->openWorkspaceIDs())
      if (ui::Window* w = controller->window(id)) (void)w->render(1);
    loop.runUntilIdle();
  }
  void post(Notice notice) {
    router().post(std::move(notice));
    settle();
  }
  std::optional<std::string> toast() {
    const auto& window = RuntimeToastPresenter::shared().window();
    if (!window || !window->presentedContent()) return std::nullopt;
    return window->presentedContent()->primaryMessage;
  }

  // Test processes show no runtime surfaces unless asked to.
  ScopedRuntimeSurfaces surfaces{true};
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  ui::WindowBridge* previousBridge{nullptr};
  AppEditMenu menus;
  std::unique_ptr<WorkspaceWindowController> controller;
  ActionID a, b;
};

TEST_F(WorkspaceWindowNoticesTest, ANoticeWithNoHostShowsOnlyInTheKeyWorkspaceWindow) {
  open(a);
  open(b);
  ASSERT_EQ(controller->keyWorkspaceID(), b);
  post({Kind::success, "Copied", std::nullopt});
  EXPECT_EQ(router().pendingNotice(), std::nullopt) << "the key window took it";
  EXPECT_EQ(toast(), "Copied");

  controller->window(b)->resignKey();
  post({Kind::failure, "Refused", std::nullopt});
  ASSERT_TRUE(router().pendingNotice()) << "with no workspace window key, it waits for the pane";
  EXPECT_EQ(router().pendingNotice()->text, "Refused");
}

TEST_F(WorkspaceWindowNoticesTest, ANoticeForAWindowShowsOnlyThereAndOnePendingBeforeOpeningIsNotTaken) {
  open(b);
  post({Kind::info, "For A", WorkspaceDialogHost::window(a)});
  ASSERT_TRUE(router().pendingNotice()) << "A's window is not open";

  open(a);
  EXPECT_TRUE(router().pendingNotice()) << "a notice pending before the window opened is not shown by it";
  post({Kind::info, "For A again", WorkspaceDialogHost::window(a)});
  EXPECT_EQ(router().pendingNotice(), std::nullopt);
  EXPECT_EQ(toast(), "For A again");

  post({Kind::info, "For the pane", WorkspaceDialogHost::pane()});
  EXPECT_TRUE(router().pendingNotice()) << "a window never takes the pane's notices";
}

TEST_F(WorkspaceWindowNoticesTest, ARestoreResultShowsOnlyWhileAWorkspaceWindowIsKey) {
  open(a);
  auto finish = [this] {
    WorkspaceApplyOutcome outcome;
    outcome.workspaceName = "A";
    outcome.placedCount = 0;
    outcome.totalCount = 2;
    platform::Notification::UserInfo info;
    info.emplace("feedbackSurface", std::string("inline"));
    info.emplace("outcome", outcome);
    sim.notifications().post(WorkspaceApplyReport::didFinishNotification, nullptr, info);
    settle();
  };
  controller->window(a)->resignKey();
  finish();
  EXPECT_EQ(toast(), std::nullopt) << "the pane shows it then";
  controller->window(a)->makeKeyAndOrderFront();
  finish();
  EXPECT_TRUE(toast());
}

TEST_F(WorkspaceWindowNoticesTest, AToastOfAWindowThatIsNotKeyShowsOnItsOwnDisplay) {
  desktop.addDisplay(platform::Size{1920, 1080}, platform::Point{1440, 0});
  loop.runUntilIdle();
  open(b);
  open(a);
  ui::Window& windowA = *controller->window(a);
  ui::Window& windowB = *controller->window(b);
  // A moves wholly onto the second display; B, on the main display, becomes key again.
  const std::vector<platform::Screen> screens = OverlayPlatform::screens();
  const auto second = std::find_if(screens.begin(), screens.end(), [](const platform::Screen& s) { return s.frame.minX() >= 1440; });
  ASSERT_NE(second, screens.end());
  const platform::Screen secondScreen = *second;
  windowA.setFrameOrigin({secondScreen.frame.minX() + 100, secondScreen.frame.minY() + 100});
  windowB.makeKeyAndOrderFront();
  loop.runUntilIdle();
  ASSERT_EQ(controller->keyWorkspaceID(), b);
  ASSERT_TRUE(windowA.screen());
  ASSERT_EQ(windowA.screen()->displayID, secondScreen.displayID);
  ASSERT_TRUE(windowB.screen());
  ASSERT_NE(windowB.screen()->displayID, secondScreen.displayID);

  post({Kind::info, "For A", WorkspaceDialogHost::window(a)});
  ASSERT_EQ(toast(), "For A");
  const platform::Rect shown = RuntimeToastPresenter::shared().window()->window().frame();
  EXPECT_TRUE(secondScreen.frame.contains(shown)) << "the toast at " << shown << " is not on A's display " << secondScreen.frame;
}

}  // namespace
}  // namespace quillmere::testing
