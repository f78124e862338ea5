// DockWindowCatalog: the one road by which the Dock previews and the window switcher read an application's
// windows and act on them. LiveDockWindowCatalog holds one catalogue per window-control backend (the
// Accessibility one and the System Events one) and picks by the process-wide backend at every call.
//
//   LiveDockWindowCatalog catalog;
//   DockWindowListingResult listing = co_await catalog.windows(pid);
//   if (!listing && listing.error() == WindowWriteResult::superseded) co_return;   // no answer: keep the cards
//   WindowWriteResult r = co_await catalog.perform(DockPreviewCardAction::close, card, pid, [] { return true; });
//
// Results: a listing fails with superseded when the caller's task was cancelled, its `shouldContinue`
// answered false or the backend changed while it ran; accessibilityNotPermitted, failed and the helper's
// failures otherwise. `perform` answers superseded without acting when the task is cancelled, the guard
// says no, the backend changed, or (Accessibility) the window is not in the last listing.
//
// Main thread. Listings and actions suspend between their steps, so calls interleave; the one that
// finishes last replaces an application's caches. Every catalogue must outlive the calls it runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/backends/WindowControlBackend.h"
#include "core/backends/WindowWriteResult.h"
#include "kit/dock/DockPreviewCardAction.h"
#include "kit/dock/DockPreviewWindow.h"
#include "kit/windows/Window.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class DockWindowCatalog {
 public:
  // Awaited between reading steps; false ends the listing with superseded.
  using ShouldContinue = std::function<platform::Task<bool>()>;
  using ShouldExecute = std::function<bool()>;

  virtual ~DockWindowCatalog() = default;

  virtual platform::Task<DockWindowListingResult> windows(pid_t pid) = 0;
  virtual platform::Task<DockWindowListingResult> windows(pid_t pid, ShouldContinue shouldContinue) = 0;
  // `window` from the catalogue's last listing of `pid`; none brings the window back only.
  virtual platform::Task<WindowWriteResult> perform(std::optional<DockPreviewCardAction> action, DockPreviewWindow window,
                                                    pid_t pid, ShouldExecute shouldExecute) = 0;
  // The window object behind a listed window, or null.
  virtual WindowRef window(const DockPreviewWindow& window, pid_t pid) = 0;
  virtual WindowRef window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) = 0;
  // Drops what the catalogue keeps of every application not in `keeping`.
  virtual void prune(const std::set<pid_t>& keeping) = 0;
};

class AXDockWindowCatalog;
class SystemEventsDockWindowCatalog;

class LiveDockWindowCatalog final : public DockWindowCatalog {
 public:
  LiveDockWindowCatalog();
  // For tests: given catalogues.
  LiveDockWindowCatalog(std::unique_ptr<AXDockWindowCatalog> accessibility,
                        std::unique_ptr<SystemEventsDockWindowCatalog> systemEvents);
  ~LiveDockWindowCatalog() override;
  LiveDockWindowCatalog(const LiveDockWindowCatalog&) = delete;
  LiveDockWindowCatalog& operator=(const LiveDockWindowCatalog&) = delete;

  platform::Task<DockWindowListingResult> windows(pid_t pid) override;
  platform::Task<DockWindowListingResult> windows(pid_t pid, ShouldContinue shouldContinue) override;
  platform::Task<WindowWriteResult> perform(std::optional<DockPreviewCardAction> action, DockPreviewWindow window,
                                            pid_t pid, ShouldExecute shouldExecute) override;
  WindowRef window(const DockPreviewWindow& window, pid_t pid) override;
  WindowRef window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) override;
  // Both catalogues, the Accessibility one first, whatever the backend.
  void prune(const std::set<pid_t>& keeping) override;

  AXDockWindowCatalog& accessibility() { return *accessibility_; }
  SystemEventsDockWindowCatalog& systemEvents() { return *systemEvents_; }

  // The guard handed to the chosen catalogue: false once the backend differs from `backend`, else what
  // the caller's guard answers.
  static ShouldExecute guardedShouldExecute(WindowControlBackend backend, ShouldExecute shouldExecute);

 private:
  DockWindowCatalog& chosen(WindowControlBackend backend);
  platform::Task<DockWindowListingResult> list(pid_t pid, ShouldContinue shouldContinue);

  std::unique_ptr<AXDockWindowCatalog> accessibility_;
  std::unique_ptr<SystemEventsDockWindowCatalog> systemEvents_;
};

}  // namespace quillmere
