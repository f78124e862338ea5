// GestureActionExecutor: what a window gesture session shows and does. It previews the selected action
// (the target-frame preview with the cursor label, or the label alone while a layout is applied to the
// window live), commits through the apply handler (the dispatch service; it never writes a window
// itself; a layout that would leave the window where it is is not dispatched at all), links the window's
// neighbours once after a live gesture, and gathers every dispatch of one gesture into one usage record:
// one "action_executed" for the last dispatch, or "cancelled" for a gesture that previewed and never committed.
//
//   auto executor = GestureActionExecutor::make(deps);
//   executor->sessionStarted(window, TriggerSource::trackpadGesture);
//   executor->preview(action, window, source);
//   executor->commit(action, window, source);
//
// Main thread; dispatches are tasks on the main loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/services/TriggerVocabulary.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/execution/Action.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "kit/overlays/CursorPreviewOverlay.h"
#include "kit/overlays/PreviewController.h"
#include "kit/windows/TriggerExecutionSettings.h"
#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class GestureActionExecutor : public std::enable_shared_from_this<GestureActionExecutor> {
 public:
  // The window of a preview: its window-server id, else the object's identity.
  struct PreviewTargetIdentity {
    std::variant<std::uint32_t, const Window*> value;
    static PreviewTargetIdentity of(const Window& window);
    friend bool operator==(const PreviewTargetIdentity&, const PreviewTargetIdentity&) = default;
  };

  // The one usage record of a gesture.
  struct AnalyticsOperation {
    ProductAnalytics::ExecutionContext context;
    int sequence{0};
    std::optional<ActionResult> result;
    std::optional<bool> failureCancelled;  // the latest dispatch ended without a result: cancelled or failed
    platform::TaskHandle pendingTask;
    bool isFinished{false};
  };

  struct LiveApplyStart {
    PreviewTargetIdentity identity;
    WindowRef window;
    platform::Rect frame;
    platform::WallTime startedAt;  // a date: the history dates the linked resize with it
    TriggerSource source{TriggerSource::unknown};
  };

  using ApplyHandler = std::function<platform::Task<ActionResult>(ActionExecutionRequest)>;
  // Moves the neighbours of a window applied live: the window, its frame before the first live write and
  // when that write began; answers where the window and its neighbours ended, none when nothing was linked.
  using LiveApplyLinker = std::function<platform::Task<std::optional<LinkedResizeCoordinator::Outcome>>(
      WindowRef, platform::Rect, platform::WallTime)>;

  struct Dependencies {
    std::shared_ptr<PreviewControlling> previewController;
    std::function<TriggerExecutionSettings()> executionSettingsProvider;
    // The cursor label; none: no label (tests, hosts without one).
    std::function<std::shared_ptr<CursorPreviewOverlay>()> cursorPreviewWindowProvider;
    ApplyHandler actionApplyHandler;
    std::function<bool()> discreteCommitOnlyProvider;
    std::function<bool(const Window&)> isFullscreenProvider;
    std::function<bool()> linkedResizeActiveProvider;
    LiveApplyLinker liveApplyLinker;  // none: no final link
    std::function<std::optional<platform::Screen>(const WindowRef&)> screenProvider;
    std::function<platform::Rect(const Window&)> windowFrameProvider;
    std::function<platform::Point()> mouseLocationProvider;
    std::function<void(platform::Point)> warpCursor;
    std::function<void()> haptic;
    std::function<void(const WindowRef&)> activateWindow;
    std::function<double()> now;  // seconds of uptime
    std::function<platform::WallTime()> currentDate;
    std::function<void(const ActionResult&, TriggerSource)> resultPresenter;
    ProductAnalytics* productAnalytics{nullptr};
    platform::MainLoop* loop{nullptr};
    // Seconds a cleared preview stays before it closes; by default the current appearance's motion setting.
    std::function<double()> previewCloseDelay;

    void fillDefaults();
  };

  static std::shared_ptr<GestureActionExecutor> make(Dependencies dependencies);
  ~GestureActionExecutor();

  void sessionStarted(const WindowRef& window, TriggerSource source);
  void preview(const std::optional<Action>& layout, const WindowRef& window, TriggerSource source);
  void hotkeyTriggerChanged(bool isActive, bool centersPreview);
  void commit(const Action& layout, const WindowRef& window, TriggerSource source);
  void endSession(bool finishingLiveApply);

  // The manager copies the state machine's analytics context here before every intent.
  std::optional<ProductAnalytics::ExecutionContext> pendingExecutionContext;

  int rapidFireCount() const { return rapidFireCount_; }
  int resizeToken() const { return resizeToken_; }
  const std::optional<LiveApplyStart>& liveApplyStart() const { return liveApplyStart_; }
  bool hasPendingPreviewClose() const { return pendingClose_.isActive(); }

  static constexpr double rapidFireInterval = 0.5;

  // Whether two frames are the same to the eye: every edge and side within less than a point.
  static bool framesMatch(const platform::Rect& a, const platform::Rect& b);

  // The body of one dispatch (a task on the main loop).
  struct Dispatch {
    std::shared_ptr<AnalyticsOperation> operation;
    int number{0};
    ActionExecutionRequest request;
    ProductAnalytics::ExecutionContext context;
    TriggerSource source{TriggerSource::unknown};
    std::optional<int> token;  // live applies
    bool isCommit{false};
  };

 private:
  explicit GestureActionExecutor(Dependencies dependencies);

  void commitWindowControlAction(const WindowControlAction& action, const WindowRef& window, TriggerSource source);
  void commitDispatchAction(const Action& action, const WindowRef& window, TriggerSource source);
  void applyLive(const Action& layout, const WindowRef& window, TriggerSource source);
  void scheduleFinalLink(const WindowRef& window);
  void cancelFinalLink();
  platform::TaskHandle dispatch(const Action& action, const ActionID& id, const WindowRef& window, TriggerSource source,
                                std::optional<int> token, bool isCommit);
  std::shared_ptr<AnalyticsOperation> operationFor(const Action& action, TriggerSource source,
                                                   std::optional<ProductAnalytics::ExecutionContext> context);
  void finishAnalyticsOperation(bool cancelled);
  void schedulePreviewClose();
  void closeAndClear();
  void clearLastPreview();
  CursorPreviewOverlay* label();
  TriggerPresentationPolicy policy(TriggerSource source) const;

  Dependencies deps_;
  std::shared_ptr<CursorPreviewOverlay> cursorPreviewWindow_;
  int rapidFireCount_{0};
  std::optional<double> lastCommitTime_;
  int resizeToken_{0};
  bool isHotkeyCursorHidden_{false};
  std::optional<Action> lastProposedAction_;
  std::optional<std::uint32_t> lastPreviewScreenDisplayID_;
  std::optional<PreviewTargetIdentity> lastPreviewTargetIdentity_;
  bool shouldHideCursorDuringCurrentSession_{false};
  bool hasActivatedCursorHideInCurrentSession_{false};
  platform::ScopedTimer pendingClose_;
  std::optional<LiveApplyStart> liveApplyStart_;
  bool hasAppliedLiveDuringCurrentSession_{false};
  platform::TaskHandle lastResizeTask_;
  platform::TaskHandle finalLinkTask_;
  std::shared_ptr<AnalyticsOperation> analyticsOperation_;

  friend platform::Task<void> runGestureDispatch(std::weak_ptr<GestureActionExecutor> executor, Dispatch dispatch);
};

}  // namespace quillmere
