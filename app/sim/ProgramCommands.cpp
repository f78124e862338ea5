// quillmere-sim and the program's start and end: before the first script line the application host
// launches the program's application type (its delegate: library bootstrap, shortcuts, the deferred start
// on the next turn; its scene: the menu-bar item and its status menu), and `quit`, the end of the script
// or the end of the host runs the delegate's termination.
//
//   open-url URL         another program sends a get-URL event with URL as its direct object; a link of the
//                        program's scheme runs to its end (restore, undo or refusal) before the next line
//   services             prints the services the program was assembled with ("services: window drags, ...")
//   click status-item    a click on the program's menu-bar item: its status menu opens (a second one closes it)
//   menu                 prints the status menu (opening it first, as a click would, when it is closed)
//   menu choose ID       clicks an item in the drawn status menu (scrolled to in a cut menu; an alternate with
//                        Option held), which closes the menu
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "app/sim/ProgramPalette.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "kit/actions/LayoutEditorContainerView.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "app/sim/SimLibrary.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/CursorHooks.h"
#include "core/services/ExecutionAvailability.h"
#include "fullkit/AppUpdater.h"
#include "fullkit/QuillmereFull.h"
#include "fullkit/SkyLightCursorControllers.h"
#include "fullkit/UpdaterMenuExtension.h"
#include "kit/app/AppDelegate.h"
#include "kit/dock/DockHoverMonitor.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/palette/PaletteCoordinator.h"
#include "kit/app/AppDependencyContainer.h"
#include "kit/app/LaunchPhases.h"
#include "kit/app/WorkspaceWindowController.h"
#include "kit/app/LibraryGraph.h"
#include "kit/app/MenuBarExtensions.h"
#include "kit/app/QuillmereApp.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceApplyFeedbackPresenter.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "kit/workspaces/WorkspaceURLInbox.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/app/StatusMenu.h"
#include "kit/dock/DockGestureService.h"
#include "kit/dock/DockHoverMonitor.h"
#include "kit/dock/DockLockController.h"
#include "kit/execution/AXWindowChangeObserver.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/settings/Acknowledgements.h"
#include "kit/switcher/SystemSwitcherTakeover.h"
#include "kit/vocabulary/Localized.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/appkit/MenuTracking.h"
#include "platform/cg/KeyCodes.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/foundation/FileLocations.h"
#include "platform/private/PrivateLoader.h"
#include "platform/services/ProcessLauncher.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/Node.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/update/SoftwareUpdater.h"

namespace quillmere::simhost {

namespace {

// The delegate's palette coordinator of the run in progress.
std::weak_ptr<PaletteCoordinator>& runningPalette() {
  static std::weak_ptr<PaletteCoordinator> palette;
  return palette;
}

// The workspace commands of the run in progress.
WorkspaceCommandRunner*& runningWorkspaceCommands() {
  static WorkspaceCommandRunner* runner = nullptr;
  return runner;
}

// The Dock preview service of the run in progress.
std::weak_ptr<DockPreviewService>& runningDockPreviews() {
  static std::weak_ptr<DockPreviewService> previews;
  return previews;
}

// The window switcher of the run in progress.
std::weak_ptr<SwitcherService>& runningSwitcher() {
  static std::weak_ptr<SwitcherService> switcher;
  return switcher;
}

// The custom layout editor's sheet presenter of the run in progress.
std::weak_ptr<LayoutEditorSheetPresenter>& runningLayoutEditor() {
  static std::weak_ptr<LayoutEditorSheetPresenter> presenter;
  return presenter;
}

// The real program beside this executable (build/app/quillmere for quillmere-sim and for build/tests).
namespace fs = std::filesystem;

std::optional<fs::path> programExecutable() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  for (const fs::path& candidate : {self.parent_path() / "quillmere", self.parent_path().parent_path() / "app" / "quillmere"})
    if (fs::is_regular_file(candidate, error)) return candidate;
  return std::nullopt;
}

// The program of one host run.
struct ProgramRuntime {
  explicit ProgramRuntime(ScriptHost& h) : host(h), app(std::make_unique<sim::SimApplicationHost>(h.platform())) {
    installBundle();
  }

  ~ProgramRuntime() {
    putBackStandIns();
    if (previousHome) restoreHome();
  }

  // "Quillmere.app" under ROOT around the real executable, so that the screen-recording probe can start a
  // fresh copy of the program; the copy finds ROOT (and the permission store in it) through QUILLMERE_HOME.
  void installBundle() {
    const auto executable = programExecutable();
    if (!executable) return;
    const fs::path bundle = host.platform().files().root() / "Quillmere.app";
    std::string name = platform::Bundle::kName;
    if (auto value = host.platform().bundle().infoValue("CFBundleExecutable"); value && value->getString())
      name = *value->getString();
    const fs::path link = bundle / "Contents" / "MacOS" / name;
    std::error_code error;
    (void)platform::FileLocations::createDirectories(link.parent_path());
    fs::remove(link, error);
    fs::create_symlink(*executable, link, error);
    if (error) return;
    host.platform().processLauncher().setMainBundlePath(bundle);
    const char* home = std::getenv("QUILLMERE_HOME");
    previousHome = home ? std::optional<std::string>(home) : std::optional<std::string>(std::string());
    ::setenv("QUILLMERE_HOME", host.platform().files().root().c_str(), 1);
  }
  void restoreHome() {
    if (previousHome->empty()) ::unsetenv("QUILLMERE_HOME");
    else ::setenv("QUILLMERE_HOME", previousHome->c_str(), 1);
  }

  void relaunch() {
    stop();
    app = std::make_unique<sim::SimApplicationHost>(host.platform());
    host.platform().windowServer().programDidStart();
    host.out() << "program relaunched\n";
    start();
  }

  void start() {
    if (host.options().flavour == "full") {
      LaunchPhases::run(
          [this] {
            // The private functions and the update feed of the simulated system stand in for the real ones.
            backend.emplace(WindowControlBackend::current());
            loader.emplace(host.platform().privateFunctions());
            platform::UpdateFeed::install(&host.platform().updateFeed());
            fullFlavour = true;
            QuillmereFull::activate();
          },
          [] { AppUpdater::start(UpdaterMenuExtension::liveEnvironment()); });
    }
    // The program's own services; the simulator gives only its library.
    AppDependencyContainer deps = AppDependencyContainer::make([h = &host]() -> LibraryGraph& {
      auto library = SimLibrary::of(*h);
      if (!library) throw ScriptError("the library commands are not registered");
      return library->graph();
    });
    auto env = AppDelegate::Environment::live(app->host());
    // The launch line goes to the process's standard output, not into the script's transcript.
    env.printLine = nullptr;
    env.startsLoginItems = false;
    scene = std::make_unique<QuillmereApp>(std::move(deps), std::move(env),
                                           QuillmereApp::statusMenu(QuillmereApp::liveMenuInputs));
    app->launch(scene->delegate());
    runningPalette() = scene->delegate().paletteCoordinator();
    if (const auto& commands = scene->delegate().dependencies().workspaceCommands) runningWorkspaceCommands() = &commands();
    runningDockPreviews() = scene->delegate().dependencies().dockPreviews;
    runningSwitcher() = scene->delegate().dependencies().switcher;
    runningLayoutEditor() = scene->delegate().dependencies().layoutEditor;
  }

  void stop() {
    // The switcher-key takeover restores the system's keys on the will-terminate notification.
    if (scene && app->host().phase() != platform::ApplicationHost::Phase::terminated) app->terminate();
    // A restore still running ends, cancelled, while the engine, the session and the runner it writes to
    // are still there: nothing of a run outlives them.
    if (WorkspaceApplyEngine* engine = WorkspaceApplyEngine::sharedIfMade(); engine && engine->active()) {
      engine->active()->progress->cancel();
      host.loop().advanceUntil([engine] { return !engine->active(); }, platform::seconds(600));
      // What awaited the run (the runner's apply, a command's result) resumes now, while its runner is here.
      host.loop().runUntilIdle();
    }
    // An open layout editor goes unsaved, while the settings window it sits on is still there.
    if (auto editor = runningLayoutEditor().lock()) editor->dismiss();
    // The workspace windows close with the run; the next run opens its own.
    WorkspaceWindowController::shared().closeAll();
    // The program's services end with it, while the windows and overlays they hold still have their hosts.
    scene.reset();
    runningPalette().reset();
    runningWorkspaceCommands() = nullptr;
    runningDockPreviews().reset();
    runningSwitcher().reset();
    runningLayoutEditor().reset();
    // Every shared object of the program goes back to its start (the grant state, the Dock and workspace
    // services, the hooks of the full flavour, ...), as a new process would find them; then the simulated
    // system's stand-ins the full flavour used.
    platform::SharedStateResets::resetProgramRun();
    putBackStandIns();
  }

  // The simulated system's private functions and window backend, which the full flavour's start put in.
  void putBackStandIns() {
    if (!fullFlavour) return;
    fullFlavour = false;
    loader.reset();
    backend.reset();
  }

  // Once the program is up, the links it took run to their end on the virtual clock (a restore, an undo,
  // a refusal's toast), so the next line sees what they did.
  void awaitLinks() {
    if (!scene) return;
    const WorkspaceURLInbox* inbox = scene->delegate().urlInbox();
    if (!inbox || !inbox->isReady()) return;
    host.loop().advanceUntil([inbox] { return !inbox->isDraining() && inbox->queue().empty(); }, platform::seconds(600));
    if (inbox->isDraining()) throw ScriptError("the link did not finish");
    host.loop().runUntilIdle();
  }

  // A click on the status item where the main display's menu bar draws it: the window server hands it
  // to the item, whose menu opens below it (or closes, when it was open). Before the program runs there
  // is no item: only the tracking the application tells of.
  void clickStatusItem() {
    if (!scene) {
      platform::Notification opened(platform::MenuTracking::didBeginTrackingNotification);
      opened.userInfo.emplace(platform::MenuTracking::currentEventWindowClassKey,
                              std::string(platform::MenuTracking::statusBarWindowClass));
      host.platform().notifications().post(opened);
      host.loop().runUntilIdle();
      return;
    }
    const sim::Display* display = host.desktop().primaryDisplay();
    const auto frame = display ? sim::menuBarExtraFrame(host.desktop(), scene->menuBarExtra(), display->id) : std::nullopt;
    if (!frame) throw ScriptError("the menu bar shows no status item");
    host.input().click(frame->center());
  }
  // Opens the status menu with a click on the item, unless it is open.
  void openStatusMenu() {
    if (isStatusMenuOpen()) return;
    clickStatusItem();
    if (scene && !isStatusMenuOpen()) throw ScriptError("a click on the status item opened no menu");
  }
  bool isStatusMenuOpen() const { return scene && scene->menuBarExtra().isMenuOpen(); }

  // A menu cut at the screen's edge scrolls the item's row into view first, as a user scrolls it: the
  // pointer over the rows and the wheel turned a row at a time towards it.
  void scrollStatusMenuToItem(platform::ui::MenuWindow& menu, const std::string& identifier) {
    constexpr double kStep = 22;
    constexpr int kMostSteps = 500;
    for (int step = 0; step < kMostSteps; ++step) {
      const auto row = menu.globalFrameOfItem(identifier);
      if (!row) return;
      const platform::Rect g = menu.globalFrame(), view = menu.rowViewport();
      const double top = g.minY() + view.minY(), bottom = g.minY() + view.maxY();
      if (row->minY() >= top - 0.5 && row->maxY() <= bottom + 0.5) return;
      const double before = menu.scrollOffset();
      host.input().movePointer({g.midX(), (top + bottom) / 2});
      // A wheel turned down brings the rows below into view.
      host.input().scroll(0, row->minY() < top ? kStep : -kStep);
      if (!menu.isOpen() || menu.scrollOffset() == before) return;
    }
  }

  // Chooses an item of the open status menu as the user does: the pointer onto its row (scrolled into
  // view where the menu is cut), Option held for an alternate, and a click there.
  void clickStatusMenuItem(const std::string& identifier, bool alternate) {
    platform::ui::MenuWindow* menu = scene ? scene->menuBarExtra().menuWindow() : nullptr;
    if (!menu || !menu->isOpen()) throw ScriptError("the status menu is not open");
    if (!menu->globalFrameOfItem(identifier)) throw ScriptError("no menu item \"" + identifier + "\" in the drawn menu");
    scrollStatusMenuToItem(*menu, identifier);
    const auto row = menu->globalFrameOfItem(identifier);
    if (!row) throw ScriptError("no menu item \"" + identifier + "\" in the drawn menu");
    sim::Desktop& desktop = host.desktop();
    const uint64_t held = desktop.modifierFlags();
    struct Release {
      sim::Desktop& desktop;
      uint64_t flags;
      ~Release() { desktop.setModifierFlags(flags); }
    } release{desktop, held};
    if (alternate) desktop.setModifierFlags(held | platform::ui::modifiers::option);
    const platform::Point at{row->midX(), row->midY()};
    host.input().movePointer(at);
    const auto lit = menu->highlightedRow();
    const bool enabled = lit && menu->shownItem(*lit).identifier == identifier;
    if (!enabled) throw ScriptError("menu item \"" + identifier + "\" is disabled");
    host.input().click(at);
  }

  // The scene's status menu; before the program started, one over the same inputs.
  StatusBarMenuView statusMenu() {
    if (scene) return scene->statusMenu();
    return QuillmereApp::statusMenu(QuillmereApp::liveMenuInputs);
  }

  ScriptHost& host;
  std::optional<ScopedWindowControlBackend> backend;
  std::optional<platform::ScopedPrivateLoader> loader;
  bool fullFlavour{false};
  std::unique_ptr<sim::SimApplicationHost> app;
  std::optional<std::string> previousHome;
  bool relaunchRequested{false};
  std::unique_ptr<QuillmereApp> scene;
};

}  // namespace

std::shared_ptr<PaletteCoordinator> programPalette() { return runningPalette().lock(); }
WorkspaceCommandRunner* programWorkspaceCommands() { return runningWorkspaceCommands(); }
std::shared_ptr<DockPreviewService> programDockPreviews() { return runningDockPreviews().lock(); }
std::shared_ptr<SwitcherService> programSwitcher() { return runningSwitcher().lock(); }
std::shared_ptr<LayoutEditorSheetPresenter> programLayoutEditor() { return runningLayoutEditor().lock(); }

void addProgramCommands(ScriptHost& host) {
  auto runtime = std::make_shared<ProgramRuntime>(host);
  // A relaunch asked for by the program itself: once this run has ended, the program starts again on the
  // same desktop, as a new process would. Otherwise the program's end ends the script.
  std::weak_ptr<ProgramRuntime> weak = runtime;
  host.platform().processLauncher().setLaunchObserver([weak](const platform::SimProcessLauncher::Launch& launch) {
    auto r = weak.lock();
    if (r && r->scene && launch.bundle == r->host.platform().processLauncher().mainBundlePath()) r->relaunchRequested = true;
  });
  host.platform().ownApplication().setTerminationHandler([weak, h = &host] {
    auto r = weak.lock();
    if (!r || !std::exchange(r->relaunchRequested, false)) {
      h->requestQuit();
      return;
    }
    h->platform().ownApplication().resetTermination();
    r->relaunch();
  });
  host.setProgram([runtime] { runtime->start(); }, [runtime] { runtime->stop(); });
  host.addCommand("open-url", "open-url URL  (another program opens URL: a get-URL event reaches the program)",
                  [runtime](const Args& a) {
                    if (a.size() != 1) throw ScriptError("open-url takes one URL");
                    runtime->app->openURL(a[0].text);
                    runtime->awaitLinks();
                  });
  host.addCommand("services", "services  (prints the services the program was assembled with: services: NAME, ...)",
                  [runtime, h = &host](const Args& a) {
                    if (!a.empty()) throw ScriptError("services takes no arguments");
                    if (!runtime->scene) throw ScriptError("the program is not running");
                    h->out() << "services: " << runtime->scene->delegate().dependencies().serviceList() << '\n';
                  });
  host.addCommand("click status-item", "click status-item  (a click on the program's item in the menu bar: its menu opens, or closes when open)",
                  [runtime](const Args& a) {
                    if (!a.empty()) throw ScriptError("click status-item takes no arguments");
                    runtime->clickStatusItem();
                  });
  host.addCommand("menu",
                  "menu  (prints the status menu, opening it first as a click would: IDENTIFIER \"TITLE\" "
                  "enabled|disabled [checked] [key COMBO], each Option alternate under its item as "
                  "  alt IDENTIFIER \"TITLE\" enabled|disabled, separators as ---)",
                  [runtime, h = &host](const Args& a) {
                    if (!a.empty()) throw ScriptError("menu takes no arguments (or: menu choose IDENTIFIER)");
                    runtime->openStatusMenu();
                    for (const auto& item : runtime->statusMenu().items()) {
                      if (item.isSeparator()) {
                        h->out() << "---\n";
                        continue;
                      }
                      h->out() << item.identifier << " \"" << item.title << "\" " << (item.enabled ? "enabled" : "disabled")
                               << (item.checked ? " checked" : "");
                      if (!item.keyEquivalent.empty()) h->out() << " key " << item.keyEquivalent;
                      h->out() << '\n';
                      for (const auto& alternate : item.alternates)
                        h->out() << "  alt " << alternate.identifier << " \"" << alternate.title << "\" "
                                 << (alternate.enabled ? "enabled" : "disabled") << '\n';
                    }
                  });
  host.addCommand("menu choose", "menu choose IDENTIFIER  (the pointer onto the status-menu item's row, scrolled into view in a cut menu, and a click there; an alternate's with Option held)",
                  [runtime](const Args& a) {
                    if (a.size() != 1) throw ScriptError("menu choose takes one item identifier");
                    runtime->openStatusMenu();
                    const StatusBarMenuView menu = runtime->statusMenu();
                    bool known = false;
                    // An alternate's identifier chooses it as an Option-click would.
                    for (const auto& item : menu.items()) {
                      known = known || (!item.isSeparator() && item.identifier == a[0].text);
                      for (const auto& alternate : item.alternates) known = known || alternate.identifier == a[0].text;
                    }
                    if (!known) throw ScriptError("no menu item \"" + a[0].text + "\"");
                    bool alternate = false;
                    for (const auto& item : menu.items())
                      for (const auto& other : item.alternates) alternate = alternate || other.identifier == a[0].text;
                    runtime->clickStatusMenuItem(a[0].text, alternate);
                  });
}

}  // namespace quillmere::simhost
