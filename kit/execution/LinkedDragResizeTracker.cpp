#include "kit/execution/LinkedDragResizeTracker.h"

#include <algorithm>
#include <cmath>

#include "core/backends/WindowControlBackend.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Geometry.h"
#include "core/services/ScreenUtility.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
namespace D = DragResizeDetection;
using platform::Point;
using platform::Rect;

bool linkedResizeIsActive() {
  if (!FeatureGate::isAvailable(Feature::linkedResize)) return false;
  std::shared_ptr<const LibraryRuntimeSnapshot> snapshot = LibraryRuntimeSnapshot::current();
  if (!snapshot || !snapshot->behavior.linkedResizeEnabled) return false;
  return ExecutionAvailabilityController::shared().isUserEnabled();
}

namespace {

std::vector<std::uint32_t> idsOf(const std::vector<G::Candidate>& candidates) {
  std::vector<std::uint32_t> ids;
  ids.reserve(candidates.size());
  for (const auto& c : candidates) ids.push_back(c.id);
  return ids;
}

platform::MainLoop& loopOf(platform::MainLoop* given) {
  return given ? *given : *platform::Platform::current().mainLoop;
}

// The screen of a frame with its two areas, or none.
struct ScreenAreas {
  platform::Screen screen;
  LinkedResizeCoordinator::Screen areas;
};
std::optional<ScreenAreas> screenFor(const Rect& frame) {
  std::optional<platform::Screen> screen = ScreenUtility::screen(frame);
  if (!screen) return std::nullopt;
  return ScreenAreas{*screen, {ScreenGeometry::globalFrame(*screen), safeFrame(*screen)}};
}

}  // namespace

// The final resize of the System Events backend: the whole linked resize happens after the release,
// because with that backend nothing can be followed live.
struct FinalResize {
  platform::Task<void> run(std::weak_ptr<LinkedDragResizeTracker> weak, std::int64_t session,
                           DragResizeDetection::Detection detection, G::EdgeSet draggableEdges,
                           LinkedResizeCoordinator::Screen screen) const {
    // Each stage looks the tracker up again: the task holds it weakly.
    auto stillWanted = [&]() -> std::shared_ptr<LinkedDragResizeTracker> {
      auto self = weak.lock();
      if (!self || self->session_ != session) return nullptr;
      return self;
    };
    auto self = stillWanted();
    bool cancelled = co_await platform::isCancelled();
    if (!self || cancelled || !self->isActive_()) co_return;
    LinkedResizeCoordinator& coordinator = self->coordinator_;
    auto authorized = [&] { return !coordinator.authorization || coordinator.authorization(); };
    self.reset();

    cancelled = co_await platform::isCancelled();
    if (cancelled || !authorized()) co_return;
    LinkedResizeCoordinator::WindowResult found = co_await coordinator.resolveLinkableWindow(detection.id);
    if (found.result != WindowWriteResult::success || !found.window) co_return;
    cancelled = co_await platform::isCancelled();
    if (cancelled || !authorized()) co_return;
    auto linking = coordinator.resolveLinking(detection.id, draggableEdges, detection.start, detection.current, screen, 0);
    LinkedResizeCoordinator::LinkingResult linked = co_await std::move(linking);
    if (linked.result != WindowWriteResult::success) co_return;
    auto applying = coordinator.apply(found.window, linked.linking, detection.start, detection.current,
                                      detection.current, false, screen, 0);
    std::optional<LinkedResizeCoordinator::Outcome> outcome = co_await std::move(applying);
    if (!outcome) co_return;
    if (outcome->linkedChanges.empty() && isApproximatelyEqual(outcome->leaderFrame, detection.start, 2.0)) co_return;
    self = weak.lock();
    if (!self) co_return;
    self->history_.recordUserResize(detection.id, outcome->leaderFrame, detection.start, outcome->linkedChanges);
  }
};

std::shared_ptr<LinkedDragResizeTracker> LinkedDragResizeTracker::make(Dependencies dependencies) {
  return std::make_shared<LinkedDragResizeTracker>(Passkey{}, std::move(dependencies));
}

LinkedDragResizeTracker::LinkedDragResizeTracker(Passkey, Dependencies d)
    : host_(d.host ? std::move(d.host) : std::make_shared<LiveDragResizeHost>()),
      coordinator_(d.coordinator ? *d.coordinator : LinkedResizeCoordinator::shared()),
      history_(d.history ? *d.history : WindowHistory::shared()),
      isActive_(d.isActive ? std::move(d.isActive) : std::function<bool()>(linkedResizeIsActive)),
      loop_(loopOf(d.loop)) {}

LinkedDragResizeTracker::~LinkedDragResizeTracker() { finalResizeTask_.cancel(); }

double LinkedDragResizeTracker::now() const {
  return std::chrono::duration<double>(loop_.clock().uptime()).count();
}

// ---- Press, drag, release ---------------------------------------------------------------------------------

void LinkedDragResizeTracker::reset() {
  finalResizeTask_.cancel();
  finalResizeTask_ = {};
  ++session_;
  phase_ = Idle{};
  pressPoint_.reset();
  dragStart_.reset();
  throttle_.lastStart.reset();
  throttle_.isQueued = false;
  throttle_.isRunning = false;
  throttle_.hasPending = false;
  stepTimer_.cancel();
}

void LinkedDragResizeTracker::mouseDown(Point point) {
  reset();
  if (!isActive_()) return;
  pressPoint_ = point;
  phase_ = Pressed{};
  requestStep();
}

void LinkedDragResizeTracker::mouseDragged(Point point) {
  if (std::holds_alternative<Idle>(phase_) || std::holds_alternative<Stopped>(phase_)) return;
  if (!dragStart_) {
    if (!pressPoint_ || !(distance(*pressPoint_, point) > dragThreshold)) return;
    dragStart_ = now();
  }
  requestStep();
}

void LinkedDragResizeTracker::mouseUp(Point point) {
  Phase left = phase_;
  const std::optional<Point> press = pressPoint_;
  const std::optional<double> started = dragStart_;
  const bool moved = started ? true : press ? distance(*press, point) > dragThreshold : false;
  const bool tooLong = started ? now() - *started > detectionWindow : false;
  reset();
  startWrapUp(std::move(left), press, moved, tooLong);
}

void LinkedDragResizeTracker::stop() {
  Phase left = phase_;
  reset();
  if (std::holds_alternative<Following>(left)) startWrapUp(std::move(left), std::nullopt, true, false);
}

G::EdgeSet LinkedDragResizeTracker::followedEdges() const {
  G::EdgeSet edges;
  if (const auto* following = std::get_if<Following>(&phase_)) {
    for (const auto& [edge, candidates] : following->link.linking.edges)
      if (!candidates.empty()) edges.insert(edge);
  }
  return edges;
}

std::set<std::uint32_t> LinkedDragResizeTracker::followedWindowIDs() const {
  std::set<std::uint32_t> ids;
  if (const auto* following = std::get_if<Following>(&phase_)) {
    ids.insert(following->link.leaderID);
    for (const auto& [id, window] : following->link.linking.windows) ids.insert(id);
  }
  return ids;
}

// ---- The throttled step -----------------------------------------------------------------------------------

void LinkedDragResizeTracker::requestStep() {
  if (throttle_.isQueued) return;  // the queued step will see the latest state
  if (throttle_.isRunning) {
    throttle_.hasPending = true;
    return;
  }
  throttle_.isQueued = true;
  const double delay = throttle_.lastStart ? std::max(0.0, throttle_.interval - (now() - *throttle_.lastStart)) : 0.0;
  schedule(delay);
}

void LinkedDragResizeTracker::schedule(double delay) {
  std::weak_ptr<LinkedDragResizeTracker> weak = weak_from_this();
  const std::int64_t session = session_;
  auto step = [weak, session] {
    if (auto self = weak.lock()) self->runStep(session);
  };
  if (delay > 0) {
    stepTimer_ = loop_.after(std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(delay)),
                             std::move(step));
  } else {
    loop_.post(std::move(step));
  }
}

void LinkedDragResizeTracker::runStep(std::int64_t session) {
  if (session != session_ || std::holds_alternative<Idle>(phase_) || std::holds_alternative<Stopped>(phase_)) return;
  throttle_.isRunning = true;
  throttle_.lastStart = now();
  throttle_.isQueued = false;
  performStep();
  throttle_.isRunning = false;
  std::optional<double> delay;
  if (throttle_.hasPending) {
    throttle_.hasPending = false;
    if (!throttle_.isQueued) {
      throttle_.isQueued = true;
      delay = std::max(0.0, throttle_.interval - (now() - *throttle_.lastStart));
    }
  }
  // So a movement during a step is never lost, and steps come at most once per interval.
  if (delay && !std::holds_alternative<Idle>(phase_) && !std::holds_alternative<Stopped>(phase_)) schedule(*delay);
}

void LinkedDragResizeTracker::performStep() {
  if (!pressPoint_) return;
  const Point press = *pressPoint_;
  if (std::holds_alternative<Pressed>(phase_)) {
    std::vector<Candidate> candidates = D::candidates(host_->windows(), press, edgeTolerance);
    if (candidates.empty()) {
      phase_ = Stopped{};
    } else {
      phase_ = Detecting{std::move(candidates)};
    }
    return;
  }
  if (auto* detecting = std::get_if<Detecting>(&phase_)) {
    if (!dragStart_) return;
    if (now() - *dragStart_ > detectionWindow) {
      phase_ = Stopped{};
      return;
    }
    const std::vector<std::uint32_t> ids = idsOf(detecting->candidates);
    const D::Outcome outcome = D::detect(detecting->candidates, host_->frames(ids), press);
    if (outcome.isDetection()) {
      beginFollowing(*outcome.detection());
    } else if (outcome.isMove()) {
      phase_ = Stopped{};
    }
    return;
  }
  if (auto* unlinked = std::get_if<Unlinked>(&phase_)) {
    const Detection d = unlinked->detection;
    const std::optional<Rect> current = host_->frame(d.id);
    if (!current) return;
    const G::EdgeSet added =
        G::searchedEdges(d.start, *current, 2.0).intersecting(D::edges(press, d.start, edgeTolerance));
    if (added.isSubset(d.edges)) return;
    beginFollowing(Detection{d.id, d.edges.joining(added), d.start, *current});
    return;
  }
  if (auto* following = std::get_if<Following>(&phase_)) {
    const std::optional<Rect> current = host_->frame(following->link.leaderID);
    if (!current) return;
    DragLink link = std::move(following->link);
    coordinator_.extendDragLink(link, *current);
    coordinator_.followDragLink(link, *current);
    phase_ = Following{std::move(link)};
  }
}

std::optional<LinkedDragResizeTracker::DragLink> LinkedDragResizeTracker::beginLink(const Detection& d, Point pointer) {
  std::optional<ScreenAreas> screen = screenFor(d.start);
  if (!screen) return std::nullopt;
  // A window being dragged across displays is not linked.
  if (!screen->areas.displayBounds.contains(d.start.center()) ||
      !screen->areas.displayBounds.contains(d.current.center())) {
    return std::nullopt;
  }
  const int rate = screen->screen.maximumFramesPerSecond;
  throttle_.interval = 1.0 / (rate >= 1 ? rate : 60);
  const G::EdgeSet draggable = D::edges(pointer, d.start, edgeTolerance);
  return coordinator_.beginDragLink(d.id, d.start, d.current, draggable, screen->areas, 0);
}

void LinkedDragResizeTracker::beginFollowing(const Detection& d) {
  std::optional<DragLink> link = beginLink(d, *pressPoint_);
  if (!link) {
    phase_ = Unlinked{d};
    return;
  }
  coordinator_.followDragLink(*link, d.current);
  phase_ = Following{std::move(*link)};
}

// ---- Wrap-up ----------------------------------------------------------------------------------------------

void LinkedDragResizeTracker::startWrapUp(Phase phase, std::optional<Point> press, bool moved, bool tooLong) {
  const bool wanted = std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Detecting>) return moved && !tooLong && press.has_value();
        if constexpr (std::is_same_v<P, Unlinked>) return moved && press.has_value();
        if constexpr (std::is_same_v<P, Following>) return true;
        return false;
      },
      phase);
  if (!wanted) return;
  std::weak_ptr<LinkedDragResizeTracker> weak = weak_from_this();
  const std::int64_t session = session_;
  loop_.post([weak, session, phase = std::move(phase), press] {
    auto self = weak.lock();
    if (!self || self->session_ != session) return;
    self->wrapUp(phase, press);
  });
}

void LinkedDragResizeTracker::wrapUp(const Phase& phase, std::optional<Point> press) {
  if (const auto* detecting = std::get_if<Detecting>(&phase)) {
    const D::Outcome outcome = D::detect(detecting->candidates, host_->frames(idsOf(detecting->candidates)), *press);
    if (outcome.isDetection()) settleNewDrag(*outcome.detection(), *press);
    return;
  }
  if (const auto* unlinked = std::get_if<Unlinked>(&phase)) {
    const Detection& d = unlinked->detection;
    const std::optional<Rect> current = host_->frame(d.id);
    if (!current) return;
    // The edges are not widened at release.
    settleNewDrag(Detection{d.id, d.edges, d.start, *current}, *press);
    return;
  }
  if (const auto* following = std::get_if<Following>(&phase)) {
    const DragLink& link = following->link;
    // The leader may have left the window list; its own frame is read then.
    Rect frame = host_->frame(link.leaderID).value_or(link.leader ? link.leader->frame() : Rect{});
    if (frame.isEmpty()) return;
    coordinator_.settleDragLink(link, frame, history_);
  }
}

void LinkedDragResizeTracker::settleNewDrag(const Detection& d, Point press) {
  if (!WindowControlBackend::isSystemEvents()) {
    std::optional<DragLink> link = beginLink(d, press);
    if (link) coordinator_.settleDragLink(*link, d.current, history_);
    return;
  }
  startFinalResizeTask(d, press);
}

void LinkedDragResizeTracker::startFinalResizeTask(const Detection& d, Point press) {
  if (!isActive_()) return;
  std::optional<ScreenAreas> screen = screenFor(d.start);
  if (!screen || !screen->areas.displayBounds.contains(d.current.center())) return;
  const G::EdgeSet draggable = D::edges(press, d.start, edgeTolerance);
  finalResizeTask_.cancel();
  finalResizeTask_ = platform::spawn(loop_, FinalResize{}.run(weak_from_this(), session_, d, draggable, screen->areas));
}

}  // namespace quillmere
