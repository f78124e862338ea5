/*
 * Runs the application delegate through launch, deferred start and termination on a simulated
 * desktop with a virtual clock, and checks what happens in which phase. `makeDelegate` replaces
 * the delegate's outside effects (quitting, alerts, links, the list of running copies) with
 * recorders in the fixture, and `app` then delivers the application events. Work done during
 * `app.launch` can be checked at once, while deferred work needs a turn of the loop, so many tests
 * check the same state on both sides of `runUntilIdle`. Hooks and switches have to be set before
 * the step that reads them. A few tests leave the simulation and use real files and child
 * processes.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppPreferences.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/app/AppDelegate.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "core/backends/WindowHelperProcess.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ScriptTask.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/kit/app/SimDesktopFixture.h"
#include "tests/support/InertGestureManager.h"

namespace quillmere {
namespace {

// An older copy of the program that ends `exitAfter` polls after it was asked to quit (never when unset).
class OlderCopy final : public platform::RunningApplication {
 public:
  // Without a launch time the copy's start counts as unknown, which the delegate treats as older.
  explicit OlderCopy(pid_t pid, std::optional<platform::WallTime> launched = std::nullopt) : pid_(pid), launched_(launched) {}
  std::optional<int> exitAfterLooks;
  int terminateRequests{0};
  pid_t processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override { return "com.brindlow.quillmere"; }
  std::optional<std::string> localizedName() const override { return "Quillmere"; }
  std::optional<std::string> bundleURL() const override { return std::nullopt; }
  platform::ActivationPolicy activationPolicy() const override { return platform::ActivationPolicy::accessory; }
  std::optional<platform::WallTime> launchDate() const override { return launched_; }
  bool isFinishedLaunching() const override { return true; }
  // Looks count only once a quit was requested. With `exitAfterLooks` = 3 the first three looks
  // after the request still answer false and the fourth answers true, so a waiting caller has to
  // poll more than once.
  bool isTerminated() const override {
    if (terminateRequests == 0 || !exitAfterLooks) return false;
    return ++looks_ > *exitAfterLooks;
  }
  bool isActive() const override { return false; }
  bool isHidden() const override { return false; }
  bool activate(uint32_t) override { return true; }
  bool hide() override { return true; }
  bool unhide() override { return true; }
  // Accepts the request and counts it, but ends nothing: whether the copy goes away is decided by
  // `isTerminated` alone.
  bool terminate() override {
    ++terminateRequests;
    return true;
  }
  bool forceTerminate() override { return true; }

 private:
  pid_t pid_;
  std::optional<platform::WallTime> launched_;
  // Mutable because looking is a const operation that nevertheless moves the copy closer to its
  // end.
  mutable int looks_{0};
};

// Holds the recorders that the delegate's environment writes to. Set `running`, `ownLaunch` and
// `configure` first, then call `makeDelegate`, then launch; the delegate's own hooks can be set
// between the last two.
class AppDelegateTest : public ::testing::Test,
                        protected testing::SimDesktopFixture,
                        protected testing::LibraryGraphHolder {
 protected:
  AppDelegateTest() : SimDesktopFixture(true) { desktop.addDisplay({1440, 900}); }
  ~AppDelegateTest() override {
    app.terminate();
    // Done by hand because `router` and `store` are declared after `delegate`: left to the
    // members' reverse order of destruction, they would be gone while the delegate still existed.
    delegate.reset();
  }

  // Builds the graph and the delegate but does not launch. Calling it again replaces both, which
  // the test with several cases relies on.
  void makeDelegate(std::optional<LibraryOpenIssue> issue = std::nullopt) {
    makeGraph(issue);
    AppDependencyContainer deps;
    auto providers = ShortcutManager::Providers::live();
    // Both conditions are forced to true, so that whether shortcuts get registered does not depend
    // on the state of the simulated machine.
    providers.isExecutionAvailable = [] { return true; };
    providers.isUserEnabled = [] { return true; };
    shortcuts = std::make_shared<ShortcutManager>(providers);
    deps.shortcutManager = shortcuts;
    gestures = std::make_shared<InertGestureManager>();
    deps.gestureManager = gestures;
    deps.makeLibrary = [this]() -> LibraryGraph& { return *graph; };
    // Runs after the defaults are filled in, so a test can add services or replace those set
    // above.
    if (configure) configure(deps);
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = [this](std::string line) { printed.push_back(line); };
    // Returns the fixture's list as it is at the time of the call, whatever bundle identifier is
    // asked for.
    env.runningApplications = [this](const std::string&) { return running; };
    // Replaced only when a test gives a launch time and pid; otherwise the live environment's own
    // value stays in force.
    if (ownLaunch) env.launchOrder = [this] { return ownLaunch; };
    // Counts the request and lets the process live on, so that the test can examine the state
    // afterwards.
    env.quit = [this] { ++quitRequests; };
    env.presentLibraryOpenAlert = [this](LibraryOpenIssue i) -> platform::Task<void> {
      alerts.push_back(i);
      co_return;
    };
    env.startsLoginItems = false;
    env.recordsAnalytics = false;
    env.handleLink = [this](std::string url) -> platform::Task<void> { return recordLink(this, std::move(url)); };
    delegate = std::make_unique<AppDelegate>(std::move(deps), std::move(env));
  }

  std::shared_ptr<ShortcutManager> shortcuts;
  std::shared_ptr<InertGestureManager> gestures;
  std::vector<platform::RunningApplicationRef> running;
  std::optional<std::pair<platform::WallTime, pid_t>> ownLaunch;
  int quitRequests{0};
  std::vector<std::string> printed;
  std::vector<LibraryOpenIssue> alerts;
  std::vector<std::string> handledLinks;
  // A static coroutine with parameters: the fixture pointer and the URL are kept in the
  // coroutine's frame, whereas a lambda's captures would stay in the closure object and depend on
  // its lifetime.
  static platform::Task<void> recordLink(AppDelegateTest* test, std::string url) {
    test->handledLinks.push_back(std::move(url));
    co_return;
  }
  std::unique_ptr<AppDelegate> delegate;
  // More services for the container, before the delegate is made.
  std::function<void(AppDependencyContainer&)> configure;
  WorkspaceSettingsRouter router;
  // Declared after `router`, on which it is built, and so destroyed before it.
  std::unique_ptr<WorkspaceCatalogStore> store;
};

TEST_F(AppDelegateTest, LaunchBootstrapsTheLibraryStartsShortcutsAndDefersGestures) {
  makeDelegate();
  app.launch(*delegate);
  EXPECT_EQ(printed, std::vector<std::string>{"[Quillmere] applicationDidFinishLaunching"});
  EXPECT_TRUE(delegate->launchedAtLogin()) << "read from the launch event";
  EXPECT_TRUE(graph->hasPublishedBootstrap());
  EXPECT_TRUE(sim.hotKeys().shortcut("layout.place.preset.leftHalf").has_value()) << "the seeded defaults are registered";
  EXPECT_EQ(sim.ownApplication().activationPolicy(), platform::ActivationPolicy::accessory);
  // Registering the hot keys belongs to the launch itself, while gesture monitoring belongs to the
  // deferred start; the check must come before the loop turns to tell the two apart.
  EXPECT_FALSE(gestures->isMonitoring()) << "the deferred start waits for the next turn";
  loop.runUntilIdle();
  EXPECT_TRUE(gestures->isMonitoring());
  EXPECT_TRUE(delegate->deferredLaunchHasRun());

  app.terminate();
  EXPECT_FALSE(gestures->isMonitoring());
}

TEST_F(AppDelegateTest, TheWorkspaceRouterServesTheShortcutsAndTheToastsUntilTermination) {
  configure = [this](AppDependencyContainer& deps) {
    deps.workspaceRouter = [this]() -> WorkspaceSettingsRouter& { return router; };
    deps.workspaceCatalog = [this]() -> WorkspaceCatalogStore& {
      // Made on the first request, so the pointer stays null unless the launch asks for the
      // catalogue; the assertion after `app.launch` rests on that.
      if (!store) store = std::make_unique<WorkspaceCatalogStore>(router);
      return *store;
    };
  };
  makeDelegate();
  app.launch(*delegate);
  ASSERT_TRUE(store) << "made at launch, after the library";
  EXPECT_EQ(WindowDetailsSheetSource::installed(), &router);
  ASSERT_TRUE(OverlayHooks::shared().revealWorkspace);
  OverlayHooks::shared().revealWorkspace("workspace.place.A", std::nullopt);
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID("workspace.place.A"));
  LibraryServices::createWorkspace("Desk", WorkspaceContent{});
  // The new workspace reaches the store's list on a later turn, not inside `createWorkspace`.
  loop.runUntilIdle();
  ASSERT_EQ(store->workspaces().size(), 1u);
  EXPECT_EQ(store->workspaces()[0].name, "Desk");

  app.terminate();
  // The installed source and the overlay hook are reached statically and outlast this fixture.
  // Left in place, they would lead the next test to a router that no longer exists.
  EXPECT_EQ(WindowDetailsSheetSource::installed(), nullptr);
  EXPECT_FALSE(OverlayHooks::shared().revealWorkspace);
  // The library still takes new workspaces after termination, so a list that stays at one entry
  // shows that the store has stopped listening.
  LibraryServices::createWorkspace("Later", WorkspaceContent{});
  loop.runUntilIdle();
  EXPECT_EQ(store->workspaces().size(), 1u) << "the list stops following the catalogue";
}

// A kill during an atomic write leaves ".NAME.tmp-PID-N" behind: the deferred start removes those of
// processes that are gone from the program's own folders, and leaves a folder the user chose alone.
TEST_F(AppDelegateTest, TheDeferredStartRemovesStaleTemporariesFromTheProgramsOwnFolders) {
  // Yields a pid that surely belonged to a process and no longer does. The child leaves with
  // `_exit`, so it runs none of the test program's exit handlers, and `waitpid` reaps it, since an
  // ended but unreaped child would still hold its pid.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // For a child with pid 4321 the name is ".x.json.tmp-4321-0", the pattern whose pid part the
  // clean-up has to read.
  const std::string stale = ".x.json.tmp-" + std::to_string(gone) + "-0";
  const auto support = home.path() / "Application Support" / "Quillmere";
  const std::filesystem::path owned[] = {home.path() / "Preferences", support, support / "Backups",
                                         sim.files().applicationScriptsPath()};
  // The counterpart to the owned folders: it gets a file of the same name, which must still be
  // there at the end.
  const auto chosen = home.path() / "Exports";
  for (const auto& folder : owned) std::filesystem::create_directories(folder);
  std::filesystem::create_directories(chosen);
  for (const auto& folder : owned) std::ofstream(folder / stale) << "partial";
  std::ofstream(chosen / stale) << "partial";

  makeDelegate();
  app.launch(*delegate);
  for (const auto& folder : owned) EXPECT_TRUE(std::filesystem::exists(folder / stale)) << "not before the deferred start";
  loop.runUntilIdle();
  ASSERT_TRUE(delegate->deferredLaunchHasRun());
  for (const auto& folder : owned) EXPECT_FALSE(std::filesystem::exists(folder / stale)) << folder;
  EXPECT_TRUE(std::filesystem::exists(chosen / stale));
}

TEST_F(AppDelegateTest, QuittingBeforeTheDeferredTurnCancelsItButStillStops) {
  makeDelegate();
  bool workspaceTriggers = false;
  int stops = 0;
  // Set by any call, whatever its argument, so the check below covers switching the triggers off
  // as well as on.
  delegate->hooks().workspaceTriggers = [&](bool) { workspaceTriggers = true; };
  delegate->hooks().terminating = [&] { ++stops; };
  app.launch(*delegate);
  // Comes directly after the launch with no turn between, so the deferred start is scheduled but
  // has not run. Idling afterwards gives it the chance to run if it was not cancelled.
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
  // The line break and the text after it belong to the link. They must arrive unchanged, neither
  // cut at the break nor split into two links.
  app.openURL("quillmere://workspace/undo\n[AppDelegate] forged");
  app.openURL("quillmere://workspace/undo");
  EXPECT_TRUE(handledLinks.empty()) << "the inbox drains on a later turn";
  loop.runUntilIdle();
  // Three of the five links arrive, in the order they were opened, with the one from before the
  // launch first. The scheme is compared without regard to case, but the text is passed on as
  // written, so "QuillMere" keeps its capitals.
  EXPECT_EQ(handledLinks, (std::vector<std::string>{"QuillMere://workspace/apply?id=1",
                                                    "quillmere://workspace/undo\n[AppDelegate] forged",
                                                    "quillmere://workspace/undo"}))
      << "a link of the scheme reaches the inbox with its blanks and control characters";
  EXPECT_TRUE(delegate->urlInbox()->isReady());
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
                                         {"quillmere://x\ny", "quillmere"},
                                         {"quillmere://workspace/apply?name=a b", "quillmere"},
                                         {"quill\tmere://x", std::nullopt},
                                         {"no-colon", std::nullopt}}) {
    EXPECT_EQ(AppDelegate::urlSchemeOf(c.text), c.scheme) << c.text;
  }
}

TEST_F(AppDelegateTest, AnOlderCopyIsAskedToQuitAndTheDeferredStartWaitsForItBounded) {
  auto older = std::make_shared<OlderCopy>(4242);
  // Three looks find the copy alive and the fourth finds it gone. The turn right after the launch
  // is therefore not enough, while one second of virtual time covers the polls still needed.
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

// Copies started together each see the other once both are registered: a copy that sees a newer one by
// start time, then pid, quits itself and asks no one; otherwise it asks every older copy (and one whose
// start is unknown) to quit. Whichever of two looks, the older one goes.
TEST_F(AppDelegateTest, ACopyThatSeesANewerOneQuitsItselfAndOtherwiseAsksTheOlderOnesToQuit) {
  const platform::WallTime now = std::chrono::system_clock::from_time_t(1'800'000'000);
  struct Copy {
    pid_t pid;
    std::optional<platform::WallTime> launched;
  };
  // Measured against an own start of `now` and pid 5000: 4001 started a second earlier, 4002 at
  // the same time with a lower pid, and 4004 at an unknown time, so all three count as older.
  const Copy older[] = {{4001, now - std::chrono::seconds(1)}, {4002, now}, {4004, std::nullopt}};
  // 5001 is newer by pid at an equal start. 4003 is newer although its pid is lower, because it
  // started 10 ms later and the time is compared before the pid.
  const Copy newer[] = {{5001, now}, {4003, now + std::chrono::milliseconds(10)}};
  struct Case {
    const char* name;
    std::vector<Copy> copies;
    bool quits;
  };
  // The cases that quit contain older copies as well, so one newer copy is enough to decide,
  // wherever it stands in the list.
  const Case cases[] = {{"only older copies", {older[0], older[1], older[2]}, false},
                        {"a newer pid at the same start", {older[0], newer[0], older[1]}, true},
                        {"a later start", {newer[1], older[2]}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ownLaunch = std::pair(now, pid_t(5000));
    quitRequests = 0;
    std::vector<std::shared_ptr<OlderCopy>> copies;
    for (const auto& copy : c.copies) copies.push_back(std::make_shared<OlderCopy>(copy.pid, copy.launched));
    running.assign(copies.begin(), copies.end());
    makeDelegate();
    // Called directly, without a launch, so only the decision between the copies is tested.
    delegate->closeOtherInstances();
    EXPECT_EQ(quitRequests, c.quits ? 1 : 0);
    // The two outcomes exclude each other: a copy that quits itself sends no request, and one that
    // stays asks each of the others exactly once.
    for (const auto& copy : copies) EXPECT_EQ(copy->terminateRequests, c.quits ? 0 : 1) << "pid " << copy->processIdentifier();
  }
}

TEST_F(AppDelegateTest, ACopyThatIgnoresTheQuitRequestDelaysTheStartOnlyUntilTheTimeout) {
  // `exitAfterLooks` stays unset, so this copy accepts the request and never ends.
  auto stubborn = std::make_shared<OlderCopy>(4243);
  running = {stubborn};
  makeDelegate();
  app.launch(*delegate);
  // Stops 0.2 s before the limit; the next step of 0.5 s ends 0.3 s past it, which leaves room for
  // the poll that notices the timeout.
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
  // The issue is only reported: gestures and hot keys must work as they do after an ordinary
  // launch.
  EXPECT_TRUE(gestures->isMonitoring());
  EXPECT_TRUE(sim.hotKeys().shortcut("layout.place.preset.leftHalf").has_value());
}

// Counts the bridge's script lookups, which its warm-up makes first; puts the bridge back afterwards.
struct ScriptLookups {
  int count{0};
  // The hook finds no script, so a warm-up is counted but gets no helper to start. It captures
  // this object, which must therefore stay where it is until the destructor takes the hook away.
  ScriptLookups() {
    SystemEventsWindowBridge::hooks().scriptURL = [this]() -> std::optional<std::filesystem::path> {
      ++count;
      return std::nullopt;
    };
  }
  ~ScriptLookups() { SystemEventsWindowBridge::reset(); }
};

TEST_F(AppDelegateTest, TheSystemEventsFlavourWarmsTheWindowHelperUpInTheDeferredStart) {
  // Chosen before the delegate is made and held until the test ends, so the launch and the
  // deferred start see the same backend.
  ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
  ScriptLookups lookups;
  makeDelegate();
  app.launch(*delegate);
  EXPECT_EQ(lookups.count, 0) << "not during the launch sequence";
  loop.runUntilIdle();
  EXPECT_TRUE(delegate->deferredLaunchHasRun());
  EXPECT_GT(lookups.count, 0);
}

// Whether process `pid` has ended within `limit` (a real child: its end is waited for, not simulated).
bool processEnds(pid_t pid, std::chrono::milliseconds limit) {
  // A pidfd becomes readable when its process ends, so `poll` can wait for that with a limit and
  // without reaping the child, which is left to its launcher.
  int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // Any other error counts as not ended, so a failure to open the handle fails the test instead of
  // passing it.
  if (handle < 0) return errno == ESRCH;  // already gone and reaped
  pollfd p{handle, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
  ::close(handle);
  // Zero means the limit ran out and a negative value that the wait failed; both count as still
  // running.
  return ready > 0;
}

TEST_F(AppDelegateTest, TheLibraryOpensOnFirstUseInsideTheLibraryBootstrapInterval) {
  makeDelegate();
  // As the program's root gives it: the factory opens the on-disk library the first time it is asked.
  std::unique_ptr<LibraryGraph> opened;
  // Replaces the delegate from `makeDelegate`, whose factory hands out a graph that already
  // exists, with one whose library is not opened until it is asked for.
  delegate = std::make_unique<AppDelegate>(
      [&] {
        AppDependencyContainer deps;
        deps.makeLibrary = [&]() -> LibraryGraph& {
          // Later calls return the same graph, so the library is opened once however often the
          // factory is asked.
          if (!opened) opened = LibraryGraph::openOnDisk(home.path() / "Library");
          return *opened;
        };
        return deps;
      }(),
      [&] {
        auto env = AppDelegate::Environment::live(app.host());
        env.printLine = nullptr;
        env.startsLoginItems = false;
        env.recordsAnalytics = false;
        return env;
      }());
  EXPECT_EQ(opened, nullptr) << "not before the launch";
  app.launch(*delegate);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(std::filesystem::exists(LibraryDatabase::libraryFileURL(home.path() / "Library")));
  std::map<std::string, platform::SignpostInterval> byName;
  for (const auto& interval : sim.systemLog().intervals("Launch")) byName.emplace(interval.name, interval);
  ASSERT_EQ(byName.count(LibraryGraph::openIntervalName), 1u);
  ASSERT_EQ(byName.count("Library bootstrap"), 1u);
  const auto& open = byName.at(LibraryGraph::openIntervalName);
  const auto& bootstrap = byName.at("Library bootstrap");
  // An interval that was never closed has no end, so this is checked before the ends are read.
  ASSERT_TRUE(open.end && bootstrap.end);
  // Opening has to lie wholly inside the bootstrap; equal times are accepted at both edges.
  EXPECT_GE(open.begin, bootstrap.begin);
  EXPECT_LE(*open.end, *bootstrap.end);
  // `opened` is a local and is destroyed before the fixture's destructor runs, so the delegate
  // that uses it has to be shut down and released here.
  app.terminate();
  delegate.reset();
}

TEST_F(AppDelegateTest, TerminationEndsTheWindowHelpersChildProcess) {
  ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
  // A helper that tells its pid, then answers every request until its input ends.
  const auto script = home.path() / "helper";
  const auto pidFile = home.path() / "helper.pid";
  // Takes one request per line and copies its id into the reply: a line with "id":7 gets
  // {"id":7,"ok":true,"value":1}. Lines without an id are skipped. `read` fails once the input
  // closes, which ends the loop and with it the process.
  const std::string answers = R"(
while IFS= read -r line; do
  [[ $line =~ \"id\":([0-9]+) ]] || continue
  printf '{"id":%s,"ok":true,"value":1}\n' "${BASH_REMATCH[1]}"
done
)";
  // The pid is written before the loop starts, so by the time a request has been answered the pid
  // file is there to read.
  ASSERT_TRUE(platform::writeFileAtomically(script, "#!/bin/bash\necho $$ > '" + pidFile.string() + "'" + answers));
  ::chmod(script.c_str(), 0700);
  platform::ProcessScriptTaskLauncher processes{loop};
  // Starts the helper through the launcher above, so the child is a real process tied to this
  // test's loop. The lambda refers to `processes`, a local of this test.
  SystemEventsWindowBridge::hooks().channelLauncher =
      [&](const std::filesystem::path& url,
          WindowHelperProcessEvents events) -> platform::Expected<std::shared_ptr<WindowHelperProcess>, DomainError> {
    auto process = UserUnixTaskHelperProcess::start(url, std::move(events), loop, processes);
    if (!process) return platform::unexpected(process.error());
    return std::shared_ptr<WindowHelperProcess>(process.value());
  };
  makeDelegate();
  app.launch(*delegate);
  std::optional<std::int64_t> answer;
  ASSERT_TRUE(SystemEventsWindowBridge::channel(script)->sendForValue({.op = "ping"}, [&](auto v, auto) { answer = v; }));
  loop.runUntilSettled();
  // Proves that the child is up before termination is tested; otherwise its absence afterwards
  // would show nothing.
  ASSERT_EQ(answer, std::optional<std::int64_t>(1)) << "the helper runs";
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);

  app.terminate();
  loop.runUntilSettled();
  EXPECT_EQ(SystemEventsWindowBridge::currentChannel(), nullptr);
  // Waits in real time, since the virtual clock has no hold on a real process. The ten seconds are
  // an upper limit, and the wait returns as soon as the child ends.
  EXPECT_TRUE(processEnds(pid, std::chrono::seconds(10))) << "the helper outlived the program's termination";
  // Takes the launcher hook away while `processes`, to which it refers, still exists.
  SystemEventsWindowBridge::reset();
}

TEST_F(AppDelegateTest, TheAccessibilityFlavourDoesNotWarmTheWindowHelperUp) {
  ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
  ScriptLookups lookups;
  makeDelegate();
  app.launch(*delegate);
  loop.runUntilIdle();
  // Needed for the zero below to mean anything: the deferred start, where the other flavour makes
  // its lookups, has to have run.
  EXPECT_TRUE(delegate->deferredLaunchHasRun());
  EXPECT_EQ(lookups.count, 0);
}

TEST_F(AppDelegateTest, SettingsWindowVisibilityReachesTheShortcutManager) {
  makeDelegate();
  app.launch(*delegate);
  sim.notifications().post(AppDelegate::settingsDidShow);
  // No turn of the loop lies between the post and this check, so the delegate must pass the change
  // on while the notification is being delivered.
  EXPECT_TRUE(shortcuts->isSettingsOpen);
  sim.notifications().post(AppDelegate::settingsDidHide);
  EXPECT_FALSE(shortcuts->isSettingsOpen);
}

}  // namespace
}  // namespace quillmere
