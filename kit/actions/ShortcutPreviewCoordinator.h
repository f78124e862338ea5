// ShortcutPreviewCoordinator: shows the target-frame preview while a shortcut's combination is held, when
// the keyboard presentation is "preview first", and takes it away again; the shortcut manager drives it.
// The preview itself is reached through ShortcutPreviewPresenting, a two-call seam that the preview
// overlay's controller fills (open on a screen for a window and an action, close).
//
// Main loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/actions/ShortcutManager.h"
#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"

namespace quillmere {

class ActionExecutor;

class ShortcutPreviewPresenting {
 public:
  virtual ~ShortcutPreviewPresenting() = default;
  // Opens the animated preview of where `action` would put `window` on `screen` (no origin frame).
  virtual void open(const platform::Screen& screen, const WindowRef& window, const Action& action) = 0;
  virtual void close() = 0;
};

class ShortcutPreviewCoordinator final : public ShortcutPreviewCoordinating {
 public:
  using TargetWindowProvider = std::function<WindowRef()>;
  // Whether the planner has a frame to show for the action on that window and screen.
  using PlanCheck = std::function<bool(const Action&, const WindowRef&, const platform::Screen&)>;

  // Empty providers: the shortcut target of the moment and the shared executor's planner.
  explicit ShortcutPreviewCoordinator(std::unique_ptr<ShortcutPreviewPresenting> presenter,
                                      TargetWindowProvider targetWindowProvider = {}, PlanCheck hasPlan = {});

  void keyDown(const ActionID& id, const std::optional<Action>& action, bool showsPreview) override;
  void hidePreview() override;
  const std::optional<ActionID>& activePreviewActionID() const override { return active_; }

  // The window a shortcut would act on now, read without touching the executor's record: its shortcut
  // target rule, else its general target; null when neither finds one.
  static WindowRef currentShortcutTarget(const ActionExecutor& executor);

 private:
  std::unique_ptr<ShortcutPreviewPresenting> presenter_;
  TargetWindowProvider targetWindowProvider_;
  PlanCheck hasPlan_;
  std::optional<ActionID> active_;
};

}  // namespace quillmere
