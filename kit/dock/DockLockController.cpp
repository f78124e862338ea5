/*
 * Keeps the Dock on one display by holding the pointer just above the bottom edges of the other
 * displays. Notifications and a one-second probe lead to refresh, which gathers the inputs, has
 * evaluateState turn them into a state with fence zones, and installs or removes the event tap to
 * match. The tap's callback and the controller share one DockLockTapState, whose mutex guards the
 * current zones. refresh does nothing before start, and stop puts the state back to off. The
 * decision functions work only on the values passed to them.
 */
#include "kit/dock/DockLockController.h"

#include <algorithm>

#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/ScreenUtility.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/windows/DockLayout.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

using platform::Platform;
using platform::Point;
using platform::Rect;
using Kind = DockLockState::Kind;

std::string_view toString(DockLockPauseReason reason) {
  switch (reason) {
    case DockLockPauseReason::accessibilityMissing: return "accessibilityMissing";
    case DockLockPauseReason::dockNotAtBottom: return "dockNotAtBottom";
    case DockLockPauseReason::dockPositionUnknown: return "dockPositionUnknown";
    case DockLockPauseReason::singleDisplay: return "singleDisplay";
    case DockLockPauseReason::mirrored: return "mirrored";
    case DockLockPauseReason::targetDisconnected: return "targetDisconnected";
  }
  return "?";
}

std::string DockLockState::description() const {
  switch (kind) {
    case Kind::off: return "off";
    case Kind::paused: return "paused(" + std::string(toString(reason)) + ")";
    case Kind::guarding:
      return "guarding(zones: " + std::to_string(zones.size()) + ", targetID: " + std::to_string(targetID) + ")";
  }
  return "?";
}

// ---- The fence ---------------------------------------------------------------------------------------------

DockLockTapState::Environment DockLockTapState::Environment::live() {
  // Associating mouse and cursor right after the warp lets the mouse move the cursor again at
  // once; macOS otherwise holds back mouse movement for a moment after a warp.
  return {[](Point p) {
    if (!Platform::installed() || !Platform::current().events) return;
    platform::EventSystem& events = *Platform::current().events;
    events.warpPointer(p);
    events.associateMouseAndCursorPosition(true);
  }};
}

DockLockTapState::DockLockTapState(Environment environment) : environment_(std::move(environment)) {
  // Room for 16 zones up front, so handle does not allocate for lists up to that length.
  scratch_.reserve(16);
}

// Replaces the zones and the warp flag together, so handle cannot pair the zones of one refresh
// with the flag of another. An empty snapshot lifts the fence even while a tap is still running.
void DockLockTapState::setSnapshot(Snapshot snapshot) {
  std::lock_guard lock(mutex_);
  state_ = std::move(snapshot);
}

DockLockTapState::Snapshot DockLockTapState::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Edits the event in place. The lock covers only the copy, so the search and the warp do not keep
// setSnapshot waiting. scratch_ is used outside the lock, which requires that handle is not run by
// two threads at once.
void DockLockTapState::handle(platform::Event& event) {
  bool warps = false;
  {
    std::lock_guard lock(mutex_);
    // Copies into storage kept from earlier events: no allocation unless the zone list grew.
    scratch_.assign(state_.zones.begin(), state_.zones.end());
    warps = state_.warpsCursor;
  }
  // Holding Control bypasses the fence, so the pointer can still reach a guarded edge.
  if (event.flags & platform::EventFlags::control) return;
  const double x = event.location.x;
  const double y = event.location.y;
  for (const DockLockZone& zone : scratch_) {
    // Half-open in x: with zones from 0 to 500 and from 500 to 900, x = 500 belongs to the second
    // alone.
    if (x < zone.minX || x >= zone.maxX) continue;
    // The lower bound is strict, so a pointer already resting at the held height passes unchanged.
    // Above, the band ends one point past the edge: for an edge at 1080, y = 1080.5 is pulled back
    // and 1081 is not.
    if (!(y > zone.edgeY - kFenceOffset && y < zone.edgeY + 1)) continue;
    const Point held{x, zone.edgeY - kFenceOffset};
    event.location = held;
    // Positive means downward. Clearing it keeps programs that read deltas, not locations, from
    // seeing movement past the fence; upward movement is kept.
    if (event.pointerDeltaY() > 0) event.setDoubleField(platform::EventField::mouseEventDeltaY, 0);
    if (warps && environment_.warpCursor) environment_.warpCursor(held);
    return;
  }
}

// ---- The decisions ------------------------------------------------------------------------------------------

std::vector<DockLockDisplay> DockLockController::liveDisplays() {
  std::vector<DockLockDisplay> out;
  if (!Platform::installed() || !Platform::current().windowServer) return out;
  platform::WindowServer& server = *Platform::current().windowServer;
  auto ids = server.activeDisplays();
  if (!ids || ids->empty()) return out;
  std::vector<platform::Screen> screens;
  if (Platform::current().screens) screens = Platform::current().screens->screens();
  // Screen frames count from the bottom left and display bounds from the top left. The top of the
  // first screen is the height flipRect needs to bring visibleFrame into the same coordinates as
  // frame.
  const double height = screens.empty() ? 0 : screens.front().frame.maxY();
  for (std::uint32_t id : *ids) {
    DockLockDisplay d;
    d.id = id;
    d.mirrorSourceID = server.mirrorSource(id);
    // A display without a matching screen gets no visibleFrame, and the inset checks in
    // dockDisplay and inferredDockPosition then pass over it.
    for (const platform::Screen& screen : screens) {
      if (ScreenGeometry::displayID(screen) != id) continue;
      d.visibleFrame = platform::flipRect(screen.visibleFrame, height);
      d.name = screen.localizedName;
      break;
    }
    d.uuid = displayUUIDString(id);
    d.frame = server.displayBounds(id);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<DockLockDisplay> DockLockController::independentDisplays(const std::vector<DockLockDisplay>& displays) {
  std::vector<DockLockDisplay> out;
  for (const auto& d : displays)
    if (d.isIndependent()) out.push_back(d);
  return out;
}

// Picks the independent display with the largest strip missing at its bottom: bounds ending at
// 1080 and a visible frame ending at 1010 give an inset of 70. On equal insets the earlier display
// stays, and with no inset there is no result.
std::optional<DockLockDisplay> DockLockController::dockDisplay(const std::vector<DockLockDisplay>& displays) {
  const DockLockDisplay* best = nullptr;
  double bestInset = 0;
  for (const auto& d : displays) {
    if (!d.isIndependent() || !d.visibleFrame) continue;
    const double inset = d.frame.maxY() - d.visibleFrame->maxY();
    if (inset > 0 && inset > bestInset) {
      best = &d;
      bestInset = inset;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

// When no bottom strip shows where the Dock is, the display at the global origin, which is the
// main one, comes next, and after it the first independent display.
std::optional<DockLockDisplay> DockLockController::targetDisplay(const std::vector<DockLockDisplay>& displays) {
  if (auto dock = dockDisplay(displays)) return dock;
  for (const auto& d : displays)
    if (d.isIndependent() && d.frame.minX() == 0 && d.frame.minY() == 0) return d;
  for (const auto& d : displays)
    if (d.isIndependent()) return d;
  return std::nullopt;
}

std::optional<DockLockDisplay> DockLockController::display(const std::string& uuid,
                                                           const std::vector<DockLockDisplay>& displays) {
  auto it = std::find_if(displays.begin(), displays.end(), [&](const DockLockDisplay& d) { return d.uuid == uuid; });
  if (it == displays.end()) return std::nullopt;
  // A display that now mirrors another is replaced by its source, because zones and targets are
  // built from independent displays only. If the source is not in the list, there is no result.
  if (it->isIndependent()) return *it;
  for (const auto& d : displays)
    if (d.id == *it->mirrorSourceID && d.isIndependent()) return d;
  return std::nullopt;
}

// Infers the side from the space missing in the visible frames. A strip at the bottom alone means
// bottom, and one at the left or right alone means notBottom. Both kinds, even on different
// displays, or neither leave it unknown. The top is not looked at, since the menu bar takes space
// there.
DockPosition DockLockController::inferredDockPosition(const std::vector<DockLockDisplay>& displays) {
  bool anyIndependent = false;
  bool bottom = false;
  bool side = false;
  for (const auto& d : displays) {
    if (!d.isIndependent()) continue;
    anyIndependent = true;
    if (!d.visibleFrame) continue;
    const Rect& v = *d.visibleFrame;
    if (d.frame.maxY() > v.maxY()) bottom = true;
    if (v.minX() > d.frame.minX() || d.frame.maxX() > v.maxX()) side = true;
  }
  if (!anyIndependent) return DockPosition::unknown;
  if (bottom && !side) return DockPosition::bottom;
  if (side && !bottom) return DockPosition::notBottom;
  return DockPosition::unknown;
}

// For each independent display but the target, returns the stretches of the bottom edge that have
// no display beyond them. An edge from 0 to 1920 with a display below it from 500 to 1500 gives
// the zones 0 to 500 and 1500 to 1920, so the pointer can still cross where the displays meet.
std::vector<DockLockZone> DockLockController::zones(std::uint32_t excludingTargetID,
                                                    const std::vector<DockLockDisplay>& displays) {
  std::vector<DockLockZone> out;
  for (const auto& d : displays) {
    if (!d.isIndependent() || d.id == excludingTargetID) continue;
    const Rect& f = d.frame;
    std::vector<std::pair<double, double>> spans;
    for (const auto& o : displays) {
      if (&o == &d || !o.isIndependent()) continue;
      const Rect& g = o.frame;
      // The other display must start at most one point below this edge, reach past it and overlap
      // it in x; meeting at a corner is not enough. The target is not skipped here, so the way
      // down to it stays open.
      if (g.minY() <= f.maxY() + 1 && g.maxY() > f.maxY() && g.minX() < f.maxX() && g.maxX() > f.minX())
        spans.emplace_back(std::max(g.minX(), f.minX()), std::min(g.maxX(), f.maxX()));
    }
    // The sweep below relies on this order. cursor is the end of the covered part, and its max
    // handles nested spans: after 100 to 900, a span from 200 to 300 leaves it at 900.
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double cursor = f.minX();
    for (const auto& [start, end] : spans) {
      if (start > cursor) out.push_back({cursor, start, f.maxY()});
      cursor = std::max(cursor, end);
    }
    if (cursor < f.maxX()) out.push_back({cursor, f.maxX(), f.maxY()});
  }
  return out;
}

// The first check that fails names the reason, so the order decides what the user is told. Two
// displays of which one mirrors the other pass the size check and fail the next, which gives
// mirrored instead of singleDisplay.
DockLockState DockLockController::evaluateState(const Inputs& in) {
  if (!in.isEnabled || !in.isFeatureAvailable || !in.isExecutionAvailable) return DockLockState::off();
  if (!in.isAccessibilityGranted) return DockLockState::paused(DockLockPauseReason::accessibilityMissing);
  if (in.dockPosition == DockPosition::notBottom) return DockLockState::paused(DockLockPauseReason::dockNotAtBottom);
  if (in.dockPosition == DockPosition::unknown) return DockLockState::paused(DockLockPauseReason::dockPositionUnknown);
  if (in.displays.size() < 2) return DockLockState::paused(DockLockPauseReason::singleDisplay);
  if (independentDisplays(in.displays).size() < 2) return DockLockState::paused(DockLockPauseReason::mirrored);
  std::optional<DockLockDisplay> target;
  // A saved display that cannot be found is not replaced by another: the lock pauses until it
  // returns. Only without a saved choice does targetDisplay pick one, and a pick without a uuid
  // pauses the lock as well.
  if (in.savedTargetUUID) {
    target = display(*in.savedTargetUUID, in.displays);
  } else if (auto fallback = targetDisplay(in.displays); fallback && fallback->uuid) {
    target = display(*fallback->uuid, in.displays);
  }
  if (!target) return DockLockState::paused(DockLockPauseReason::targetDisconnected);
  return DockLockState::guarding(zones(target->id, in.displays), target->id);
}

// Returns none when there is nothing to tell: while off, and while guarding with the Dock on its
// target or with no name to put into the text. Paused states leave the first switch and get their
// text from the second.
std::optional<std::string> DockLockController::statusText(const DockLockState& state,
                                                          const std::optional<std::string>& targetName,
                                                          bool dockIsOnTarget) {
  switch (state.kind) {
    case Kind::off: return std::nullopt;
    case Kind::guarding:
      if (!targetName || dockIsOnTarget) return std::nullopt;
      return localizedFormat("settings.dock.lock.status.bringBack",
                             "The Dock is on another display\nPush the pointer to the bottom edge of %@ to bring it back",
                             {}, {platform::LocalizedArgument(*targetName)});
    case Kind::paused: break;
  }
  switch (state.reason) {
    case DockLockPauseReason::accessibilityMissing:
      return localizedString("settings.dock.lock.status.accessibility", "Accessibility permission needed");
    case DockLockPauseReason::dockNotAtBottom:
      return localizedString("settings.dock.lock.status.notBottom", "Paused: the Dock isn\u2019t at the bottom of the screen");
    case DockLockPauseReason::dockPositionUnknown:
      return localizedString("settings.dock.lock.status.positionUnknown", "Paused: can\u2019t tell where the Dock is");
    case DockLockPauseReason::singleDisplay:
      return localizedString("settings.dock.lock.status.singleDisplay", "Paused: only one display is connected");
    case DockLockPauseReason::mirrored:
      return localizedString("settings.dock.lock.status.mirrored", "Paused: the displays are mirrored");
    case DockLockPauseReason::targetDisconnected: {
      const std::string name =
          targetName ? *targetName : localizedString("settings.dock.lock.display.unknown", "Disconnected Display");
      return localizedFormat("settings.dock.lock.status.disconnected", "Paused: %@ isn\u2019t connected", {},
                             {platform::LocalizedArgument(name)});
    }
  }
  return std::nullopt;
}

// ---- The controller -------------------------------------------------------------------------------------------

namespace {

constexpr platform::EventType kFenceEvents[] = {platform::EventType::mouseMoved, platform::EventType::leftMouseDragged,
                                                platform::EventType::rightMouseDragged,
                                                platform::EventType::otherMouseDragged};

// The function-local static makes the registration happen once, on the first use of the slot.
std::unique_ptr<DockLockController>& sharedSlot() {
  static std::unique_ptr<DockLockController> slot;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("DockLockController", [] { DockLockController::resetShared(); });
  return slot;
}

std::optional<std::string> preferenceString(const char* key) {
  auto store = AppPreferences::defaults();
  return store ? store->stringForKey(key) : std::nullopt;
}

// A missing store reads as false, which for the enabled key means the lock is off.
bool preferenceBool(const char* key) {
  auto store = AppPreferences::defaults();
  return store && store->boolForKey(key);
}

}  // namespace

DockLockController::Environment DockLockController::Environment::live() {
  Environment e;
  e.backend = [] { return WindowControlBackend::current(); };
  e.dockOrientation = []() -> std::optional<std::string> {
    if (!Platform::installed() || !Platform::current().defaults) return std::nullopt;
    platform::UserDefaults* dock = Platform::current().defaults->suite("com.apple.dock");
    if (!dock) return std::nullopt;
    // The Dock process writes this suite, so synchronizing first lets the read see a change made
    // there.
    dock->synchronize();
    return dock->stringForKey("orientation");
  };
  e.isFeatureAvailable = [] { return FeatureGate::isAvailable(Feature::dockLock); };
  e.isExecutionAvailable = [] { return ExecutionAvailabilityController::shared().isUserEnabled(); };
  e.isAccessibilityGranted = [] { return PermissionCapability(PermissionCapability::accessibility).isGranted(); };
  // The callback holds its own reference to the state, so the state lives as long as the tap may
  // call it. Each event is passed on, moved or not; the fence works by changing events, not by
  // dropping them.
  e.makeTap = [](std::shared_ptr<DockLockTapState> state) -> std::unique_ptr<InputTapLifecycle> {
    return std::make_unique<FilteringInputTap>(EventTapThread::shared(), platform::TapLocation::session,
                                               platform::TapPlacement::headInsert, InputTap::eventMask(kFenceEvents),
                                               [state](platform::Event& event) {
                                                 state->handle(event);
                                                 return InputTapVerdict::pass;
                                               });
  };
  return e;
}

// Creates the controller on first use but does not start it; nothing is observed before start.
DockLockController& DockLockController::shared() {
  auto& slot = sharedSlot();
  if (!slot)
    slot = std::make_unique<DockLockController>([] { return liveDisplays(); }, Environment::live(),
                                                std::make_shared<DockLockTapState>(DockLockTapState::Environment::live()));
  return *slot;
}

// Stops before destroying, so a last onChange still finds the instance in its slot.
void DockLockController::resetShared() {
  auto& slot = sharedSlot();
  if (slot) slot->stop();
  slot.reset();
}

// Without a given tap state, one with an empty environment is made: it still holds events back but
// has no cursor to warp.
DockLockController::DockLockController(DisplaysProvider displaysProvider, Environment environment,
                                       std::shared_ptr<DockLockTapState> tapState)
    : tapState_(tapState ? std::move(tapState) : std::make_shared<DockLockTapState>(DockLockTapState::Environment{})),
      displaysProvider_(std::move(displaysProvider)),
      environment_(std::move(environment)) {}

// The flag is cleared first, so that a notification or timer callback arriving from here on
// returns without touching this object. Those callbacks hold the flag weakly and check it before
// using this.
DockLockController::~DockLockController() {
  *alive_ = false;
  if (monitor_) monitor_->stop();
}

// Listeners get the change in two ways, the revision value and then the callback, so the revision
// is already new when onChange runs.
void DockLockController::changed() {
  revision_.set(revision_.peek() + 1);
  if (onChange) onChange();
}

// A second call does nothing until stop has run. isStarted_ must be set before the refresh at the
// end, which returns at once without it.
void DockLockController::start() {
  if (isStarted_) return;
  isStarted_ = true;
  std::weak_ptr<bool> alive = alive_;
  // Builds an observer for one kind of read. Screen and Dock preference changes ask for a fresh
  // orientation; the others make do with the cached one.
  auto handler = [this, alive](Reads reads) {
    return [this, alive, reads](const auto&) {
      if (auto a = alive.lock(); a && *a) deliver(reads);
    };
  };
  if (Platform::installed()) {
    Platform& p = Platform::current();
    if (p.notifications) {
      observe(p.notifications->addObserver(platform::Screens::kDidChangeScreenParametersNotification,
                                           handler(Reads::orientation)));
      observe(p.notifications->addObserver(ExecutionAvailabilityController::didChangeNotification,
                                           handler(Reads::nothing)));
      observe(p.notifications->addObserver(
          platform::UserDefaultsSystem::kDidChangeNotification, [this, alive](const platform::Notification& n) {
            auto a = alive.lock();
            if (!a || !*a) return;
            // Only the program's own preferences; and nothing to undo while the lock is off and stays off.
            auto store = AppPreferences::defaults();
            if (!store || n.object != store.get()) return;
            if (!preferenceBool(AppPreferences::Key::dockLockEnabled) && state_ == DockLockState::off()) return;
            deliver(Reads::nothing);
          }));
    }
    if (p.distributedNotifications)
      observe(p.distributedNotifications->addObserver("com.apple.dock.prefchanged", handler(Reads::orientation)));
    if (p.workspace)
      observe(p.workspace->notificationCenter().addObserver(platform::Workspace::kActiveSpaceDidChange,
                                                           handler(Reads::nothing)));
  }
  // Fills the cache before the first refresh, which would otherwise take the Dock to be at the
  // bottom.
  if (environment_.backend && environment_.backend() == WindowControlBackend::accessibility) readOrientation();
  refresh();
}

void DockLockController::deliver(Reads reads) {
  if (reads == Reads::orientation && environment_.backend && environment_.backend() == WindowControlBackend::accessibility)
    readOrientation();
  refresh();
}

// Caches the Dock's side, so that refresh does not have to synchronize the Dock's preferences each
// time. It is called only for the accessibility backend, since the other path infers the side from
// the displays.
void DockLockController::readOrientation() {
  dockOrientation_ = environment_.dockOrientation ? environment_.dockOrientation() : std::nullopt;
}

// Recomputes the whole state from current inputs, so it can be called for any event and
// repeatedly. The order matters: the tap is settled first because its failure changes the state,
// then the differences are recorded, then probing is switched, and listeners are told last.
void DockLockController::refresh() {
  if (!isStarted_) return;
  Inputs in;
  in.isEnabled = preferenceBool(AppPreferences::Key::dockLockEnabled);
  in.displays = displaysProvider_ ? displaysProvider_() : std::vector<DockLockDisplay>{};
  const WindowControlBackend backend = environment_.backend ? environment_.backend() : WindowControlBackend(WindowControlBackend::accessibility);
  in.isFeatureAvailable = environment_.isFeatureAvailable && environment_.isFeatureAvailable();
  in.isExecutionAvailable = environment_.isExecutionAvailable && environment_.isExecutionAvailable();
  in.isAccessibilityGranted = environment_.isAccessibilityGranted && environment_.isAccessibilityGranted();
  if (backend == WindowControlBackend::accessibility) {
    // The Dock's own reading of its side: bottom unless exactly "left" or "right".
    const bool side = dockOrientation_ && (*dockOrientation_ == "left" || *dockOrientation_ == "right");
    in.dockPosition = side ? DockPosition::notBottom : DockPosition::bottom;
  } else {
    in.dockPosition = inferredDockPosition(in.displays);
  }
  in.savedTargetUUID = preferenceString(AppPreferences::Key::dockLockDisplayUUID);
  DockLockState next = evaluateState(in);

  // Guarding without zones needs no tap, so the tap goes while the state stays guarding. A tap
  // that cannot be enabled turns next into a pause before it is compared with state_, so listeners
  // hear of the pause and not of a fence that is not up.
  if (next.isGuarding() && !next.zones.empty()) {
    DockLockTapState::Snapshot snapshot{next.zones, preferenceBool(AppPreferences::Key::dockLockWarpFallback)};
    if (!installTapIfNeeded(snapshot)) next = DockLockState::paused(DockLockPauseReason::accessibilityMissing);
  } else {
    removeTap();
  }

  bool didChange = false;
  if (next != state_) {
    Logger::info("[DockLock] " + next.description());
    state_ = std::move(next);
    didChange = true;
  }
  if (in.displays != displays_) {
    displays_ = in.displays;
    didChange = true;
  }
  // True unless a Dock display is found and it differs from the target. When the Dock's place
  // cannot be told, statusText therefore does not ask the user to bring it back.
  bool onTarget = true;
  if (state_.isGuarding())
    if (auto dock = dockDisplay(displays_); dock && dock->id != state_.targetID) onTarget = false;
  if (onTarget != dockIsOnTarget_) {
    dockIsOnTarget_ = onTarget;
    didChange = true;
  }

  // These states can end without an observed notification, for example when permission is granted
  // or the Dock moves to another display, so a timer checks them again. The backend test limits
  // the unknown position to the inferred path.
  const bool probes = state_.isGuarding() || state_.isPaused(DockLockPauseReason::accessibilityMissing) ||
                      (state_.isPaused(DockLockPauseReason::dockPositionUnknown) &&
                       backend != WindowControlBackend::accessibility);
  if (probes) {
    startProbing();
  } else {
    stopProbing();
  }
  // Sent once per refresh, after state_, displays_ and dockIsOnTarget_ are all updated, so a
  // listener reads values that belong together.
  if (didChange) changed();
}

bool DockLockController::installTapIfNeeded(const DockLockTapState::Snapshot& snapshot) {
  // A working tap only gets the new zones, without a gap in the fence. One that exists but is no
  // longer enabled is torn down and built again.
  if (monitor_ && monitor_->isEnabled()) {
    tapState_->setSnapshot(snapshot);
    return true;
  }
  removeTap();
  std::unique_ptr<InputTapLifecycle> tap = environment_.makeTap ? environment_.makeTap(tapState_) : nullptr;
  if (tap) {
    // The zones go in before start, so the first event already meets the fence.
    tapState_->setSnapshot(snapshot);
    tap->start();
    if (tap->isEnabled()) {
      monitor_ = std::move(tap);
      return true;
    }
    tap->stop();
  }
  // After a failed attempt the zones are cleared again, leaving the shared state as removeTap
  // does.
  tapState_->setSnapshot({});
  Logger::warning("[DockLock] event tap could not be created");
  return false;
}

// Runs on each refresh that needs no tap, so having none is normal; the snapshot is cleared either
// way.
void DockLockController::removeTap() {
  if (monitor_) monitor_->stop();
  monitor_.reset();
  tapState_->setSnapshot({});
}

void DockLockController::startProbing() {
  // refresh calls this on each probe, so a running timer must be left as it is. Without a main
  // loop there is no probing, and the next refresh tries again.
  if (probeTimer_.isActive()) return;
  platform::MainLoop* loop = OverlayPlatform::mainLoop();
  if (!loop) return;
  std::weak_ptr<bool> alive = alive_;
  probeTimer_ = loop->every(platform::seconds(1.0), [this, alive] {
    if (auto a = alive.lock(); a && *a) probeTick();
  });
}

void DockLockController::stopProbing() {
  probeTimer_.cancel();
  // The next run of probes counts from zero, so it takes five ticks before the orientation is read
  // again.
  probeCount_ = 0;
}

void DockLockController::probeTick() {
  ++probeCount_;
  // The state is refreshed each second, but the Dock's preferences are read only on ticks 5, 10,
  // 15 and so on, about every five seconds.
  if (probeCount_ % 5 == 0 && environment_.backend && environment_.backend() == WindowControlBackend::accessibility)
    readOrientation();
  refresh();
}

// isStarted_ is cleared first, so a refresh set off during the teardown returns at once. displays_
// keeps its last list, and listeners are told only if the state or the on-target flag really
// changed. start may be called again afterwards.
void DockLockController::stop() {
  if (!isStarted_) return;
  isStarted_ = false;
  observers_.clear();
  stopProbing();
  removeTap();
  bool didChange = false;
  if (state_ != DockLockState::off()) {
    state_ = DockLockState::off();
    didChange = true;
  }
  if (!dockIsOnTarget_) {
    dockIsOnTarget_ = true;
    didChange = true;
  }
  if (didChange) changed();
}

}  // namespace quillmere
