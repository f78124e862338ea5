// What a workspace window decides beyond drawing: the automatic-restore conflict (off at once, login
// never asking, keep writing nothing, switch handing over in one write that a failure leaves undone), the
// replace-all confirmation's texts and buttons and what its answer does, the detail menu's entries, and the
// header's rules (in use, Restore's enabling, Rename selecting first).
#include "kit/workspaces-ui/WorkspaceWindowContentView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/services/AppPreferences.h"
#include "core/services/LoginItemService.h"
#include "kit/app/AppEditMenu.h"
#include "kit/app/WorkspaceWindowController.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceDetailMenu.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "kit/workspaces-ui/WorkspaceWindowHeader.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Node.h"
#include "platform/ui/TitleBarButtons.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"
#include "tests/support/WindowedView.h"

namespace quillmere::testing {
namespace {

using T = WorkspaceTrigger;
using Switch = WorkspaceRestoreSwitch;
using View = WorkspaceWindowContentView;

class WorkspaceRestoreConflictTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceRestoreConflictTest() {
    a = save("A", onMainDisplay(false, std::set<T>{T::wake, T::login}));
    b = save("B", onMainDisplay(true));
    c = save("C", onMainDisplay(false));
  }
  std::optional<View::PendingConflict> request(const std::string& id, Switch s, bool on) {
    return View::requestRestoreSwitch(action(id), s, on, catalogue(), router, loginItems.get());
  }
  bool isOn(const std::string& id, Switch s) {
    const WorkspaceContent content = stored(id);
    return isRestoreSwitchOn(&content, s);
  }

  std::string a, b, c;
  std::shared_ptr<LoginItemService> loginItems{LoginItemService::make(std::make_shared<LiveLoginItemSystem>(), LaunchAtLoginSetting::preferences())};
};

TEST_F(WorkspaceRestoreConflictTest, TurningOffWritesAtOnceAndLoginNeverAsks) {
  EXPECT_EQ(request(a, Switch::wake, false), std::nullopt);
  loop.runUntilIdle();
  EXPECT_FALSE(isOn(a, Switch::wake));
  EXPECT_TRUE(isOn(a, Switch::login)) << "only that switch's kinds go";

  EXPECT_EQ(request(c, Switch::login, true), std::nullopt);
  loop.runUntilIdle();
  EXPECT_TRUE(isOn(c, Switch::login));
  EXPECT_TRUE(AppPreferences::launchAtLogin()) << "launch at login is turned on first";
}

TEST_F(WorkspaceRestoreConflictTest, TheQuestionNamesTheOthersAndKeepWritesNothing) {
  auto conflict = request(c, Switch::wake, true);
  ASSERT_TRUE(conflict);
  loop.runUntilIdle();
  EXPECT_FALSE(isOn(c, Switch::wake)) << "nothing is written while asking";
  EXPECT_EQ(conflict->identity(), "wake." + c);
  const ModalAlert::Request alert = View::conflictAlert(*conflict);
  EXPECT_EQ(alert.messageText, "“A, B” already restores automatically on these displays");
  ASSERT_EQ(alert.buttons.size(), 2u);
  EXPECT_EQ(alert.buttons[0], "Keep “A, B”");
  EXPECT_EQ(alert.buttons[1], "Use “C” Instead");

  View::resolve(*conflict, false, catalogue(), router);
  loop.runUntilIdle();
  EXPECT_FALSE(isOn(c, Switch::wake));
  EXPECT_TRUE(isOn(a, Switch::wake));
  EXPECT_TRUE(isOn(b, Switch::displays));
}

TEST_F(WorkspaceRestoreConflictTest, SwitchingHandsAllDisplayRestoreOverInOneWrite) {
  auto conflict = request(c, Switch::wake, true);
  ASSERT_TRUE(conflict);
  int writes = 0;
  View::resolve(*conflict, true, catalogue(), router, [&](const auto& contents) {
    ++writes;
    libraryWorkspacesWrite()(contents);
  });
  loop.runUntilIdle();
  EXPECT_EQ(writes, 1);
  for (const std::string& other : {a, b}) {
    EXPECT_FALSE(isOn(other, Switch::displays));
    EXPECT_FALSE(isOn(other, Switch::wake));
  }
  EXPECT_TRUE(isOn(a, Switch::login)) << "login does not depend on the displays";
  EXPECT_TRUE(isOn(c, Switch::wake));
  EXPECT_FALSE(isOn(c, Switch::displays));
}

TEST_F(WorkspaceRestoreConflictTest, AFailedHandOverTurnsNoWorkspaceOff) {
  auto conflict = request(c, Switch::displays, true);
  ASSERT_TRUE(conflict);
  View::resolve(*conflict, true, catalogue(), router, [](const auto&) { throw std::runtime_error("disk full"); });
  loop.runUntilIdle();
  EXPECT_TRUE(isOn(a, Switch::wake));
  EXPECT_TRUE(isOn(b, Switch::displays));
  EXPECT_FALSE(isOn(c, Switch::displays));
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(router.pendingNotice()->text, "Couldn’t update this workspace; try again");
}

TEST_F(WorkspaceRestoreConflictTest, AWorkspaceDeletedMeanwhileIsSkipped) {
  auto conflict = request(c, Switch::displays, true);
  ASSERT_TRUE(conflict);
  LibraryServices::deleteAction(ActionID(b));
  loop.runUntilIdle();
  View::resolve(*conflict, true, catalogue(), router);
  loop.runUntilIdle();
  EXPECT_FALSE(isOn(a, Switch::wake));
  EXPECT_TRUE(isOn(c, Switch::displays));
}

TEST(WorkspaceReplaceConfirmationTest, TextsAndButtons) {
  struct Case {
    std::vector<std::string> removed;
    std::int64_t added;
    std::string message;
  };
  const std::vector<Case> cases{
      {{}, 3, "3 current windows will be saved"},
      {{"Notes"}, 1, "The 1 window in “Work” will be replaced by the 1 window open now"},
      {{"Notes", "Shell"}, 0, "The 2 windows in “Work” will be replaced by the 0 windows open now"},
  };
  for (const Case& c : cases) {
    const ModalAlert::Request r = replaceConfirmation(WorkspaceReplacePreview{c.removed, c.added}, "Work");
    EXPECT_EQ(r.informativeText, c.message);
    ASSERT_EQ(r.buttons.size(), 2u);
    EXPECT_EQ(r.buttons[0], "Cancel") << "cancel first, the default";
    EXPECT_EQ(r.buttons[replaceConfirmButton], "Replace");
    EXPECT_EQ(r.destructiveButton, replaceConfirmButton);
  }
}

TEST(WorkspaceDetailMenuTest, EntriesInOrder) {
  WorkspaceSettingsRouter router;
  const auto items = workspaceDetailMenuItems(ActionID("workspace.place.X"), router);
  std::vector<std::string> ids, identifiers;
  for (const auto& item : items) {
    ids.push_back(item.id);
    identifiers.push_back(item.accessibilityIdentifier.value_or(""));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"duplicate", "copyLink", "addCurrent", "replaceAll", "delete"}));
  EXPECT_EQ(identifiers, (std::vector<std::string>{"workspace.detail.duplicate", "workspace.detail.copyLink", "workspace.detail.addCurrent",
                                                   "workspace.detail.replaceAll", "workspace.detail.deleteMenu"}));
  EXPECT_TRUE(items[2].startsGroup);
  EXPECT_FALSE(items[3].startsGroup);
  EXPECT_EQ(items[4].role, platform::ui::ButtonRole::destructive);
}

// What the detail menu's entries do to the library, chosen from the menu the header's More opens:
// Duplicate adds a copy with the same windows; Add Current Windows adds the windows open now that the
// workspace lacks; Replace All asks for its confirmation in the workspace's window and writes nothing yet.
class WorkspaceDetailMenuEffectsTest : public WorkspaceSettingsTest {
 protected:
  std::function<void()> actionOf(const std::string& workspaceID, const std::string& entry) {
    for (const auto& item : workspaceDetailMenuItems(ActionID(workspaceID), router))
      if (item.id == entry) return item.action;
    ADD_FAILURE() << "no entry " << entry;
    return [] {};
  }
  ~WorkspaceDetailMenuEffectsTest() override { WorkspaceCommandRunner::resetShared(); }
};

TEST_F(WorkspaceDetailMenuEffectsTest, DuplicateAddCurrentWindowsAndReplaceAll) {
  AppPreferences::setEnabled(true);  // the program registers this default at launch
  const pid_t editor = launch("com.example.editor", {spec("Notes", Rect{0, 24, 720, 800})});
  (void)editor;
  const std::string id = save("Desk", onMainDisplay(false));
  const std::size_t before = catalogue().size();

  actionOf(id, "duplicate")();
  loop.runUntilIdle();
  loop.advance(platform::seconds(1));
  ASSERT_EQ(catalogue().size(), before + 1);
  std::optional<std::string> copy;
  for (const auto& w : catalogue())
    if (w.id.rawValue() != id) copy = w.id.rawValue();
  ASSERT_TRUE(copy);
  ASSERT_EQ(stored(*copy).slots.size(), stored(id).slots.size());
  EXPECT_EQ(stored(*copy).slots[0].app.bundleID, stored(id).slots[0].app.bundleID);
  EXPECT_NE(stored(*copy).slots[0].id, stored(id).slots[0].id) << "the copy's slots are its own";
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(*copy));

  launch("com.example.mail", {spec("Inbox", Rect{720, 24, 720, 800})});
  loop.runUntilIdle();
  actionOf(id, "addCurrent")();
  loop.advanceUntil([&] { return stored(id).slots.size() > 1; }, platform::seconds(10));
  loop.runUntilIdle();
  std::set<std::string> apps;
  for (const auto& slot : stored(id).slots) apps.insert(slot.app.bundleID);
  EXPECT_TRUE(apps.count("com.example.mail")) << "the window open now that the workspace lacked";
  EXPECT_EQ(stored(*copy).slots.size(), 1u) << "the copy is left alone";

  const WorkspaceContent beforeReplace = stored(id);
  actionOf(id, "replaceAll")();
  loop.advance(platform::seconds(1));
  loop.runUntilIdle();
  ASSERT_TRUE(router.replaceRequest());
  EXPECT_EQ(router.replaceRequest()->workspaceID, ActionID(id));
  EXPECT_EQ(stored(id), beforeReplace) << "nothing is written before the confirmation";
}

// Replace All answered in the workspace's own window: Replace puts the windows open now in place of the
// workspace's; Cancel writes nothing. Either way the request is answered once and goes.
TEST_F(WorkspaceDetailMenuEffectsTest, ReplaceAllConfirmedReplacesTheWindowsAndCancelledChangesNothing) {
  AppPreferences::setEnabled(true);  // the program registers this default at launch
  launch("com.example.editor", {spec("Notes", Rect{0, 24, 720, 800})});
  const std::string id = save("Desk", onMainDisplay(false));
  launch("com.example.mail", {spec("Inbox", Rect{720, 24, 720, 800})});
  loop.runUntilIdle();
  WorkspaceSettingsRouter& shared = WorkspaceSettingsRouter::shared();
  WorkspaceCatalogStore::shared().followCatalog();
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  platform::ui::ViewHarness window(loop, platform::ui::View(WorkspaceWindowContentView{ActionID(id)}),
                                   platform::ui::HarnessOptions(platform::Size{760, 600}));
  std::vector<ModalAlert::Request> alerts;
  std::size_t answer = 0;
  ModalAlert::runner() = [&](ModalAlert::Request request) {
    alerts.push_back(request);
    platform::Promise<std::size_t> chosen;
    chosen.set(answer);
    return chosen.future();
  };
  auto apps = [&] {
    std::multiset<std::string> out;
    for (const auto& slot : stored(id).slots) out.insert(slot.app.bundleID);
    return out;
  };
  struct Case {
    const char* what;
    std::size_t button;
    std::multiset<std::string> apps;
  };
  const Case cases[] = {
      {"cancelled", 0, {"com.example.editor"}},
      {"confirmed", replaceConfirmButton, {"com.example.editor", "com.example.mail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer = c.button;
    alerts.clear();
    const WorkspaceContent before = stored(id);
    for (const auto& item : workspaceDetailMenuItems(ActionID(id), shared))
      if (item.id == "replaceAll") item.action();
    loop.advance(platform::seconds(1));
    window.settle();
    loop.advanceUntil([&] { return !shared.replaceRequest(); }, platform::seconds(10));
    loop.advance(platform::seconds(1));
    loop.runUntilIdle();
    window.settle();
    EXPECT_EQ(alerts.size(), 1u) << "the window asks once";
    EXPECT_EQ(shared.replaceRequest(), std::nullopt);
    EXPECT_EQ(apps(), c.apps);
    if (c.button != replaceConfirmButton) {
      EXPECT_EQ(stored(id), before) << "nothing is written";
    }
  }
  // The editor's slot now holds where its window is: the left half, not the whole display.
  const auto& slots = stored(id).slots;
  const auto editor = std::find_if(slots.begin(), slots.end(), [](const WorkspaceSlot& s) { return s.app.bundleID == "com.example.editor"; });
  ASSERT_NE(editor, slots.end());
  EXPECT_NEAR(editor->frameFraction.width, 0.5, 0.01);
  WorkspaceCatalogStore::shared().stopFollowing();
}

class WorkspaceWindowHeaderTest : public WorkspaceSettingsTest {
 protected:
  ~WorkspaceWindowHeaderTest() override { platform::ui::Window::setDefaultBridge(previousBridge); }
  // The workspace windows' controller as the program makes it, on this test's desktop; it counts the
  // windows it brings forward.
  std::unique_ptr<WorkspaceWindowController> windowController() {
    previousBridge = platform::ui::Window::defaultBridge();
    platform::ui::Window::setDefaultBridge(&bridge);
    auto env = WorkspaceWindowController::Environment::live();
    auto present = env.present;
    env.present = [this, present](platform::ui::Window& w) {
      ++presented;
      present(w);
    };
    env.editMenu = [this] { return &menus; };
    return std::make_unique<WorkspaceWindowController>(std::move(env));
  }

  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  platform::ui::WindowBridge* previousBridge{platform::ui::Window::defaultBridge()};
  AppEditMenu menus;
  int presented{0};
};

TEST_F(WorkspaceWindowHeaderTest, InUseRestoreAndRename) {
  const std::string a = save("A", onMainDisplay(false));
  WorkspaceContent empty;
  const std::string e = save("Empty", empty);
  // A session of this test's platform: the shared one may be an earlier test's.
  WorkspaceSession::resetShared();
  WorkspaceSession& session = WorkspaceSession::shared();

  session.setCurrentWorkspaceID(a);
  EXPECT_TRUE(isWorkspaceInUse(session, ActionID(a)));
  EXPECT_FALSE(isWorkspaceInUse(session, ActionID(e)));

  EXPECT_TRUE(canRestoreWorkspace(session, action(a)));
  EXPECT_FALSE(canRestoreWorkspace(session, action(e))) << "no slots";
  EXPECT_FALSE(canRestoreWorkspace(session, std::nullopt));

  WorkspaceCatalogStore::shared().followCatalog();
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  auto controller = windowController();
  router.setDetailPresenter(controller.get());
  beginWorkspaceRename(ActionID(a), router);
  loop.runUntilIdle();
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(a)) << "renaming another workspace selects it first";
  EXPECT_EQ(router.renamingWorkspaceID(), ActionID(a));
  ASSERT_NE(controller->window(ActionID(a)), nullptr) << "its window opens";
  EXPECT_EQ(controller->keyWorkspaceID(), ActionID(a));
  EXPECT_EQ(controller->window(ActionID(a))->title(), "A");
  beginWorkspaceRename(ActionID(a), router);
  loop.runUntilIdle();
  EXPECT_EQ(controller->openWorkspaceIDs(), std::vector<ActionID>{ActionID(a)}) << "the selected one's window only comes forward";
  EXPECT_EQ(presented, 2);
  EXPECT_EQ(router.renamingWorkspaceID(), ActionID(a));
  router.setDetailPresenter(nullptr);
  controller->closeAll();
  controller.reset();
  loop.runUntilIdle();
  WorkspaceCatalogStore::shared().stopFollowing();
  WorkspaceSession::resetShared();
}

// The title starts past the window's close, miniaturise and zoom buttons, read in the drawn window: no
// ink of the title (dark pixels) lies in the buttons' columns of the header band, whether the title is
// plain text or the rename field.
TEST_F(WorkspaceWindowHeaderTest, NoTitleBarButtonSitsOverTheTitle) {
  namespace ui = platform::ui;
  const std::string a = save("Mail + Editor", onMainDisplay(false));
  WorkspaceSession::resetShared();
  WorkspaceSession& session = WorkspaceSession::shared();
  session.setCurrentWorkspaceID(a);
  WorkspaceCatalogStore store(router);
  for (const bool renaming : {false, true}) {
    SCOPED_TRACE(renaming ? "renaming" : "plain title");
    if (renaming) router.setRenamingWorkspaceID(ActionID(a));
    const WorkspaceWindowHeader header{ActionID(a), action(a), &router, &session, &store};
    auto window = WorkspaceWindowController::makeWorkspaceWindow(
        ui::VStack({ui::View(header), ui::Spacer()}, ui::HorizontalAlignment::leading(), 0));
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
    const ui::Bitmap drawn = window->render(2);
    const platform::Rect& buttons = ui::kTitleBarButtonsArea;
    int titleInk = 0, inkRight = 0;
    for (double y = 0; y < WorkspaceWindowHeader::height(); y += 0.5) {
      for (double x = 0; x < buttons.maxX() + 120; x += 0.5) {
        const auto p = drawn.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
        const bool ink = p.alpha > 0.5 && 0.3 * p.red + 0.59 * p.green + 0.11 * p.blue < 0.35;
        if (!ink) continue;
        if (x < buttons.maxX() + 1) ++titleInk;
        else ++inkRight;
      }
    }
    EXPECT_EQ(titleInk, 0) << "the title is drawn under the buttons";
    EXPECT_GT(inkRight, 50) << "the title is drawn past them";
    window->close();
    loop.runUntilIdle();
  }
  router.setRenamingWorkspaceID(std::nullopt);
  WorkspaceSession::resetShared();
}

// The window presents the details sheet of the router's entry while the entry's slot is in the workspace;
// an entry whose slot is gone presents nothing, not an empty sheet.
TEST_F(WorkspaceWindowHeaderTest, ADetailsEntryWhoseSlotIsGonePresentsNothing) {
  namespace ui = platform::ui;
  const std::string a = save("Desk", onMainDisplay(false));
  const UUID slot = stored(a).slots[0].id;
  WorkspaceSettingsRouter& shared = WorkspaceSettingsRouter::shared();
  // The window reads the shared store: it follows this test's catalogue.
  WorkspaceCatalogStore::shared().followCatalog();
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  ui::ViewHarness h(loop, ui::View(WorkspaceWindowContentView{ActionID(a)}), ui::HarnessOptions(platform::Size{760, 600}));
  struct Case {
    const char* what;
    UUID slot;
    bool presents;
  };
  for (const Case& k : {Case{"a slot that is gone", UUID::random(), false}, Case{"its slot", slot, true}}) {
    SCOPED_TRACE(k.what);
    shared.openWindowDetails(k.slot, ActionID(a));
    loop.runUntilIdle();
    h.settle();
    EXPECT_EQ(h.sheet() != nullptr, k.presents);
    shared.closeWindowDetails(ActionID(a));
    loop.runUntilIdle();
    h.settle();
    EXPECT_EQ(h.sheet(), nullptr);
  }
  WorkspaceCatalogStore::shared().stopFollowing();
}

// The program becomes active as a workspace window opens, while the window's first scan for moved windows
// still waits out its pause: that scan reads the windows after it, so the content is not built again for
// it. Once the scan has read them, the program's return starts another.
TEST_F(WorkspaceWindowHeaderTest, TheActivationOfAWindowsOpeningIsLeftToItsWaitingScan) {
  namespace ui = platform::ui;
  const std::string a = save("Desk", onMainDisplay(false));
  WorkspaceCatalogStore::shared().followCatalog();
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  ui::ViewHarness h(loop, ui::View(WorkspaceWindowContentView{ActionID(a)}), ui::HarnessOptions(platform::Size{760, 600}));
  auto activate = [&] {
    sim.notifications().post(platform::OwnApplication::didBecomeActiveNotification);
    loop.runUntilIdle();
    h.settle();
  };
  const std::uint64_t opened = h.host().bodyEvaluations();
  activate();
  EXPECT_EQ(h.host().bodyEvaluations(), opened) << "nothing is built again while the first scan waits";
  loop.advance(platform::seconds(WorkspaceMovedWindowsScan::refreshDelay * 2));
  h.settle();
  const std::uint64_t scanned = h.host().bodyEvaluations();
  activate();
  EXPECT_GT(h.host().bodyEvaluations(), scanned) << "a return after the scan read the windows asks for another";
  WorkspaceCatalogStore::shared().stopFollowing();
}

struct ActiveTagHost {
  platform::ui::State<bool> shown;
  platform::ui::View body(platform::ui::BodyContext&) const {
    namespace ui = platform::ui;
    return ui::VStack({ui::ViewIf(shown.get(), ui::View(WorkspaceActiveTag{})), ui::Spacer()}).frame(400, 300);
  }
};

TEST(WorkspaceActiveTagTest, ClicksEscapeAndTheReopenGuard) {
  namespace ui = platform::ui;
  ui::State<bool> shown(true);
  // In a window, where its popover's window shows.
  WindowedView w(ActiveTagHost{shown}, platform::Size{400, 300});
  ui::ViewHarness& h = w.harness();
  auto& monitors = ui::LocalEventMonitors::shared();
  const std::size_t before = monitors.count();
  const ui::NodeRef tag = h.find("workspace.detail.inUse");
  ASSERT_TRUE(tag.exists());
  EXPECT_NEAR(tag.frame().height(), WorkspaceActiveTag::height, 0.5);

  // Two clicks: open, then closed; no key is watched while it is closed.
  w.click(tag);
  ASSERT_TRUE(h.popover());
  EXPECT_EQ(monitors.count(), before + 1);
  w.click(tag);
  EXPECT_FALSE(h.popover());
  EXPECT_EQ(monitors.count(), before);

  // A click outside closes it; the tag clicked 0.2 s later stays closed, and once more it opens.
  w.click(tag);
  w.click(platform::Point{390, 290});
  EXPECT_FALSE(h.popover());
  w.advance(0.2);
  w.click(tag);
  EXPECT_FALSE(h.popover());
  w.click(tag);
  EXPECT_TRUE(h.popover());
  // 0.5 s after a dismissal the click opens it.
  w.click(platform::Point{390, 290});
  w.advance(0.5);
  w.click(tag);
  EXPECT_TRUE(h.popover());

  // Escape closes it and reaches nothing else; any other key passes through.
  int reached = 0;
  platform::Subscription window = monitors.addKeyMonitor(ui::kKeyDownMask, [&](const ui::KeyEvent& e) {
    ++reached;
    return std::optional<ui::KeyEvent>(e);
  });
  w.key("a");
  EXPECT_EQ(reached, 1);
  EXPECT_TRUE(h.popover());
  w.key("escape");
  EXPECT_FALSE(h.popover());
  EXPECT_EQ(reached, 1);
  window.cancel();

  // The tag goes away while open: no monitor is left behind.
  w.advance(0.5);
  w.click(tag);
  ASSERT_TRUE(h.popover());
  shown.set(false);
  w.settle();
  EXPECT_FALSE(h.popover());
  EXPECT_EQ(monitors.count(), before);
}

}  // namespace
}  // namespace quillmere::testing
