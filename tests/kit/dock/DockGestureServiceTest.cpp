#include <gtest/gtest.h>

#include <set>

#include "DockActionTestSupport.h"
#include "DockTestFixture.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/dock/DockGestureService.h"
#include "platform/cg/KeyCodes.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimGestures.h"

namespace quillmere {
namespace {

using Kind = DockGestureOutcome::Kind;

class DockServiceTest : public DockTest {
 protected:
  DockServiceTest() {
    desktop.setAccessibilityTrusted(true);
    AppPreferences::setEnabled(true);  // the program registers this default at launch
    ExecutionAvailabilityController::resetShared();
    sim::AppSpec editor;
    editor.bundleIdentifier = "com.example.editor";
    editor.name = "Editor";
    editor.windows = {sim::WindowSpec{.title = "Notes", .frame = {100, 100, 600, 400}}};
    editorPID = desktop.launchApplication(editor);
    sim::AppSpec mail;
    mail.bundleIdentifier = "com.example.mail";
    mail.name = "Mail";
    mail.launchDelay = platform::seconds(1);
    desktop.installApplication(mail);
    desktop.setDockPinned({"com.example.mail"});
    loop.runUntilIdle();

    DockGestureService::Environment env = DockGestureService::Environment::live();
    env.makeExecutor = [this](std::shared_ptr<DockGestureFeedbackPresenting> presenter) {
      return DockGestureExecutor::make(std::make_shared<LiveDockAppEnvironment>(), applier, std::move(presenter),
                                       [] { return true; });
    };
    presenter = LiveDockGestureFeedbackPresenter::make(false, [] { return false; });
    service = DockGestureService::make(DockHoverMonitor::shared(), presenter, env);
    service->previewGestureEnded = [this](bool applied, std::optional<ActionID>) { ended.push_back(applied); };
  }
  ~DockServiceTest() override {
    service->stop();
    service.reset();
    DockHoverMonitor::resetShared();
    ExecutionAvailabilityController::resetShared();
  }
  platform::Point iconCentre(const std::string& id) {
    for (const auto& item : desktop.dockItems())
      if (item.bundleIdentifier == id) return item.frame.center();
    ADD_FAILURE() << "no Dock item " << id;
    return {};
  }
  void swipeOn(const std::string& id, double dx) {
    sim.events().moveMouse(iconCentre(id));
    advance(0.3);  // the Dock's selection follows the pointer
    sim::GestureScript script(sim.events(), loop);
    script.swipe(dx, 0);
    loop.runUntilIdle();
  }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  pid_t editorPID{0};
  std::shared_ptr<RecordingApplier> applier{std::make_shared<RecordingApplier>()};
  std::shared_ptr<LiveDockGestureFeedbackPresenter> presenter;
  std::shared_ptr<DockGestureService> service;
  std::vector<bool> ended;
};

TEST_F(DockServiceTest, StartsOnceInstallsTheTapAndRemovesItWhenAccessibilityGoes) {
  auto& center = *sim.record().notifications;
  const auto before = center.observerCount();
  service->start();
  const auto after = center.observerCount();
  service->start();
  EXPECT_EQ(center.observerCount(), after) << "a second start registers nothing";
  EXPECT_EQ(after - before, 3u);
  EXPECT_TRUE(service->hasTap());
  EXPECT_TRUE(service->hasHealthTimer());
  EXPECT_EQ(logged("[DockGestures] tap installed (observer=true)"), 1);
  EXPECT_FALSE(service->tapInputs().layout.nearDockBands.empty());

  desktop.setAccessibilityTrusted(false);
  advance(1.0);
  EXPECT_FALSE(service->hasTap());
  EXPECT_EQ(logged("[DockGestures] Accessibility lost; removing the tap"), 1);
  advance(6.0);
  EXPECT_EQ(logged("[DockGestures] Accessibility lost; removing the tap"), 1) << "once per removal";
  desktop.setAccessibilityTrusted(true);
  advance(5.0);
  EXPECT_TRUE(service->hasTap()) << "the health check installs it again";

  service->stop();
  EXPECT_FALSE(service->hasTap());
  EXPECT_FALSE(service->hasHealthTimer());
  EXPECT_EQ(center.observerCount(), before);
}

TEST_F(DockServiceTest, ASwipeOnAnIconActsOnItsApplicationsWindow) {
  service->start();
  swipeOn("com.example.editor", -120);
  advance(0.5);
  ASSERT_EQ(applier->applied.size(), 1u) << "a swipe on the icon runs an action";
  ASSERT_TRUE(applier->applied[0].second);
  EXPECT_EQ(titleOf(applier->applied[0].second), "Notes");
  ASSERT_TRUE(service->lastOutcome());
  EXPECT_EQ(service->lastOutcome()->kind, Kind::applied);
  EXPECT_EQ(ended, (std::vector<bool>{true}));
  EXPECT_EQ(logged("[DockGestures] swipeLeft level=0 on com.example.editor \u2192 "), 1);
  EXPECT_FALSE(service->hasEscapeMonitors()) << "no key monitors without a gesture";
}

TEST_F(DockServiceTest, AClickCancelsTheWaitForALaunchedApplication) {
  desktop.installApplication([] {
    sim::AppSpec slow;
    slow.bundleIdentifier = "com.example.slow";
    slow.name = "Slow";
    slow.launchDelay = platform::seconds(8);
    return slow;
  }());
  desktop.setDockPinned({"com.example.mail", "com.example.slow"});
  loop.runUntilIdle();
  service->start();
  swipeOn("com.example.slow", -120);
  advance(0.5);
  ASSERT_TRUE(service->executor().isWaiting());
  EXPECT_TRUE(service->hasCancellationMonitor());
  EXPECT_TRUE(presenter->state().isLaunching);
  sim.events().click(platform::Point{400, 300});
  loop.runUntilIdle();
  EXPECT_EQ(logged("[DockGestures] click; cancelling the wait"), 1);
  EXPECT_FALSE(service->executor().isWaiting());
  EXPECT_FALSE(service->hasCancellationMonitor());
  advance(10);
  EXPECT_TRUE(applier->applied.empty()) << "the cancelled run applies nothing";
}

TEST_F(DockServiceTest, EscapeCancelsARunningGesture) {
  service->start();
  sim.events().moveMouse(iconCentre("com.example.editor"));
  advance(0.3);
  const platform::Point at = desktop.pointer();
  sim.events().inject(platform::Event::trackpadScroll(at, 0, 0, platform::EventPhase::began));
  for (int i = 0; i < 3; ++i) sim.events().inject(platform::Event::trackpadScroll(at, -15, 0, platform::EventPhase::changed));
  loop.runUntilIdle();
  ASSERT_TRUE(service->hasEscapeMonitors());
  sim.events().pressKey(platform::KeyCode::escape, 0);
  loop.runUntilIdle();
  EXPECT_EQ(logged("[DockGestures] Escape; cancelling the gesture"), 1);
  EXPECT_FALSE(service->hasEscapeMonitors());
  EXPECT_EQ(ended, (std::vector<bool>{false}));
  EXPECT_TRUE(applier->applied.empty());
}

TEST(DockActiveGestures, ADisabledBindingLeavesItsLevelsSet) {
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
  ActionRegistry::setCurrentProvider([&] { return &registry; });
  const GestureLevels levels = LibraryRuntimeSnapshot::empty().gestureLevels;
  LibraryRuntimeSnapshot::GestureMappings mappings;
  mappings["swipeLeft"][1] = ActionID("__gesture_disabled__");
  auto active = DockGestureService::activeGestures(levels, mappings);
  ActionRegistry::setCurrentProvider({});
  ASSERT_EQ(active.size(), 2u);
  EXPECT_TRUE(active[0].count(GestureType::swipeLeft));
  EXPECT_FALSE(active[1].count(GestureType::swipeLeft));
  EXPECT_FALSE(active[0].count(GestureType::forceClick));
}

// Every line names the place it was written, not the helper that hands it to the logger.
TEST_F(DockServiceTest, EachLogLineNamesItsCaller) {
  service->start();
  desktop.setAccessibilityTrusted(false);
  advance(1.0);
  std::set<std::int64_t> lines;
  for (const auto& e : logger.history())
    if (e.message.rfind("[DockGestures]", 0) == 0 && e.file.find("DockGestureService.cpp") != std::string::npos) lines.insert(e.line);
  EXPECT_GE(lines.size(), 2u) << "the tap's installation and its removal are written in two places";
}

}  // namespace
}  // namespace quillmere
