/*
 * Runs one polling coroutine that asks the in-process check, then the helper, then sleeps, until a
 * grant, a stop or the monitor's end. The coroutine reaches the monitor only through a weak cell
 * and looks it up again after a suspension, because the monitor may be destroyed meanwhile.
 */
#include "kit/permissions/ScreenRecordingGrantMonitor.h"

#include "core/services/ScreenRecordingPermission.h"
#include "kit/permissions/ScreenRecordingHelperProcess.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

ScreenRecordingGrantMonitor::ScreenRecordingGrantMonitor(platform::Duration interval, InProcessCheck inProcessCheck,
                                                         HelperCheck helperCheck)
    : interval_(interval),
      inProcessCheck_(inProcessCheck ? std::move(inProcessCheck)
                                     : InProcessCheck([] { return ScreenRecordingPermission::isGranted(); })),
      helperCheck_(helperCheck ? std::move(helperCheck)
                               : HelperCheck([] { return ScreenRecordingHelperProcess::current().check(); })) {}

ScreenRecordingGrantMonitor::~ScreenRecordingGrantMonitor() {
  *self_ = nullptr;
  task_.cancel();
}

void ScreenRecordingGrantMonitor::start(std::function<void()> onGranted) {
  task_.cancel();
  task_ = platform::spawn(*platform::Platform::current().mainLoop, poll(self_, std::move(onGranted)));
}

void ScreenRecordingGrantMonitor::stop() {
  task_.cancel();
  // isPolling turns false at once, though the coroutine itself ends only at its next cancellation
  // check.
  task_ = {};
}

platform::Task<void> ScreenRecordingGrantMonitor::poll(std::weak_ptr<ScreenRecordingGrantMonitor*> weak,
                                                       std::function<void()> onGranted) {
  while (true) {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    auto self = weak.lock();
    if (!self || !*self) co_return;
    ScreenRecordingGrantMonitor& monitor = **self;
    if (monitor.inProcessCheck_()) {
      monitor.task_ = {};
      if (onGranted) onGranted();
      co_return;
    }
    // Everything needed across the suspension is copied out, since the monitor may be gone by the
    // time the helper answers.
    auto check = monitor.helperCheck_;
    const platform::Duration interval = monitor.interval_;
    self.reset();
    auto probing = check();
    const std::optional<bool> answer = co_await std::move(probing);
    // A stop during the probe drops its answer, even a yes.
    const bool cancelledWhileProbing = co_await platform::isCancelled();
    if (cancelledWhileProbing) co_return;
    // No answer (nullopt) counts like a no: both fall through to the sleep and another round.
    if (answer == true) {
      self = weak.lock();
      if (!self || !*self) co_return;
      (*self)->task_ = {};
      if (onGranted) onGranted();
      co_return;
    }
    // A cancelled sleep returns early; the check at the top of the loop ends the watch then.
    co_await platform::sleep(interval, platform::OnCancel::Return);
  }
}

}  // namespace quillmere
