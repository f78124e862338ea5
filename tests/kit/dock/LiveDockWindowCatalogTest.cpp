/*
 * Tests a catalogue that holds an accessibility catalogue and a System Events one and passes each
 * call to that of the current backend. The accessibility side lists the simulated desktop, while
 * the other is stubbed with one fixed window, so a title tells which of them answered. Other tests
 * switch the backend or cancel the caller while a listing runs, and expect it to end as
 * superseded. The current backend is shared static state, so a test that changes it midway sets it
 * back before relying on accessibility again.
 */
#include "kit/dock/DockWindowCatalog.h"

#include <cmath>

#include "kit/dock/SystemEventsDockWindowCatalog.h"
#include "tests/kit/dock/DockCatalogFixture.h"

namespace quillmere::testing {
namespace {

class LiveDockWindowCatalogTest : public DockCatalogTest {
 protected:
  // A System Events catalogue that answers one window, so that each backend's answer can be told apart.
  static SystemEventsDockWindowCatalog::Operations helper() {
    // The stubs capture nothing from the fixture. Authorisation follows the current backend, so
    // this catalogue counts as authorised only while System Events is selected.
    SystemEventsDockWindowCatalog::Operations o;
    o.read = [](pid_t) { return answer(); };
    o.command = [](std::string, pid_t, std::string, DockWindowCatalog::ShouldExecute) { return done(); };
    o.setVisible = [](pid_t, DockWindowCatalog::ShouldExecute) { return done(); };
    o.isHidden = [](pid_t) { return false; };
    o.isAuthorized = [] { return WindowControlBackend::isSystemEvents(); };
    return o;
  }
  static platform::Task<SystemEventsDockWindowCatalog::Operations::ListResult> answer() {
    WindowHelperWindowFacts f;
    f.token = "t";
    f.windowID = 77;
    f.role = "AXWindow";
    f.subrole = "AXStandardWindow";
    f.title = "From the helper";
    f.frame = {0, 0, 400, 300};
    co_return WindowHelperWindowList{{f}, false};
  }
  static platform::Task<WindowWriteResult> done() { co_return WindowWriteResult::success; }

  LiveDockWindowCatalog live{std::make_unique<AXDockWindowCatalog>(std::make_shared<LiveDockWindowAccess>()),
                             std::make_unique<SystemEventsDockWindowCatalog>(helper())};
};

TEST_F(LiveDockWindowCatalogTest, EachCallGoesToTheCurrentBackendsCatalogue) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400})});
  EXPECT_EQ(titles(listed(live, pid)), (std::vector<std::string>{"Main"}));
  {
    ScopedWindowControlBackend systemEvents(WindowControlBackend::systemEvents);
    EXPECT_EQ(titles(listed(live, pid)), (std::vector<std::string>{"From the helper"}));
  }
  // The inner scope has ended, so this lists through accessibility again.
  DockPreviewWindow main = listed(live, pid).windows.at(0);
  EXPECT_TRUE(live.window(main, pid));
  // No process is kept. The System Events catalogue was filled in the inner scope and is not
  // current now, so the last check shows that pruning reaches both catalogues.
  live.prune({});
  EXPECT_FALSE(live.window(main, pid));
  EXPECT_FALSE(live.accessibility().elements(pid));
  EXPECT_FALSE(live.systemEvents().entryCount(pid));
}

TEST_F(LiveDockWindowCatalogTest, AListingThatOutlivesItsBackendOrItsCallerIsSuperseded) {
  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400})});
  // Called while the listing runs. It answers true, so the change of backend is the only thing
  // that can end the listing.
  DockWindowCatalog::ShouldContinue flip = []() -> platform::Task<bool> {
    WindowControlBackend::setCurrent(WindowControlBackend::systemEvents);
    co_return true;
  };
  auto flipped = run(live.windows(pid, flip));
  // The outer value says that the task finished, the inner one whether it holds a listing or an
  // error.
  ASSERT_TRUE(flipped);
  ASSERT_FALSE(*flipped);
  EXPECT_EQ(flipped->error(), WindowWriteResult::superseded);
  WindowControlBackend::setCurrent(WindowControlBackend::accessibility);

  // Declared before the callback, which refers to it and runs only after runTask has filled it in.
  platform::TaskHandle handle;
  DockWindowCatalog::ShouldContinue cancel = [&handle]() -> platform::Task<bool> {
    handle.cancel();  // the caller goes away; the catalogue itself still finishes
    co_return true;
  };
  auto cancelled = runTask(loop, live.windows(pid, cancel), platform::seconds(10), &handle);
  ASSERT_TRUE(cancelled);
  ASSERT_FALSE(*cancelled);
  EXPECT_EQ(cancelled->error(), WindowWriteResult::superseded);
}

TEST_F(LiveDockWindowCatalogTest, AnActionAfterABackendChangeDoesNotRun) {
  // The guard needs two things: the named backend is still current, and the caller's own condition
  // holds. Each is made to fail here while the other stays true.
  auto guard = LiveDockWindowCatalog::guardedShouldExecute(WindowControlBackend::accessibility, [] { return true; });
  EXPECT_TRUE(guard());
  WindowControlBackend::setCurrent(WindowControlBackend::systemEvents);
  EXPECT_FALSE(guard());
  WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
  auto refused = LiveDockWindowCatalog::guardedShouldExecute(WindowControlBackend::accessibility, [] { return false; });
  EXPECT_FALSE(refused());

  pid_t pid = launch("com.example.notes", {spec("Main", {100, 100, 600, 400})});
  DockPreviewWindow main = listed(live, pid).windows.at(0);
  EXPECT_EQ(perform(live, DockPreviewCardAction::minimize, main, pid), WindowWriteResult::success);
  EXPECT_TRUE(desktop.window(*main.windowID)->minimized);
}

TEST(DockPreviewWindowTest, EqualityComparesEveryField) {
  DockPreviewWindow a{5, 5u, "T", {100, 50}, false, false, std::nullopt};
  DockPreviewWindow b = a;
  EXPECT_EQ(a, b);
  b.windowID.reset();
  EXPECT_NE(a, b);  // a window with an absent number never equals one with a number
  b = a;
  // NaN is unequal to itself, so a card with such a width does not even equal itself.
  b.size.width = std::nan("");
  EXPECT_NE(b, b);
  b = a;
  b.helperToken = "t";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillmere::testing
