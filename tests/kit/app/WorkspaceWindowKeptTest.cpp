// A workspace window the user closed as it was shown comes back at the next show of its workspace, placed,
// titled and presented as a new one, and drawn as a new one's first frame: its moved-windows scan starts
// again from nothing known, whatever the last scan answered. Anything that reached it or its content, or
// its workspace, since it was shown has it built anew. While kept it is not open, and a deleted
// workspace's kept window goes. The real content over the shared router and catalogue, on the simulated
// desktop with a running app whose window is away from its saved place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/app/AppEditMenu.h"
#include "kit/app/WorkspaceWindowController.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Window.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/support/WindowTouches.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;

class WorkspaceWindowKeptTest : public LibraryGraphTest {
 protected:
  WorkspaceWindowKeptTest() {
    ui::setMainMenu(nullptr);
    WorkspaceSession::resetShared();
    previousBridge = ui::Window::defaultBridge();
    ui::Window::setDefaultBridge(&bridge);
    // The slot's window is open, away from where the workspace puts it: the scan finds it open and moved.
    launch("com.example.editor", {spec("Notes", platform::Rect{100, 100, 600, 400})});
    a = ActionID(LibraryServices::createWorkspace("A", slotted()));
    b = ActionID(LibraryServices::createWorkspace("B", WorkspaceContent{}));
    reload();
  }
  static WorkspaceContent slotted() {
    WorkspaceContent content;
    WorkspaceSlot slot;
    slot.id = UUID::fromLiteral("6A1F0C2E-4B7D-4E3A-9C51-2D8E0F7A3B64");
    slot.app.bundleID = "com.example.editor";
    slot.app.fallbackName = "Editor";
    slot.frameFraction = NormalizedRect{0, 0, 1, 1};
    content.slots.push_back(slot);
    return content;
  }
  // Past the scan's pause: its answer is in.
  void scanned() {
    loop.advance(platform::seconds(WorkspaceMovedWindowsScan::refreshDelay * 5));
    loop.runUntilIdle();
  }
  static bool samePicture(const ui::Bitmap& x, const ui::Bitmap& y) {
    if (x.pixelWidth() != y.pixelWidth() || x.pixelHeight() != y.pixelHeight()) return false;
    for (int row = 0; row < x.pixelHeight(); ++row)
      for (int column = 0; column < x.pixelWidth(); ++column)
        if (!(x.pixel(column, row) == y.pixel(column, row))) return false;
    return true;
  }
  ~WorkspaceWindowKeptTest() override {
    WorkspaceSettingsRouter::shared().setDetailPresenter(nullptr);
    if (controller) controller->closeAll();
    controller.reset();
    loop.runUntilIdle();
    WorkspaceSession::resetShared();
    ui::Window::setDefaultBridge(previousBridge);
    ui::setMainMenu(nullptr);
  }

  void reload() {
    loop.runUntilIdle();
    WorkspaceCatalogStore::shared().reloadWorkspaces();
    loop.runUntilIdle();
  }
  void makeController() {
    auto env = WorkspaceWindowController::Environment::live();
    env.editMenu = [this] { return &menus; };
    env.didClose = [this](const ActionID& id) { closed.push_back(id); };
    controller = std::make_unique<WorkspaceWindowController>(std::move(env));
    WorkspaceSettingsRouter::shared().setDetailPresenter(controller.get());
  }
  void dropController() {
    WorkspaceSettingsRouter::shared().setDetailPresenter(nullptr);
    controller->closeAll();
    controller.reset();
    loop.runUntilIdle();
  }
  ui::Window& open(const ActionID& id) {
    controller->show(id);
    loop.runUntilIdle();
    ui::Window* w = controller->window(id);
    EXPECT_NE(w, nullptr);
    return *w;
  }
  static platform::Point topLeft(const ui::Window& w) { return {w.frame().minX(), w.frame().maxY()}; }

  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  ui::WindowBridge* previousBridge{nullptr};
  AppEditMenu menus;
  std::vector<ActionID> closed;
  std::unique_ptr<WorkspaceWindowController> controller;
  ActionID a, b;
};

TEST_F(WorkspaceWindowKeptTest, AWindowClosedAsItWasShownComesBackAndOneTouchedIsBuiltAnew) {
  // A new window's first frame (before its scan answers) and its frame once the scan answered.
  makeController();
  ui::Window& fresh = open(a);
  const ui::Bitmap newFirst = fresh.render(1);
  scanned();
  const ui::Bitmap newScanned = fresh.render(1);
  ASSERT_FALSE(samePicture(newFirst, newScanned)) << "the scan's answer shows";
  dropController();

  // `whileClosed` may open `b`, which stays open for the next show.
  using Case = testing::KeptWindowCase;
  const platform::Point inContent{500, 300};
  std::vector<Case> cases = {
      {"untouched, the scan answering once it is closed", {}, false, {}, true},
      {"closed with Command-W", {}, true, {}, true},
      {"the scan answered before the close", [&](ui::Window&) { scanned(); }, false, {}, true},
      {"another window open: cascaded from it", {}, false, [&] { open(b); }, true},
  };
  for (const testing::WindowTouch& t : testing::windowTouches(inContent, {1040, 700})) cases.push_back({t.name, t.touch, false, {}, false});
  cases.insert(cases.end(), {
      {"renamed while closed", {}, false, [&] {
         LibraryServices::updateWorkspace(a, std::string("Renamed"), slotted());
         reload();
       }, false},
      {"changed while closed", {}, false, [&] {
         WorkspaceContent content = slotted();
         WorkspaceSlot slot = content.slots.front();
         slot.id = UUID::random();
         content.slots.push_back(slot);
         LibraryServices::updateWorkspace(a, std::nullopt, content);
         reload();
       }, false},
      {"the program became active again while closed: the scan's own notice", {}, false,
       [&] { sim.notifications().post(platform::OwnApplication::didBecomeActiveNotification); }, true},
      {"a notice for it posted while closed", {}, false,
       [&] {
         WorkspaceSettingsRouter::shared().post({InlineToastMessage::Kind::info, "For A", WorkspaceDialogHost::window(a)});
       },
       false},
      {"its details sheet asked for while closed", {}, false, [&] { WorkspaceSettingsRouter::shared().openWindowDetails(UUID::random(), a); },
       false},
      // Last: the display stays for the rest of the run.
      {"the screens changed while closed", {}, false, [&] { desktop.addDisplay(platform::Size{1920, 1080}, platform::Point{1440, 0}); }, false},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryServices::updateWorkspace(a, std::string("A"), slotted());
    reload();
    makeController();
    ui::Window& first = open(a);
    const uint32_t number = first.windowNumber();
    const platform::Rect firstFrame = first.frame();
    ASSERT_TRUE(samePicture(first.render(1), newFirst));
    if (c.whileOpen) c.whileOpen(first);
    loop.runUntilIdle();
    if (c.closeWithCommandW) EXPECT_TRUE(first.sendKey(ui::KeyEvent::named("w", ui::modifiers::command)));
    else EXPECT_TRUE(first.performClose());
    loop.runUntilIdle();
    // Kept or not, it is closed.
    EXPECT_EQ(controller->window(a), nullptr);
    EXPECT_TRUE(controller->openWorkspaceIDs().empty());
    EXPECT_TRUE(menus.holders.empty());
    EXPECT_EQ(controller->keyWorkspaceID(), std::nullopt);
    EXPECT_EQ(closed, std::vector<ActionID>{a});
    // A while, within the rest the window is kept through.
    loop.advance(platform::seconds(ui::MemoryAtRest::kRest / 2));
    if (c.whileClosed) c.whileClosed();
    loop.runUntilIdle();
    const bool bOpen = controller->window(b) != nullptr;

    ui::Window& next = open(a);
    EXPECT_EQ(next.windowNumber() == number, c.sameWindow);
    EXPECT_TRUE(next.isVisible());
    EXPECT_TRUE(next.isKeyWindow());
    EXPECT_EQ(controller->keyWorkspaceID(), a);
    EXPECT_EQ(next.delegate(), controller.get());
    for (const CatalogAction& workspace : WorkspaceCatalogStore::shared().workspaces())
      if (workspace.id == a) {
        EXPECT_EQ(next.title(), workspace.name) << "the workspace's name now";
      }
    if (bOpen) {
      const platform::Point from = topLeft(*controller->window(b));
      EXPECT_EQ(topLeft(next), (platform::Point{from.x + ui::Window::cascadeStep, from.y - ui::Window::cascadeStep}));
    } else {
      EXPECT_EQ(next.frame(), firstFrame) << "centred at its first size, as a new window";
    }
    if (c.sameWindow) {
      EXPECT_TRUE(samePicture(next.render(1), newFirst)) << "a new window's first frame: nothing known of the windows yet";
      scanned();
      EXPECT_TRUE(samePicture(next.render(1), newScanned)) << "its scan ran again, as a new window's does";
    } else {
      EXPECT_EQ(ui::Window::withNumber(number), nullptr) << "the touched window went";
    }
    WorkspaceSettingsRouter::shared().closeWindowDetails(a);
    dropController();
    closed.clear();
  }
}

// The kept window goes with its workspace, with a close of its id, and once the program has rested after
// its close: that rest lets it go, and gives back what it held with the rest of drawing's memory, leaving
// no rest to come.
TEST_F(WorkspaceWindowKeptTest, AKeptWindowGoesWithItsWorkspaceItsCloseAndItsTime) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"closed by id", [&] { controller->close(b); }},
      {"the program rested", [&] {
         loop.advance(platform::seconds(ui::MemoryAtRest::kRest + 0.1));
         EXPECT_FALSE(ui::MemoryAtRest::waiting()) << "given back with the rest";
       }},
      {"workspace deleted", [&] {
         LibraryServices::deleteAction(b);
         reload();
       }},
  };
  for (const auto& [name, letGo] : cases) {
    SCOPED_TRACE(name);
    makeController();
    ui::Window& first = open(b);
    const uint32_t number = first.windowNumber();
    EXPECT_TRUE(first.performClose());
    loop.runUntilIdle();
    ASSERT_NE(ui::Window::withNumber(number), nullptr) << "kept";
    letGo();
    loop.runUntilIdle();
    EXPECT_EQ(ui::Window::withNumber(number), nullptr);
    dropController();
  }
}

}  // namespace
}  // namespace quillmere::testing
