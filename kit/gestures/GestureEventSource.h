// GestureEventSource: brings the user's input to the gesture engine. From the trigger settings and the
// permissions it decides which global taps are needed (the policy), installs them on a tap thread of its
// own (the hot-key blocker, which swallows gesture input while a gesture modifier combination is held,
// and the passive tap, which only watches), adds a local monitor for input to the program's own windows,
// and turns all three streams into two main-thread calls: onEvent with an event for recognition, and
// onProtectedInput when input lands on one of the program's own protected windows.
//
//   auto source = GestureEventSource::make(OwnWindowProtection::isOverOwnWindow, GestureTapDecider::Environment::live());
//   source->onEvent = [&](const Event& e) { stateMachine.handle(e); };
//   source->start();      // (re)installs for the current policy
//   source->refresh();    // after a settings or permission change
//   source->stop();
//
// Main thread, except the two tap handlers, which run on the tap thread and reach the source only
// through the main queue, with a weak reference and the install generation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/services/ExecutionAvailability.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/GestureTapDecider.h"
#include "kit/gestures/InputTap.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "platform/cg/Event.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

class ActionRegistry;

class GestureEventSource : public std::enable_shared_from_this<GestureEventSource> {
  struct Passkey {};

 public:
  struct GlobalInputMonitoringPolicy {
    bool shouldInstallGlobalMonitor{false};
    bool shouldInstallHotkeyBlocker{false};
    bool observesPointerMoves{false};
    bool withholdsHotkeyBlocker{false};
    bool observesOnlyMagnify{false};
    bool any() const {
      return shouldInstallGlobalMonitor || shouldInstallHotkeyBlocker || observesPointerMoves || withholdsHotkeyBlocker ||
             observesOnlyMagnify;
    }
    friend bool operator==(const GlobalInputMonitoringPolicy&, const GlobalInputMonitoringPolicy&) = default;
  };

  // Where the source reads availability, settings and the registry; empty fields take the process's.
  struct Dependencies {
    ExecutionAvailabilityController* availability{nullptr};
    std::function<std::shared_ptr<const LibraryRuntimeSnapshot>()> snapshot;
    std::function<const ActionRegistry*()> registry;
  };

  static constexpr platform::EventMask hotkeyBlockerMask = 0x4E4000E0;
  static constexpr platform::EventMask fullListenMask = 0x4684410FE;
  static constexpr platform::EventMask listenMaskWithoutPointerMoves = 0x46044001E;
  static constexpr platform::EventMask magnifyOnlyListenMask = 0x60000000;
  static constexpr platform::EventMask localMonitorMask = 0x4484410FE;

  static std::shared_ptr<GestureEventSource> make(std::function<bool(platform::Point)> isPointerProtectedProvider,
                                                  GestureTapDecider::Environment environment,
                                                  Dependencies dependencies);
  static std::shared_ptr<GestureEventSource> make(std::function<bool(platform::Point)> isPointerProtectedProvider,
                                                  GestureTapDecider::Environment environment);
  GestureEventSource(Passkey, std::function<bool(platform::Point)> isPointerProtectedProvider,
                     GestureTapDecider::Environment environment, Dependencies dependencies);
  ~GestureEventSource();
  GestureEventSource(const GestureEventSource&) = delete;
  GestureEventSource& operator=(const GestureEventSource&) = delete;

  void start();
  void stop();
  // When started: refreshes the decider's inputs and restarts when the policy changed or a tap that
  // should run is not enabled (so a tap that could not be made is tried again). True when it restarted.
  bool refresh();
  GlobalInputMonitoringPolicy currentPolicy() const;
  static platform::EventMask listenMask(bool observesPointerMoves, bool observesOnlyMagnify);
  void refreshTapInputs();
  // Passes an event on: true/false say whether the pointer is protected, none means ask.
  void handle(const platform::Event& event, std::optional<bool> pointerProtected);

  // -- The manager's hooks
  std::function<void(const platform::Event&)> onEvent;
  std::function<void()> onProtectedInput;
  std::function<bool()> gestureSessionTrackingProvider;
  std::function<std::vector<platform::Rect>()> explicitTargetRectsProvider;
  std::function<bool()> explicitMiddleClickAssignedProvider;
  std::function<std::uint64_t()> explicitHeldModifiersProvider;
  std::function<bool()> explicitTargetsExclusiveProvider;
  std::function<bool(platform::Point)> isPointerProtectedProvider;

  // -- State (tests, the manager)
  GestureTapDecider& tapDecider() { return *tapDecider_; }
  const ListeningInputTap* globalMonitor() const { return globalMonitor_.get(); }
  const FilteringInputTap* hotkeyEventBlocker() const { return hotkeyEventBlocker_.get(); }
  const std::shared_ptr<EventTapThread>& tapThread() const { return tapThread_; }
  bool isStarted() const { return localMonitorInstalled_; }
  std::uint64_t installGeneration() const { return installGeneration_; }
  const GlobalInputMonitoringPolicy& installedPolicy() const { return installedPolicy_; }

 private:
  struct EventSignature {
    platform::EventType type{platform::EventType::null};
    std::uint32_t phase{0};
    std::uint64_t timestamp{0};
    std::int64_t stage{0};
    friend bool operator==(const EventSignature&, const EventSignature&) = default;
  };
  struct Delivery {
    enum class Kind { decided, observed, protectedInput };
    Kind kind{Kind::observed};
    GestureTapDecision decision;
    std::optional<platform::Event> event;
  };
  struct Target {
    std::weak_ptr<GestureEventSource> source;
    std::uint64_t generation{0};
  };

  static void post(const Target& target, Delivery delivery);
  void dispatch(Delivery delivery);
  void handleLocal(const platform::Event& event);
  std::optional<bool> localButtonRule(const platform::Event& event, std::optional<bool> windowVerdict);
  bool tapsLive(const GlobalInputMonitoringPolicy& policy) const;
  std::shared_ptr<const LibraryRuntimeSnapshot> snapshot() const;
  ExecutionAvailabilityController& availability() const;
  void protectedInput();

  Dependencies dependencies_;
  std::shared_ptr<GestureTapDecider> tapDecider_;
  std::unique_ptr<ListeningInputTap> globalMonitor_;
  std::unique_ptr<FilteringInputTap> hotkeyEventBlocker_;
  std::shared_ptr<EventTapThread> tapThread_;
  platform::ObserverToken localMonitor_;
  bool localMonitorInstalled_{false};
  std::uint64_t installGeneration_{0};
  std::optional<EventSignature> lastHandledEventSignature_;
  GlobalInputMonitoringPolicy installedPolicy_;
};

}  // namespace quillmere
