/*
 * Carries one drag from start to drop. The start picks a screen and shows the panel, moves follow
 * the pointer across displays, and a drop turns the card hit into an action request. That request
 * runs in a coroutine which holds its own copies of what it needs and only a weak reference to the
 * coordinator, so the panel's later hiding is the one step that depends on the coordinator still
 * being alive.
 */
#include "kit/palette/PaletteCoordinator.h"

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/runloop/Caught.h"

namespace quillmere {

using platform::Point;
using platform::Rect;

namespace {

std::optional<std::uint32_t> displayIDOf(const platform::Screen& s) {
  // A display id of 0 counts as no id, so two such screens compare as equal in paletteDragMoved.
  if (s.displayID == 0) return std::nullopt;
  return s.displayID;
}

}  // namespace

PaletteCoordinator::Environment PaletteCoordinator::Environment::live() {
  Environment e;
  e.panel = PalettePanel::Environment::live();
  e.isTriggerEnabled = [] {
    auto snapshot = LibraryRuntimeSnapshot::current();
    // Before a snapshot exists, the default trigger settings decide.
    return snapshot ? snapshot->triggerSettings.triggerPaletteEnabled : LibraryRuntimeSnapshot::TriggerSettings{}.triggerPaletteEnabled;
  };
  e.setWindowPosition = [](Window& window, Point origin) { window.setPosition(origin); };
  return e;
}

std::shared_ptr<PaletteCoordinator> PaletteCoordinator::make(Environment environment) {
  return std::make_shared<PaletteCoordinator>(Passkey{}, std::move(environment));
}

PaletteCoordinator::PaletteCoordinator(Passkey, Environment environment) : environment_(std::move(environment)) {}

PalettePanel& PaletteCoordinator::layoutPalette() {
  if (!loadedPalette_) {
    Logger::info("[PaletteCoordinator] Palette panel: FlowLayout");
    loadedPalette_ = PalettePanel::make(environment_.panel);
  }
  return *loadedPalette_;
}

std::optional<platform::Screen> PaletteCoordinator::screenContaining(Point point) const {
  for (const auto& s : environment_.panel.screens()) {
    if (s.frame.contains(point)) return s;
  }
  return std::nullopt;
}

void PaletteCoordinator::windowDragStarted(const WindowRef& window, std::optional<Rect> initialFrame) {
  if (!environment_.isTriggerEnabled || !environment_.isTriggerEnabled()) return;
  Logger::info("[PaletteCoordinator] ▶️ windowDragStarted -> calling palette.show()");
  std::optional<platform::Screen> screen = screenContaining(environment_.panel.mouseLocation());
  // The pointer may lie on no known screen; the main screen then stands in, and without one the
  // drag goes on with no palette.
  if (!screen) screen = environment_.panel.mainScreen();
  if (!screen) return;
  // Recorded at the start, so moves on this same display don't position the panel again.
  paletteScreenID_ = displayIDOf(*screen);
  layoutPalette().show(*screen, window, initialFrame);
}

void PaletteCoordinator::paletteDragMoved() {
  if (!loadedPalette_ || !loadedPalette_->isVisible()) return;
  auto screen = screenContaining(environment_.panel.mouseLocation());
  // Between displays the palette stays where it was.
  if (!screen) return;
  const auto id = displayIDOf(*screen);
  if (id == paletteScreenID_) return;
  paletteScreenID_ = id;
  loadedPalette_->position(*screen);
}

// Picks who puts the window back. For a System Events window with a layout, screen or restore
// action, the window stays put and the initial frame travels with the request. In the other cases
// the window is moved back now and none is returned. Despite being const it can move the window,
// so call it once per drop.
std::optional<Rect> PaletteCoordinator::dragStartFrame(const WindowRef& window, const Action& action,
                                                       std::optional<Rect> initial) const {
  if (!window || !initial) return std::nullopt;
  const bool systemEvents = std::holds_alternative<Window::SystemEventsTarget>(window->backing());
  if (systemEvents) {
    const auto kind = action.kind();
    if (kind == Action::Kind::layout || kind == Action::Kind::screen || kind == Action::Kind::restore) return initial;
  }
  // Put the window back where the drag found it before the action moves it.
  if (environment_.setWindowPosition) environment_.setWindowPosition(*window, initial->origin);
  return std::nullopt;
}

bool PaletteCoordinator::drop(Point point, std::optional<Rect> dragInitialFrame) {
  if (!loadedPalette_) return false;
  // The hit test comes first: a drop outside the cards only hides the panel and leaves the window
  // where the user released it.
  std::optional<Action> action = loadedPalette_->action(point);
  if (!action) {
    loadedPalette_->hide();
    return false;
  }
  std::optional<platform::Screen> screen = screenContaining(point);
  if (!screen) screen = environment_.panel.mainScreen();
  if (!screen) return true;
  const WindowRef window = loadedPalette_->targetWindow();
  ActionExecutionRequest request;
  request.actionID = action->actionID();
  request.source = TriggerSource::palette;
  request.window = window;
  request.screen = *screen;
  request.bindingKey = "palette";
  request.recordsAnalytics = true;
  // Evaluated before the task is spawned, so any move back precedes the action.
  request.dragStartFrame = dragStartFrame(window, *action, dragInitialFrame);
  auto* loop = OverlayPlatform::mainLoop();
  if (loop && environment_.panel.apply) {
    // The environment and the apply function are copied into the task, which may outlive this
    // coordinator.
    platform::spawn(*loop, runDrop(weak_from_this(), environment_.panel.apply, std::move(request), environment_));
  }
  return true;
}

// Static and taking its arguments by value, because references or this could dangle across the
// co_await.
platform::Task<void> PaletteCoordinator::runDrop(std::weak_ptr<PaletteCoordinator> weak, PalettePanel::Apply apply,
                                                 ActionExecutionRequest request, Environment environment) {
  // Both are copied out here because the request is moved into apply below.
  const WindowRef window = request.window;
  const std::optional<Rect> start = request.dragStartFrame;
  const auto applied = co_await platform::caught(apply(std::move(request)));
  if (const auto& result = applied.value) {
    const bool cancelled = result->analyticsOutcome && *result->analyticsOutcome == "cancelled";
    // Restores the origin only if a start frame was sent, the action did not succeed, it reported
    // no updated frame and it was not cancelled. Without a start frame, dragStartFrame has already
    // dealt with the window. Only the origin is set, not the size.
    if (window && start && result->outcome != ActionResult::Outcome::success && !result->updatedFrame && !cancelled &&
        environment.setWindowPosition) {
      environment.setWindowPosition(*window, start->origin);
    }
    if (result->outcome == ActionResult::Outcome::success) {
      // The coordinator may be gone by now; the result then needs no panel to hide.
      if (auto c = weak.lock(); c && c->loadedPalette_) c->loadedPalette_->hide();
    } else if (environment.panel.presentFeedback) {
      environment.panel.presentFeedback(*result);
    }
    co_return;
  }
  // No result means apply threw or was cancelled. Cancellation ends quietly, with no error logged
  // and no window moved.
  if (applied.isCancellation()) co_return;
  Logger::error("[PaletteCoordinator] Failed to apply layout: " + describeError(applied.error));
  if (window && start && environment.setWindowPosition) environment.setWindowPosition(*window, start->origin);
}

void PaletteCoordinator::windowDragEnded() {
  Logger::info("[PaletteCoordinator] ⏹️ windowDragEnded -> calling palette.hide()");
  // Hides only an existing panel, so a drag with the trigger off doesn't create one just to hide
  // it.
  if (loadedPalette_) loadedPalette_->hide();
}

}  // namespace quillmere
