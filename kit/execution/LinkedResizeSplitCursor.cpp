/*
 * Shows a split cursor while the pointer rests on a border that a window shares with neighbours
 * which linked resizing can move. Each pointer move looks up the border in a briefly kept window
 * list, finds the neighbours, and asks a cache which directions still have room. On a miss nothing
 * is shown yet: the size limits are read in a later turn of the loop, and the last pointer
 * position is then judged again. Showing repeats the shape at intervals and once more after a
 * delay, while hiding or stopping invalidates that pending work. Everything runs on the loop's
 * thread without locks.
 */
#include "kit/execution/LinkedResizeSplitCursor.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/services/OwnWindowProtection.h"
#include "core/services/ScreenUtility.h"
#include "kit/execution/LinkedDragResizeTracker.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

platform::Duration seconds(double s) {
  return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(s));
}

platform::NotificationCenter* installedWorkspaceCenter() {
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return nullptr;
  return &platform::Platform::current().workspace->notificationCenter();
}

platform::NotificationCenter* installedDefaultCenter() {
  if (!platform::Platform::installed()) return nullptr;
  return platform::Platform::current().notifications;
}

}  // namespace

// Identifiers and coordinates are mixed in order, so the same neighbours listed in another order
// form a different key and are resolved separately.
std::size_t LinkedResizeSplitCursor::CacheKeyHash::operator()(const CacheKey& key) const {
  std::size_t h = std::hash<int>()(static_cast<int>(key.edge));
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (std::uint32_t id : key.ids) mix(std::hash<std::uint32_t>()(id));
  for (double c : key.coordinates) mix(std::hash<double>()(c));
  return h;
}

// The object has to be owned by a shared_ptr, because observers, posted work and the timer reach
// it through weak_from_this and do nothing once it is gone.
std::shared_ptr<LinkedResizeSplitCursor> LinkedResizeSplitCursor::make(Dependencies dependencies) {
  return std::make_shared<LinkedResizeSplitCursor>(Passkey{}, std::move(dependencies));
}

// Absent dependencies fall back to the live ones. Without a loop of its own, the cursor needs an
// installed platform here, since the main loop is dereferenced; the notification centres may be
// null and are then not observed.
LinkedResizeSplitCursor::LinkedResizeSplitCursor(Passkey, Dependencies d)
    : host_(d.host ? std::move(d.host) : std::make_shared<LiveDragResizeHost>()),
      coordinator_(d.coordinator ? *d.coordinator : LinkedResizeCoordinator::shared()),
      controller_(std::move(d.controller)),
      isPointerProtected_(d.isPointerProtected ? std::move(d.isPointerProtected)
                                               : std::function<bool(Point)>(OwnWindowProtection::isOverOwnWindow)),
      isActive_(d.isActive ? std::move(d.isActive) : std::function<bool()>(linkedResizeIsActive)),
      loop_(d.loop ? *d.loop : *platform::Platform::current().mainLoop),
      workspaceCenter_(d.workspaceCenter ? d.workspaceCenter : installedWorkspaceCenter()),
      defaultCenter_(d.defaultCenter ? d.defaultCenter : installedDefaultCenter()) {}

LinkedResizeSplitCursor::~LinkedResizeSplitCursor() = default;

// Seconds of the loop clock's uptime, used only for differences; it is not a time of day.
double LinkedResizeSplitCursor::now() const {
  return std::chrono::duration<double>(loop_.clock().uptime()).count();
}

CursorShapeControlling& LinkedResizeSplitCursor::controller() const {
  return controller_ ? controller_() : CursorShape::controller();
}

// ---- Start and stop ---------------------------------------------------------------------------------------

void LinkedResizeSplitCursor::start() {
  // The observer list doubles as the started flag, so a second start registers nothing.
  if (!workspaceObservers_.empty()) return;
  std::weak_ptr<LinkedResizeSplitCursor> weak = weak_from_this();
  auto hideHandler = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->hide();
  };
  if (workspaceCenter_) {
    workspaceObservers_.push_back(workspaceCenter_->addObserver(platform::Workspace::kActiveSpaceDidChange, hideHandler));
    workspaceObservers_.push_back(
        workspaceCenter_->addObserver(platform::Workspace::kDidActivateApplication, hideHandler));
  } else {
    // No workspace to watch: an empty registration still marks the cursor started.
    workspaceObservers_.emplace_back([] {});
  }
  if (defaultCenter_) observers_.push_back(defaultCenter_->addObserver(willTerminateNotification, hideHandler));
}

void LinkedResizeSplitCursor::stop() {
  workspaceObservers_.clear();  // each token removes its observer
  observers_.clear();
  hide();
  cache_.clear();
  // A resolution already posted finds its key missing here and ends without filling the cache that
  // was just cleared.
  resolving_.clear();
  windows_.clear();
  // Without a time the list counts as stale, so the next lookup reads the windows anew.
  windowsTime_.reset();
  lastPointer_.reset();
  isPressed_ = false;
}

// ---- Pointer ----------------------------------------------------------------------------------------------

void LinkedResizeSplitCursor::pointerMoved(Point point) {
  // Stored even during a press or over a protected window, because finishResolving judges the
  // latest position, not the one that began the resolution.
  lastPointer_ = point;
  if (isPressed_) return;
  if (!isActive_() || isPointerProtected_(point)) {
    hide();
    return;
  }
  if (std::optional<SplitCursorChoice> c = choice(point)) {
    show(*c);
  } else {
    hide();
  }
}

void LinkedResizeSplitCursor::mouseReleased() {
  isPressed_ = false;
  hide();
}

// Takes the list front to back, and the first normal-level window whose frame, widened by t, holds
// the point decides alone. Its interior therefore conceals the borders of windows behind it.
// Exactly one edge must be near.
std::optional<LinkedResizeSplitCursor::EdgeHit> LinkedResizeSplitCursor::edgeUnderPointer(
    const std::vector<WindowInfo>& windows, Point p, double t) {
  for (const WindowInfo& w : windows) {
    if (w.frame.isEmpty()) continue;
    const Rect& f = w.frame;
    if (w.level != 0) {
      if (f.contains(p)) return std::nullopt;  // a panel or menu over the pointer hides what is beneath
      continue;
    }
    if (!(f.minX() - t <= p.x && p.x <= f.maxX() + t && f.minY() - t <= p.y && p.y <= f.maxY() + t)) continue;
    G::EdgeSet near;
    // The distance is positive outside the frame and negative inside. With both tolerances at 4
    // and a frame from x 100 to 500, a pointer at x 502 lies 2 outside maxX, which is near, and
    // -402 from minX, which is not.
    auto close = [t](double outward) { return -edgeTolerance <= outward && outward <= t; };
    if (close(f.minX() - p.x)) near.insert(Edge::minX);
    if (close(p.x - f.maxX())) near.insert(Edge::maxX);
    if (close(f.minY() - p.y)) near.insert(Edge::minY);
    if (close(p.y - f.maxY())) near.insert(Edge::maxY);
    if (near.size() != 1) return std::nullopt;  // the interior, or a corner
    return EdgeHit{Candidate{w.id, w.frame, std::nullopt}, near.members().front()};
  }
  return std::nullopt;
}

void LinkedResizeSplitCursor::refreshWindows(Point p) {
  const double t = now();
  const bool stale = !windowsTime_ || t - *windowsTime_ > listLifetime;
  // Over a border the list is renewed after listRefreshAtEdge instead of listLifetime, so a window
  // that has just moved is noticed sooner where it matters. The border test itself uses the old
  // list.
  const bool atEdge = windowsTime_ && t - *windowsTime_ > listRefreshAtEdge &&
                      edgeUnderPointer(windows_, p, edgeTolerance).has_value();
  if (!stale && !atEdge) return;
  windows_ = host_->windows();
  windowsTime_ = t;
}

// Answers none both when there is nothing to show and when the answer is still being resolved; in
// the second case finishResolving shows the cursor later.
std::optional<SplitCursorChoice> LinkedResizeSplitCursor::choice(Point p) {
  refreshWindows(p);
  const std::optional<EdgeHit> hit = edgeUnderPointer(windows_, p, edgeTolerance);
  if (!hit) return std::nullopt;
  const std::optional<platform::Screen> screen = ScreenUtility::screen(hit->window.frame);
  if (!screen) return std::nullopt;
  const LinkedResizeCoordinator::Screen areas{ScreenGeometry::globalFrame(*screen), safeFrame(*screen)};
  if (!areas.safeFrame.contains(p)) return std::nullopt;
  const std::vector<Candidate> candidates = coordinator_.linkCandidates(windows_, hit->window.id, areas);
  const G::NeighborMap found =
      G::adjacentNeighbors({hit->edge}, candidates, hit->window.frame, 0,
                           LinkedResizeCoordinator::adjacencyTolerance(areas.safeFrame));
  auto list = found.find(hit->edge);
  if (list == found.end() || list->second.empty()) return std::nullopt;
  const std::vector<Candidate>& neighbors = list->second;

  // The key holds the frames as well as the numbers, so moving or resizing one of these windows
  // misses the cache and the room is worked out afresh.
  CacheKey key;
  key.edge = hit->edge;
  key.ids.reserve(neighbors.size() + 1);
  key.coordinates.reserve(4 * (neighbors.size() + 1));
  auto add = [&key](const Candidate& c) {
    key.ids.push_back(c.id);
    key.coordinates.insert(key.coordinates.end(), {c.frame.minX(), c.frame.minY(), c.frame.width(), c.frame.height()});
  };
  add(hit->window);
  for (const Candidate& n : neighbors) add(n);

  // A cached none is an answer too: this border has no room, and it is not resolved again while
  // the entry lasts.
  if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
  resolve(key, *hit, neighbors);
  return std::nullopt;
}

// ---- Resolution -------------------------------------------------------------------------------------------

void LinkedResizeSplitCursor::resolve(const CacheKey& key, const EdgeHit& hit, const std::vector<Candidate>& neighbors) {
  if (!resolving_.insert(key).second) return;  // one resolution per key at a time
  std::weak_ptr<LinkedResizeSplitCursor> weak = weak_from_this();
  // Posting lets the pointer call return before the coordinator reads window sizes. The key, hit
  // and neighbours are copied because the window list may be replaced by then.
  loop_.post([weak, key, hit, neighbors] {
    if (auto self = weak.lock()) self->finishResolving(key, hit, neighbors);
  });
}

void LinkedResizeSplitCursor::finishResolving(const CacheKey& key, const EdgeHit& hit,
                                              const std::vector<Candidate>& neighbors) {
  if (resolving_.erase(key) == 0) return;  // a stop cleared it meanwhile
  std::optional<SplitCursorChoice> resolved;
  if (std::optional<LinkedResizeCoordinator::SizeLimits> limits = coordinator_.sizeLimits(hit.window.id, neighbors))
    resolved = choiceFromSizes(hit.window, hit.edge, limits->leaderMinSize, limits->candidates);
  // The whole cache is dropped at the limit rather than single entries; the entries still needed
  // are resolved again on demand.
  if (cache_.size() >= cacheLimit) cache_.clear();
  cache_[key] = resolved;

  // The pointer may have moved to another border meanwhile, so the choice is made from scratch; it
  // can hit the entry just stored or post a further resolution.
  if (!lastPointer_ || isPressed_) return;
  if (!isActive_() || isPointerProtected_(*lastPointer_)) {
    hide();
    return;
  }
  if (std::optional<SplitCursorChoice> c = choice(*lastPointer_)) {
    show(*c);
  } else {
    hide();
  }
}

// Works out which ways the border can move. Take edge maxX, a window 800 wide with minimum 800,
// and a neighbour 600 wide with minimum 300: the window has no slack, the neighbour has 300. If
// neighborKeptExtent is at most 300 and slackNeeded below 300, only right is offered.
std::optional<SplitCursorChoice> LinkedResizeSplitCursor::choiceFromSizes(const Candidate& window, Edge edge,
                                                                          const std::optional<Size>& windowMinSize,
                                                                          const std::vector<Candidate>& neighbors) {
  if (neighbors.empty()) return std::nullopt;
  const bool horizontal = G::isHorizontal(edge);
  auto along = [horizontal](const Size& s) { return horizontal ? s.width : s.height; };
  const double windowMinimum = windowMinSize ? along(*windowMinSize) : 0;
  const bool windowCanShrink = along(window.frame.size) - windowMinimum > slackNeeded;
  bool neighborsCanShrink = true;
  for (const Candidate& n : neighbors) {
    // A neighbour with no known or a very small minimum still keeps neighborKeptExtent, whereas an
    // unknown minimum of the window itself counts as 0.
    const double minimum = std::max(n.minSize ? along(*n.minSize) : 0.0, neighborKeptExtent);
    // The neighbours follow the border together, so a single one without slack blocks that
    // direction for all of them.
    neighborsCanShrink = neighborsCanShrink && along(n.frame.size) - minimum > slackNeeded;
  }
  // Neighbours beyond maxX or maxY: moving the border towards smaller coordinates shrinks the window.
  const bool neighborsBeyond = edge == Edge::maxX || edge == Edge::maxY;
  const SplitCursorDirections towardsSmaller = SplitCursorDirections::leftOrUp();
  const SplitCursorDirections towardsLarger = SplitCursorDirections::rightOrDown();
  std::uint8_t directions = 0;
  if (windowCanShrink) directions |= (neighborsBeyond ? towardsSmaller : towardsLarger).rawValue;
  if (neighborsCanShrink) directions |= (neighborsBeyond ? towardsLarger : towardsSmaller).rawValue;
  if (directions == 0) return std::nullopt;
  return SplitCursorChoice{horizontal ? SplitCursorAxis::horizontal : SplitCursorAxis::vertical,
                           SplitCursorDirections{directions}};
}

// ---- Showing ----------------------------------------------------------------------------------------------

void LinkedResizeSplitCursor::show(const SplitCursorChoice& c) {
  const double t = now();
  // The same shape is sent again only once reassertInterval has passed, which keeps a stream of
  // pointer moves from calling the controller each time; a different shape goes out at once.
  if (!(shown_ == c && lastAssert_ && t - *lastAssert_ < reassertInterval)) {
    controller().showSplitCursor(c.axis, c.directions);
    lastAssert_ = t;
  }
  shown_ = c;
  scheduleTrailingReassertion();
}

void LinkedResizeSplitCursor::scheduleTrailingReassertion() {
  // A pending timer is left running rather than restarted, so steady pointer movement cannot keep
  // postponing it.
  if (trailingScheduled_) return;
  trailingScheduled_ = true;
  std::weak_ptr<LinkedResizeSplitCursor> weak = weak_from_this();
  const std::int64_t generation = generation_;
  trailingTimer_ = loop_.after(seconds(trailingDelay), [weak, generation] {
    auto self = weak.lock();
    // A hide since the scheduling has raised the generation, so an outdated callback neither shows
    // the cursor again nor clears the flag of a newer timer.
    if (!self || self->generation_ != generation) return;
    self->trailingScheduled_ = false;
    if (!self->shown_) return;
    self->controller().showSplitCursor(self->shown_->axis, self->shown_->directions);
    self->lastAssert_ = self->now();
  });
}

void LinkedResizeSplitCursor::hide() {
  // Raised even when nothing is shown, before the early return, so that pending work is
  // invalidated in either case.
  ++generation_;
  trailingScheduled_ = false;
  trailingTimer_.cancel();
  // The arrow is set only when a split cursor was showing; repeated hides on ordinary pointer
  // moves leave the current cursor alone.
  if (!shown_) return;
  shown_.reset();
  lastAssert_.reset();
  controller().showArrow();
}

}  // namespace quillmere
