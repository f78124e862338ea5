// DockHoverMonitor: which application icon of the Dock lies under the pointer, for the Dock gesture
// service (which copies every published DockHoverState into its tap decider) and the Dock preview service
// (which subscribes to changes of the hovered target). One shared instance; it watches the Dock only
// while a client holds it.
//
// It learns the icon by observing the Dock's icon list ("AXSelectedChildrenChanged": the Dock selects the
// icon under the pointer) or, when no observer could be set up, by position lookups the clients ask for.
// The Dock's selection lags the pointer and can stay stale after it leaves, so revalidate() re-checks the
// icon against the pointer, retrying every 0.12 s (at most 5 times an episode) while unsure. The health
// check rebuilds the observer when the Dock restarts or the window-control backend changes.
// Main thread; the retry timer runs on the main loop.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/backends/WindowControlBackend.h"
#include "kit/dock/DockGestureTapDecider.h"
#include "kit/dock/DockItemResolver.h"
#include "kit/windows/DockLayout.h"
#include "platform/ax/AXObserver.h"

namespace quillmere {

class DockHoverMonitor {
 public:
  struct ObservationToken {
    int id{0};
  };
  struct Environment {
    std::function<std::optional<pid_t>()> dockPIDProvider;
    std::function<std::optional<DockAppTarget>()> selectionReader;  // none in the shared instance
    std::function<double()> uptime;
    std::function<WindowControlBackend()> backend;
    // A one-shot timer; answers its cancel function.
    std::function<std::function<void()>(double delay, std::function<void()> action)> scheduleRetry;
    std::function<bool(platform::Point)> isInDockBand;
    std::function<DockOrientation()> orientation;
    std::function<bool(pid_t)> isApplicationRunning;
    std::function<platform::Point()> pointerLocation;
    static Environment live();
  };

  static constexpr double kRetryDelay = 0.12;
  static constexpr double kRevalidationInterval = 0.1;
  static constexpr int kMaximumRetries = 5;
  static constexpr double kIconMargin = 2;

  static DockHoverMonitor& shared();
  // Drops the shared instance (a scripted run ends; tests).
  static void resetShared();

  DockHoverMonitor(Environment environment, std::unique_ptr<DockItemSystemLookup> lookup);
  ~DockHoverMonitor();
  DockHoverMonitor(const DockHoverMonitor&) = delete;
  DockHoverMonitor& operator=(const DockHoverMonitor&) = delete;

  void acquire();
  void release();
  ObservationToken addObserver(std::function<void(const std::optional<DockAppTarget>&)> observer);
  void removeObserver(ObservationToken token);
  std::function<void(const DockHoverState&)> onStateChange;
  DockHoverState currentState() const;
  const std::optional<DockAppTarget>& hoveredTarget() const { return hoveredTarget_; }
  bool isObserving() const { return observer_.valid(); }
  int holdCount() const { return holdCount_; }

  void healthCheck();
  void lookUpHover(platform::Point at);
  void revalidate(platform::Point pointer);
  void rebuildObserver(bool keepsTarget);

  // Whether a point counts as on an icon: within the frame grown by 2 along the Dock, and across it too
  // unless the point is in the near-Dock band.
  bool pointerTest(const platform::Rect& iconFrame, platform::Point p) const;

 private:
  void publishState();
  void setHoveredTarget(std::optional<DockAppTarget> target);
  void acceptSelection(std::optional<DockAppTarget> target, std::optional<platform::Point> pointer);
  void readSelection(std::optional<platform::Point> pointer);
  bool isHoverStale(platform::Point pointer) const;
  void tearDownObserver();
  void clearTarget();
  void clearFallbackPoint();
  void endRetryEpisode();
  void revalidateNow(platform::Point pointer, double now);
  void scheduleRevalidationRetry();
  void retryRevalidation();

  Environment environment_;
  std::unique_ptr<DockItemSystemLookup> lookup_;
  std::optional<DockAppTarget> hoveredTarget_;
  int holdCount_{0};
  platform::AXObserver observer_;
  std::optional<AXUIElement> observedList_;
  std::optional<pid_t> dockPID_;
  std::map<int, std::function<void(const std::optional<DockAppTarget>&)>> observers_;
  int nextObserverID_{0};
  std::optional<platform::Point> fallbackLookupPoint_;
  std::optional<WindowControlBackend> observedBackend_;
  std::optional<double> lastRevalidation_;
  std::optional<DockAppTarget> lastTarget_;
  std::function<void()> cancelPendingRetry_;
  int revalidationRetries_{0};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
