// DockPreviewService: the panel of window cards above a hovered Dock icon, from hover to shown panel and
// back. It feeds the pure session (DockPreviewSession) with hover, pointer, deadline, termination and
// pinning inputs and carries out its effects; prefetches the listing during the show delay; lists the
// application's windows through the window catalogue, builds the cards and places the panel; loads
// thumbnails at the pixel size the cards show; runs the cards' click and window buttons; is the gesture
// engine's explicit-target provider, so a gesture on a card acts on its window (and lends that role to the
// window switcher while it is open); and holds the panel open during a gesture on the Dock icon itself.
//
// Late work is dropped by generation counters (listing, thumbnails, card actions, icon preparations):
// every task compares its generation after each await. Main thread, except the pointer tap's handler.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/backends/WindowWriteResult.h"
#include "core/services/HapticFeedback.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/dock/DockCardGesturePreview.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockHoverMonitor.h"
#include "kit/dock/DockPreviewModel.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/dock/DockPreviewSession.h"
#include "kit/dock/DockWindowCatalog.h"
#include "kit/dock/DockWindowThumbnailProvider.h"
#include "kit/gestures/ExplicitGestureTarget.h"
#include "kit/gestures/InputTap.h"
#include "kit/gestures/TapEventHandOff.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Subscription.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class GestureStateMachine;

// What the window switcher asks of the Dock previews while it is open: the explicit-target role.
class SwitcherExplicitTargetLending {
 public:
  virtual ~SwitcherExplicitTargetLending() = default;
  virtual void lendExplicitTargets() = 0;
  virtual void reclaimExplicitTargets() = 0;
};

class DockPreviewService final : public ExplicitGestureTargetProviding,
                                 public SwitcherExplicitTargetLending,
                                 public std::enable_shared_from_this<DockPreviewService> {
 public:
  // Everything the service reads of the rest of the program; live() gives the production values.
  struct Dependencies {
    DockHoverMonitor* hoverMonitor{nullptr};
    std::shared_ptr<DockWindowCatalog> catalog;
    std::shared_ptr<DockWindowThumbnailProvider> thumbnails;
    bool rendersWindows{true};
    std::shared_ptr<DockGestureFeedbackPresenting> gestureFeedback;
    // Runs an action on a window through the action dispatch service; true when it succeeded.
    std::function<platform::Task<bool>(ActionID, WindowRef)> applyAction;
    std::shared_ptr<DockPreviewGestureSessions> gestureSessions;
    // Whether the application still has a window (throws a WindowWriteResult when it cannot be read).
    std::function<platform::Task<bool>(pid_t)> hasWindows;
    // The Dock gestures' action sets: after these the window is out of view; these need a window.
    std::function<bool(const std::string&)> isWindowDismissingAction;
    std::function<bool(const std::string&)> isAppWindowAction;
    // The gesture engine's state machine, whose explicit-target provider the service becomes.
    std::function<GestureStateMachine*()> gestureStateMachine;
    std::function<std::optional<ActionID>(const ExplicitGesture&)> cardAction;
    DockCardGestureFeedback::Planner cardGesturePlanner;
    std::function<std::map<std::uint32_t, DockCardWindowPlace>(const std::vector<std::uint32_t>&)> cardPlaces;
    std::function<HapticFeedbackPerforming&()> hapticPerformer;
    std::function<bool()> isDockGesturesActive;
    std::function<double()> clock;
    std::function<std::vector<DockPreviewDisplay>()> displayProvider;
    std::function<bool()> isContentsEnabled;
    std::function<bool()> isScreenRecordingGranted;
    std::function<double()> showDelay;
    // Dock previews available and switched on in the library.
    std::function<bool()> isFeatureEnabled;
    // The global switch on and Accessibility trusted.
    std::function<bool()> isExecutionAllowed;
    std::function<bool()> isAccessibilityTrusted;
    std::function<platform::Task<void>(double)> closeRecheckWait;
    std::function<std::optional<platform::Rect>(DockOrientation, const platform::Rect&)> dockLabelFrame;
    std::function<bool()> reduceMotion;
    // The bundle identifier of a running application (its icon).
    std::function<std::optional<std::string>(pid_t)> bundleIdentifier;
    // Brings a window forward after a card gesture's action.
    std::function<platform::Task<WindowWriteResult>(WindowRef)> activateWindow;
    ProductAnalytics* productAnalytics{nullptr};
    platform::NotificationCenter* notifications{nullptr};
    platform::NotificationCenter* workspaceNotifications{nullptr};
    platform::MainLoop* loop{nullptr};
    pid_t ownPID{0};

    static Dependencies live(std::function<GestureStateMachine*()> gestureStateMachine,
                             std::function<GestureBindingTable()> gestureMappings,
                             std::function<bool()> previewsEnabledInLibrary, std::function<double()> libraryShowDelay,
                             std::function<bool()> dockGesturesEnabledInLibrary);
  };

  struct CardGesture {
    DockPreviewWindow card;
    pid_t pid{0};
    WindowRef window;
    std::int64_t feedbackSession{0};
    std::optional<ActionID> selectedAction;
  };

  static std::shared_ptr<DockPreviewService> make(Dependencies dependencies);
  ~DockPreviewService() override;
  DockPreviewService(const DockPreviewService&) = delete;
  DockPreviewService& operator=(const DockPreviewService&) = delete;

  void start();
  void stop();
  void refreshRunningState();
  void healthCheck();

  // Told the panel region while a panel is up (the Dock gesture service's tap inputs).
  std::function<void(std::optional<platform::Rect>)> explicitTargetRegionDidChange{[](std::optional<platform::Rect>) {}};

  // The hover monitor's observer.
  void hoverDidChange(const std::optional<DockAppTarget>& target);
  // The pointer moved (global top-left).
  void pointerDidMove(platform::Point point);
  // Escape while a panel is up.
  void handleEscape();
  // A mouse-down elsewhere: in another application (`inOwnWindow` false) or in one of this program's
  // windows other than the panel.
  void handleMouseDown(bool inOwnWindow, std::uint32_t windowNumber);

  // Workspace events.
  void appDidActivate(pid_t pid);
  void activeSpaceDidChange();
  void appDidTerminate(pid_t pid);

  // The Dock gesture service's hooks (a gesture on a Dock icon).
  platform::Task<std::optional<DockGestureBubbleAnchor>> prepareIconGesture(DockAppTarget target);
  void iconGestureDidEnd(bool applied, std::optional<ActionID> action);

  // The cards' actions.
  void handleCardAction(DockPreviewCardAction action, const DockPreviewWindow& window);

  // ExplicitGestureTargetProviding
  std::optional<ExplicitGestureTarget> explicitTarget(platform::Point point) override;
  std::vector<platform::Rect> explicitTargetRects() const override;
  std::optional<platform::Rect> explicitSurfaceFrame() const override;
  bool hasAssignedAction(const ExplicitGesture& gesture) const override;
  void explicitGestureSessionDidStart(const ExplicitGestureTarget& target) override;
  void explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>& gesture,
                                         const ExplicitGestureTarget& target) override;
  void commitExplicitGesture(const ExplicitGesture& gesture, const ExplicitGestureTarget& target) override;
  void explicitGestureSessionDidEnd(const ExplicitGestureTarget& target) override;

  // SwitcherExplicitTargetLending
  void lendExplicitTargets() override;
  void reclaimExplicitTargets() override;

  // The thumbnail requests for windows shown on a display (pure).
  static std::vector<DockWindowThumbnailProvider::Request> thumbnailRequests(const std::vector<DockPreviewWindow>& windows,
                                                                             const DockPreviewDisplay& display,
                                                                             DockOrientation orientation);
  // A card's rectangle and thumbnail area in the container (pure).
  static platform::Rect cardRect(std::size_t index, const platform::Rect& container, const DockPreviewGrid& grid);
  static platform::Rect thumbnailRect(const platform::Rect& card, const DockPreviewGrid& grid);

  // -- State, for the program's scripts and tests
  const DockPreviewSession& session() const { return session_; }
  const std::shared_ptr<DockPreviewModel>& model() const { return model_; }
  DockPreviewPanelController& panel();
  bool isStarted() const { return isStarted_; }
  bool isRunning() const { return isRunning_; }
  bool isLentToSwitcher() const { return isLentToSwitcher_; }
  bool isPinnedForDockGesture() const { return isPinnedForDockGesture_; }
  bool hasPointerMonitor() const { return pointerMonitor_ != nullptr; }
  bool hasEventMonitors() const { return !mouseDownMonitors_.empty(); }
  bool hasHealthTimer() const { return healthTimer_.isActive(); }
  const std::optional<DockAppTarget>& shownTarget() const { return shownTarget_; }
  const std::vector<DockPreviewWindow>& shownWindows() const { return shownWindows_; }
  const std::optional<CardGesture>& cardGesture() const { return cardGesture_; }
  DockWindowThumbnailProvider& thumbnails() { return *deps_.thumbnails; }
  bool isPanelVisible() { return panel().isVisible(); }

 private:
  struct Prefetch {
    pid_t pid{0};
    platform::TaskHandle task;
    std::shared_ptr<std::optional<DockWindowListingResult>> result;
    double readAt{0};
  };

  explicit DockPreviewService(Dependencies dependencies);

  void activate();
  void deactivate();
  void syncCardGestureActivity();
  void apply(const DockPreviewSession::Effects& effects, bool keepingActions);
  void hidePhase();
  // After a hide the user did not cause (another application active, a Space change): the hover re-read.
  void followPointerAfterHide();
  void hidePanelNow(bool keepingActions, bool fades = false);
  void hidePanel(bool fades, bool keepingActions);
  void stopListing(bool keepingThumbnails);
  void updatePrefetch();
  void cancelPrefetch();
  void updateDeadlineTimer();
  void updateExplicitTargetRegion();
  void updatePointerMonitor();
  void updateEventMonitors();
  bool wantsPointerMonitor() const;
  void setExplicitTargetProvider(bool installed);
  std::set<pid_t> pidsInUse(bool includeActionPID) const;
  std::optional<pid_t> newPID(const std::optional<DockAppTarget>& target) const;
  platform::Rect iconFrame(const DockAppTarget& target) const;
  platform::Point pointer() const;
  bool isPanelUp() const;
  std::optional<pid_t> phasePID() const;

  platform::Task<void> runPrefetch(std::weak_ptr<DockPreviewService> weak, pid_t pid, WindowControlBackend backend,
                                   DockAppTarget target, std::shared_ptr<std::optional<DockWindowListingResult>> out);
  platform::Task<void> runListing(std::weak_ptr<DockPreviewService> weak, std::optional<Prefetch> prefetch, pid_t pid,
                                  WindowControlBackend backend, std::uint64_t generation, DockAppTarget target);
  void show(const std::vector<DockPreviewWindow>& windows, const DockAppTarget& target, pid_t pid);
  std::map<std::uint32_t, DockCardWindowPlace> capturePlaces(const std::vector<DockPreviewWindow>& windows) const;
  void loadThumbnails(const std::vector<DockPreviewWindow>& windows, pid_t pid,
                      const std::vector<DockWindowThumbnailProvider::Request>& captures, bool contentsEnabled);
  void recordContentsUse(const std::string& outcome, const std::optional<std::string>& reason, std::uint64_t generation);
  void thumbnailLoadDidComplete(std::uint64_t generation, std::size_t requests, WindowControlBackend backend);

  void cancelCardActions();
  bool isCardActionCurrent(std::uint64_t generation, WindowControlBackend backend) const;
  platform::Task<void> runCardAction(std::weak_ptr<DockPreviewService> weak, DockPreviewCardAction action,
                                     DockPreviewWindow window, pid_t pid, std::uint64_t generation,
                                     WindowControlBackend backend);
  void finishCardAction(std::uint64_t generation);
  void reloadCards();
  void scheduleClosedCardCheck(const std::vector<DockPreviewWindow>& cards, std::optional<pid_t> pid);
  platform::Task<void> removeClosedCards(std::weak_ptr<DockPreviewService> weak, std::vector<DockPreviewWindow> cards,
                                         std::optional<pid_t> pid, std::uint64_t listingGeneration);
  platform::Task<bool> takeClosedCards(std::vector<DockPreviewWindow> cards, std::optional<pid_t> pid);

  std::shared_ptr<DockCardGestureFeedback> makeCardFeedback(const DockPreviewWindow& card, const WindowRef& window);
  std::optional<DockPreviewWindow> card(const WindowRef& window);
  void endCardFeedback(const CardGesture& gesture);
  void cancelCardGesture();
  void unpin();
  platform::Task<void> runCardGestureAction(std::weak_ptr<DockPreviewService> weak, CardGesture gesture, ActionID action,
                                            std::uint64_t generation, WindowControlBackend backend);
  void finishCardGesture(std::uint64_t generation, const CardGesture& gesture);

  Dependencies deps_;
  std::shared_ptr<DockPreviewModel> model_;
  std::shared_ptr<DockPreviewPanelController> panel_;
  bool areCardGesturesActive_{false};
  DockPreviewSession session_;
  std::optional<std::optional<platform::Rect>> reportedExplicitTargetRegion_;
  bool isStarted_{false};
  bool isRunning_{false};
  std::vector<platform::ObserverToken> observers_;
  std::vector<platform::ObserverToken> workspaceObservers_;
  std::optional<DockHoverMonitor::ObservationToken> hoverToken_;
  platform::TimerHandle healthTimer_;
  platform::TimerHandle deadlineTimer_;
  double scheduledDeadline_{0};
  std::unique_ptr<ListeningInputTap> pointerMonitor_;
  std::shared_ptr<TapEventHandOff<platform::Point>> pointerHandOff_;
  std::vector<platform::Subscription> mouseDownMonitors_;
  std::vector<platform::ObserverToken> globalMouseDownMonitors_;
  std::unique_ptr<RuntimeEscapeKeyMonitor> escapeMonitor_;
  std::optional<DockAppTarget> hoveredTarget_;
  std::optional<DockAppTarget> shownTarget_;
  std::vector<DockPreviewWindow> shownWindows_;
  std::optional<Prefetch> prefetch_;
  std::optional<double> hoverStartedAt_;
  std::optional<double> shownAt_;
  std::optional<platform::TaskHandle> thumbnailTask_;
  platform::TaskHandle listingTask_;
  std::uint64_t listingGeneration_{0};
  std::uint64_t actionGeneration_{0};
  std::optional<pid_t> actionPID_;
  std::optional<std::int64_t> pendingCardFeedbackSession_;
  std::uint64_t iconGestureGeneration_{0};
  bool isPreparingIconGesture_{false};
  std::shared_ptr<std::atomic<bool>> iconPreparationCancelled_;
  std::uint64_t thumbnailGeneration_{0};
  bool hasRecordedContentsUse_{false};
  std::optional<CardGesture> cardGesture_;
  bool isPinnedForDockGesture_{false};
  bool isEndingCardGesture_{false};
  platform::TaskHandle cardActionTask_;
  platform::TaskHandle closeCheckTask_;
  bool isLentToSwitcher_{false};
  bool isPointerInDockBand_{false};
};

}  // namespace quillmere
