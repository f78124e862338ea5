// The in-place rename field of a workspace window: it takes the focus with its text selected on the turn
// after it enters its window, and every way of ending (Return, Escape, clicks outside and inside, the
// window resigning key or closing, the field's removal) delivers exactly once; a finished rename writes
// only a trimmed new name, and only while the router still renames that workspace.
#include "kit/workspaces-ui/WorkspaceTitleRenameField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;

class WorkspaceRenameTextFieldTest : public ::testing::Test {
 public:
  WorkspaceRenameTextFieldTest() {
    desktop.addDisplay({1440, 900});
    previousBridge = ui::Window::defaultBridge();
    ui::Window::setDefaultBridge(&bridge);
    window = std::make_unique<ui::Window>(platform::Rect{100, 100, 400, 120}, ui::kTitled | ui::kClosable);
    window->setContentRootView(fieldView("Work"));
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  ~WorkspaceRenameTextFieldTest() override {
    window.reset();
    loop.runUntilIdle();
    ui::Window::setDefaultBridge(previousBridge);
  }

  ui::View fieldView(const std::string& text) {
    return ui::View(WorkspaceRenameTextField{text, "Workspace name", [this](const std::string& t) { events.push_back("submit " + t); },
                                             [this] { events.push_back("cancel"); }})
        .frame(200, 28)
        .padding(40);
  }
  void click(platform::Point at) {
    window->sendMouse(ui::MouseEvent{ui::MouseEvent::Type::down, ui::MouseButton::left, at});
    window->sendMouse(ui::MouseEvent{ui::MouseEvent::Type::up, ui::MouseButton::left, at});
    loop.runUntilIdle();
  }
  void type(const std::string& text) {
    for (char ch : text) window->sendKey(ui::KeyEvent::typing(std::string(1, ch)));
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  ui::WindowBridge* previousBridge{nullptr};
  std::unique_ptr<ui::Window> window;
  std::vector<std::string> events;
};

TEST_F(WorkspaceRenameTextFieldTest, TheFieldTakesTheFocusWithItsTextSelected) {
  // Typing replaces the whole name: the field had the focus with its text selected.
  type("Desk");
  window->sendKey(ui::KeyEvent::named("return"));
  EXPECT_EQ(events, (std::vector<std::string>{"submit Desk"}));
}

TEST_F(WorkspaceRenameTextFieldTest, EveryWayOfEndingDeliversOnce) {
  struct Case {
    const char* name;
    std::function<void(WorkspaceRenameTextFieldTest&)> end;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"return", [](auto& t) { t.window->sendKey(ui::KeyEvent::named("return")); }, {"submit Desk"}},
      {"escape", [](auto& t) { t.window->sendKey(ui::KeyEvent::named("escape")); }, {"cancel"}},
      {"click outside", [](auto& t) { t.click({10, 10}); }, {"submit Desk"}},
      {"resign key", [](auto& t) { t.window->resignKey(); }, {"submit Desk"}},
      {"close", [](auto& t) { t.window->close(); }, {"submit Desk"}},
      {"removal",
       [](auto& t) {
         t.window->hostingView()->setRootView(ui::View(ui::Text("Done")));
         t.window->hostingView()->layout();
         EXPECT_TRUE(t.events.empty()) << "the removal submits on the next turn";
       },
       {"submit Desk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->setContentRootView(fieldView("Work"));
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
    // The field it replaced was removed while editing, which submitted its text.
    events.clear();
    type("Desk");
    c.end(*this);
    loop.runUntilIdle();
    EXPECT_EQ(events, c.expected);
    // Nothing more afterwards: no monitor, no observer is left behind.
    window->makeKeyAndOrderFront();
    window->resignKey();
    click({10, 10});
    window->sendKey(ui::KeyEvent::named("return"));
    loop.runUntilIdle();
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(WorkspaceRenameTextFieldTest, TenThousandCharactersTypedKeepTheTextCacheWithinItsBoundAndEachKeystrokeCheap) {
  ui::TextEngine& engine = ui::pangoTextEngine();
  // One keystroke as the program takes it: the key, the update it causes, the window drawn again.
  auto keystroke = [&](char ch) {
    window->sendKey(ui::KeyEvent::typing(std::string(1, ch)));
    loop.runUntilIdle();
    (void)window->render(2);
  };
  auto layoutsFor = [&](int count, int offset) {
    const std::uint64_t before = engine.cacheStatistics().layoutsMade;
    for (int i = 0; i < count; ++i) keystroke(static_cast<char>('a' + (offset + i) % 26));
    return engine.cacheStatistics().layoutsMade - before;
  };
  const std::uint64_t first = layoutsFor(20, 0);
  std::size_t largest = 0;
  for (int typed = 20; typed < 9980; ++typed) {
    window->sendKey(ui::KeyEvent::typing(std::string(1, static_cast<char>('a' + typed % 26))));
    loop.runUntilIdle();
    if (typed % 250 == 0) (void)window->render(2);
    largest = std::max(largest, engine.cacheStatistics().bytes);
  }
  const std::uint64_t last = layoutsFor(20, 9980);
  const ui::TextCacheStatistics stats = engine.cacheStatistics();
  EXPECT_LE(largest, stats.byteLimit) << "the layout cache outgrew its byte bound";
  EXPECT_LE(stats.bytes, stats.byteLimit);
  EXPECT_GT(stats.byteLimit, 0u);
  // Work per keystroke does not grow with the text: the same number of layouts for the last keystrokes as
  // for the first (none for the text before the insertion point, measured piece by piece).
  EXPECT_LE(last, first) << "first 20 keystrokes made " << first << " layouts, the last 20 made " << last;
  window->sendKey(ui::KeyEvent::named("return"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().size(), std::string("submit ").size() + 10000);
}

TEST_F(WorkspaceRenameTextFieldTest, AClickInsideTheFieldOrInAnotherWindowDoesNotEndIt) {
  click({100, 54});  // the field lies at 40,40 and is 200 x 28
  ui::Window other(platform::Rect{700, 100, 200, 200}, ui::kTitled);
  other.orderFront();
  other.sendMouse(ui::MouseEvent{ui::MouseEvent::Type::down, ui::MouseButton::left, {20, 20}});
  loop.runUntilIdle();
  EXPECT_TRUE(events.empty());
  window->sendKey(ui::KeyEvent::named("return"));
  EXPECT_EQ(events, (std::vector<std::string>{"submit Work"}));
}

class WorkspaceTitleRenameFieldTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceTitleRenameFieldTest() {
    id = save("Work", onMainDisplay(false));
    store.reloadWorkspaces();
  }
  WorkspaceTitleRenameField field() { return {ActionID(id), "Work", &router, &store}; }
  std::string storedName() { return WorkspaceLibrary::storedWorkspaceSnapshot(id).value().name; }

  std::string id;
  WorkspaceCatalogStore store{router};
};

TEST_F(WorkspaceTitleRenameFieldTest, ARenameWritesOnlyATrimmedNewNameWhileTheRouterRenamesThisWorkspace) {
  struct Case {
    const char* entered;
    std::optional<std::string> renaming;  // the router's rename target; "" is this workspace
    std::string expectedName;
  };
  const std::vector<Case> cases{
      {"  Desk  ", "", "Desk"},
      {"   ", "", "Work"},
      {" Work ", "", "Work"},
      {"Desk", std::string("workspace.place.other"), "Work"},
      {"Desk", std::nullopt, "Work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    LibraryServices::updateWorkspace(ActionID(id), std::string("Work"), stored(id));
    loop.runUntilIdle();
    store.reloadWorkspaces();
    if (c.renaming) router.setRenamingWorkspaceID(ActionID(c.renaming->empty() ? id : *c.renaming));
    else router.setRenamingWorkspaceID(std::nullopt);
    field().commit(c.entered);
    loop.runUntilIdle();
    EXPECT_EQ(storedName(), c.expectedName);
    if (c.renaming && c.renaming->empty()) {
      EXPECT_EQ(router.renamingWorkspaceID(), std::nullopt);
    }
    if (c.renaming && !c.renaming->empty()) {
      EXPECT_EQ(router.renamingWorkspaceID(), ActionID(*c.renaming)) << "another's rename is left alone";
    }
  }
}

TEST_F(WorkspaceTitleRenameFieldTest, ARenameClearsTheAutomaticNameAndCancelWritesNothing) {
  WorkspaceContent content = stored(id);
  content.automaticName = true;
  LibraryServices::updateWorkspace(ActionID(id), std::nullopt, content);
  loop.runUntilIdle();
  store.reloadWorkspaces();

  router.setRenamingWorkspaceID(ActionID(id));
  field().cancel();
  EXPECT_EQ(router.renamingWorkspaceID(), std::nullopt);
  EXPECT_EQ(storedName(), "Work");

  router.setRenamingWorkspaceID(ActionID(id));
  field().commit("Desk");
  loop.runUntilIdle();
  EXPECT_EQ(storedName(), "Desk");
  EXPECT_EQ(stored(id).automaticName, std::nullopt);
}

}  // namespace
}  // namespace quillmere::testing
