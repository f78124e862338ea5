#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppPreferences.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/app/AppDelegate.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"
#include "tests/kit/app/SimDesktopFixture.h"
#include "tests/support/InertGestureManager.h"

namespace quillmere {
namespace {

// An older copy of the program that ends `exitAfter` polls after it was asked to quit (never when unset).
class OlderCopy final : public platform::RunningApplication {
 public:
  explicit OlderCopy(pid_t pid) : pid_(pid) {}
  std::optional<int> exitAfterLooks;
  int terminateRequests{0};
  pid_t processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override { return "com.brindlow.quillmere"; }
  std::optional<std::string> localizedName() const override { return "Quillmere"; }
  std::optional<std::string> bundleURL() const override { return std::nullopt; }
  platform::ActivationPolicy activationPolicy() const override { return platform::ActivationPolicy::accessory; }
  std::optional<platform::WallTime> launchDate() const override { return std::nullopt; }
  bool isFinishedLaunching() const override { return true; }
  bool isTerminated() const override {
    if (terminateRequests == 0 || !exitAfterLooks) return false;
    return ++looks_ > *exitAfterLooks;
  }
  bool isActive() const override { return false; }
  bool isHidden() const override { return false; }
  bool activate(uint32_t) override { return true; }
  bool hide() override { return true; }
  bool unhide() override { return true; }
  bool terminate() override {
    ++terminateRequests;
    return true;
  }
  bool forceTerminate() override { return true; }

 private:
  pid_t pid_;
  mutable int looks_{0};
};

class AppDelegateTest : public ::testing::Test, protected testing::SimDesktopFixture {
 protected:
  AppDelegateTest() : SimDesktopFixture(true) {
    desktop.addDisplay({1440, 900});
    database = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*database);
  }
  ~AppDelegateTest() override {
    app.terminate();
    delegate.reset();
    binding.reset();
  }

  void makeDelegate(std::optional<LibraryOpenIssue> issue = std::nullopt) {
    graph = LibraryGraph::make(database, issue, &box);
    binding.emplace(*graph);
    AppDependencyContainer deps;
    auto providers = ShortcutManager::Providers::live();
    providers.isExecutionAvailable = [] { return true; };
    providers.isUserEnabled = [] { return true; };
    shortcuts = std::make_shared<ShortcutManager>(providers);
    deps.shortcutManager = shortcuts;
    gestures = std::make_shared<InertGestureManager>();
    deps.gestureManager = gestures;
    deps.makeLibrary = [this]() -> LibraryGraph& { return *graph; };
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = [this](std::string line) { printed.push_back(line); };
    env.runningApplications = [this](const std::string&) { return running; };
    env.presentLibraryOpenAlert = [this](LibraryOpenIssue i) -> platform::Task<void> {
      alerts.push_back(i);
      co_return;
    };
    env.startsLoginItems = false;
    env.recordsAnalytics = false;
    delegate = std::make_unique<AppDelegate>(std::move(deps), std::move(env));
  }

  std::shared_ptr<DatabaseQueue> database;
  SnapshotBox box;
  std::unique_ptr<LibraryGraph> graph;
  std::optional<LibraryGraph::ScopedOverride> binding;
  std::shared_ptr<ShortcutManager> shortcuts;
  std::shared_ptr<InertGestureManager> gestures;
  std::vector<platform::RunningApplicationRef> running;
  std::vector<std::string> printed;
  std::vector<LibraryOpenIssue> alerts;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchBootstrapsTheLibraryStartsShortcutsAndDefersGestures) {
  makeDelegate();
  app.launch(*delegate);
  EXPECT_EQ(printed, std::vector<std::string>{"[Quillmere] applicationDidFinishLaunching"});
  EXPECT_TRUE(delegate->launchedAtLogin()) << "read from the launch event";
  EXPECT_TRUE(graph->hasPublishedBootstrap());
  EXPECT_TRUE(sim.hotKeys().shortcut("layout.place.preset.leftHalf").has_value()) << "the seeded defaults are registered";
  EXPECT_EQ(sim.ownApplication().activationPolicy(), platform::ActivationPolicy::accessory);
  EXPECT_FALSE(gestures->isMonitoring()) << "the deferred start waits for the next turn";
  loop.runUntilIdle();
  EXPECT_TRUE(gestures->isMonitoring());
  EXPECT_TRUE(delegate->deferredLaunchHasRun());

  app.terminate();
  EXPECT_FALSE(gestures->isMonitoring());
}

TEST_F(AppDelegateTest, QuittingBeforeTheDeferredTurnCancelsItButStillStops) {
  makeDelegate();
  bool workspaceTriggers = false;
  int stops = 0;
  delegate->hooks().workspaceTriggers = [&](bool) { workspaceTriggers = true; };
  delegate->hooks().terminating = [&] { ++stops; };
  app.launch(*delegate);
  app.terminate();
  loop.runUntilIdle();
  EXPECT_FALSE(delegate->deferredLaunchHasRun());
  EXPECT_FALSE(gestures->isMonitoring());
  EXPECT_FALSE(workspaceTriggers);
  EXPECT_EQ(stops, 1);
}

TEST_F(AppDelegateTest, LinksOfTheProgramsSchemeAreTakenInAnyCaseOthersIgnored) {
  makeDelegate();
  app.openURL("QuillMere://workspace/apply?id=1");  // before launch: waits for the handler
  app.launch(*delegate);
  app.openURL("https://example.com");
  app.openURL("not a url");
  app.openURL("quillmere://workspace/undo\n[AppDelegate] forged");
  EXPECT_EQ(delegate->receivedLinks(),
            (std::vector<std::string>{"QuillMere://workspace/apply?id=1"}));
}

TEST(AppDelegateURLTest, SchemeOfAURLString) {
  struct Case {
    const char* text;
    std::optional<std::string> scheme;
  };
  for (const Case& c : std::vector<Case>{{"quillmere://x", "quillmere"},
                                         {"QUILLMERE:x", "quillmere"},
                                         {"a+b-c.d:x", "a+b-c.d"},
                                         {"", std::nullopt},
                                         {"://x", std::nullopt},
                                         {"1abc://x", std::nullopt},
                                         {"quill mere://x", std::nullopt},
                                         {"quillmere://x\ny", std::nullopt},
                                         {"no-colon", std::nullopt}}) {
    EXPECT_EQ(AppDelegate::urlSchemeOf(c.text), c.scheme) << c.text;
  }
}

TEST_F(AppDelegateTest, AnOlderCopyIsAskedToQuitAndTheDeferredStartWaitsForItBounded) {
  auto older = std::make_shared<OlderCopy>(4242);
  older->exitAfterLooks = 3;
  running = {older};
  makeDelegate();
  app.launch(*delegate);
  EXPECT_EQ(older->terminateRequests, 1);
  loop.runUntilIdle();
  EXPECT_FALSE(delegate->deferredLaunchHasRun()) << "the older copy still runs";
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(delegate->deferredLaunchHasRun());
  EXPECT_EQ(delegate->duplicatesStillRunning(), 0u);
}

TEST_F(AppDelegateTest, ACopyThatIgnoresTheQuitRequestDelaysTheStartOnlyUntilTheTimeout) {
  auto stubborn = std::make_shared<OlderCopy>(4243);
  running = {stubborn};
  makeDelegate();
  app.launch(*delegate);
  loop.advance(AppDelegate::duplicateExitTimeout - platform::seconds(0.2));
  EXPECT_FALSE(delegate->deferredLaunchHasRun());
  loop.advance(platform::seconds(0.5));
  EXPECT_TRUE(delegate->deferredLaunchHasRun());
  EXPECT_EQ(stubborn->terminateRequests, 1) << "asked once, never forced";
}

TEST_F(AppDelegateTest, ALibraryOpenIssueIsShownAfterLaunchAndEverythingElseStarts) {
  makeDelegate(LibraryOpenIssue::replacedDamagedFile(home.path() / "library-damaged.sqlite"));
  app.launch(*delegate);
  EXPECT_TRUE(alerts.empty()) << "shown on a later turn";
  loop.runUntilIdle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].kind, LibraryOpenIssue::Kind::replacedDamagedFile);
  EXPECT_TRUE(gestures->isMonitoring());
  EXPECT_TRUE(sim.hotKeys().shortcut("layout.place.preset.leftHalf").has_value());
}

// Counts the bridge's script lookups, which its warm-up makes first; puts the bridge back afterwards.
struct ScriptLookups {
  int count{0};
  ScriptLookups() {
    SystemEventsWindowBridge::hooks().scriptURL = [this]() -> std::optional<std::filesystem::path> {
      ++count;
      return std::nullopt;
    };
  }
  ~ScriptLookups() { SystemEventsWindowBridge::reset(); }
};

TEST_F(AppDelegateTest, TheSystemEventsFlavourWarmsTheWindowHelperUpInTheDeferredStart) {
  ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
  ScriptLookups lookups;
  makeDelegate();
  app.launch(*delegate);
  EXPECT_EQ(lookups.count, 0) << "not during the launch sequence";
  loop.runUntilIdle();
  EXPECT_TRUE(delegate->deferredLaunchHasRun());
  EXPECT_GT(lookups.count, 0);
}

TEST_F(AppDelegateTest, TheAccessibilityFlavourDoesNotWarmTheWindowHelperUp) {
  ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
  ScriptLookups lookups;
  makeDelegate();
  app.launch(*delegate);
  loop.runUntilIdle();
  EXPECT_TRUE(delegate->deferredLaunchHasRun());
  EXPECT_EQ(lookups.count, 0);
}

TEST_F(AppDelegateTest, SettingsWindowVisibilityReachesTheShortcutManager) {
  makeDelegate();
  app.launch(*delegate);
  sim.notifications().post(AppDelegate::settingsDidShow);
  EXPECT_TRUE(shortcuts->isSettingsOpen);
  sim.notifications().post(AppDelegate::settingsDidHide);
  EXPECT_FALSE(shortcuts->isSettingsOpen);
}

}  // namespace
}  // namespace quillmere
