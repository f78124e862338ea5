/*
 * Each helper keeps one cancellable token in pending_, which is emptied before a callback runs, so
 * the callback can start a new round itself.
 */
#include "kit/workspaces/WorkspaceTriggerDebouncer.h"

#include <utility>

namespace quillmere {

void WorkspaceTriggerDebouncer::schedule(std::function<void()> action) {
  cancel();
  std::weak_ptr<bool> alive = alive_;
  pending_ = scheduler_.schedule(interval_, [this, alive, action = std::move(action)] {
    // The weak flag guards only the member access; the action runs regardless and has to check its
    // own owner.
    if (!alive.expired()) pending_.reset();
    action();
  });
}

void WorkspaceTriggerDebouncer::cancel() {
  if (auto pending = std::exchange(pending_, nullptr)) pending->cancel();
}

void WorkspaceTopologyStabilityWaiter::wait(double deadline, Completion completion) {
  cancel();
  scheduleCheck(signature_(), deadline, std::move(completion));
}

void WorkspaceTopologyStabilityWaiter::cancel() {
  if (auto pending = std::exchange(pending_, nullptr)) pending->cancel();
}

void WorkspaceTopologyStabilityWaiter::scheduleCheck(WorkspaceDisplaySignature reference, double deadline,
                                                     Completion completion) {
  std::weak_ptr<bool> alive = alive_;
  pending_ = scheduler_.schedule(kCheckInterval, [this, alive, reference = std::move(reference), deadline,
                                                  completion = std::move(completion)] {
    if (alive.expired()) return;
    // The check may be replaced from inside the completion; keep what it needs before dropping the token.
    auto keep = std::exchange(pending_, nullptr);
    WorkspaceDisplaySignature current = signature_();
    // Equality is tested before the deadline, so displays that settle at the last check still
    // count as stable. Each differing reading becomes the next reference: A, B, B reports true at
    // the third reading, two seconds after the start.
    if (current == reference) {
      completion(true);
    } else if (deadline <= scheduler_.uptime()) {
      completion(false);
    } else {
      scheduleCheck(std::move(current), deadline, completion);
    }
  });
}

}  // namespace quillmere
