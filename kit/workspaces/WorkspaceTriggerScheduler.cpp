/*
 * Runs delayed actions as timers on the platform's main loop and hands back a token that cancels
 * the timer it owns.
 */
#include "kit/workspaces/WorkspaceTriggerScheduler.h"

#include <cmath>
#include <utility>

#include "platform/Platform.h"

namespace quillmere {

namespace {
// Owns the timer; the timer's action does not refer back to the token.
class Token final : public WorkspaceTriggerCancellable {
 public:
  explicit Token(platform::TimerHandle timer) : timer_(std::move(timer)) {}
  void cancel() override { timer_.cancel(); }

 private:
  platform::TimerHandle timer_;
};
}  // namespace

LiveWorkspaceTriggerScheduler::LiveWorkspaceTriggerScheduler() : loop_(*platform::Platform::current().mainLoop) {}

double LiveWorkspaceTriggerScheduler::uptime() const { return platform::toSeconds(loop_.clock().uptime()); }

std::shared_ptr<WorkspaceTriggerCancellable> LiveWorkspaceTriggerScheduler::schedule(double afterSeconds,
                                                                                     std::function<void()> action) {
  // NaN compares false with everything, so the test for a negative value would let it through and
  // it needs its own check. Both -2.5 and NaN become 0.0, while 0.25 stays as it is.
  const double delay = std::isnan(afterSeconds) || afterSeconds < 0 ? 0.0 : afterSeconds;
  return std::make_shared<Token>(loop_.after(platform::seconds(delay), std::move(action)));
}

}  // namespace quillmere
