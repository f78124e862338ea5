// DockGestureService: gestures on Dock icons, from the event tap to the action. It decides when Dock
// gestures are live (the feature, the library's switch, the user's global switch and Accessibility),
// owns the active tap whose callback is the DockGestureTapDecider, keeps the decider's inputs current,
// and keeps the tap healthy (a 5 s health check, a 1 s Accessibility probe).
//
// On the main thread it carries out the effect batches the decider posts: the bubble through the
// presenter, haptics, resolving a committed gesture to an action and running it through the executor,
// and telling the Dock preview service that a gesture ended. While a gesture runs it watches for Escape
// and for the session's deadline; while the executor waits for an application it watches for a click
// or another application coming forward, which end the wait.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dock/DockGestureExecutor.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockGestureTapDecider.h"
#include "kit/dock/DockHoverMonitor.h"
#include "kit/gestures/InputTap.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

class DockGestureService : public std::enable_shared_from_this<DockGestureService> {
 public:
  struct Environment {
    std::function<bool()> isFeatureAvailable;      // the dockGestures feature
    std::function<bool()> isUserEnabled;           // the user's global switch
    std::function<bool()> isAccessibilityTrusted;  // the availability controller's trust provider
    std::function<bool()> isAccessibilityGranted;  // the permission, without a prompt
    std::function<std::unique_ptr<InputTapLifecycle>(InputTapContext::Handler)> makeTap;
    std::function<std::shared_ptr<DockGestureExecutor>(std::shared_ptr<DockGestureFeedbackPresenting>)> makeExecutor;
    static Environment live();
  };

  static DockGestureService& shared();
  static bool hasShared();
  // Stops and drops the shared instance (a scripted run ends; tests).
  static void resetShared();

  static std::shared_ptr<DockGestureService> make(DockHoverMonitor& hoverMonitor,
                                                  std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                                                  Environment environment);
  ~DockGestureService();
  DockGestureService(const DockGestureService&) = delete;
  DockGestureService& operator=(const DockGestureService&) = delete;

  void start();
  void stop();
  void refresh();
  void updateTapInputs(const DockGestureTapInputs& inputs);
  // The preview service's region callback: the visible panel, or none.
  void setExplicitTargetRegion(std::optional<platform::Rect> region);
  void install();
  void tearDown();
  void healthCheck();
  void probeAccessibility();

  void handle(const DockGestureTapBatch& batch);
  void run(const DockGestureSelection& selection, const DockAppTarget& target, std::int64_t feedbackSession);
  void applicationDidActivate(std::optional<pid_t> pid, std::optional<std::string> bundleIdentifier);
  void updateCancellationMonitor();
  void updateSessionMonitors();
  void escapePressed();

  // Level index -> the gestures (all but force click) with an action there.
  static DockActiveGestures activeGestures(const GestureLevels& levels,
                                           const LibraryRuntimeSnapshot::GestureMappings& mappings);
  // The action of a gesture at a level under the current library snapshot.
  static std::optional<ActionID> resolvedAction(const DockGestureSelection& selection);

  std::function<platform::Task<std::optional<DockGestureBubbleAnchor>>(DockAppTarget)> previewAnchor;
  std::function<void(bool applied, std::optional<ActionID> action)> previewGestureEnded;

  DockGestureTapDecider& tapDecider() { return *tapDecider_; }
  const DockGestureTapInputs& tapInputs() const { return tapInputs_; }
  DockGestureExecutor& executor();
  DockGestureFeedbackPresenting& presenter() { return *presenter_; }
  bool isStarted() const { return isStarted_; }
  bool hasTap() const { return static_cast<bool>(tap_); }
  bool hasHealthTimer() const { return healthTimer_.isActive(); }
  bool hasEscapeMonitors() const { return !escapeMonitors_.empty(); }
  bool hasCancellationMonitor() const { return cancellationMonitor_.isActive(); }
  std::int64_t feedbackSession() const { return feedbackSession_; }
  // The outcome of the last finished run (quillmere-sim, tests).
  const std::optional<DockGestureOutcome>& lastOutcome() const { return lastOutcome_; }

 private:
  DockGestureService(DockHoverMonitor& hoverMonitor, std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                     Environment environment);
  void cancelWait();
  bool isLive() const;
  static platform::Task<void> runAction(std::weak_ptr<DockGestureService> weak,
                                        std::shared_ptr<DockGestureExecutor> executor,
                                        std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                                        std::optional<ActionID> action, DockAppTarget target, std::int64_t session,
                                        std::string gesture);

  DockHoverMonitor& hoverMonitor_;
  std::shared_ptr<DockGestureTapDecider> tapDecider_;
  std::shared_ptr<DockGestureFeedbackPresenting> presenter_;
  std::int64_t feedbackSession_{0};
  std::shared_ptr<DockGestureExecutor> executor_;
  std::unique_ptr<InputTapLifecycle> tap_;
  platform::ScopedTimer healthTimer_;
  platform::ScopedTimer accessibilityProbeTimer_;
  platform::ScopedTimer deadlineTimer_;
  std::vector<platform::ObserverToken> observers_;
  std::vector<platform::ObserverToken> workspaceObservers_;
  platform::ObserverToken cancellationMonitor_;
  std::vector<platform::ObserverToken> escapeMonitors_;
  bool isStarted_{false};
  DockGestureTapInputs tapInputs_;
  Environment environment_;
  std::optional<DockGestureOutcome> lastOutcome_;
  std::vector<platform::TaskHandle> runs_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
