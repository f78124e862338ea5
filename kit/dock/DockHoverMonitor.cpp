/*
 * Tracks which application's Dock icon the pointer is over and publishes it as a DockHoverState.
 * While a hold is taken, an accessibility observer on the Dock's item list reports selection
 * changes; if it cannot be set up, lookUpHover() finds the icon by position instead. Results are
 * stored through setHoveredTarget(), which tells the observers and publishes on a change.
 * revalidate() checks the stored target against the pointer, with a limited number of delayed
 * retries, and healthCheck() replaces an observer that no longer fits the Dock process or backend.
 */
#include "kit/dock/DockHoverMonitor.h"

#include "core/services/Logger.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::Platform;
using platform::Point;
using platform::Rect;

namespace {

constexpr const char* kSelectionChanged = "AXSelectedChildrenChanged";

std::unique_ptr<DockHoverMonitor>& sharedSlot() {
  static std::unique_ptr<DockHoverMonitor> monitor;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("DockHoverMonitor", [] { DockHoverMonitor::resetShared(); });
  return monitor;
}

std::string pidText(const std::optional<pid_t>& pid) { return pid ? std::to_string(*pid) : "nil"; }

bool inAny(const std::vector<Rect>& rects, Point p) {
  for (const Rect& r : rects)
    if (r.contains(p)) return true;
  return false;
}

}  // namespace

DockHoverMonitor::Environment DockHoverMonitor::Environment::live() {
  Environment e;
  e.dockPIDProvider = [] { return DockItemResolver::dockProcessIdentifier(); };
  e.uptime = [] { return OverlayPlatform::uptime(); };
  e.backend = [] { return WindowControlBackend::current(); };
  e.scheduleRetry = [](double delay, std::function<void()> action) -> std::function<void()> {
    platform::MainLoop* loop = OverlayPlatform::mainLoop();
    if (!loop) return [] {};
    platform::TimerHandle timer = loop->after(platform::seconds(delay), std::move(action));
    return [timer]() mutable { timer.cancel(); };
  };
  e.isInDockBand = [](Point p) { return inAny(DockLayout::current().nearDockBands, p); };
  e.orientation = [] { return DockLayout::current().orientation; };
  e.isApplicationRunning = [](pid_t pid) {
    if (!Platform::installed() || !Platform::current().workspace) return false;
    auto app = Platform::current().workspace->runningApplication(pid);
    return app && !app->isTerminated();
  };
  e.pointerLocation = [] {
    if (!Platform::installed() || !Platform::current().events) return Point{0, 0};
    return Platform::current().events->pointerLocation();
  };
  return e;
}

DockHoverMonitor& DockHoverMonitor::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<DockHoverMonitor>(Environment::live(), std::make_unique<LiveDockItemSystemLookup>());
  return *slot;
}

void DockHoverMonitor::resetShared() { sharedSlot().reset(); }

DockHoverMonitor::DockHoverMonitor(Environment environment, std::unique_ptr<DockItemSystemLookup> lookup)
    : environment_(std::move(environment)), lookup_(std::move(lookup)) {}

// Clears the alive flag first: late timer and observer callbacks test it before they use the
// monitor pointer, which is about to dangle.
DockHoverMonitor::~DockHoverMonitor() {
  *alive_ = false;
  if (cancelPendingRetry_) cancelPendingRetry_();
  tearDownObserver();
}

// ---- Publication ------------------------------------------------------------------------------------------

DockHoverState DockHoverMonitor::currentState() const {
  return DockHoverState{hoveredTarget_, observer_.valid(), fallbackLookupPoint_};
}

void DockHoverMonitor::publishState() {
  if (onStateChange) {
    auto handler = onStateChange;
    handler(currentState());
  }
}

void DockHoverMonitor::endRetryEpisode() {
  if (cancelPendingRetry_) {
    auto cancel = std::move(cancelPendingRetry_);
    cancelPendingRetry_ = nullptr;
    cancel();
  }
  revalidationRetries_ = 0;
}

// Observers hear of a change before the state handler does. An equal target returns silently, so
// callers that change the observer or the fallback point must publish for themselves.
void DockHoverMonitor::setHoveredTarget(std::optional<DockAppTarget> target) {
  const std::optional<DockAppTarget> old = std::move(hoveredTarget_);
  hoveredTarget_ = std::move(target);
  if (old == hoveredTarget_) return;
  // A new frame for the same application keeps the retry count; a move to another application
  // starts afresh.
  if (!DockItemResolver::isSameApplication(hoveredTarget_, old)) endRetryEpisode();
  if (hoveredTarget_) lastTarget_ = hoveredTarget_;
  std::vector<int> ids;
  for (const auto& [id, f] : observers_) ids.push_back(id);
  // Works from a list of ids and looks each one up again, because a callback may add or remove
  // observers. Calling a copy keeps a callback alive while it removes itself.
  for (int id : ids) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    auto observer = it->second;
    observer(hoveredTarget_);
  }
  publishState();
}

void DockHoverMonitor::clearFallbackPoint() {
  if (!fallbackLookupPoint_) return;
  fallbackLookupPoint_.reset();
  publishState();
}

// Also forgets lastTarget_, which setHoveredTarget() leaves in place when the hover ends, so
// revalidate() cannot bring back an icon from an earlier observation.
void DockHoverMonitor::clearTarget() {
  setHoveredTarget(std::nullopt);
  clearFallbackPoint();
  lastTarget_.reset();
}

// ---- Holds and subscribers ---------------------------------------------------------------------------------

void DockHoverMonitor::acquire() {
  if (++holdCount_ == 1) rebuildObserver(false);
}

void DockHoverMonitor::release() {
  if (holdCount_ < 1) return;
  if (--holdCount_ > 0) return;
  // The observer goes before the target is cleared, so the states published from here on say that
  // nothing is observed. The last publish covers the case where there was no target to clear.
  endRetryEpisode();
  tearDownObserver();
  clearTarget();
  dockPID_.reset();
  publishState();
}

DockHoverMonitor::ObservationToken DockHoverMonitor::addObserver(
    std::function<void(const std::optional<DockAppTarget>&)> observer) {
  const int id = ++nextObserverID_;
  observers_[id] = std::move(observer);
  return ObservationToken{id};
}

void DockHoverMonitor::removeObserver(ObservationToken token) { observers_.erase(token.id); }

// ---- Pointer test and selection -----------------------------------------------------------------------------

bool DockHoverMonitor::pointerTest(const Rect& f, Point p) const {
  // Along the Dock the pointer must lie within the icon's grown frame; across it, being in the
  // Dock band is enough as well. At a bottom Dock, a pointer below the icon but in the band still
  // counts, while one beyond the margin to the left or right does not.
  const DockOrientation o = environment_.orientation ? environment_.orientation() : DockOrientation(DockOrientation::bottom);
  const bool band = environment_.isInDockBand && environment_.isInDockBand(p);
  const Rect r{f.minX() - kIconMargin, f.minY() - kIconMargin, f.width() + 2 * kIconMargin, f.height() + 2 * kIconMargin};
  const bool withinX = r.minX() <= p.x && p.x <= r.maxX();
  const bool withinY = r.minY() <= p.y && p.y <= r.maxY();
  const bool along = o == DockOrientation::bottom ? withinX : withinY;
  const bool across = o == DockOrientation::bottom ? withinY : withinX;
  return along && (across || band);
}

void DockHoverMonitor::acceptSelection(std::optional<DockAppTarget> target, std::optional<Point> pointer) {
  const Point p = pointer ? *pointer : (environment_.pointerLocation ? environment_.pointerLocation() : Point{});
  // A selection the pointer is not on is taken as no hover. A target without a frame cannot be
  // tested and is accepted.
  if (target && target->iconFrame && !pointerTest(*target->iconFrame, p)) target.reset();
  setHoveredTarget(std::move(target));
}

void DockHoverMonitor::readSelection(std::optional<Point> pointer) {
  if (!observedList_) return;
  auto selected = observedList_->attribute<std::vector<AXUIElement>>("AXSelectedChildren");
  if (selected && *selected && !(*selected)->empty()) {
    const DockItemAttributes attributes = lookup_->attributes((*selected)->front());
    acceptSelection(DockItemResolver::appTarget(attributes, *lookup_), pointer);
    return;
  }
  setHoveredTarget(std::nullopt);
}

bool DockHoverMonitor::isHoverStale(Point pointer) const {
  if (!hoveredTarget_) return false;
  // With no frame there is nothing to test against, so the target counts as stale and revalidate()
  // does not rely on it.
  if (!hoveredTarget_->iconFrame) return true;
  return !pointerTest(*hoveredTarget_->iconFrame, pointer);
}

// ---- Observer -----------------------------------------------------------------------------------------------

void DockHoverMonitor::tearDownObserver() {
  // Removal needs both the observer and the list, so it comes before the resets, which happen even
  // when the platform is gone.
  if (observer_.valid() && observedList_ && Platform::installed() && Platform::current().accessibility)
    Platform::current().accessibility->removeNotification(observer_, observedList_->element(), kSelectionChanged);
  observer_.reset();
  observedList_.reset();
}

void DockHoverMonitor::rebuildObserver(bool keepsTarget) {
  if (environment_.backend) observedBackend_ = environment_.backend();
  tearDownObserver();
  if (!keepsTarget) clearTarget();
  const auto pid = environment_.dockPIDProvider ? environment_.dockPIDProvider() : std::nullopt;
  if (!pid) {
    publishState();
    return;
  }
  dockPID_ = pid;
  if (!Platform::installed() || !Platform::current().accessibility) {
    publishState();
    return;
  }
  platform::Accessibility& ax = *Platform::current().accessibility;
  const AXUIElement dock(ax.application(*pid));
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, dock);
  std::optional<AXUIElement> list;
  for (const AXUIElement& child : dock.children()) {
    auto role = child.attribute<std::string>("AXRole");
    if (role && *role && **role == "AXList") {
      list = child;
      break;
    }
  }
  if (!list) {
    Logger::info("[DockGestures] Dock AXList not found; using position fallback", __builtin_FILE(), "rebuildObserver(keepsTarget:)");
    publishState();
    return;
  }
  // The callback gets the monitor as a raw pointer in refcon, so it tests the weak flag first. It
  // also does nothing until observedList_ is set, which happens once registration has succeeded.
  std::weak_ptr<bool> alive = alive_;
  auto created = ax.createObserver(*pid, [alive](platform::AXObserver&, const platform::AXElement&, const std::string&,
                                                 void* refcon) {
    auto live = alive.lock();
    if (!live || !*live || !refcon) return;
    auto* monitor = static_cast<DockHoverMonitor*>(refcon);
    if (monitor->observedList_) monitor->readSelection(std::nullopt);
  });
  if (!created || !created->valid()) {
    Logger::info("[DockGestures] AXObserverCreate failed for the Dock; using position fallback", __builtin_FILE(),
                 "rebuildObserver(keepsTarget:)");
    publishState();
    return;
  }
  platform::AXObserver observer = *created;
  const platform::AXError status = ax.addNotification(observer, list->element(), kSelectionChanged, this);
  if (status != platform::AXError::success && status != platform::AXError::notificationAlreadyRegistered) {
    Logger::info("[DockGestures] selected-children registration failed status=" +
                     std::to_string(static_cast<std::int32_t>(status)) + "; using position fallback",
                 __builtin_FILE(), "rebuildObserver(keepsTarget:)");
    publishState();
    return;
  }
  // Set only after registration succeeded: a valid observer_ is what is published as isObserving
  // and what turns off position lookups.
  observer_ = observer;
  observedList_ = list;
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, *list);
  // Notifications report only changes, so the present selection is read once here. The publish
  // after it is needed even if the target stays the same, because isObserving has changed.
  readSelection(std::nullopt);
  publishState();
}

void DockHoverMonitor::healthCheck() {
  if (holdCount_ < 1) return;
  const auto pid = environment_.dockPIDProvider ? environment_.dockPIDProvider() : std::nullopt;
  const WindowControlBackend backend = environment_.backend ? environment_.backend() : WindowControlBackend::current();
  if (pid == dockPID_ && observedBackend_ && *observedBackend_ == backend) {
    // Same Dock and backend: a valid observer is left alone. A missing one is tried again only
    // under the accessibility backend, keeping the target that a position lookup may have found.
    if (observer_.valid()) return;
    if (backend == WindowControlBackend::accessibility) rebuildObserver(true);
    return;
  }
  Logger::info("[DockGestures] rebuilding Dock observer (pid " + pidText(dockPID_) + " \u2192 " + pidText(pid) + ")",
               __builtin_FILE(), "healthCheck()");
  rebuildObserver(false);
}

// ---- Position fallback and revalidation ----------------------------------------------------------------------

void DockHoverMonitor::lookUpHover(Point at) {
  if (holdCount_ < 1 || observer_.valid()) {
    // Publishes even when no lookup is made, since the tap decider keeps its pending flag until a
    // hover update or reset and asks for no other lookup before that.
    publishState();
    return;
  }
  std::optional<pid_t> pid = dockPID_;
  if (!pid && environment_.dockPIDProvider) pid = environment_.dockPIDProvider();
  if (!pid) {
    publishState();
    return;
  }
  std::optional<DockAppTarget> target;
  if (auto element = DockItemResolver::dockItem(at, *pid))
    target = DockItemResolver::appTarget(lookup_->attributes(*element), *lookup_);
  setHoveredTarget(std::move(target));
  // Recorded even when no icon was found, so that points nearby need no second lookup.
  fallbackLookupPoint_ = at;
  publishState();
}

void DockHoverMonitor::revalidate(Point p) {
  if (holdCount_ < 1) return;
  if (!hoveredTarget_) {
    // The pointer may come back to an icon while the selection stays the same, and then no
    // notification arrives. The last target is restored if the pointer is on its frame, unless its
    // process is known to have ended.
    if (lastTarget_ && lastTarget_->iconFrame && pointerTest(*lastTarget_->iconFrame, p)) {
      if (lastTarget_->processIdentifier && environment_.isApplicationRunning &&
          !environment_.isApplicationRunning(*lastTarget_->processIdentifier)) {
        lastTarget_.reset();
      } else {
        setHoveredTarget(lastTarget_);
      }
    }
    endRetryEpisode();
    return;
  }
  if (!isHoverStale(p)) {
    endRetryEpisode();
    return;
  }
  // Inside the band a stale target is kept until the selection is read again; a call that comes
  // too soon after the last read becomes a retry. Outside the band the hover ends at once.
  if (environment_.isInDockBand && environment_.isInDockBand(p)) {
    const double now = environment_.uptime ? environment_.uptime() : 0;
    if (lastRevalidation_ && now - *lastRevalidation_ < kRevalidationInterval) {
      scheduleRevalidationRetry();
    } else {
      revalidateNow(p, now);
    }
    return;
  }
  endRetryEpisode();
  setHoveredTarget(std::nullopt);
  clearFallbackPoint();
}

void DockHoverMonitor::revalidateNow(Point p, double now) {
  if (environment_.selectionReader) {
    lastRevalidation_ = now;
    acceptSelection(environment_.selectionReader(), p);
  } else if (observedList_) {
    lastRevalidation_ = now;
    readSelection(p);
  } else {
    return;
  }
  // acceptSelection() has already dropped a target whose frame the pointer is not on, so what is
  // normally still stale here is a target without a frame, and it gets a retry.
  if (isHoverStale(p)) {
    scheduleRevalidationRetry();
  } else {
    endRetryEpisode();
  }
}

void DockHoverMonitor::scheduleRevalidationRetry() {
  // At most one retry waits at a time, and an episode allows kMaximumRetries of them. Were the
  // limit 3, counts 0, 1 and 2 would pass and the fourth call would return here.
  if (cancelPendingRetry_ || revalidationRetries_ > kMaximumRetries - 1) return;
  if (!environment_.scheduleRetry) return;
  ++revalidationRetries_;
  std::weak_ptr<bool> alive = alive_;
  cancelPendingRetry_ = environment_.scheduleRetry(kRetryDelay, [this, alive] {
    auto live = alive.lock();
    if (live && *live) retryRevalidation();
  });
}

void DockHoverMonitor::retryRevalidation() {
  // This timer has fired. Unless its handle is cleared, scheduleRevalidationRetry() would take it
  // for a pending one and refuse the next retry.
  cancelPendingRetry_ = nullptr;
  const Point p = environment_.pointerLocation ? environment_.pointerLocation() : Point{};
  if (holdCount_ < 1 || !isHoverStale(p)) {
    endRetryEpisode();
    return;
  }
  if (environment_.isInDockBand && environment_.isInDockBand(p)) {
    // Skips the interval test in revalidate(), as the retry has already waited for kRetryDelay.
    revalidateNow(p, environment_.uptime ? environment_.uptime() : 0);
    return;
  }
  endRetryEpisode();
  setHoveredTarget(std::nullopt);
  clearFallbackPoint();
}

}  // namespace quillmere
