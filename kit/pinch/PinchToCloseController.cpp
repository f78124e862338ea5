#include "kit/pinch/PinchToCloseController.h"

#include <cmath>

#include "core/backends/WindowControlBackend.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/pinch/PinchCloseIndicator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/EventSystem.h"

namespace quillmere {

using platform::EventPhase;
using platform::Point;

namespace {

bool isClosing(const std::optional<GestureType>& type) {
  return type == GestureType::magnifyOut || type == GestureType::magnifyOutSecondStage;
}
bool isOpening(const std::optional<GestureType>& type) {
  return type == GestureType::magnifyIn || type == GestureType::magnifyInSecondStage;
}

platform::EventSystem* events() {
  return platform::Platform::installed() ? platform::Platform::current().events : nullptr;
}

}  // namespace

PinchToCloseController::Environment PinchToCloseController::Environment::live() {
  Environment e;
  e.isActive = [] {
    auto snapshot = LibraryRuntimeSnapshot::current();
    return FeatureGate::isAvailable(Feature::pinchToClose) && snapshot && snapshot->behavior.pinchToCloseEnabled;
  };
  e.isExecutionAvailable = [] {
    auto* ax = platform::Platform::installed() ? platform::Platform::current().accessibility : nullptr;
    return ExecutionAvailabilityController::shared().isUserEnabled() &&
           WindowControlBackend::current() == WindowControlBackend::accessibility && ax && ax->isProcessTrusted(false);
  };
  e.isPointerProtected = OwnWindowProtection::isOverOwnWindow;
  e.pointerLocation = [] {
    auto* ev = events();
    return ev ? ev->pointerLocation() : Point{std::nan(""), std::nan("")};
  };
  e.pressedMouseButtons = [] {
    auto* ev = events();
    return ev ? ev->pressedMouseButtons() : 0u;
  };
  return e;
}

PinchToCloseController::PinchToCloseController(AXPinchCloseTargetResolver resolver, Environment environment,
                                               const GestureConfiguration& configuration)
    : resolver_(std::move(resolver)), environment_(std::move(environment)), recognition_(configuration) {}

std::unique_ptr<PinchToCloseController> PinchToCloseController::makeLive(const GestureConfiguration& configuration) {
  Environment environment = Environment::live();
  // The closure owns the indicator; it lives as long as the controller.
  auto indicator = std::make_shared<PinchCloseIndicator>(PinchCursorHiding::live());
  environment.feedback = [indicator](std::optional<Point> point) { indicator->update(point); };
  return std::make_unique<PinchToCloseController>(AXPinchCloseTargetResolver(), std::move(environment), configuration);
}

PinchToCloseController::State PinchToCloseController::state() const {
  if (std::holds_alternative<Tracking>(sequence_)) return State::tracking;
  if (std::holds_alternative<Claimed>(sequence_)) return State::claimed;
  if (std::holds_alternative<Consumed>(sequence_)) return State::consumed;
  return State::idle;
}

std::optional<Point> PinchToCloseController::gate(const platform::Event& event) const {
  if (event.flags & blockingModifiers) return std::nullopt;
  if (!environment_.isActive || !environment_.isActive()) return std::nullopt;
  if (!environment_.isExecutionAvailable || !environment_.isExecutionAvailable()) return std::nullopt;
  if (!environment_.pressedMouseButtons || environment_.pressedMouseButtons() != 0) return std::nullopt;
  if (!environment_.pointerLocation) return std::nullopt;
  const Point location = environment_.pointerLocation();
  if (!std::isfinite(location.x) || !std::isfinite(location.y)) return std::nullopt;
  if (environment_.isPointerProtected && environment_.isPointerProtected(location)) return std::nullopt;
  return location;
}

void PinchToCloseController::endSequence() {
  hide();
  sequence_ = isHeld() ? Sequence{Consumed{}} : Sequence{Idle{}};
  clearMagnifyState();
}

void PinchToCloseController::reset() {
  hide();
  sequence_ = Idle{};
  clearMagnifyState();
}

bool PinchToCloseController::handleMagnify(const platform::Event& event, bool mayTrack) {
  if (event.type != platform::EventType::magnify) return false;
  const std::uint32_t phase = event.phase;
  if (phase & EventPhase::began) {
    reset();
    if (!mayTrack || !gate(event)) return false;
    sequence_ = Tracking{};
    recognition_.secondStage.lastTimestamp = eventSeconds(event);
    return false;  // the state machine sees the start of every pinch
  }
  if (std::holds_alternative<Idle>(sequence_)) return false;

  const bool ends = phase & EventPhase::ended;
  const bool answer = isHeld();
  auto finish = [&] {
    if (ends) reset();
  };
  if (phase & EventPhase::cancelled) {
    reset();
    return answer;
  }
  if (!(phase & (EventPhase::changed | EventPhase::ended))) return answer;
  if (std::holds_alternative<Consumed>(sequence_)) {
    finish();
    return answer;
  }
  const bool tracking = std::holds_alternative<Tracking>(sequence_);
  if (tracking && !mayTrack) {
    sequence_ = Idle{};
    hide();
    finish();
    return false;
  }
  const std::optional<Point> location = gate(event);
  if (!location || !std::isfinite(event.magnification)) {
    sequence_ = tracking ? Sequence{Idle{}} : Sequence{Consumed{}};
    hide();
    finish();
    return answer;
  }

  const std::optional<GestureType> type =
      recognition_.magnify(event.magnification, ends ? EventPhase::ended : EventPhase::changed, eventSeconds(event));
  const bool closePinch = isClosing(type) && recognition_.accumulativeMagnification < 0;

  if (tracking) {
    if (isOpening(type)) {
      sequence_ = Idle{};
      finish();
      return false;
    }
    if (ends) {
      reset();
      return false;
    }
    if (!closePinch) return false;
    const AXPinchCloseTargetResolver::Resolution r = resolver_.resolve(*location);
    switch (r.kind) {
      case AXPinchCloseTargetResolver::Resolution::Kind::blocked: sequence_ = Consumed{}; return true;
      case AXPinchCloseTargetResolver::Resolution::Kind::none: return false;
      case AXPinchCloseTargetResolver::Resolution::Kind::target:
        // A whole window is not ours to close: the gesture bindings get the pinch.
        if (r.target->container == r.target->window) {
          sequence_ = Idle{};
          return false;
        }
        sequence_ = Claimed{*r.target};
        if (environment_.feedback) environment_.feedback(*location);
        return true;
    }
    return false;
  }

  // Claimed.
  if (!closePinch) {
    sequence_ = Consumed{};
    hide();
    finish();
    return true;
  }
  if (ends) {
    const AXPinchCloseTargetResolver::Target target = std::get<Claimed>(sequence_).target;
    hide();
    resolver_.press(target);  // a press that fails closes nothing and says nothing
    reset();
    return true;
  }
  if (environment_.feedback) environment_.feedback(*location);
  return true;
}

}  // namespace quillmere
