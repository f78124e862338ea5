// WorkspaceMovedScanReset: what the keeper of a workspace window needs of its detail pane's moved-windows
// scan. The scan's answers (and the notices that ask it to run again) change the pane of themselves,
// though no user touched it: the marks they make are counted here, for the keeper to tell them from any
// other; while the window is kept they change nothing. And a reset puts the scan back where a new
// window's starts (nothing moved, open not known) as the window is kept, and a restart runs its refresh
// again as it comes back, so that a window brought back shows what a new one would. One per window,
// handed down in the environment. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/runloop/Observable.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {

class WorkspaceMovedScanReset {
 public:
  // Applies a change the scan makes to the pane of itself (its answer, a notice asking for another scan)
  // and runs at once the update it asks for in `host`, so that every mark the change and that update
  // make is known to be the scan's. Dropped while the window is kept: its show starts the scan again.
  void scanChange(platform::ui::ViewHost* host, const std::weak_ptr<bool>& hostAlive, const std::function<void()>& change) {
    if (kept_) return;
    if (!host || hostAlive.expired()) return change();
    const uint64_t before = host->marks();
    change();
    host->updateIfNeeded();
    scanMarks_ += host->marks() - before;
  }
  // How many of the host's marks the scan's changes made.
  uint64_t scanMarks() const { return scanMarks_; }

  // While its window is kept out of sight the scan changes nothing.
  void setKept(bool kept) { kept_ = kept; }

  // The pane's reset, given at each of its evaluations (the latest pane of the window wins).
  void setReset(std::function<void()> reset) { reset_ = std::move(reset); }
  // Puts the pane's scan state back as a new window starts it (nothing moved, open not known); false when
  // no pane gave a reset. The refresh itself waits for restart().
  bool reset() const {
    if (!reset_) return false;
    reset_();
    return true;
  }
  // Starts the pane's refresh again, as a new window's starts: only the task that runs it is made anew.
  void restart() { starts_.set(starts_.peek() + 1); }
  // Read by the view that runs the refresh (tracked): it starts the refresh again when this changes.
  uint64_t starts() const { return starts_.get(); }

 private:
  uint64_t scanMarks_{0};
  bool kept_{false};
  std::function<void()> reset_;
  platform::Observable<uint64_t> starts_{0};
};

inline const platform::ui::EnvironmentKey<std::shared_ptr<WorkspaceMovedScanReset>> workspaceMovedScanReset{
    "workspaceMovedScanReset", std::shared_ptr<WorkspaceMovedScanReset>()};

}  // namespace quillmere
