#include "kit/app/WorkspaceWindowController.h"

#include <algorithm>
#include <limits>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/app/AppEditMenu.h"
#include "kit/execution/Action.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceSlotRow.h"
#include "kit/workspaces-ui/WorkspaceWindowContentView.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/runloop/MainLoop.h"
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
      StoredWorkspace stored{action.id.rawValue(), action.name,
                             action.content.workspace() ? *action.content.workspace() : WorkspaceContent{}};
      return displayName(stored);
    }
    return std::nullopt;
  };
  e.didClose = [](const ActionID& id) { WorkspaceSettingsRouter::shared().forget(id); };
  e.editMenu = [] { return &AppEditMenu::shared(); };
  e.loop = installedLoop;
  return e;
}

WorkspaceWindowController& WorkspaceWindowController::shared() {
  static WorkspaceWindowController controller(Environment::live());
  return controller;
}

WorkspaceWindowController::WorkspaceWindowController(Environment environment) : env_(std::move(environment)) {}

// The shared menus are left alone here: at the end of the process they may already be gone.
WorkspaceWindowController::~WorkspaceWindowController() {
  *alive_ = false;
  for (auto& [id, window] : windows_) window->setDelegate(nullptr);
}

void WorkspaceWindowController::prepareDrawing() {
  // The windows' rows and the arrangement's tiles.
  std::vector<double> sides{WorkspaceSlotRow::iconSide};
  for (const double side : WorkspaceCanvasGeometry::iconSides()) sides.push_back(side);
  ui::Image::prepareApplicationIcons(sides);
}

std::unique_ptr<ui::Window> WorkspaceWindowController::makeWorkspaceWindow(ui::View content) {
  const platform::Size size{DesignTokens::PaneMetrics::windowWidth, DesignTokens::PaneMetrics::windowHeight};
  auto window = std::make_unique<ui::Window>(platform::Rect{0, 0, size.width, size.height},
                                             ui::kTitled | ui::kClosable | ui::kResizable | ui::kFullSizeContentView);
  // The content finds the window's undo manager from the start: given when the view moves into the
  // window, it would be a change that builds the whole content again.
  ui::ViewHostOptions options;
  options.environment = options.environment.setting(ui::env::undoManager, window->undoManagerPointer());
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
  if (!env_.makeWindow) return;
  std::unique_ptr<ui::Window> made = env_.makeWindow(workspaceID);
  if (!made) return;
  made->setTitle(env_.workspaceName ? env_.workspaceName(workspaceID).value_or("") : std::string());
  made->setDelegate(this);
  cascade(*made);
  ui::Window& shown = *made;
  windows_[workspaceID] = std::move(made);
  if (AppEditMenu* menu = env_.editMenu ? env_.editMenu() : nullptr) menu->addHolder(&shown);
  if (env_.present) env_.present(shown);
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
  auto it = windows_.find(workspaceID);
  if (it == windows_.end()) return;
  std::unique_ptr<ui::Window> window = detach(it);
  // Out of `windows_` first, so the will-close callback finds nothing to forget.
  window->close();
  letGo(std::move(window));
}

void WorkspaceWindowController::closeAll() {
  while (!windows_.empty()) close(windows_.begin()->first);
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
  letGo(detach(it));
  if (env_.didClose) env_.didClose(id);
}

}  // namespace quillmere
