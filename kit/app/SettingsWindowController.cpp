#include "kit/app/SettingsWindowController.h"

#include <functional>
#include <malloc.h>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/AppPreferences.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/AppDependencyContainer.h"
#include "kit/app/AppEditMenu.h"
#include "kit/app/SettingsSplitView.h"
#include "kit/app/WorkspaceMenuSave.h"
#include "kit/settings/SettingsDetailView.h"
#include "kit/settings/SettingsSidebarView.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/ax/Accessibility.h"
#include "platform/ui/Accessibility.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {

namespace ui = platform::ui;

SettingsWindowController::Environment SettingsWindowController::Environment::live() {
  Environment e;
  e.selectedPane = [] {
    return SettingsPane::resolve(AppPreferences::selectedSettingsPrimaryTab(), SettingsPane::visiblePanes());
  };
  e.makeSidebar = [] { return ui::View(SettingsSidebarView{}); };
  e.makeDetail = [] { return ui::View(SettingsDetailView{}); };
  e.analytics = [] { return &ProductAnalytics::shared(); };
  e.editMenu = [] { return &AppEditMenu::shared(); };
  e.application = []() -> platform::OwnApplication* {
    return platform::Platform::installed() ? platform::Platform::current().ownApplication : nullptr;
  };
  e.notifications = []() -> platform::NotificationCenter* {
    return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  };
  e.loop = []() -> platform::MainLoop* {
    return platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr;
  };
  // glibc's counterpart of returning every zone's free pages to the system.
  e.releaseFreeMemory = [] { malloc_trim(0); };
  e.registerPanes = &AppDependencyContainer::registerSettingsPanes;
  e.isTrusted = [] {
    if (!platform::Platform::installed()) return false;
    auto* accessibility = platform::Platform::current().accessibility;
    return accessibility && accessibility->isProcessTrusted(false);
  };
  e.saveWorkspace = [](WorkspaceCaptureScope scope) { return WorkspaceCommandRunner::shared().save(std::move(scope), std::nullopt); };
  // The router selects a created workspace and says what an empty or failed capture left.
  e.presentSaveResult = [](const WorkspaceSaveResult& result) { WorkspaceSettingsRouter::shared().showSaveResult(result); };
  e.postWarning = [](const std::string& text) {
    WorkspaceSettingsRouter::shared().post({InlineToastMessage::Kind::warning, text, std::nullopt});
  };
  return e;
}

SettingsWindowController& SettingsWindowController::shared() {
  static SettingsWindowController controller(Environment::live());
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("SettingsWindowController", [] { controller.dropWindow(); });
  // The detail column reports the pane it shows to the shared controller.
  static const bool reporting = [] {
    SettingsDetailView::setPaneReporter([](const SettingsPane& pane) { controller.selectedPaneDidChange(pane); });
    return true;
  }();
  (void)reporting;
  return controller;
}

platform::Task<void> SettingsWindowController::saveWorkspace(WorkspaceCaptureScope scope) {
  const bool trusted = env_.isTrusted && env_.isTrusted();
  if (trusted && env_.saveWorkspace) {
    const WorkspaceSaveResult result = co_await env_.saveWorkspace(std::move(scope));
    if (env_.presentSaveResult) env_.presentSaveResult(result);
  } else if (env_.postWarning) {
    // Nothing is captured without the permission; the pane says why.
    env_.postWarning(WorkspaceMenuSave::needsAccessibilityText());
  }
  AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
  show();
}

SettingsWindowController::SettingsWindowController(Environment environment) : env_(std::move(environment)) {
  if (env_.registerPanes) env_.registerPanes();
}

// The shared menus are left alone here: at the end of the process they may already be gone.
SettingsWindowController::~SettingsWindowController() {
  *alive_ = false;
  if (window_) window_->setDelegate(nullptr);
}

void SettingsWindowController::dropWindow() {
  ActionSelectorPresenter::shared().reset();
  if (window_) window_->setDelegate(nullptr);
  window_.reset();
  kept_.reset();
  keptRelease_ = platform::ScopedTimer();
  memoryRelief_ = platform::ScopedTimer();
  isHiddenForOnScreenEditor_ = false;
  if (AppEditMenu* menu = env_.editMenu ? env_.editMenu() : nullptr) menu->removeHolder(this);
}

std::string SettingsWindowController::analyticsSection(const SettingsPane& pane) {
  return std::string(pane.tab().rawValue());
}

std::unique_ptr<ui::Window> SettingsWindowController::makeSettingsWindow(ui::View sidebar, ui::View detail) {
  const platform::Size content{DesignTokens::PaneMetrics::windowWidth, DesignTokens::PaneMetrics::windowHeight};
  auto window = std::make_unique<ui::Window>(platform::Rect{0, 0, content.width, content.height},
                                             ui::kTitled | ui::kClosable | ui::kResizable | ui::kFullSizeContentView);
  // Each column starts at the size the split view gives it in a new window (the sidebar's fixed width,
  // the rest beside the thin divider), so that its content is laid out once, at that size, rather than
  // first at its own ideal size; and with the window's undo manager, which, given when the column moves
  // into the window, would be a change that builds its whole content again.
  const std::shared_ptr<ui::UndoManager>& undo = window->undoManagerPointer();
  auto hosted = [&undo](ui::View column, platform::Size size) {
    ui::ViewHostOptions options;
    options.environment = options.environment.setting(ui::env::undoManager, undo);
    auto controller = std::make_unique<ui::HostingController>(ui::View(SidebarGlyphStyleRoot<>{std::move(column)}), std::move(options));
    controller->setSizingOptions(ui::kHostingSizingNone);
    controller->setInitialSize(size);
    return controller;
  };
  const double sidebarWidth = DesignTokens::SidebarMetrics::width;
  window->setContentViewController(std::make_unique<SettingsSplitViewController>(
      hosted(std::move(sidebar), {sidebarWidth, content.height}), hosted(std::move(detail), {content.width - sidebarWidth - 1, content.height})));
  window->setTitlebarAppearsTransparent(true);
  window->setTitleVisibility(ui::TitleVisibility::hidden);
  for (ui::WindowButton b : {ui::WindowButton::close, ui::WindowButton::miniaturize, ui::WindowButton::zoom})
    window->setButtonHidden(b, false);
  window->setButtonEnabled(ui::WindowButton::miniaturize, false);
  window->setButtonEnabled(ui::WindowButton::zoom, false);
  window->setCollectionBehavior(window->collectionBehavior() | ui::collection::fullScreenNone);
  window->setMovable(true);
  window->setMovableByWindowBackground(false);
  window->setBackgroundColor(DesignTokens::Color::surface());
  window->setContentMinSize({DesignTokens::SidebarMetrics::width + detailMinimumWidth, minimumContentHeight});
  // With a full-size content view the content rectangle is the whole frame.
  window->setContentSize(content);
  return window;
}

void SettingsWindowController::show() {
  isHiddenForOnScreenEditor_ = false;
  if (AppEditMenu* menu = env_.editMenu ? env_.editMenu() : nullptr) menu->addHolder(this);

  if (kept_ && !window_) {
    // Nothing reached it since it was shown: it is the window a new build would make.
    if (touchOf(*kept_) == shown_) {
      holdContent(*kept_, false);
      window_ = std::move(kept_);
      keptRelease_ = platform::ScopedTimer();
      if (env_.selectedPane) window_->setTitle(env_.selectedPane().title());
      window_->center();
      window_->setDelegate(this);
    } else {
      releaseKeptWindow();
    }
  }
  if (window_) {
    // Hidden meanwhile (the on-screen editor): the next pane view counts again.
    if (!window_->isVisible()) clearVisibleSection();
  } else {
    ui::View sidebar = env_.makeSidebar ? env_.makeSidebar() : ui::View();
    ui::View detail = env_.makeDetail ? env_.makeDetail() : ui::View();
    window_ = makeSettingsWindow(std::move(sidebar), std::move(detail));
    if (env_.selectedPane) window_->setTitle(env_.selectedPane().title());
    window_->center();
    window_->setDelegate(this);
  }
  bringForward();
  if (env_.selectedPane) recordPaneView(env_.selectedPane());
  if (auto* center = env_.notifications ? env_.notifications() : nullptr) center->post(didShowNotification);
  shown_ = touchOf(*window_);
}

KeptWindowTouch SettingsWindowController::touchOf(const ui::Window& window) { return KeptWindowTouch::of(window, contentMarks(window)); }

void SettingsWindowController::releaseKeptWindow() {
  keptRelease_ = platform::ScopedTimer();
  ui::EventDelivery::release(std::move(kept_));
}

void SettingsWindowController::bringForward() {
  if (auto* app = env_.application ? env_.application() : nullptr) {
    app->setActivationPolicy(platform::ActivationPolicy::regular);
    app->activate(true);
  }
  window_->makeKeyAndOrderFront();
  window_->orderFrontRegardless();
}

void SettingsWindowController::recordPaneView(const SettingsPane& pane) {
  if (!window_ || !window_->isVisible()) return;
  if (ProductAnalytics* analytics = env_.analytics ? env_.analytics() : nullptr)
    analytics->recordSettingsViewed(analyticsSection(pane));
}

void SettingsWindowController::clearVisibleSection() {
  if (ProductAnalytics* analytics = env_.analytics ? env_.analytics() : nullptr) analytics->visibleSettingsSection.reset();
}

void SettingsWindowController::selectedPaneDidChange(const SettingsPane& pane) {
  if (!window_) return;
  window_->setTitle(pane.title());
  if (window_->isVisible()) recordPaneView(pane);
}

bool SettingsWindowController::windowShouldZoom(ui::Window&, const platform::Rect&) { return false; }

void SettingsWindowController::windowWillClose(ui::Window& window) {
  if (&window == window_.get()) {
    clearVisibleSection();
    // A sheet goes with its window; the next window opens without it.
    if (ActionSelectorPresenter::shared().window() && ActionSelectorPresenter::shared().isPresented())
      ActionSelectorPresenter::shared().dismiss();
    window_->setDelegate(nullptr);
    // Off screen before the program turns accessory, so that its content takes no inactive look it would
    // only have to give up at the next show.
    window_->orderOut();
    platform::MainLoop* loop = env_.loop ? env_.loop() : nullptr;
    std::weak_ptr<bool> alive = alive_;
    if (loop && touchOf(*window_) == shown_) {
      // As it was shown: kept for a while, for a show to bring back as it is. The event that closes it
      // (Command-W) is counted once it is over.
      if (ui::EventDelivery::currentEventType()) ++shown_.events;
      kept_ = std::move(window_);
      holdContent(*kept_, true);
      keptRelease_ = loop->after(keptAfterClose, [this, alive] {
        if (auto a = alive.lock(); !a || !*a) return;
        releaseKeptWindow();
        if (env_.releaseFreeMemory) env_.releaseFreeMemory();
      });
    } else {
      // The window is inside its own close now: it goes once that is over, and the next show builds a
      // new one.
      ui::EventDelivery::release(std::move(window_));
    }
    if (loop)
      memoryRelief_ = loop->after(platform::seconds(1), [this, alive] {
        if (auto a = alive.lock(); a && *a && env_.releaseFreeMemory) env_.releaseFreeMemory();
      });
  }
  if (AppEditMenu* menu = env_.editMenu ? env_.editMenu() : nullptr) menu->removeHolder(this);
  if (auto* app = env_.application ? env_.application() : nullptr)
    app->setActivationPolicy(platform::ActivationPolicy::accessory);
  if (auto* center = env_.notifications ? env_.notifications() : nullptr) center->post(didHideNotification);
}

std::optional<platform::Screen> SettingsWindowController::hideForOnScreenEditor() {
  if (!window_ || !window_->isVisible()) return std::nullopt;
  std::optional<platform::Screen> screen = window_->screen();
  window_->orderOut();
  clearVisibleSection();
  isHiddenForOnScreenEditor_ = true;
  return screen;
}

void SettingsWindowController::restoreAfterOnScreenEditor(const ui::Window* below) {
  if (!isHiddenForOnScreenEditor_) return;
  isHiddenForOnScreenEditor_ = false;
  if (window_) {
    // Below the window the editor came from, which takes the keys back; else it came from here, and
    // this window is key again.
    if (below && below->isVisible()) window_->orderBelow(below->windowNumber());
    else window_->makeKeyAndOrderFront();
  }
  if (env_.selectedPane) recordPaneView(env_.selectedPane());
}

}  // namespace quillmere
