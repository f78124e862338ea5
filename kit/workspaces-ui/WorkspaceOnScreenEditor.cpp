/*
 * Runs the on-screen workspace editor: one panel over each connected display, all driven by a
 * single model. Opening reads the live windows, builds the model, wires its callbacks, shows the
 * panels and installs the monitors; closing undoes this and then tells the settings router what
 * happened. A non-null model_ is what marks the editor as open, and nearly every entry point
 * checks it first. Callbacks and suspended tasks hold the controller weakly, so it must be owned
 * by a shared_ptr. Calls may arrive from inside a panel or the model, which is why close() retires
 * these instead of destroying them at once.
 */
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <utility>

#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/appkit/Cursor.h"
#include "platform/foundation/Bundle.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorView.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceCapture.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "kit/workspaces/WorkspaceWindowReader.h"
#include "platform/Platform.h"
#include "platform/appkit/ApplicationHost.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/FileURL.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/Promise.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Keys.h"
#include "platform/ui/PlatformView.h"

namespace quillmere {

namespace {

constexpr const char* kFile = "QuillmereKit/WorkspaceOnScreenEditor";
using G = WorkspaceOnScreenEditorGeometry;
using Model = WorkspaceOnScreenEditorModel;

std::shared_ptr<WorkspaceOnScreenEditor>& sharedSlot() {
  static std::shared_ptr<WorkspaceOnScreenEditor> editor;
  // The static initializer registers the reset once, on first access to the slot, however often
  // the slot is used afterwards.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceOnScreenEditor", [] { WorkspaceOnScreenEditor::resetShared(); });
  return editor;
}
// Kept apart from the controller so that an environment can be installed before the controller
// exists; shared() picks it up when it first builds one.
std::optional<WorkspaceOnScreenEditor::Environment>& installedEnvironment() {
  static std::optional<WorkspaceOnScreenEditor::Environment> environment;
  return environment;
}

constexpr std::uint64_t kShift = 0x20000, kOption = 0x80000, kCommand = 0x100000;

std::string lowered(std::string s) {
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which
  // bytes of non-ASCII characters can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The screen of AppKit coordinates as a global y-down rectangle.
platform::Rect globalFrame(const platform::Screen& screen, double primaryHeight) {
  // AppKit measures y upwards from the primary screen's bottom, so the flip uses the primary
  // height and the screen's top edge. With a primary height of 900, the primary screen (maxY 900)
  // lands at y 0 and a screen directly below it (maxY 0) at y 900.
  return {screen.frame.minX(), primaryHeight - screen.frame.maxY(), screen.frame.width(), screen.frame.height()};
}

std::vector<platform::Screen> connectedScreens() {
  if (!platform::Platform::installed() || !platform::Platform::current().screens) return {};
  return platform::Platform::current().screens->screens();
}

// The panel: key-capable, never main.
class WorkspaceOnScreenEditorPanel final : public platform::ui::Window {
 public:
  using Window::Window;
  bool canBecomeKeyWindow() const override { return true; }
};

// The panel's content: the first click on an inactive panel already reaches the editor.
class WorkspaceOnScreenEditorHostingView final : public platform::ui::HostingView {
 public:
  using HostingView::HostingView;
  bool acceptsFirstMouse() const override { return true; }
};

}  // namespace

// ---- The shared controller

WorkspaceOnScreenEditor& WorkspaceOnScreenEditor::shared() {
  auto& slot = sharedSlot();
  // The installed environment is copied, not consumed. Without one, a default Environment is used,
  // and its empty members fall back to the shared services.
  if (!slot) slot = std::make_shared<WorkspaceOnScreenEditor>(installedEnvironment().value_or(Environment{}));
  return *slot;
}

void WorkspaceOnScreenEditor::installShared(Environment environment) {
  // The reset must come first: it also clears the installed environment and would wipe the new one
  // if the two steps were swapped.
  resetShared();
  installedEnvironment() = std::move(environment);
}

void WorkspaceOnScreenEditor::resetShared() {
  auto& slot = sharedSlot();
  // close() runs while the slot still owns the controller, because it takes weak_from_this() and
  // reports to the router; dropping the slot alone would skip the committed edit and the notices.
  if (slot) slot->close();
  slot.reset();
  installedEnvironment().reset();
}

// Looks at the slot directly, since going through shared() would create the controller it asks
// about.
bool WorkspaceOnScreenEditor::hasShared() { return sharedSlot() != nullptr; }

WorkspaceOnScreenEditor::WorkspaceOnScreenEditor(Environment environment) : env_(std::move(environment)) {
  editingSession_ = env_.session ? env_.session : std::make_shared<WorkspaceOnScreenEditingSession>(WorkspaceOnScreenEditingSession::live());
}

WorkspaceOnScreenEditor::~WorkspaceOnScreenEditor() {
  // Does only the part of close() that needs neither the model nor a weak pointer to this, which
  // can no longer be locked here. Nothing is committed or reported, but a pause still held is
  // given back so that shortcuts and triggers do not stay off.
  removeMonitors();
  for (auto& [id, panel] : panels_) panel->orderOut();
  if (editingSession_ && editingSession_->isActive) {
    editingSession_->isActive = false;
    editingSession_->resume();
  }
}

WorkspaceSettingsRouter& WorkspaceOnScreenEditor::router() const {
  return env_.router ? *env_.router : WorkspaceSettingsRouter::shared();
}

platform::MainLoop& WorkspaceOnScreenEditor::loop() const {
  // Without a loop in the environment, an installed platform with a main loop is required.
  return env_.loop ? *env_.loop : *platform::Platform::current().mainLoop;
}

// ---- Keys

std::optional<WorkspaceOnScreenEditor::KeyCommand> WorkspaceOnScreenEditor::decodeKey(std::uint16_t keyCode, const std::string& characters,
                                                                                     std::uint64_t flags) {
  // The fixed key codes are decided before the Command test, so they work with or without
  // modifiers; the remaining commands are letters and need Command.
  const bool shift = flags & kShift, option = flags & kOption, command = flags & kCommand;
  switch (keyCode) {
    case 36:
    case 76:
      return KeyCommand::of(KeyCommand::Kind::done);
    case 48:
      return KeyCommand::cycle(shift);
    case 51:
    case 117:
      // With Command held, these two keys are left to the rest of the app instead of removing a
      // slot.
      if (command) return std::nullopt;
      return KeyCommand::of(KeyCommand::Kind::remove);
    case 53:
      return KeyCommand::of(KeyCommand::Kind::cancel);
    case 123:
      return KeyCommand::arrowKey(G::ArrowKey::left, shift, option);
    case 124:
      return KeyCommand::arrowKey(G::ArrowKey::right, shift, option);
    case 126:
      return KeyCommand::arrowKey(G::ArrowKey::up, shift, option);
    case 125:
      return KeyCommand::arrowKey(G::ArrowKey::down, shift, option);
    default:
      break;
  }
  if (!command) return std::nullopt;
  // Lowercased because Shift or Caps Lock can deliver "N" for the same key.
  const std::string c = lowered(characters);
  if (c == "n") return KeyCommand::of(KeyCommand::Kind::add);
  // Shift-Command-Z is deliberately not matched, so it returns nullopt and the event travels on.
  if (c == "z" && !shift) return KeyCommand::of(KeyCommand::Kind::undo);
  return std::nullopt;
}

std::optional<platform::ui::KeyEvent> WorkspaceOnScreenEditor::handleKeyDown(const platform::ui::KeyEvent& event) {
  const auto command = decodeKey(event.keyCode, event.charactersIgnoringModifiers, event.modifierFlags);
  // Returning the event passes it on, returning nullopt swallows it. An unknown key, or a closed
  // editor, must therefore give the event back.
  if (!command || !model_) return event;
  const platform::ui::Window* key = platform::ui::Window::keyWindow();
  const auto numbers = panelWindowNumbers();
  // The monitor sees key events for the app's other windows too, so the editor takes a key only
  // while one of its own panels is the key window.
  if (!key || std::find(numbers.begin(), numbers.end(), key->windowNumber()) == numbers.end()) return event;
  // The model may close the editor (Return, Escape): keep it alive through the call.
  const auto model = model_;
  if (model->handleKey(*command)) return std::nullopt;
  return event;
}

// ---- Live windows and applications

platform::Task<std::vector<WorkspaceWindowSnapshot>> WorkspaceOnScreenEditor::loadLiveWindows() {
  auto& platform = platform::Platform::current();
  // Missing permission is reported like an incomplete inventory: in either case there is no full
  // picture of the windows to edit against.
  if (!platform.accessibility || !platform.accessibility->isProcessTrusted(false)) throw WorkspaceCaptureError::incompleteInventory();
  auto environment = std::make_shared<LiveWorkspaceWindowEnvironment>();
  std::set<pid_t> pids;
  // Only processes that own an on-screen window are read, which keeps the read short; the full
  // list of running apps still goes into the inventory below.
  for (const auto& w : environment->onScreenWindows()) pids.insert(w.pid);
  std::vector<WorkspaceRunningApp> apps;
  const auto running = WorkspaceRunningApp::currentApps();
  for (const auto& app : running)
    if (pids.count(app.pid)) apps.push_back(app);
  LiveWorkspaceWindowReader reader = LiveWorkspaceWindowReader::over(environment, false);
  const WorkspaceWindowReadResult read = co_await reader.readWindows(apps, std::nullopt);
  const WorkspaceWindowInventory inventory = environment->inventory(read, running, apps, true);
  // Stricter than the moved-windows scan: a refusal or a single timed-out process throws, and
  // openEditor() then does not open, rather than showing an editor with windows missing.
  if (inventory.windowReadRefusal != WindowWriteResult::success) throw WorkspaceCaptureError::windowControlRefused(inventory.windowReadRefusal);
  if (!inventory.timedOutPIDs.empty()) throw WorkspaceCaptureError::incompleteInventory();
  std::vector<WorkspaceWindowSnapshot> result;
  for (const auto& w : inventory.visibleWindows())
    if (w.zIndex) result.push_back(w);
  // Ascending by z-index; the stable sort leaves windows with equal indexes in inventory order.
  std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return *a.zIndex < *b.zIndex; });
  co_return result;
}

std::vector<G::PickerApp> WorkspaceOnScreenEditor::runningPickerApps() {
  std::vector<G::PickerApp> apps;
  auto& platform = platform::Platform::current();
  if (!platform.workspace) return apps;
  const pid_t own = platform.ownApplication ? platform.ownApplication->processIdentifier() : 0;
  for (const auto& app : platform.workspace->runningApplications()) {
    // Leaves out this app itself and everything that does not have the regular activation policy.
    if (!app || app->activationPolicy() != platform::ActivationPolicy::regular || app->processIdentifier() == own) continue;
    const auto bundleID = app->bundleIdentifier();
    if (!bundleID || bundleID->empty()) continue;
    // An app without a localized name is listed under its bundle ID, so the picker has no blank
    // entries.
    apps.push_back({*bundleID, app->localizedName().value_or(*bundleID)});
  }
  return apps;
}

// ---- Opening

platform::Task<bool> openEditor(std::weak_ptr<WorkspaceOnScreenEditor> weak, std::string workspaceID) {
  {
    // The strong reference lives only inside this block. Held across the awaits below, it would
    // keep a controller alive that its owner has already dropped.
    auto self = weak.lock();
    if (!self || self->model_) co_return false;
  }
  WorkspaceCommandRunner* runner = nullptr;
  {
    auto self = weak.lock();
    runner = self->env_.runner;
  }
  auto store = std::make_shared<LiveWorkspaceOnScreenEditorStore>(workspaceID, runner);
  // A workspace that does not exist ends the attempt before any time is spent on reading windows.
  if (!store->workspace()) co_return false;
  std::vector<WorkspaceWindowSnapshot> live;
  std::function<platform::Task<std::vector<WorkspaceWindowSnapshot>>()> loader;
  {
    auto self = weak.lock();
    if (!self) co_return false;
    // The chosen loader is also handed to the model further down, so the model's later reads use
    // the same source as this first one.
    loader = self->env_.loadLiveWindows ? self->env_.loadLiveWindows : WorkspaceOnScreenEditor::loadLiveWindows;
  }
  try {
    live = co_await loader();
  } catch (const platform::CancellationError&) {
    co_return false;
  } catch (...) {
    co_return false;
  }
  // A task cancelled while the windows were read opens nothing.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return false;
  auto self = weak.lock();
  // The state is checked again after the awaits: the controller may be gone, or a second open may
  // have finished first, and going on would replace its model and panels.
  if (!self || self->model_) co_return false;
  // Read anew, since the workspace may have been edited or deleted while the windows were being
  // read.
  const auto stored = store->workspace();
  if (!stored) co_return false;

  const auto nsScreens = connectedScreens();
  const auto snapshots = WorkspaceScreenSnapshot::currentScreens();
  std::vector<std::uint32_t> displayIDs;
  for (const auto& s : nsScreens) displayIDs.push_back(s.displayID);
  std::vector<G::Display> displays;
  // Displays that are not connected are filtered out, as no panel could be put on them. The
  // resulting order is the one that display indexes refer to from here on.
  for (const auto& d : G::displays(stored->content, snapshots, displayIDs))
    if (std::find(displayIDs.begin(), displayIDs.end(), d.displayID) != displayIDs.end()) displays.push_back(d);
  // The last point at which opening can be refused. The steps below have visible effects, such as
  // hiding the settings window, and are not rolled back.
  if (displays.empty()) co_return false;

  // The window the editor is opened from has the keys again when it closes.
  const platform::ui::Window* origin = platform::ui::Window::keyWindow();
  // Noted before the settings are hidden, as that can change which window is key. The number is
  // stored, not the pointer, because the window may be destroyed while the editor is open.
  self->originWindow_ = origin ? origin->windowNumber() : 0;
  const std::optional<platform::Screen> settingsScreen = self->env_.host.hideSettings ? self->env_.host.hideSettings() : std::nullopt;
  // The toolbar goes to the display the settings window was on, then to the primary one, then to
  // the first. With displays 3 and 7 and the settings on 7, the index is 1; -1 means still
  // undecided.
  std::int64_t toolbar = -1;
  if (settingsScreen)
    for (std::size_t i = 0; i < displays.size() && toolbar < 0; ++i)
      if (displays[i].displayID == settingsScreen->displayID) toolbar = static_cast<std::int64_t>(i);
  if (toolbar < 0)
    for (std::size_t i = 0; i < displays.size() && toolbar < 0; ++i)
      if (displays[i].screen.isPrimary) toolbar = static_cast<std::int64_t>(i);
  if (toolbar < 0) toolbar = 0;

  Model::Inputs in;
  in.workspaceID = stored->id;
  in.displays = displays;
  in.screens = snapshots;
  in.liveWindows = live;
  in.runningApps = G::pickerApps(WorkspaceOnScreenEditor::runningPickerApps(), live);
  in.toolbarDisplay = toolbar;
  in.workspaceName = stored->name;
  in.content = stored->content;
  in.store = store;
  in.localize = [](const std::string& key, const std::string& english) { return appshell::localized(key, english); };
  in.loadLiveWindows = loader;
  in.loop = &self->loop();
  auto model = Model::make(std::move(in));

  // The undo manager is fixed now: the workspace window's when one is open, else a private one.
  platform::ui::Window* workspaceWindow = self->env_.host.workspaceWindow ? self->env_.host.workspaceWindow(stored->id) : nullptr;
  // Shared ownership lets an undo offer keep using the manager after the controller has dropped or
  // replaced it.
  self->undoManager_ = workspaceWindow ? workspaceWindow->undoManagerPointer() : std::make_shared<platform::ui::UndoManager>();
  self->wire(*model);
  self->model_ = model;
  // Remembered so that a later screen notification can be told apart from a real change of the
  // display arrangement.
  self->displaySignature_ = currentDisplayTopology().configurationSignature();
  // The flag keeps the pause count balanced: one pause per editing session, matched by the single
  // resume in close() or the destructor.
  if (!self->editingSession_->isActive) {
    self->editingSession_->isActive = true;
    self->editingSession_->pause();
  }
  for (std::size_t i = 0; i < displays.size(); ++i) {
    for (const auto& screen : nsScreens) {
      if (screen.displayID != displays[i].displayID) continue;
      // Panels are stored by display ID while the view gets the index into the model's displays;
      // makeKeyPanel() translates from one to the other.
      self->panels_[screen.displayID] = self->makePanel(model, static_cast<std::int64_t>(i), screen);
      break;
    }
  }
  auto& platform = platform::Platform::current();
  if (platform.ownApplication) platform.ownApplication->activate(true);
  for (auto& [id, panel] : self->panels_) panel->orderFrontRegardless();
  self->makeKeyPanel(model->toolbarDisplay);
  // Activating the app and showing the panels can still move the key focus after this call, so it
  // is checked again on the next turn. Nothing happens then if a panel already has it.
  self->loop().post([weak] {
    if (auto s = weak.lock()) s->ensureKeyPanel();
  });
  self->installMonitors();

  // An empty workspace starts with one block, on the display under the pointer, so there is
  // something to work on right away.
  if (stored->content.slots.empty()) {
    std::optional<std::int64_t> under;
    if (platform.events) {
      const platform::Point p = platform.events->pointerLocation();
      const double primaryHeight = nsScreens.empty() ? 0 : nsScreens.front().frame.height();
      for (const auto& screen : nsScreens) {
        const platform::Rect f = globalFrame(screen, primaryHeight);
        // The right and bottom edges are exclusive, so a point on a shared edge belongs to one
        // screen only: with screens at 0 to 1440 and 1440 to 2880, x 1440 is on the second.
        if (p.x < f.minX() || p.x >= f.maxX() || p.y < f.minY() || p.y >= f.maxY()) continue;
        for (std::size_t i = 0; i < displays.size() && !under; ++i)
          if (displays[i].displayID == screen.displayID) under = static_cast<std::int64_t>(i);
        break;
      }
    }
    // Without an event system, or with the pointer on no edited display, the block goes to the
    // toolbar's display.
    model->addBlock(under.value_or(model->toolbarDisplay));
  }
  Logger::info("[Workspace] On-screen editor opened for " + stored->id + " on " + std::to_string(displays.size()) + " display(s)", kFile,
               "open(workspaceID:)");
  co_return true;
}

platform::Task<bool> WorkspaceOnScreenEditor::open(std::string workspaceID) { return openEditor(weak_from_this(), std::move(workspaceID)); }

void WorkspaceOnScreenEditor::wire(WorkspaceOnScreenEditorModel& model) {
  // The controller owns the model and the model owns these callbacks; strong captures would form a
  // cycle and keep both alive.
  std::weak_ptr<WorkspaceOnScreenEditor> weak = weak_from_this();
  model.onDone = [weak] {
    if (auto self = weak.lock()) self->close();
  };
  model.onChooseOtherApp = [weak] {
    if (auto self = weak.lock()) self->chooseOtherApp();
  };
  model.onPickerOpened = [weak](std::int64_t display) {
    if (auto self = weak.lock()) self->makeKeyPanel(display);
  };
  model.onRemoved = [weak](const std::string& title, std::uint32_t displayID, std::function<bool()> restore) -> std::shared_ptr<DeletionRestore> {
    auto self = weak.lock();
    if (!self) return nullptr;
    return self->offerRemoval(title, displayID, std::move(restore));
  };
  model.onUndo = [weak] {
    auto self = weak.lock();
    // False tells the model that nothing was undone, whether the controller is gone or the undo
    // stack is empty.
    if (!self || !self->undoManager_ || !self->undoManager_->canUndo()) return false;
    self->undoManager_->undo();
    return true;
  };
}

std::shared_ptr<DeletionRestore> WorkspaceOnScreenEditor::offerRemoval(const std::string& title, std::uint32_t displayID,
                                                                       std::function<bool()> restore) {
  DeletionUndoOffer offer;
  offer.show = [](const std::string& toastTitle, const std::optional<platform::Screen>& screen, std::function<void()> undo) {
    return RuntimeToastPresenter::shared().presentUndoToast(toastTitle, screen, 1001, std::move(undo));
  };
  offer.withdraw = [](const UUID& presentationID) { RuntimeToastPresenter::shared().dismissUndoToast(presentationID); };
  auto manager = undoManager_;
  // Captures the manager itself instead of this, so the offer keeps the manager it was made with
  // even if the editor has been closed or opened again.
  offer.undoManager = [manager] { return manager; };
  // Stays empty when the display has been disconnected since; the toast is then presented without
  // a particular screen.
  std::optional<platform::Screen> screen;
  for (const auto& s : connectedScreens())
    if (s.displayID == displayID) screen = s;
  std::weak_ptr<WorkspaceOnScreenEditor> weak = weak_from_this();
  // The model's answer is reported, so the offer's failure message shows; the settings window that hosts
  // that toast is hidden while the editor is open, so the status line says it too.
  return offer.offer(std::move(restore), title, title, screen, LibraryWriteFeedback::shared(),
                     [weak, title](const std::function<bool()>& run) {
                       // The restore runs exactly once here and its answer is passed on unchanged;
                       // the status line is added only if the editor is still open.
                       const bool restored = run();
                       if (!restored) {
                         auto self = weak.lock();
                         if (self && self->model_) self->model_->showStatus(DeletionRestore::restoreFailedMessage(title), "exclamationmark.triangle");
                       }
                       return restored;
                     });
}

// ---- Panels and key focus

std::unique_ptr<platform::ui::Window> WorkspaceOnScreenEditor::makePanel(const std::shared_ptr<WorkspaceOnScreenEditorModel>& model,
                                                                        std::int64_t displayIndex, const platform::Screen& screen) {
  auto panel = std::make_unique<WorkspaceOnScreenEditorPanel>(screen.frame, platform::ui::kNonactivatingPanel, true);
  // One level for all panels. The panel must also accept mouse events although it is transparent,
  // since the editing happens on it.
  panel->setLevel(999);
  panel->setBackgroundColor(platform::ui::Color::clear());
  panel->setOpaque(false);
  panel->setHasShadow(false);
  panel->setIgnoresMouseEvents(false);
  panel->setHidesOnDeactivate(false);
  namespace c = platform::ui::collection;
  // Joining all spaces keeps the panels present through a desktop switch, which
  // activeSpaceChanged() relies on: it only brings the existing panels forward again.
  panel->setCollectionBehavior(c::canJoinAllSpaces | c::transient | c::ignoresCycle | c::fullScreenAuxiliary);
  panel->setTitle("workspace.overlay." + std::to_string(screen.displayID));
  platform::ui::ViewHostOptions options;
  options.environment = options.environment.setting(platform::ui::env::displayScale, panel->backingScaleFactor())
                            .setting(platform::ui::env::undoManager, panel->undoManagerPointer());
  panel->setContentView(
      std::make_unique<WorkspaceOnScreenEditorHostingView>(WorkspaceOnScreenOverlayView(model, displayIndex, &loop()), std::move(options)));
  panel->setFrame(screen.frame, true);
  return panel;
}

std::vector<std::uint32_t> WorkspaceOnScreenEditor::panelWindowNumbers() const {
  std::vector<std::uint32_t> numbers;
  for (const auto& [id, panel] : panels_) numbers.push_back(panel->windowNumber());
  return numbers;
}

void WorkspaceOnScreenEditor::makeKeyPanel(std::int64_t displayIndex) {
  // Indexes may come from the model's callbacks, so negative and too large ones are ignored, as
  // are calls after closing.
  if (!model_ || displayIndex < 0 || static_cast<std::size_t>(displayIndex) >= model_->displays.size()) return;
  auto it = panels_.find(model_->displays[static_cast<std::size_t>(displayIndex)].displayID);
  if (it != panels_.end()) it->second->makeKey();
}

void WorkspaceOnScreenEditor::ensureKeyPanel() {
  if (!model_) return;
  const platform::ui::Window* key = platform::ui::Window::keyWindow();
  const auto numbers = panelWindowNumbers();
  // A panel that is already key is left alone, so focus does not jump from one display to another.
  if (key && std::find(numbers.begin(), numbers.end(), key->windowNumber()) != numbers.end()) return;
  const auto& pending = model_->pendingSelection.peek();
  // A pending selection wins over the toolbar, because the keys belong on the display where the
  // user is about to choose.
  makeKeyPanel(pending ? pending->display : model_->toolbarDisplay);
}

// ---- Monitors

void WorkspaceOnScreenEditor::installMonitors() {
  std::weak_ptr<WorkspaceOnScreenEditor> weak = weak_from_this();
  // The handler answers for a controller that is gone by returning the event, so key presses are
  // not swallowed.
  keyMonitor_.emplace(platform::ui::LocalEventMonitors::shared().addKeyMonitor(
      platform::ui::kKeyDownMask, [weak](const platform::ui::KeyEvent& event) -> std::optional<platform::ui::KeyEvent> {
        auto self = weak.lock();
        if (!self) return event;
        return self->handleKeyDown(event);
      }));
  auto* center = platform::Platform::current().notifications;
  // Without a notification center the editor still works with keys, but no longer follows changes
  // of screens, catalog or activation.
  if (!center) return;
  if (auto* workspace = platform::Platform::current().workspace) {
    // Desktop switches are posted on the workspace's own center, not the general one, so these
    // observers are kept in a separate list.
    workspaceObservers_.push_back(
        workspace->notificationCenter().addObserver(platform::Workspace::kActiveSpaceDidChange, [weak](const platform::Notification&) {
          if (auto self = weak.lock()) self->activeSpaceChanged();
        }));
  }
  observers_.push_back(center->addObserver(platform::Screens::kDidChangeScreenParametersNotification, [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->screenParametersChanged();
  }));
  observers_.push_back(center->addObserver(std::string(ActionCatalog::didChangeNotification), [weak](const platform::Notification&) {
    auto self = weak.lock();
    if (!self || !self->model_) return;
    const auto model = self->model_;  // reload() may close the editor partway
    model->reload();
  }));
  observers_.push_back(center->addObserver(platform::ApplicationHost::willTerminateNotification, [weak](const platform::Notification&) {
    // Closing on termination still commits a keyboard edit in progress and resumes shortcuts and
    // triggers.
    if (auto self = weak.lock()) self->close();
  }));
  observers_.push_back(center->addObserver(platform::OwnApplication::didResignActiveNotification, [weak](const platform::Notification&) {
    auto self = weak.lock();
    if (self && self->model_) self->model_->isAppActive.set(false);
  }));
  observers_.push_back(center->addObserver(platform::OwnApplication::didBecomeActiveNotification, [weak](const platform::Notification&) {
    auto self = weak.lock();
    if (!self || !self->model_) return;
    // Coming back to the app gives the keys to a panel again, chosen by the same rule as in
    // ensureKeyPanel().
    self->model_->isAppActive.set(true);
    const auto& pending = self->model_->pendingSelection.peek();
    self->makeKeyPanel(pending ? pending->display : self->model_->toolbarDisplay);
  }));
}

void WorkspaceOnScreenEditor::removeMonitors() {
  // Works on empty members as well, so the destructor can call it after close() has already done
  // so.
  keyMonitor_.reset();
  observers_.clear();
  workspaceObservers_.clear();
}

// ---- The system

void WorkspaceOnScreenEditor::screenParametersChanged() {
  // No signature is held while the editor is closed, so a late notification has no effect.
  if (!displaySignature_) return;
  // The notification alone is not enough to close: if the signature is unchanged, editing goes on.
  // A real change closes the editor, as its panels and display indexes were made for the old
  // arrangement.
  if (*displaySignature_ != currentDisplayTopology().configurationSignature()) close();
}

void WorkspaceOnScreenEditor::activeSpaceChanged() {
  if (!model_) return;
  // A local reference keeps the model alive through the calls below, even if one of them closes
  // the editor.
  const auto model = model_;
  // The keyboard edit is committed before selection and draft are cleared, so a change already
  // made with the arrow keys is not thrown away with them.
  model->commitKeyboardEdit(std::nullopt);
  model->closePicker();
  model->selectedSlotID.set(std::nullopt);
  model->interaction.set(Model::Interaction::idle());
  model->draft.set(std::nullopt);
  model->spaces.set(model->readSpaces());
  for (auto& [id, panel] : panels_) panel->orderFrontRegardless();
  makeKeyPanel(model->toolbarDisplay);
  Logger::info("[Workspace] On-screen editor followed a desktop switch; " + std::to_string(model->otherDesktopSlotCount()) +
                   " window(s) on other desktops",
               kFile, "activeSpaceChanged()");
  std::weak_ptr<WorkspaceOnScreenEditor> weak = weak_from_this();
  platform::MainLoop* loop = &this->loop();
  // The weak pointer and the loop are parameters, not captures: the coroutine outlives this lambda
  // object, and captures would die with it while parameters are kept in the coroutine's frame.
  auto reread = [](std::weak_ptr<WorkspaceOnScreenEditor> weak, platform::MainLoop* loop) -> platform::Task<void> {
    // The desktops are read a second time 0.3 s after the switch, in addition to the immediate
    // read above. The result of the sleep is ignored, so the read does not depend on it.
    const bool slept = co_await platform::sleep(*loop, platform::seconds(0.3), platform::OnCancel::Return);
    (void)slept;
    auto self = weak.lock();
    if (self && self->model_) self->model_->spaces.set(self->model_->readSpaces());
  };
  // Finished tasks are removed before the new one is added, so repeated desktop switches do not
  // make the list grow without end.
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const platform::TaskHandle& t) { return t.done(); }), tasks_.end());
  tasks_.push_back(platform::spawn(*loop, reread(weak, loop)));
}

// ---- Another application

void WorkspaceOnScreenEditor::chooseOtherApp() {
  if (!env_.host.chooseApplication) {
    // Without a chooser the flow still ends through the common path, which takes the model out of
    // its choosing state.
    finishChoosingOtherApp(std::nullopt);
    return;
  }
  std::weak_ptr<WorkspaceOnScreenEditor> weak = weak_from_this();
  // As with the reread above, everything the coroutine needs is passed as a parameter. It holds
  // the controller weakly, because the user may leave the chooser open for any length of time.
  auto choose = [](std::weak_ptr<WorkspaceOnScreenEditor> weak,
                   std::function<platform::Task<std::optional<std::string>>()> chooser) -> platform::Task<void> {
    std::optional<std::string> path;
    try {
      path = co_await chooser();
    } catch (...) {
      // A chooser that throws counts as one that was cancelled, so finishChoosingOtherApp() runs
      // either way.
      path.reset();
    }
    if (auto self = weak.lock()) self->finishChoosingOtherApp(path);
  };
  tasks_.push_back(platform::spawn(loop(), choose(weak, env_.host.chooseApplication)));
}

platform::Task<std::optional<std::string>> WorkspaceOnScreenEditor::chooseApplicationInOpenPanel() {
  platform::OpenPanelOptions options;
  options.directory = std::filesystem::path("/Applications");
  options.allowedContentTypes = {platform::kApplicationBundleContentType};
  options.canChooseDirectories = false;
  options.canChooseFiles = true;
  options.allowsMultipleSelection = false;
  options.treatsFilePackagesAsDirectories = false;
  options.level = kChooserLevel;
  // Bridges the panel's callback to the coroutine: the callback holds a copy of the promise and
  // sets it, which resumes the await below.
  platform::Promise<std::optional<std::string>> chosen;
  platform::OpenPanel::shared().begin(options, [chosen](const platform::OpenPanelResult& result) {
    std::optional<std::string> path;
    // Anything but OK with at least one URL gives no path, which the caller handles as a cancelled
    // choice.
    if (result.response == platform::ModalResponse::ok && !result.urls.empty()) path = result.urls.front().string();
    chosen.set(std::move(path));
  });
  std::optional<std::string> path = co_await chosen.future();
  co_return path;
}

void WorkspaceOnScreenEditor::finishChoosingOtherApp(const std::optional<std::string>& path) {
  // The editor may have been closed while the chooser was up; its answer is then dropped.
  if (!model_) return;
  const auto model = model_;
  std::optional<G::PickerApp> app;
  if (path && platform::Platform::current().workspace) {
    const auto bundle = platform::Platform::current().workspace->bundle(platform::fileURL(*path, true));
    // A path that is no bundle, or one without an identifier, leaves app empty and is treated like
    // cancelling, since a slot identifies its app by bundle ID.
    if (bundle && !bundle->identifier().empty()) {
      const std::string bundleID = bundle->identifier();
      std::string name = std::filesystem::path(*path).filename().string();
      // The name comes from the file: "Example.app" becomes "Example". The length test keeps a
      // file called just ".app" from ending up with an empty name.
      if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
      app = G::PickerApp{bundleID, name};
    }
  }
  // The choosing state ends first, whether an app is added or the picker is closed; afterwards the
  // keys return to the toolbar's panel, as the chooser had taken them.
  model->isChoosingOtherApp.set(false);
  if (app) model->add(WorkspaceSlotSource::app(*app));
  else model->closePicker();
  makeKeyPanel(model->toolbarDisplay);
}

// ---- Closing

std::string WorkspaceOnScreenEditor::addedMessage(std::int64_t count, const std::string& workspaceName) {
  // The count both selects the plural form and fills the first placeholder, the workspace name the
  // second.
  return appshell::localizedPlural("workspace.editor.addedCount", count,
                                   platform::PluralForms("Added %d window to \u201c%@\u201d", "Added %d windows to \u201c%@\u201d"),
                                   "", {count, workspaceName});
}

void WorkspaceOnScreenEditor::close() {
  if (!model_) return;
  const auto model = model_;
  // Committed while model_ is still set and before the stored workspace is read below, so the last
  // keyboard change is part of what gets reported.
  model->commitKeyboardEdit(std::nullopt);
  // Cleared early, so that a further close() triggered by any step below returns at once instead
  // of running the teardown twice.
  model_.reset();
  removeMonitors();
  for (auto& [id, panel] : panels_) panel->orderOut();
  // The panels and the model may be on the stack of this very call (a key, a button, a reload): they
  // are dropped on the next turn, or with the controller, whichever comes first.
  retiredPanels_ = std::move(panels_);
  // A moved-from map is only guaranteed to be valid, not empty; clearing it makes sure that no
  // stale entries remain for the next open.
  panels_.clear();
  retiredModel_ = model;
  std::weak_ptr<WorkspaceOnScreenEditor> weak = weak_from_this();
  loop().post([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->retiredPanels_.clear();
    self->retiredModel_.reset();
  });
  displaySignature_.reset();
  // Shortcuts and triggers come back before the router is told, so they are running again by the
  // time other windows reappear.
  if (editingSession_->isActive) {
    editingSession_->isActive = false;
    editingSession_->resume();
  }
  if (auto* cursor = platform::Platform::current().cursor) cursor->set(platform::SystemCursor::arrow());
  const std::string id = model->workspaceID;
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id);
  // Judged by what is stored, not by the model, so the router decides on the basis of what was
  // really saved. A workspace deleted meanwhile counts as having no windows.
  const bool hasWindows = stored && !stored->content.slots.empty();
  WorkspaceSettingsRouter& router = this->router();
  Host host = env_.host;
  const bool deleted = router.onScreenEditorDidClose(
      ActionID(id), hasWindows, [](const ActionID& workspaceID) { LibraryServices::deleteAction(workspaceID); }, host.showSettings);
  // When the router deleted the workspace, there is nothing left to name, mark or announce, so the
  // rest is skipped.
  if (deleted) {
    Logger::info("[Workspace] On-screen editor closed on new empty workspace " + id + "; deleted it", kFile, "close()");
    return;
  }
  std::string name = model->workspaceName.peek();
  if (hasWindows) {
    // An automatic name replaces the one the model was opened with, so that the notice below shows
    // the current name.
    if (auto automatic = applyAutomaticName(id)) name = *automatic;
  }
  const auto& added = model->addedSlotIDs.peek();
  // Called even when nothing was added; only the notice depends on a count above zero.
  router.markAdded(added, ActionID(id));
  if (!added.empty()) {
    router.post({InlineToastMessage::Kind::success,
                 addedMessage(static_cast<std::int64_t>(added.size()), name),
                 WorkspaceDialogHost::window(ActionID(id))});
  }
  // A revert that Escape could not write is told now that the settings window can show it.
  if (model->revertFailed()) {
    router.post({InlineToastMessage::Kind::failure,
                 appshell::localized("settings.workspaces.update.failed", "Couldn\u2019t update this workspace; try again",
                                     "Settings · Workspaces · an update from the current windows failed"),
                 std::nullopt});
  }
  // The workspace's window is looked up now, not remembered from opening, and may be null; the
  // host gets it to place the settings window.
  platform::ui::Window* below = host.workspaceWindow ? host.workspaceWindow(id) : nullptr;
  if (host.restoreSettings) host.restoreSettings(below);
  // The window the editor was opened from is key again, once what the close shows (the workspace's
  // window, which comes forward on the next turn) is up.
  loop().post([origin = std::exchange(originWindow_, 0)] {
    platform::ui::Window* window = platform::ui::Window::withNumber(origin);
    if (window && window->isVisible() && !window->isKeyWindow()) window->makeKeyAndOrderFront();
  });
  Logger::info("[Workspace] On-screen editor closed for " + id + ", " + std::to_string(added.size()) + " window(s) added", kFile, "close()");
}

}  // namespace quillmere
