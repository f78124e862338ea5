// SettingsWindowTracker: follows the System Settings window while the guided grant flow shows its guide
// panel beside it. It reports the window's frame (AppKit coordinates) whenever it changes and reports once
// that System Settings is gone for good. Two sources: the window server's on-screen list (no permission
// needed) and, once the program is trusted, Accessibility observers on System Settings, which poll at once
// on every move, resize and main- or focused-window change.
//
//   tracker.frameDidChange = [&](Rect frame) { place(frame); };
//   tracker.trackingDidFinish = [&] { endFlow(); };
//   tracker.start();      // polls at once, then every 1/30 s (every 0.5 s once a window observer exists)
//
// Polls run on repeating timers of the main loop (its uptime clock). Before System Settings was ever seen
// the tracker waits 300 missed polls, afterwards 10, then stops and calls trackingDidFinish. Main thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXElement.h"
#include "platform/ax/AXObserver.h"
#include "platform/cg/WindowList.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

class SettingsWindowTracker;

// The target of every Accessibility callback of one tracker; the observer never keeps the tracker alive.
class AXCallbackRelay {
 public:
  explicit AXCallbackRelay(SettingsWindowTracker* tracker) : tracker_(tracker) {}
  SettingsWindowTracker* tracker() const { return tracker_; }
  void detach() { tracker_ = nullptr; }

 private:
  SettingsWindowTracker* tracker_;
};

// Notifications registered on one element; it exists only while at least one is registered, and its
// destruction unregisters them all.
class AXSubscription {
 public:
  // None when no observer can be made or no notification could be registered ("already registered" counts).
  static std::unique_ptr<AXSubscription> make(pid_t pid, const platform::AXElement& element,
                                              const std::vector<std::string>& notifications,
                                              std::shared_ptr<AXCallbackRelay> relay);
  ~AXSubscription();
  AXSubscription(const AXSubscription&) = delete;
  AXSubscription& operator=(const AXSubscription&) = delete;

  pid_t pid() const { return pid_; }
  const platform::AXElement& element() const { return element_; }
  const std::vector<std::string>& notifications() const { return notifications_; }

 private:
  AXSubscription() = default;
  pid_t pid_{0};
  platform::AXElement element_;
  platform::AXObserver observer_;
  std::vector<std::string> notifications_;
  std::shared_ptr<AXCallbackRelay> relay_;
};

class SettingsWindowTracker {
 public:
  using Rect = platform::Rect;

  static constexpr const char* settingsBundleIdentifier = "com.apple.systempreferences";
  static constexpr double fastPollInterval = 1.0 / 30.0;
  static constexpr double observedPollInterval = 0.5;
  static constexpr int maximumMissedPolls = 10;
  static constexpr int maximumMissedPollsBeforeFirstSighting = 300;
  static constexpr double minimumWindowWidth = 360;
  static constexpr double minimumWindowHeight = 240;

  // A screen in both coordinate spaces: AppKit's (y up) and the window server's (y down).
  struct Display {
    Rect appKitFrame;
    Rect windowServerBounds;
    friend bool operator==(const Display&, const Display&) = default;
  };

  struct Environment {
    std::function<std::optional<pid_t>()> settingsProcess;
    std::function<std::optional<Rect>(pid_t)> windowServerFrame;
    std::function<bool()> isAccessibilityTrusted;
    // The installed platform's running applications, window list and Accessibility trust.
    static Environment live();
  };

  explicit SettingsWindowTracker(Environment environment = Environment::live());
  ~SettingsWindowTracker();
  SettingsWindowTracker(const SettingsWindowTracker&) = delete;
  SettingsWindowTracker& operator=(const SettingsWindowTracker&) = delete;

  // stop(), then tracking at 1/30 s with one poll at once.
  void start();
  // Not tracking; timer and subscriptions dropped, frame forgotten, counters zero.
  void stop();
  void poll();

  std::function<void(Rect)> frameDidChange;
  std::function<void()> trackingDidFinish;

  const std::optional<Rect>& lastKnownFrame() const { return lastKnownFrame_; }
  bool isTracking() const { return isTracking_; }
  std::optional<double> timerInterval() const { return timerInterval_; }
  bool hasWindowSubscription() const { return windowSubscription_ != nullptr; }

  // ---- Geometry, exposed for the flow and tests
  // The screens as AppKit lists them, each with its window-server bounds.
  static std::vector<Display> currentDisplays();
  // Window-server rectangle to AppKit through the display holding most of it; 2 points lower than the
  // exact flip. Unchanged when it lies on no display.
  static Rect appKitFrame(const Rect& topLeft, const std::vector<Display>& displays);
  // The largest qualifying window of `pid` (layer 0, visible, at least 360 x 240), converted.
  static std::optional<Rect> windowServerFrame(const std::vector<platform::WindowDict>& windows, pid_t pid,
                                               const std::vector<Display>& displays);
  static std::optional<Rect> candidateFrame(const platform::WindowDict& window, pid_t pid,
                                            const std::vector<Display>& displays);

 private:
  void schedule(double interval);
  void recordMissedPoll();
  std::optional<Rect> refreshAccessibility(pid_t pid);
  void report(const std::optional<Rect>& frame);

  std::optional<Rect> lastKnownFrame_;
  Environment environment_;
  bool isTracking_{false};
  bool hasSeenTarget_{false};
  int missedPolls_{0};
  platform::ScopedTimer timer_;
  std::optional<double> timerInterval_;
  std::unique_ptr<AXSubscription> applicationSubscription_;
  std::unique_ptr<AXSubscription> windowSubscription_;
  std::shared_ptr<AXCallbackRelay> relay_;
  std::shared_ptr<SettingsWindowTracker*> self_{std::make_shared<SettingsWindowTracker*>(this)};
};

}  // namespace quillmere
