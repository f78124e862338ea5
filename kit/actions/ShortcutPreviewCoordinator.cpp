/*
 * Decides whether a pressed shortcut gets a preview of its action's effect on the target window,
 * and drives the presenter accordingly. keyDown() opens one only after finding a target, a screen
 * and a plan; active_ then names the action shown, which lets the manager hide it on that key's
 * release.
 */
#include "kit/actions/ShortcutPreviewCoordinator.h"

#include "kit/execution/ActionExecutor.h"
#include "kit/execution/ShortcutTargeting.h"
#include "kit/execution/WindowScreen.h"

namespace quillmere {

namespace {
bool hasTargetFrame(Action::Kind kind) {
  switch (kind) {
    case Action::Kind::layout:
    case Action::Kind::screen:
    case Action::Kind::restore:
    case Action::Kind::cycle: return true;
    default: return false;
  }
}
}  // namespace

ShortcutPreviewCoordinator::ShortcutPreviewCoordinator(std::unique_ptr<ShortcutPreviewPresenting> presenter,
                                                       TargetWindowProvider targetWindowProvider, PlanCheck hasPlan)
    : presenter_(std::move(presenter)),
      targetWindowProvider_(targetWindowProvider ? std::move(targetWindowProvider)
                                                 : TargetWindowProvider([] { return currentShortcutTarget(ActionExecutor::shared()); })),
      hasPlan_(hasPlan ? std::move(hasPlan) : PlanCheck([](const Action& action, const WindowRef& window, const platform::Screen& screen) {
        return ActionExecutor::shared().dependencies().planner.previewPlan(action, window, screen, std::nullopt).has_value();
      })) {}

// The shortcut resolver is asked first. If it yields no window the general provider is tried, and
// null means neither found one.
WindowRef ShortcutPreviewCoordinator::currentShortcutTarget(const ActionExecutor& executor) {
  if (ShortcutTargeting* targeting = executor.shortcutTargeting(); targeting && targeting->resolver) {
    // Read only: the preview never changes the record.
    auto pointer = targeting->pointerProvider ? targeting->pointerProvider() : std::nullopt;
    auto answer = targeting->resolver(pointer, targeting->record);
    if (answer.kind() == Window::TargetResolution::Kind::window) return answer.target();
  }
  const auto& general = executor.dependencies().targetProvider;
  if (general) {
    auto answer = general();
    if (answer.kind() == Window::TargetResolution::Kind::window) return answer.target();
  }
  return nullptr;
}

void ShortcutPreviewCoordinator::keyDown(const ActionID& id, const std::optional<Action>& action, bool showsPreview) {
  if (!action || !showsPreview) return;
  if (!hasTargetFrame(action->kind())) return;
  // A held key repeats its key-down; without this the preview would close and reopen each time.
  if (active_ == id) return;
  WindowRef window = targetWindowProvider_();
  if (!window || !window->isExternal()) return;
  auto screen = WindowScreen::screen(window, std::nullopt);
  if (!screen) screen = WindowScreen::mainScreen();
  if (!screen) return;
  if (!hasPlan_(*action, window, *screen)) return;
  // All checks come before this, so a refused press leaves a preview already shown as it was.
  // Closing first keeps two from being open together.
  presenter_->close();
  presenter_->open(*screen, window, *action);
  active_ = id;
}

// The manager also calls this when nothing is shown, so the presenter's close() must tolerate
// repeated calls.
void ShortcutPreviewCoordinator::hidePreview() {
  presenter_->close();
  active_.reset();
}

}  // namespace quillmere
