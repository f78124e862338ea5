// GestureManager: wires the gesture pipeline and starts and stops it with the program. The gesture event
// source's taps hand each event to the state machine; its intents go to the action executor, or to the
// explicit surface whose card the session runs on; the executor commits through the dispatch service and,
// after a gesture applied a layout live, links the window's neighbours through the linked-resize
// coordinator. Monitoring also decides whether the window-drag watcher keeps its taps. Pinch to close,
// when the composition root gives it, sees every magnify event first; a pinch it claims is withheld from
// the state machine until that pinch ends.
//
//   auto manager = GestureManager::make();
//   manager->startMonitoring();   // the deferred-triggers launch phase
//   manager->stopMonitoring();    // at termination
//
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "kit/gestures/GestureActionExecutor.h"
#include "kit/gestures/GestureEventSource.h"
#include "kit/gestures/GestureManaging.h"
#include "kit/gestures/PinchToCloseHandling.h"
#include "kit/gestures/GestureStateMachine.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

class WindowDragManager;

class GestureManager final : public GestureManaging, public std::enable_shared_from_this<GestureManager> {
 public:
  using PinchToCloseFactory = std::function<std::unique_ptr<PinchToCloseHandling>(const GestureConfiguration&)>;

  struct Parts {
    GestureStateMachine::Dependencies machine;
    // Fields left empty get the manager's bindings: the presentation settings of the library snapshot,
    // live application while the realtimeDrag feature is available, and the live linked resize below.
    GestureActionExecutor::Dependencies executor;
    // None: made on first start over the own-window test and the live environment.
    std::function<std::shared_ptr<GestureEventSource>()> makeEventSource;
    // Linked resizing is available and switched on; none: the linkedResize feature and the snapshot's
    // behaviour switch.
    std::function<bool()> linkedResizeActive;
    // Window drags may open the palette; none: the dragToPalette feature.
    std::function<bool()> dragToPaletteAvailable;
    // The window-drag watcher whose taps follow monitoring (the program's is the shared one); none: the
    // manager leaves window drags to whoever owns them (the simulator's drag commands run their own).
    std::shared_ptr<WindowDragManager> windowDragManager;
    // Where the live linked resize runs and records; none: the shared ones (both live for the process).
    LinkedResizeCoordinator* linkedResizeCoordinator{nullptr};
    WindowHistory* windowHistory{nullptr};
    // Pinch to close, made with the state machine's gesture configuration; none: every pinch goes to the
    // state machine.
    PinchToCloseFactory makePinchToClose;
    // Pinch to close may keep following its pinch; none: the pinchToClose feature, the library's switch
    // and execution enabled.
    std::function<bool()> pinchToCloseAllowed;
  };

  // The live parts: the dispatch service, the target-frame preview, the cursor label and the toasts,
  // with the window-drag watcher given (the composition root passes the shared one; none: no watcher) and
  // pinch to close when given.
  static std::shared_ptr<GestureManager> make(std::shared_ptr<WindowDragManager> windowDrags = nullptr,
                                              PinchToCloseFactory makePinchToClose = nullptr);
  static std::shared_ptr<GestureManager> make(Parts parts);
  ~GestureManager() override;

  // Starts (or restarts) the taps; a second start restarts them.
  void startMonitoring() override;
  void stopMonitoring() override;
  bool isMonitoring() const override { return monitoring_; }

  // One event as the event source delivers it.
  void handle(const platform::Event& event);
  void route(const GestureStateMachineIntent& intent);
  // Ends a session on an explicit surface (the surface is told); the taps, the executor and a window
  // session are left alone.
  void cancelActiveSession();
  // Re-checks the taps after the library, execution availability or features changed; when the taps had
  // to be reinstalled, every session in progress ends. Then the window-drag watcher re-checks its taps.
  // Only while monitoring. Called on "librarySnapshotDidChange" and "executionAvailabilityDidChange".
  void refreshAvailability();
  // The cursor label went away on its own: the session ends as if the gesture ended.
  void cursorPreviewDidDismiss();


  GestureStateMachine& stateMachine() { return *machine_; }
  PinchToCloseHandling* pinchToClose() const { return pinchToClose_.get(); }
  // The current magnify sequence belongs to pinch to close: its events no longer reach the state machine.
  bool pinchOwnsSequence() const { return pinchOwnsSequence_; }
  GestureActionExecutor& executor() { return *executor_; }
  const std::shared_ptr<GestureEventSource>& eventSource() const { return source_; }

 private:
  GestureManager(Parts parts, std::shared_ptr<std::weak_ptr<GestureManager>> self);
  void wire();
  void observeAvailability();
  void endEverySession();
  void endExplicitSession(const std::optional<ExplicitGestureTarget>& target);
  void handleMagnify(const platform::Event& event);

  std::unique_ptr<GestureStateMachine> machine_;
  std::shared_ptr<GestureActionExecutor> executor_;
  std::function<std::shared_ptr<GestureEventSource>()> makeEventSource_;
  std::function<bool()> linkedResizeActive_;
  std::function<bool()> dragToPaletteAvailable_;
  std::shared_ptr<WindowDragManager> windowDragManager_;
  LinkedResizeCoordinator* coordinator_;
  WindowHistory* history_;
  std::shared_ptr<GestureEventSource> source_;
  std::unique_ptr<PinchToCloseHandling> pinchToClose_;
  std::function<bool()> pinchToCloseAllowed_;
  bool pinchOwnsSequence_{false};
  bool monitoring_{false};
  std::vector<platform::ObserverToken> availabilityObservers_;
};

}  // namespace quillmere
