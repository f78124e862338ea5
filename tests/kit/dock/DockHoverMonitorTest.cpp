#include <gtest/gtest.h>

#include "DockTestFixture.h"
#include "kit/dock/DockHoverMonitor.h"
#include "kit/dock/DockItemResolver.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;

// ---- Resolution ---------------------------------------------------------------------------------------------

class FakeLookup final : public DockItemSystemLookup {
 public:
  std::map<std::string, std::string> identifiers;  // url -> bundle identifier
  std::map<std::string, std::vector<DockRunningAppInfo>> running;
  std::vector<DockRunningAppInfo> named;
  DockItemAttributes attributes(const AXUIElement&) const override { return {}; }
  std::optional<std::string> bundleIdentifier(const std::string& url) const override {
    auto it = identifiers.find(url);
    return it == identifiers.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::vector<DockRunningAppInfo> runningApplications(const std::string& id) const override {
    auto it = running.find(id);
    return it == running.end() ? std::vector<DockRunningAppInfo>{} : it->second;
  }
  std::optional<DockRunningAppInfo> runningApplication(const std::string& name) const override {
    for (const auto& app : named)
      if (app.name == name) return app;
    return std::nullopt;
  }
};

DockItemAttributes item(std::optional<std::string> url, std::optional<std::string> title) {
  return DockItemAttributes{"AXApplicationDockItem", std::move(url), std::move(title), Rect{10, 800, 48, 48}};
}

TEST(DockItemResolution, Targets) {
  FakeLookup lookup;
  const std::string a = "file:///Applications/Editor.app/", b = "file:///Users/me/Editor.app/";
  lookup.identifiers = {{a, "com.example.editor"}, {b, "com.example.editor"}};
  lookup.named = {DockRunningAppInfo{77, "file:///x/Finder.app/", "Finder"}};

  auto notRunning = DockItemResolver::appTarget(item(a, "Editor"), lookup);
  ASSERT_TRUE(notRunning);
  EXPECT_EQ(*notRunning, (DockAppTarget{"com.example.editor", a, std::nullopt, "Editor", Rect{10, 800, 48, 48}}));

  lookup.running["com.example.editor"] = {{10, a, "Editor A"}, {11, b, "Editor B"}};
  EXPECT_EQ(DockItemResolver::appTarget(item(b, "Editor"), lookup)->processIdentifier, 11) << "the copy at the URL";
  EXPECT_EQ(DockItemResolver::appTarget(item("file:///elsewhere/Editor.app/", "E"), lookup)->processIdentifier,
            std::nullopt) << "an unknown bundle has no identifier, so no candidates";
  lookup.identifiers["file:///elsewhere/Editor.app/"] = "com.example.editor";
  EXPECT_EQ(DockItemResolver::appTarget(item("file:///elsewhere/Editor.app/", "E"), lookup)->processIdentifier, 10)
      << "no URL matches: the first";
  EXPECT_EQ(DockItemResolver::appTarget(item(a, std::nullopt), lookup)->name, "Editor A") << "the running name";

  EXPECT_EQ(DockItemResolver::appTarget(item(std::nullopt, "Finder"), lookup)->processIdentifier, 77);
  EXPECT_FALSE(DockItemResolver::appTarget(item(std::nullopt, "finder"), lookup)) << "letter case counts";
  auto folder = item(a, "Editor");
  folder.subrole = "AXFolderDockItem";
  EXPECT_FALSE(DockItemResolver::appTarget(folder, lookup));
}

TEST(DockItemResolution, SameApplicationIgnoresFramesAndNames) {
  const DockAppTarget t{"com.example.editor", "file:///a/", 10, "Editor", Rect{0, 0, 10, 10}};
  DockAppTarget moved = t;
  moved.iconFrame = Rect{50, 0, 10, 10};
  moved.name = "Other";
  EXPECT_TRUE(DockItemResolver::isSameApplication(t, moved));
  EXPECT_FALSE(DockItemResolver::isSameApplication(t, std::nullopt));
  EXPECT_FALSE(DockItemResolver::isSameApplication(std::nullopt, std::nullopt));
}

TEST(DockItemResolution, OwnWindowsOfAHelperList) {
  auto facts = [](const char* subrole, bool minimized, double w) {
    WindowHelperWindowFacts f;
    f.role = "AXWindow";
    f.subrole = subrole;
    f.isMinimized = minimized;
    f.hasMinimizeButton = true;
    f.isMovable = true;
    f.frame = Rect{0, 0, w, 80};
    return f;
  };
  EXPECT_TRUE(DockItemResolver::isUserWindow(facts("AXStandardWindow", false, 10)));
  EXPECT_FALSE(DockItemResolver::isUserWindow(facts("AXDialog", false, 400)));
  EXPECT_TRUE(DockItemResolver::isUserWindow(facts("AXDialog", true, 120)));
  EXPECT_FALSE(DockItemResolver::isUserWindow(facts("AXDialog", true, 100)));
  auto noRole = facts("AXStandardWindow", false, 400);
  noRole.role.reset();
  EXPECT_FALSE(DockItemResolver::isUserWindow(noRole));
}

// ---- The monitor on the simulated Dock -------------------------------------------------------------------------

class DockHoverMonitorTest : public DockTest {
 protected:
  DockHoverMonitorTest() {
    WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
    DockLayout::invalidateCache();
    sim::AppSpec editor;
    editor.bundleIdentifier = "com.example.editor";
    editor.name = "Editor";
    desktop.installApplication(editor);
    sim::AppSpec mail;
    mail.bundleIdentifier = "com.example.mail";
    mail.name = "Mail";
    desktop.installApplication(mail);
    desktop.setDockPinned({"com.example.editor", "com.example.mail"});
    monitor.onStateChange = [this](const DockHoverState& s) { states.push_back(s); };
    token = monitor.addObserver([this](const std::optional<DockAppTarget>& t) { targets.push_back(t); });
  }
  ~DockHoverMonitorTest() override {
    WindowControlBackend::setCurrent(WindowControlBackend::systemEvents);
    DockLayout::invalidateCache();
  }
  Point iconCentre(const std::string& id) {
    for (const auto& i : desktop.dockItems())
      if (i.bundleIdentifier == id) return {i.frame.midX(), i.frame.midY()};
    return {};
  }
  void pointAt(Point p) {
    sim.events().moveMouse(p);
    loop.runUntilIdle();
  }

  DockHoverMonitor monitor{DockHoverMonitor::Environment::live(), std::make_unique<LiveDockItemSystemLookup>()};
  std::vector<DockHoverState> states;
  std::vector<std::optional<DockAppTarget>> targets;
  DockHoverMonitor::ObservationToken token;
};

TEST_F(DockHoverMonitorTest, ObservesTheSelectionAndFollowsADockRestart) {
  monitor.acquire();
  ASSERT_TRUE(monitor.isObserving());
  pointAt(iconCentre("com.example.editor"));
  ASSERT_TRUE(monitor.hoveredTarget());
  EXPECT_EQ(monitor.hoveredTarget()->bundleIdentifier, "com.example.editor");
  EXPECT_EQ(monitor.hoveredTarget()->processIdentifier, std::nullopt) << "pinned, not running";
  monitor.acquire();
  monitor.release();
  EXPECT_TRUE(monitor.isObserving()) << "the second hold only counted";

  const pid_t old = desktop.dockPid();
  const pid_t fresh = desktop.restartDock();
  const auto heard = targets.size();
  monitor.healthCheck();
  EXPECT_EQ(logged("[DockGestures] rebuilding Dock observer (pid " + std::to_string(old) + " \u2192 " +
                   std::to_string(fresh) + ")"),
            1);
  ASSERT_GT(targets.size(), heard);
  EXPECT_EQ(targets[heard], std::nullopt) << "subscribers hear the cleared target";
  EXPECT_TRUE(monitor.isObserving());
  pointAt(iconCentre("com.example.mail"));
  ASSERT_TRUE(monitor.hoveredTarget());
  EXPECT_EQ(monitor.hoveredTarget()->bundleIdentifier, "com.example.mail");

  monitor.release();
  EXPECT_FALSE(monitor.isObserving());
  EXPECT_EQ(states.back(), DockHoverState{}) << "the empty state after the last release";
}

TEST_F(DockHoverMonitorTest, FallsBackToLookupsWhenTheObserverCannotBeMade) {
  sim.accessibility().setObserverFaults(desktop.dockPid(), {platform::AXError::failure, platform::AXError::success});
  monitor.acquire();
  EXPECT_FALSE(monitor.isObserving());
  EXPECT_EQ(logged("[DockGestures] AXObserverCreate failed for the Dock; using position fallback"), 1);
  const Point p = iconCentre("com.example.editor");
  pointAt(p);
  EXPECT_FALSE(monitor.hoveredTarget()) << "no observer: nothing until a lookup";
  monitor.lookUpHover(p);
  ASSERT_TRUE(monitor.hoveredTarget());
  EXPECT_EQ(states.back().fallbackLookupPoint, p);
  EXPECT_EQ(states.back().target->bundleIdentifier, "com.example.editor");

  sim.accessibility().setObserverFaults(desktop.dockPid(), {});
  monitor.healthCheck();
  EXPECT_TRUE(monitor.isObserving()) << "same Dock, accessibility backend: rebuilt keeping the target";
}

TEST_F(DockHoverMonitorTest, RegistrationRefusalsAndTheAlreadyRegisteredAnswer) {
  sim.accessibility().setObserverFaults(desktop.dockPid(), {platform::AXError::success, platform::AXError::failure});
  monitor.acquire();
  EXPECT_FALSE(monitor.isObserving());
  EXPECT_EQ(logged("[DockGestures] selected-children registration failed status=-25200; using position fallback"), 1);
  monitor.release();
  sim.accessibility().setObserverFaults(desktop.dockPid(),
                                        {platform::AXError::success, platform::AXError::notificationAlreadyRegistered});
  monitor.acquire();
  EXPECT_TRUE(monitor.isObserving());
}

TEST_F(DockHoverMonitorTest, NoDockProcessOnlyPublishes) {
  desktop.quitDock();
  monitor.acquire();
  EXPECT_FALSE(monitor.isObserving());
  monitor.lookUpHover({100, 880});
  EXPECT_FALSE(monitor.hoveredTarget());
  EXPECT_FALSE(states.empty());
}

TEST_F(DockHoverMonitorTest, PointerTestAlongAndAcrossTheDock) {
  const Rect icon{700, 840, 48, 48};
  EXPECT_FALSE(monitor.pointerTest(icon, {697, 860})) << "3 points beside the icon along the Dock";
  EXPECT_TRUE(monitor.pointerTest(icon, {720, 898})) << "below the icon, still in the band";
  EXPECT_FALSE(monitor.pointerTest(icon, {720, 700})) << "above the band";
}

TEST_F(DockHoverMonitorTest, StaleSelectionOutsideTheBandIsCleared) {
  monitor.acquire();
  pointAt(iconCentre("com.example.editor"));
  ASSERT_TRUE(monitor.hoveredTarget());
  monitor.revalidate({700, 300});
  EXPECT_FALSE(monitor.hoveredTarget());
}

}  // namespace
}  // namespace quillmere
