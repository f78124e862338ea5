#include "kit/app/WorkspaceWindowController.h"

#include <algorithm>
#include <limits>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/app/AppEditMenu.h"
#include "kit/execution/Action.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceMovedScanReset.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceWindowContentView.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

std::string unnamedTitle() { return standardLocalize("settings.workspaces.row.unnamed", "Untitled Workspace"); }

platform::MainLoop* installedLoop() {
  return platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr;
}

// A kept window's content does nothing out of sight, its moved-windows scan included.
void hold(ui::Window& window, bool held) {
  if (ui::PlatformView* content = window.contentView())
    forEachHost(*content, [held](ui::ViewHost& host) {
      host.setHeld(held);
      if (std::shared_ptr<WorkspaceMovedScanReset> reset = host.environment().get(workspaceMovedScanReset)) reset->setKept(held);
    });
}

}  // namespace

double WorkspaceWindowController::windowWidth() { return DesignTokens::PaneMetrics::windowWidth; }

double WorkspaceWindowController::titleBarHeight() {
  static const double height = DesignTokens::SidebarMetrics::topInset - DesignTokens::SidebarMetrics::itemInset;
  return height;
}

WorkspaceWindowController::Environment WorkspaceWindowController::Environment::live() {
  Environment e;
  e.makeWindow = [](const ActionID& id) { return makeWorkspaceWindow(ui::View(WorkspaceWindowContentView{id})); };
  e.present = [](ui::Window& window) {
    platform::MainLoop* loop = installedLoop();
    // The window may be gone by the next turn: it is found again by its number.
    const uint32_t number = window.windowNumber();
    auto bringForward = [number] {
      ui::Window* w = ui::Window::withNumber(number);
      if (!w) return;
      if (platform::Platform::installed())
        if (auto* app = platform::Platform::current().ownApplication) app->activate(true);
      w->makeKeyAndOrderFront();
      w->orderFrontRegardless();
    };
    if (loop) loop->post(bringForward);
    else bringForward();
  };
  e.workspaceName = [](const ActionID& id) -> std::optional<std::string> {
    for (const CatalogAction& action : WorkspaceCatalogStore::shared().workspaces()) {
      if (action.id != id) continue;
      return displayName(action.name);
    }
    return std::nullopt;
  };
  e.didClose = [](const ActionID& id) { WorkspaceSettingsRouter::shared().forget(id); };
  e.editMenu = [] { return &AppEditMenu::shared(); };
  e.loop = installedLoop;
  e.awaitsNewWindow = [](const ActionID& id) {
    const WorkspaceSettingsRouter& router = WorkspaceSettingsRouter::shared();
    return router.windowDetailsSlotIDs().count(id) > 0 || router.focusedSlotID().has_value();
  };
  return e;
}

WorkspaceWindowController& WorkspaceWindowController::shared() {
  static WorkspaceWindowController controller(Environment::live());
  return controller;
}

namespace {

// The controllers alive (on the main thread): the rest lets their kept windows go.
std::vector<WorkspaceWindowController*>& keepingControllers() {
  static std::vector<WorkspaceWindowController*> controllers;
  return controllers;
}

}  // namespace

WorkspaceWindowController::WorkspaceWindowController(Environment environment) : env_(std::move(environment)) {
  platform::ui::MemoryAtRest::add("Kept workspace windows", [] {
    for (WorkspaceWindowController* controller : std::vector(keepingControllers())) controller->releaseAllKept();
  });
  keepingControllers().push_back(this);
}

// The shared menus are left alone here: at the end of the process they may already be gone.
WorkspaceWindowController::~WorkspaceWindowController() {
  auto& controllers = keepingControllers();
  controllers.erase(std::remove(controllers.begin(), controllers.end(), this), controllers.end());
  *alive_ = false;
  for (auto& [id, window] : windows_) window->setDelegate(nullptr);
}

KeptWindowTouch WorkspaceWindowController::touchOf(const ui::Window& window) {
  return KeptWindowTouch::of(window, window.contentView() ? marksOf(*window.contentView()) : 0);
}

std::unique_ptr<ui::Window> WorkspaceWindowController::takeKept(const ActionID& workspaceID) {
  auto it = kept_.find(workspaceID);
  if (it == kept_.end()) return nullptr;
  const bool asShown = touchOf(*it->second.window) == it->second.shown && !(env_.awaitsNewWindow && env_.awaitsNewWindow(workspaceID)) &&
                       !isAnimating(*it->second.window);
  if (!asShown) {
    releaseKept(workspaceID);
    return nullptr;
  }
  std::unique_ptr<ui::Window> window = std::move(it->second.window);
  kept_.erase(it);
  hold(*window, false);
  restartScan(*window);
  // Where a new one is made, so that the cascade (centring on the screen it is on) places it the same.
  window->setFrameOrigin({0, 0});
  return window;
}

bool WorkspaceWindowController::resetScan(ui::Window& window) {
  ui::PlatformView* content = window.contentView();
  if (!content) return false;
  forEachHost(*content, [](ui::ViewHost& host) {
    // Its moved-windows scan back where a new window's starts, out of sight.
    if (std::shared_ptr<WorkspaceMovedScanReset> reset = host.environment().get(workspaceMovedScanReset)) reset->reset();
    host.updateIfNeeded();
  });
  return true;
}

void WorkspaceWindowController::restartScan(ui::Window& window) {
  if (ui::PlatformView* content = window.contentView())
    forEachHost(*content, [](ui::ViewHost& host) {
      if (std::shared_ptr<WorkspaceMovedScanReset> reset = host.environment().get(workspaceMovedScanReset)) reset->restart();
      host.updateIfNeeded();
    });
}

bool WorkspaceWindowController::isAnimating(ui::Window& window) {
  bool animating = false;
  if (ui::PlatformView* content = window.contentView())
    forEachHost(*content, [&animating](ui::ViewHost& host) { animating = animating || host.isAnimating(); });
  return animating;
}

void WorkspaceWindowController::releaseKept(const ActionID& workspaceID) {
  auto it = kept_.find(workspaceID);
  if (it == kept_.end()) return;
  std::unique_ptr<ui::Window> window = std::move(it->second.window);
  kept_.erase(it);
  letGo(std::move(window));
}

void WorkspaceWindowController::releaseAllKept() {
  while (!kept_.empty()) releaseKept(ActionID(kept_.begin()->first));
}

std::unique_ptr<ui::Window> WorkspaceWindowController::makeWorkspaceWindow(ui::View content) {
  const platform::Size size{DesignTokens::PaneMetrics::windowWidth, DesignTokens::PaneMetrics::windowHeight};
  auto window = std::make_unique<ui::Window>(platform::Rect{0, 0, size.width, size.height},
                                             ui::kTitled | ui::kClosable | ui::kResizable | ui::kFullSizeContentView);
  // The content finds the window's undo manager from the start: given when the view moves into the
  // window, it would be a change that builds the whole content again.
  ui::ViewHostOptions options;
  options.environment = options.environment.setting(ui::env::undoManager, window->undoManagerPointer())
                            .setting(workspaceMovedScanReset, std::make_shared<WorkspaceMovedScanReset>());
  auto hosting = std::make_unique<ui::HostingController>(std::move(content), std::move(options));
  hosting->setSizingOptions(ui::kHostingSizingNone);
  window->setContentViewController(std::move(hosting));
  window->setTitlebarAppearsTransparent(true);
  window->setTitleVisibility(ui::TitleVisibility::hidden);
  for (ui::WindowButton b : {ui::WindowButton::close, ui::WindowButton::miniaturize, ui::WindowButton::zoom})
    window->setButtonHidden(b, false);
  window->setButtonEnabled(ui::WindowButton::miniaturize, false);
  window->setButtonEnabled(ui::WindowButton::zoom, false);
  window->setTabbingMode(ui::Window::TabbingMode::disallowed);
  window->setCollectionBehavior(window->collectionBehavior() | ui::collection::fullScreenNone);
  window->setBackgroundColor(DesignTokens::Color::surface());
  // With a full-size content view the content rectangle is the whole frame.
  window->setContentSize(size);
  window->setContentMinSize({size.width, minimumContentHeight});
  window->setContentMaxSize({size.width, std::numeric_limits<double>::max()});
  return window;
}

ui::Window* WorkspaceWindowController::window(const ActionID& workspaceID) const {
  auto it = windows_.find(workspaceID);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<ActionID> WorkspaceWindowController::openWorkspaceIDs() const {
  std::vector<ActionID> ids;
  for (const auto& entry : windows_) ids.push_back(entry.first);
  return ids;
}

void WorkspaceWindowController::show(const ActionID& workspaceID) {
  if (ui::Window* open = window(workspaceID)) {
    if (env_.present) env_.present(*open);
    return;
  }
  std::unique_ptr<ui::Window> made = takeKept(workspaceID);
  if (!made && env_.makeWindow) made = env_.makeWindow(workspaceID);
  if (!made) return;
  made->setTitle(env_.workspaceName ? env_.workspaceName(workspaceID).value_or("") : std::string());
  made->setDelegate(this);
  cascade(*made);
  ui::Window& shown = *made;
  windows_[workspaceID] = std::move(made);
  if (AppEditMenu* menu = env_.editMenu ? env_.editMenu() : nullptr) menu->addHolder(&shown);
  if (env_.present) env_.present(shown);
  shown_[workspaceID] = Shown{touchOf(shown), false};
  settle(workspaceID, shown.contentView() ? marksOf(*shown.contentView()) + 1 : 0);
}

uint64_t WorkspaceWindowController::marksOf(ui::PlatformView& content) {
  uint64_t marks = 0;
  forEachHost(content, [&marks](ui::ViewHost& host) {
    marks += host.marks();
    // The moved-windows scan's own changes are no one's touch: a show starts it again.
    if (std::shared_ptr<WorkspaceMovedScanReset> reset = host.environment().get(workspaceMovedScanReset)) marks -= reset->scanMarks();
  });
  return marks;
}

void WorkspaceWindowController::settle(const ActionID& workspaceID, uint64_t lastMarks) {
  // What the content marks as it settles into its first frame (the sizes its first layout reports) is
  // part of the window as it was shown; it is settled once a whole turn of the loop marked nothing more.
  platform::MainLoop* loop = env_.loop ? env_.loop() : nullptr;
  if (!loop) return;
  std::weak_ptr<bool> alive = alive_;
  loop->post([this, alive, workspaceID, lastMarks] {
    if (auto a = alive.lock(); !a || !*a) return;
    auto it = shown_.find(workspaceID);
    ui::Window* open = window(workspaceID);
    if (it == shown_.end() || !open || !open->contentView()) return;
    const uint64_t marks = marksOf(*open->contentView());
    if (marks != lastMarks) return settle(workspaceID, marks);
    it->second.touch.marks = marks;
    it->second.settled = true;
  });
}

void WorkspaceWindowController::cascade(ui::Window& window) {
  if (windows_.empty()) {
    window.center();
    cascadePoint_ = {window.frame().minX(), window.frame().maxY()};
  }
  cascadePoint_ = window.cascadeTopLeftFromPoint(cascadePoint_);
}

std::unique_ptr<ui::Window> WorkspaceWindowController::detach(std::map<ActionID, std::unique_ptr<ui::Window>>::iterator it) {
  std::unique_ptr<ui::Window> window = std::move(it->second);
  shown_.erase(it->first);
  windows_.erase(it);
  if (AppEditMenu* menu = env_.editMenu ? env_.editMenu() : nullptr) menu->removeHolder(window.get());
  return window;
}

void WorkspaceWindowController::letGo(std::unique_ptr<ui::Window> window) {
  window->setDelegate(nullptr);
  // A window is inside its own close (or its content's event) now: it goes once that is over.
  ui::EventDelivery::release(std::move(window));
}

void WorkspaceWindowController::close(const ActionID& workspaceID) {
  releaseKept(workspaceID);
  auto it = windows_.find(workspaceID);
  if (it == windows_.end()) return;
  std::unique_ptr<ui::Window> window = detach(it);
  // Out of `windows_` first, so the will-close callback finds nothing to forget.
  window->close();
  letGo(std::move(window));
}

void WorkspaceWindowController::closeAll() {
  while (!windows_.empty()) close(windows_.begin()->first);
  while (!kept_.empty()) releaseKept(kept_.begin()->first);
  cascadePoint_ = {};
}

void WorkspaceWindowController::updateWindows(const std::vector<CatalogAction>& workspaces, const std::set<ActionID>& removedIDs) {
  for (const ActionID& id : removedIDs) close(id);
  for (const CatalogAction& workspace : workspaces) {
    if (ui::Window* open = window(workspace.id)) open->setTitle(workspace.name.empty() ? unnamedTitle() : workspace.name);
  }
}

std::optional<ActionID> WorkspaceWindowController::keyWorkspaceID() const {
  // A sheet presented on a workspace window is key in its place: the window it hangs on decides.
  const ui::Window* key = ui::Window::keyWindow();
  if (!key) return std::nullopt;
  key = &key->rootPresenter();
  for (const auto& [id, window] : windows_)
    if (window.get() == key) return id;
  return std::nullopt;
}

bool WorkspaceWindowController::windowShouldZoom(ui::Window&, const platform::Rect&) { return false; }

void WorkspaceWindowController::windowWillClose(ui::Window& window) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& entry) { return entry.second.get() == &window; });
  if (it == windows_.end()) return;
  const ActionID id = it->first;
  const Shown shownAs = shown_[id];
  KeptWindowTouch shown = shownAs.touch;
  std::unique_ptr<ui::Window> closing = detach(it);
  platform::MainLoop* loop = env_.loop ? env_.loop() : nullptr;
  if (loop && shownAs.settled && !closing->attachedSheet() && touchOf(*closing) == shown && resetScan(*closing)) {
    // As it was shown: kept for a while, for a show to bring back as it is, its content held still so that
    // nothing reacts in it meanwhile, and from now as a new window starts (its scan reset). The event that
    // closes it (Command-W, the close button) is counted once it is over.
    shown = touchOf(*closing);
    if (ui::EventDelivery::currentEventType()) ++shown.events;
    closing->setDelegate(nullptr);
    hold(*closing, true);
    std::weak_ptr<bool> alive = alive_;
    Kept& kept = kept_[id];
    kept.window = std::move(closing);
    kept.shown = shown;
    kept.release = loop->after(keptAfterClose, [this, alive, id] {
      // A copy: the entry holding this timer goes with the window.
      if (auto a = alive.lock(); a && *a) releaseKept(ActionID(id));
    });
  } else {
    letGo(std::move(closing));
  }
  if (env_.didClose) env_.didClose(id);
}

}  // namespace quillmere
