// ScreenRecordingGrantMonitor: watches for a Screen Recording grant from two sides, since a grant made in
// System Settings may stay invisible to the running process until it relaunches. Each round asks the
// in-process check and, while that says no, the probe (a fresh copy of the program); a yes from either
// ends the watch with onGranted. A yes from the probe alone means the grant waits for a relaunch.
//
//   monitor.start([&] { offerRelaunch(); });   // rounds `interval` apart (from the end of the last round)
//   monitor.stop();                             // onGranted is not called afterwards
//
// Main thread. The wait between rounds is a sleep on the main loop's clock; the probe itself runs off the
// main thread (ScreenRecordingHelperProcess::check).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/runloop/Clock.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class RelaunchGrantMonitoring {
 public:
  virtual ~RelaunchGrantMonitoring() = default;
  // Replaces any running watch; `onGranted` runs at most once per start, on the main loop.
  virtual void start(std::function<void()> onGranted) = 0;
  virtual void stop() = 0;
};

class ScreenRecordingGrantMonitor final : public RelaunchGrantMonitoring {
 public:
  using InProcessCheck = std::function<bool()>;
  using HelperCheck = std::function<platform::Task<std::optional<bool>>()>;

  // No in-process check: ScreenRecordingPermission::isGranted. No helper check: the running program's
  // probe (ScreenRecordingHelperProcess::current().check()).
  explicit ScreenRecordingGrantMonitor(platform::Duration interval, InProcessCheck inProcessCheck = {},
                                       HelperCheck helperCheck = {});
  ~ScreenRecordingGrantMonitor() override;
  ScreenRecordingGrantMonitor(const ScreenRecordingGrantMonitor&) = delete;
  ScreenRecordingGrantMonitor& operator=(const ScreenRecordingGrantMonitor&) = delete;

  void start(std::function<void()> onGranted) override;
  void stop() override;
  bool isPolling() const { return task_.valid(); }

 private:
  platform::Task<void> poll(std::weak_ptr<ScreenRecordingGrantMonitor*> weak, std::function<void()> onGranted);

  platform::Duration interval_;
  InProcessCheck inProcessCheck_;
  HelperCheck helperCheck_;
  // Cleared before onGranted runs, so that onGranted may start again.
  platform::TaskHandle task_;
  std::shared_ptr<ScreenRecordingGrantMonitor*> self_{std::make_shared<ScreenRecordingGrantMonitor*>(this)};
};

}  // namespace quillmere
