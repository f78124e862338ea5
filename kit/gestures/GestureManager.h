// GestureManager: wires the gesture pipeline and starts and stops it with the program. The gesture event
// source's taps hand each event to the state machine; its intents go to the action executor, or to the
// explicit surface whose card the session runs on; the executor commits through the dispatch service.
//
//   auto manager = GestureManager::make();
//   manager->startMonitoring();   // the deferred-triggers launch phase
//   manager->stopMonitoring();    // at termination
//
// Main thread.
#pragma once

#include <memory>
#include <vector>

#include "kit/app/AppDependencyContainer.h"
#include "kit/gestures/GestureActionExecutor.h"
#include "kit/gestures/GestureEventSource.h"
#include "kit/gestures/GestureStateMachine.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

class GestureManager final : public GestureManaging, public std::enable_shared_from_this<GestureManager> {
 public:
  struct Parts {
    GestureStateMachine::Dependencies machine;
    GestureActionExecutor::Dependencies executor;
    // None: made on start over the own-window test and the live environment.
    std::function<std::shared_ptr<GestureEventSource>()> makeEventSource;
  };

  // The live parts; the apply handler is the dispatch service.
  static std::shared_ptr<GestureManager> make();
  static std::shared_ptr<GestureManager> make(Parts parts);

  void startMonitoring() override;
  void stopMonitoring() override;
  bool isMonitoring() const override { return monitoring_; }

  // One event as the event source delivers it.
  void handle(const platform::Event& event);
  void route(const GestureStateMachineIntent& intent);
  // Ends the session in progress; an explicit surface is told.
  void cancelActiveSession();
  // Re-checks the taps after the library, execution availability or features changed; when the taps had
  // to be restarted, every session in progress is ended. Only while monitoring. The manager calls it on
  // "librarySnapshotDidChange" and "executionAvailabilityDidChange".
  void refreshAvailability();

  GestureStateMachine& stateMachine() { return *machine_; }
  GestureActionExecutor& executor() { return *executor_; }

 private:
  explicit GestureManager(Parts parts);
  void observeAvailability();

  std::unique_ptr<GestureStateMachine> machine_;
  std::shared_ptr<GestureActionExecutor> executor_;
  std::function<std::shared_ptr<GestureEventSource>()> makeEventSource_;
  std::shared_ptr<GestureEventSource> source_;
  bool monitoring_{false};
  std::vector<platform::ObserverToken> availabilityObservers_;
};

}  // namespace quillmere
