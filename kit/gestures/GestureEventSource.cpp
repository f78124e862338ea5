/*
 * Turns trigger settings and permissions into a policy, installs the input taps it calls for, and
 * brings their events to the main thread. The tap handlers consult the shared decider on the tap
 * thread, then post a delivery stamped with the install generation. Posted deliveries go through
 * dispatch and local events through handleLocal; both can end in handle, which drops protected and
 * repeated events before calling onEvent. Each dispatch, like start and an active refresh, hands
 * the decider fresh inputs. start begins with stop, which raises the generation, so deliveries
 * left over from an earlier install are discarded.
 */
#include "kit/gestures/GestureEventSource.h"

#include <algorithm>

#include "core/services/AppEnvironment.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/gestures/TapEventHandOff.h"
#include "kit/windows/DockLayout.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

using platform::Event;
using platform::EventType;
using platform::Platform;
using platform::Point;

namespace {

// Passive events that go on to recognition: scroll, magnify, rotate, pressure, moves, drags, modifiers.
constexpr platform::EventMask kForwardedPassiveEvents =
    platform::eventMask({EventType::scrollWheel, EventType::magnify, EventType::rotate, EventType::pressure,
                         EventType::mouseMoved, EventType::leftMouseDragged, EventType::rightMouseDragged,
                         EventType::otherMouseDragged, EventType::flagsChanged});

// Types whose phase takes part in the duplicate check. For other types the signature holds 0, so
// their phase cannot make two copies look different.
bool hasPhaseInSignature(EventType t) {
  return t == EventType::scrollWheel || t == EventType::magnify || t == EventType::rotate;
}

bool updatesArmingWithHeldModifiers(EventType t) {
  return t == EventType::mouseMoved || t == EventType::leftMouseDragged || t == EventType::rightMouseDragged ||
         t == EventType::otherMouseDragged || t == EventType::scrollWheel;
}

std::string tapThreadName() {
  std::string identifier;
  if (Platform::installed() && Platform::current().bundle) identifier = Platform::current().bundle->identifier();
  if (identifier.empty()) identifier = "Quillmere";
  return identifier + ".gesture-taps";
}

const char* text(bool b) { return b ? "true" : "false"; }

// The own window an event is aimed at, when it is one of the program's windows.
std::optional<platform::OwnWindow> ownWindow(const Event& event) {
  // None covers three cases: the event names no window, the platform is not set up, or the number
  // is not among the program's current windows.
  if (!event.ownWindowNumber || !Platform::installed() || !Platform::current().ownApplication) return std::nullopt;
  for (const auto& w : Platform::current().ownApplication->windows())
    if (w.number == *event.ownWindowNumber) return w;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<GestureEventSource> GestureEventSource::make(std::function<bool(Point)> isPointerProtectedProvider,
                                                             GestureTapDecider::Environment environment,
                                                             Dependencies dependencies) {
  // Has to be a shared_ptr: start takes weak_from_this for the handlers, and without a shared
  // owner that reference would be empty and each delivery would be dropped.
  return std::make_shared<GestureEventSource>(Passkey{}, std::move(isPointerProtectedProvider), std::move(environment),
                                              std::move(dependencies));
}

std::shared_ptr<GestureEventSource> GestureEventSource::make(std::function<bool(Point)> isPointerProtectedProvider,
                                                             GestureTapDecider::Environment environment) {
  return make(std::move(isPointerProtectedProvider), std::move(environment), Dependencies{});
}

GestureEventSource::GestureEventSource(Passkey, std::function<bool(Point)> pointerProtected,
                                       GestureTapDecider::Environment environment, Dependencies dependencies)
    : isPointerProtectedProvider(std::move(pointerProtected)), dependencies_(std::move(dependencies)) {
  // Copied before the move, so the decider gets its own provider and dependencies_ keeps one for
  // snapshot().
  auto snapshotProvider = dependencies_.snapshot;
  tapDecider_ = std::make_shared<GestureTapDecider>(std::move(environment), std::move(snapshotProvider));
}

GestureEventSource::~GestureEventSource() {
  // Taps before their thread; no log lines of a stop that never started.
  hotkeyEventBlocker_.reset();
  globalMonitor_.reset();
  if (tapThread_) tapThread_->stop();
}

std::shared_ptr<const LibraryRuntimeSnapshot> GestureEventSource::snapshot() const {
  auto s = dependencies_.snapshot ? dependencies_.snapshot() : LibraryRuntimeSnapshot::current();
  // Falls back to the static empty snapshot with a deleter that does nothing, because the pointer
  // does not own it. Callers can therefore dereference the result without a null check.
  if (!s) s = std::shared_ptr<const LibraryRuntimeSnapshot>(&LibraryRuntimeSnapshot::empty(), [](const auto*) {});
  return s;
}

ExecutionAvailabilityController& GestureEventSource::availability() const {
  return dependencies_.availability ? *dependencies_.availability : ExecutionAvailabilityController::shared();
}

// Magnify-only wins over pointer moves, though currentPolicy sets at most one of the two.
platform::EventMask GestureEventSource::listenMask(bool observesPointerMoves, bool observesOnlyMagnify) {
  if (observesOnlyMagnify) return magnifyOnlyListenMask;
  return observesPointerMoves ? fullListenMask : listenMaskWithoutPointerMoves;
}

// Computed from current settings and permissions without touching the installed taps, so refresh
// can compare it with installedPolicy_. An app that is switched off, or may not listen, gets the
// default policy, which asks for nothing.
GestureEventSource::GlobalInputMonitoringPolicy GestureEventSource::currentPolicy() const {
  GlobalInputMonitoringPolicy p;
  auto& controller = availability();
  const EventTapAccess access = controller.currentEventTapAccess();
  if (!controller.isUserEnabled() || !access.canListen) return p;
  const auto s = snapshot();
  const auto& trigger = s->triggerSettings;
  const bool pinchUsable = s->behavior.pinchToCloseEnabled && FeatureGate::isAvailable(Feature::pinchToClose);
  p.shouldInstallGlobalMonitor = trigger.triggerTrackpadGestureEnabled || trigger.triggerHotkeyEnabled || pinchUsable;
  // The hot-key trigger settles the policy by itself. With listening allowed but interception not,
  // the result is the passive tap with pointer moves, no blocker, and withholdsHotkeyBlocker set
  // so that start logs it.
  if (trigger.triggerHotkeyEnabled) {
    p.observesPointerMoves = true;
    p.shouldInstallHotkeyBlocker = access.canIntercept;
    p.withholdsHotkeyBlocker = !access.canIntercept;
    return p;
  }
  const auto& levels = s->gestureLevels.levels;
  // Looks for an aux from the second level on; one on the first level does not count. The min
  // keeps the start iterator within an empty list.
  if (std::any_of(levels.begin() + std::min<std::size_t>(1, levels.size()), levels.end(),
                  [](const GestureLevelConfig& l) { return l.aux.has_value(); })) {
    p.observesPointerMoves = true;
    return p;
  }
  // Reached with the hot key off and no aux found. A usable pinch with the trackpad trigger off
  // gives true, which narrows the listen mask and makes handle drop other types; with the trackpad
  // trigger on it gives false.
  p.observesOnlyMagnify = pinchUsable && !trigger.triggerTrackpadGestureEnabled;
  return p;
}

// Builds a complete set of inputs on the main thread and hands it over in one call, so the tap
// thread need not call the manager's hooks. A hook that is not set counts as false, zero or no
// rectangles.
void GestureEventSource::refreshTapInputs() {
  GestureTapInputs inputs;
  auto& controller = availability();
  inputs.isExecutionAvailable = controller.isExecutionEnabled();
  inputs.isMonitoringAvailable = controller.isUserEnabled();
  const auto s = snapshot();
  const ActionRegistry* registry = dependencies_.registry ? dependencies_.registry() : ActionRegistry::current();
  if (auto g = s->gestureMappings.find(std::string(GestureType(GestureType::forceClick).rawValue()));
      g != s->gestureMappings.end()) {
    // Levels count from zero: three configured levels are tried as 0, 1 and 2. A level is entered
    // only if its action is bound, available and registered, so a force click with nothing to run
    // is not reported as bound.
    const auto count = static_cast<std::int64_t>(s->gestureLevels.levels.size());
    for (std::int64_t level = 0; level < count; ++level) {
      auto binding = GestureLevels::boundActionID(GestureType::forceClick, level, s->gestureMappings);
      if (binding.kind != GestureBindingLookup::Kind::bound || !binding.actionID) continue;
      if (!binding.actionID->isAvailable()) continue;
      if (!registry || !registry->registeredAction(*binding.actionID)) continue;
      inputs.forceClickBoundLevels.insert(GestureLevel{level});
    }
  }
  if (!TestProcess::isActive()) inputs.dockReservedStrips = DockLayout::current().reservedStrips;
  inputs.ownWindows = OwnWindowProtection::Geometry::current();
  inputs.isSessionTracking = gestureSessionTrackingProvider && gestureSessionTrackingProvider();
  if (explicitTargetRectsProvider) inputs.explicitTargetRects = explicitTargetRectsProvider();
  inputs.isExplicitMiddleClickAssigned = explicitMiddleClickAssignedProvider && explicitMiddleClickAssignedProvider();
  inputs.explicitHeldModifiers = explicitHeldModifiersProvider ? explicitHeldModifiersProvider() : 0;
  inputs.explicitTargetsExclusive = explicitTargetsExclusiveProvider && explicitTargetsExclusiveProvider();
  tapDecider_->updateInputs(std::move(inputs));
}

void GestureEventSource::start() {
  // Must come first: it raises the generation that the new target captures below, and it clears
  // installedPolicy_, which is set right after it.
  stop();
  installedPolicy_ = currentPolicy();
  // The decider needs its inputs before a tap runs, since its handlers may be called as soon as
  // the tap starts.
  refreshTapInputs();
  if (!installedPolicy_.any()) {
    Logger::info("GestureEventSource: no global event taps (triggers off, app switched off, or listening not allowed)");
  } else {
    tapThread_ = std::make_shared<EventTapThread>(tapThreadName());
    // The handlers capture this target and the decider by value. They hold no strong reference to
    // the source, so a running tap cannot keep it alive.
    const Target target{weak_from_this(), installGeneration_};
    std::shared_ptr<GestureTapDecider> decider = tapDecider_;
    if (installedPolicy_.shouldInstallHotkeyBlocker) {
      hotkeyEventBlocker_ = std::make_unique<FilteringInputTap>(
          tapThread_, platform::TapLocation::session, platform::TapPlacement::tailAppend, hotkeyBlockerMask,
          [decider, target](Event& event) {
            // The verdict is needed at once, as the tap's answer for this event, so it is made
            // here on the tap thread. Only the follow-up work goes to the main queue, with its own
            // copy of the event.
            const GestureTapDecision decision = decider->decide(event);
            if (decision.notifiesProtectedInput || decision.deliversEvent)
              post(target, Delivery{Delivery::Kind::decided, decision, event});
            return decision.handling;
          });
      // Starts paused, so that the blocker does not filter before the decider has its control and
      // the modifier state.
      hotkeyEventBlocker_->control()->setPaused(true);
      hotkeyEventBlocker_->start();
      decider->setBlocker(hotkeyEventBlocker_->control());
      const std::uint64_t held =
          Platform::installed() && Platform::current().events ? Platform::current().events->modifierFlags() : 0;
      // Modifiers pressed before the tap existed send no flagsChanged event now, so the keys
      // already held are read once and passed in.
      decider->updateArming(held, std::nullopt);
    }
    if (installedPolicy_.shouldInstallGlobalMonitor) {
      globalMonitor_ = std::make_unique<ListeningInputTap>(
          tapThread_, platform::TapLocation::session, platform::TapPlacement::tailAppend,
          listenMask(installedPolicy_.observesPointerMoves, installedPolicy_.observesOnlyMagnify),
          [decider, target](const Event& event) {
            // Modifier changes update the arming each time. Moves, drags and scrolls do so only
            // while explicit held modifiers are set, because then the pointer's location is wanted
            // as well.
            if (event.type == EventType::flagsChanged ||
                (updatesArmingWithHeldModifiers(event.type) && decider->explicitHeldModifiers() != 0))
              decider->updateArming(event.flags, event.location);
            switch (decider->trackListenedMouseButton(event)) {
              case ListenedMouseButton::noButton:
                if (decider->shouldForwardListenedEvent(event))
                  post(target, Delivery{Delivery::Kind::observed, {}, event});
                break;
              case ListenedMouseButton::protectedPress:
                // Carries no event, since dispatch only has to report protected input for this
                // kind.
                post(target, Delivery{Delivery::Kind::protectedInput, {}, std::nullopt});
                break;
              case ListenedMouseButton::notProtected: break;
            }
          });
      globalMonitor_->start();
    }
    if (installedPolicy_.withholdsHotkeyBlocker) {
      Logger::info(
          "GestureEventSource: hotkey blocker withheld (event posting not allowed); gesture key input also reaches the "
          "app under the pointer");
    }
    Logger::info(std::string("GestureEventSource: passive tap installed=") +
                 text(globalMonitor_ && globalMonitor_->isEnabled()) +
                 " hotkey blocker installed=" + text(hotkeyEventBlocker_ && hotkeyEventBlocker_->isEnabled()));
  }
  // Installed even when the policy asks for no global taps, so input to the program's own windows
  // still arrives.
  if (Platform::installed() && Platform::current().events) {
    std::weak_ptr<GestureEventSource> weak = weak_from_this();
    localMonitor_ = Platform::current().events->addLocalMonitor(localMonitorMask, [weak](const Event& event) {
      if (auto self = weak.lock()) self->handleLocal(event);
    });
  }
  // Means "started" rather than "a monitor exists": it is set even without a platform event
  // system, and refresh does nothing until it is true.
  localMonitorInstalled_ = true;
  Logger::info("GestureEventSource started");
}

void GestureEventSource::stop() {
  // Raised before the taps go down, so deliveries already waiting in the main queue no longer
  // match. The first start makes it 1 and a restart makes it 2; an event posted under 1 is then
  // dropped in post.
  ++installGeneration_;
  installedPolicy_ = {};
  // Taps are stopped and released before the thread they run on.
  if (hotkeyEventBlocker_) hotkeyEventBlocker_->stop();
  hotkeyEventBlocker_.reset();
  if (globalMonitor_) globalMonitor_->stop();
  globalMonitor_.reset();
  if (tapThread_) tapThread_->stop();
  tapThread_.reset();
  localMonitor_.reset();
  localMonitorInstalled_ = false;
  lastHandledEventSignature_.reset();
  tapDecider_->resetSequenceState();
  OwnWindowProtection::resetEventSnapshotCache();
  Logger::info("GestureEventSource stopped");
}

// A tap the policy does not ask for counts as live, so only a wanted tap that is absent or
// disabled gives false.
bool GestureEventSource::tapsLive(const GlobalInputMonitoringPolicy& policy) const {
  const bool blocker = !policy.shouldInstallHotkeyBlocker || (hotkeyEventBlocker_ && hotkeyEventBlocker_->isEnabled());
  const bool passive = !policy.shouldInstallGlobalMonitor || (globalMonitor_ && globalMonitor_->isEnabled());
  return blocker && passive;
}

bool GestureEventSource::refresh() {
  if (!localMonitorInstalled_) return false;
  refreshTapInputs();
  const auto policy = currentPolicy();
  // An unchanged policy is not enough to skip the restart: the system can disable a tap, or its
  // creation can fail, while the settings stay the same.
  if (policy == installedPolicy_ && tapsLive(policy)) return false;
  start();
  return true;
}

// ---- Main-side delivery ---------------------------------------------------------------------------------

void GestureEventSource::post(const Target& target, Delivery delivery) {
  // Called from the tap thread. The weak reference is locked and the generation compared inside
  // the queued call, on the main thread, where start and stop change them.
  deliverOnMainQueue<Delivery>(std::move(delivery), [target](Delivery d) {
    auto self = target.source.lock();
    if (!self || self->installGeneration_ != target.generation) return;
    self->dispatch(std::move(d));
  });
}

void GestureEventSource::protectedInput() {
  if (onProtectedInput) onProtectedInput();
}

void GestureEventSource::dispatch(Delivery d) {
  switch (d.kind) {
    case Delivery::Kind::decided:
      if (d.event && (d.decision.notifiesProtectedInput || d.decision.deliversEvent)) {
        OwnWindowProtection::withSnapshot(&*d.event, OwnWindowProtection::makeDefaultSnapshot, [&] {
          if (d.decision.notifiesProtectedInput) protectedInput();
          // The decider has already judged the pointer, so false is passed and the provider is not
          // asked again. Observed events pass none instead, which makes handle ask.
          if (d.decision.deliversEvent) handle(*d.event, false);
        });
      }
      break;
    case Delivery::Kind::observed:
      if (d.event && (kForwardedPassiveEvents & platform::eventMaskBit(d.event->type))) {
        OwnWindowProtection::withSnapshot(&*d.event, OwnWindowProtection::makeDefaultSnapshot,
                                          [&] { handle(*d.event, std::nullopt); });
      }
      break;
    case Delivery::Kind::protectedInput: protectedInput(); break;
  }
  // The decider sees the state this event left before the next one.
  refreshTapInputs();
}

void GestureEventSource::handle(const Event& event, std::optional<bool> pointerProtected) {
  // Also applies to local events, which the narrowed global mask does not filter.
  if (installedPolicy_.observesOnlyMagnify && event.type != EventType::magnify) return;
  // While a protected press is held, whatever else arrives counts as protected input, so a drag
  // that began on a protected window cannot turn into a gesture outside it.
  if (tapDecider_->hasProtectedMouseButtons()) {
    protectedInput();
    return;
  }
  if (auto window = ownWindow(event); window && OwnWindowProtection::protects(*window)) {
    protectedInput();
    return;
  }
  // Stage counts for pressure only: two pressure events with the same timestamp but stages 1 and 2
  // are different, and both go on.
  EventSignature signature{event.type, hasPhaseInSignature(event.type) ? event.phase : 0u, event.timestamp,
                           event.type == EventType::pressure ? event.stage : 0};
  // The same event seen by both taps arrives twice in a row; pass it on once.
  if (lastHandledEventSignature_ == signature) return;
  // Stored before the pointer check, so the second copy of an event over a protected spot does not
  // report protected input again.
  lastHandledEventSignature_ = signature;
  bool isProtected = pointerProtected.value_or(false);
  if (!pointerProtected && isPointerProtectedProvider) isProtected = isPointerProtectedProvider(event.location);
  if (isProtected) {
    protectedInput();
  } else if (onEvent) {
    onEvent(event);
  }
}

// ---- Local monitor --------------------------------------------------------------------------------------

std::optional<bool> GestureEventSource::localButtonRule(const Event& event, std::optional<bool> windowVerdict) {
  switch (event.type) {
    case EventType::leftMouseUp:
    case EventType::rightMouseUp:
      // Button 0 is left and 1 is right. A release clears the mark wherever it happens, ending the
      // protected state its press may have set.
      tapDecider_->setMouseButton(event.type == EventType::leftMouseUp ? 0 : 1, false);
      return false;
    case EventType::leftMouseDown:
    case EventType::rightMouseDown: {
      const std::int64_t button = event.type == EventType::leftMouseDown ? 0 : 1;
      const bool isProtected =
          windowVerdict == std::optional<bool>(true) || (isPointerProtectedProvider && isPointerProtectedProvider(event.location));
      tapDecider_->setMouseButton(button, isProtected);
      return isProtected;
    }
    default: return std::nullopt;
  }
}

// Judges the window first, then the button, then the rest. A window number no longer in the
// program's list gives false, not none, and a press there is still checked by position.
void GestureEventSource::handleLocal(const Event& event) {
  std::optional<bool> verdict;
  if (event.ownWindowNumber) {
    auto window = ownWindow(event);
    verdict = window && OwnWindowProtection::protects(*window);
  }
  OwnWindowProtection::withSnapshot(&event, OwnWindowProtection::makeDefaultSnapshot, [&] {
    auto rule = localButtonRule(event, verdict);
    if (rule == std::optional<bool>(true)) {
      protectedInput();
      return;
    }
    if (rule) return;
    handle(event, std::nullopt);
  });
}

}  // namespace quillmere
