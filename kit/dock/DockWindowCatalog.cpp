/*
 * Routes each listing, action and window lookup to one of two catalogues, chosen by the
 * window-control backend in force at the time of the call. Listings and actions can suspend, and
 * the backend may change meanwhile, so each remembers the backend it started with. A listing
 * compares it once the answer is in; an action carries the comparison in the guard it hands down.
 * Lookups run straight through without suspending, and pruning reaches both catalogues.
 */
#include "kit/dock/DockWindowCatalog.h"

#include "kit/dock/AXDockWindowCatalog.h"
#include "kit/dock/SystemEventsDockWindowCatalog.h"

namespace quillmere {

LiveDockWindowCatalog::LiveDockWindowCatalog()
    : LiveDockWindowCatalog(std::make_unique<AXDockWindowCatalog>(std::make_shared<LiveDockWindowAccess>()),
                            std::make_unique<SystemEventsDockWindowCatalog>()) {}

LiveDockWindowCatalog::LiveDockWindowCatalog(std::unique_ptr<AXDockWindowCatalog> accessibility,
                                             std::unique_ptr<SystemEventsDockWindowCatalog> systemEvents)
    : accessibility_(std::move(accessibility)), systemEvents_(std::move(systemEvents)) {}

// Defined here because the header only declares the two catalogue classes, and unique_ptr needs
// their full types to delete them.
LiveDockWindowCatalog::~LiveDockWindowCatalog() = default;

// Any backend other than systemEvents falls to the Accessibility catalogue.
DockWindowCatalog& LiveDockWindowCatalog::chosen(WindowControlBackend backend) {
  if (backend == WindowControlBackend::systemEvents) return *systemEvents_;
  return *accessibility_;
}

// The null function makes list() call the catalogue's overload without a continuation check.
platform::Task<DockWindowListingResult> LiveDockWindowCatalog::windows(pid_t pid) { return list(pid, nullptr); }

platform::Task<DockWindowListingResult> LiveDockWindowCatalog::windows(pid_t pid, ShouldContinue shouldContinue) {
  return list(pid, std::move(shouldContinue));
}

platform::Task<DockWindowListingResult> LiveDockWindowCatalog::list(pid_t pid, ShouldContinue shouldContinue) {
  // Read once, before the first suspension: the same value picks the catalogue and is compared
  // with the current backend afterwards.
  const WindowControlBackend backend = WindowControlBackend::current();
  DockWindowCatalog& catalog = chosen(backend);
  DockWindowListingResult result = platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
  // g++ 12 destroys by-value arguments twice when the call sits inside a co_await: call first, then await.
  platform::Task<DockWindowListingResult> listing = shouldContinue ? catalog.windows(pid, std::move(shouldContinue))
                                                                   : catalog.windows(pid);
  result = co_await std::move(listing);
  // An answer that belongs to the other backend, or to a caller that went away, is no answer.
  const bool cancelled = co_await platform::isCancelled();
  // Replaces errors as well as listings. If a listing starts under Accessibility and the backend
  // becomes systemEvents before it ends, its windows would later be looked up in a catalogue that
  // did not list them; superseded keeps them from the caller.
  if (cancelled || WindowControlBackend::current() != backend)
    co_return platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
  co_return result;
}

DockWindowCatalog::ShouldExecute LiveDockWindowCatalog::guardedShouldExecute(WindowControlBackend backend,
                                                                            ShouldExecute shouldExecute) {
  // The backend is captured by value, so the guard still knows the starting one whenever it is
  // called. It is compared first, and after a change the caller's guard is not run. An empty
  // caller's guard counts as consent; calling it would throw bad_function_call.
  return [backend, shouldExecute = std::move(shouldExecute)] {
    if (WindowControlBackend::current() != backend) return false;
    return !shouldExecute || shouldExecute();
  };
}

platform::Task<WindowWriteResult> LiveDockWindowCatalog::perform(std::optional<DockPreviewCardAction> action,
                                                                 DockPreviewWindow window, pid_t pid,
                                                                 ShouldExecute shouldExecute) {
  const WindowControlBackend backend = WindowControlBackend::current();
  ShouldExecute guarded = guardedShouldExecute(backend, std::move(shouldExecute));
  // The guard is handed down, not tested here, so the catalogue can ask it at the point of acting,
  // after its own suspensions.
  platform::Task<WindowWriteResult> performed = chosen(backend).perform(action, std::move(window), pid, std::move(guarded));
  co_return co_await std::move(performed);
}

WindowRef LiveDockWindowCatalog::window(const DockPreviewWindow& window, pid_t pid) {
  return chosen(WindowControlBackend::current()).window(window, pid);
}

WindowRef LiveDockWindowCatalog::window(const DockPreviewWindow& window, pid_t pid, ShouldExecute shouldExecute) {
  return chosen(WindowControlBackend::current()).window(window, pid, std::move(shouldExecute));
}

// The catalogue not in use may still hold entries from before a backend change, so pruning the
// current one alone would let those of ended applications stay.
void LiveDockWindowCatalog::prune(const std::set<pid_t>& keeping) {
  accessibility_->prune(keeping);
  systemEvents_->prune(keeping);
}

}  // namespace quillmere
