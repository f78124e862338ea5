// The fixture of the workspace command tests: the simulated desktop of the action engine's tests (one
// 1440 x 900 display), a started library over an in-memory database on the same loop, a session, an apply
// engine over the live window services, and a runner whose gate the test opens and closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../library/store/StoreTestSupport.h"
#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceShortcutSuggestion.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere {

class WorkspaceCommandsTest : public testing::ExecutionTest {
 protected:
  // The library has to run before a test body does. WorkspaceLibrary's calls name no library, so
  // the host is bound to the environment first; then it starts, and the loop is drained to finish
  // the work queued by the start.
  WorkspaceCommandsTest() {
    host = std::make_unique<LibraryHost>(database, std::nullopt, libraryBox,
                                         LibraryHost::Options{&loop, &notifications, &shortcuts});
    binding = std::make_unique<LibraryEnvironment::ScopedBinding>(*host);
    host->start();
    loop.runUntilIdle();
  }

  // Built on the first call and kept, so that every command of a test meets the same runs. It uses
  // the test's session, which lets a test read or set the applying flag, and it posts no
  // notification.
  WorkspaceApplyEngine& engine() {
    if (!engine_) {
      auto d = WorkspaceApplyEngine::liveDependencies();
      d.session = &session;
      d.postsNotification = false;
      d.productAnalytics = nullptr;
      engine_ = std::make_unique<WorkspaceApplyEngine>(std::move(d));
    }
    return *engine_;
  }
  WorkspaceCommandRunner& runner() {
    if (!runner_) {
      WorkspaceCommandRunner::Dependencies d;
      // The runner takes the environment and the actuator from the engine, so both see and move
      // windows through the same services.
      d.makeEnvironment = engine().dependencies().makeEnvironment;
      d.makeActuator = engine().dependencies().makeActuator;
      d.engine = &engine();
      // The gates capture the fixture and read its flags at each call, so a test can open or close
      // them after the runner has been built.
      d.gate.isFeatureAvailable = [this] { return featureAvailable; };
      d.gate.isGloballyEnabled = [this] { return enabled; };
      d.gate.isAccessibilityTrusted = [this] { return trusted; };
      d.session = &session;
      d.explicitRestoreDidRun = [this] { ++explicitRestores; };
      d.bindSuggestedShortcut = [](const std::string& id) { return bindSuggestedShortcut(id); };
      runner_ = std::make_unique<WorkspaceCommandRunner>(std::move(d));
    }
    return *runner_;
  }

  // An application with titled windows, named after its last word ("com.example.editor": "Editor").
  pid_t app(const std::string& bundle, std::vector<std::pair<std::string, Rect>> windows) {
    sim::AppSpec spec;
    spec.bundleIdentifier = bundle;
    // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole identifier becomes the
    // name.
    std::string name = bundle.substr(bundle.rfind('.') + 1);
    // toupper is defined for unsigned char values only; a negative char has to be converted first.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    spec.name = name;
    // The qualified name is needed because the local variable spec hides the function of the base
    // class.
    for (auto& [title, frame] : windows) spec.windows.push_back(ExecutionTest::spec(title, frame));
    pid_t pid = desktop.launchApplication(std::move(spec));
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    return pid;
  }
  std::uint32_t windowNumber(pid_t pid, std::size_t index = 0) { return desktop.windowsOf(pid).at(index)->number; }
  Rect frameOf(pid_t pid, std::size_t index = 0) { return desktop.windowsOf(pid).at(index)->frame; }
  void move(pid_t pid, Rect frame, std::size_t index = 0) {
    desktop.setWindowFrame(windowNumber(pid, index), frame);
    loop.runUntilIdle();
    // The frame changes behind the back of the window cache, as when a user drags a window.
    // Without the invalidation a later command could read the old frame.
    WindowUtil::invalidateCache();
  }

  // Saves every window; the new workspace's id.
  std::string saveAll(std::optional<std::string> name = std::nullopt) {
    auto result = run(runner().save(WorkspaceCaptureScope::allApps(), std::move(name)));
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. If the save
    // does not finish, the id is empty.
    EXPECT_TRUE(result && result->kind == WorkspaceSaveResult::Kind::created);
    loop.runUntilIdle();
    return result ? result->workspaceID : std::string();
  }
  StoredWorkspace stored(const std::string& id) {
    // Pending library work is finished first, so the snapshot shows the latest write. A missing
    // workspace throws, which gtest reports as a failure of the test.
    loop.runUntilIdle();
    auto w = WorkspaceLibrary::storedWorkspaceSnapshot(id);
    if (!w) throw std::runtime_error("no workspace " + id);
    return *w;
  }
  WorkspaceApplyCommandResult apply(const std::string& id, TriggerSource source = TriggerSource::menuBar) {
    // The limit of 60 simulated seconds is above the 30 s launch used by the slow application.
    auto result = run(runner().apply(id, std::nullopt, std::nullopt, source, false), platform::seconds(60));
    if (!result) throw std::runtime_error("the apply did not finish");
    return *result;
  }
  // Lines are picked by their prefix alone and kept in the order they were logged.
  std::vector<std::string> infoLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : logger.history())
      if (e.message.rfind(prefix, 0) == 0) out.push_back(e.message);
    return out;
  }

  platform::NotificationCenter notifications{&loop};
  testing_support::MemoryShortcutStore shortcuts;
  SnapshotBox libraryBox;
  std::shared_ptr<DatabaseQueue> database = testing_support::migratedMemoryLibrary();
  std::unique_ptr<LibraryHost> host;
  std::unique_ptr<LibraryEnvironment::ScopedBinding> binding;
  WorkspaceSession session;
  bool featureAvailable{true};
  bool enabled{true};
  bool trusted{true};
  int explicitRestores{0};

 private:
  // Members are destroyed in reverse order: the runner goes before the engine it points to, and
  // both before the session and the library above. Keep these two last.
  std::unique_ptr<WorkspaceApplyEngine> engine_;
  std::unique_ptr<WorkspaceCommandRunner> runner_;
};

}  // namespace quillmere
