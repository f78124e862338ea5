// TimelineView and its schedules: a view whose content is built anew at the times its schedule names.
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// The description half of the view: it holds the schedule and the content builder, while the
// running state (last context, pending timer) lives in the node it makes.
class TimelineImpl final : public ViewImpl {
 public:
  TimelineSchedule schedule = TimelineSchedule::animation();
  std::function<View(const TimelineContext&)> content;
  const void* kind() const override { return &typeid(TimelineImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "TimelineView"; }
};

// Each update builds the content for one moment, then sets a single timer that marks the node
// dirty at the next one, so the updates themselves keep the timeline going.
class TimelineNode final : public Node {
 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<TimelineImpl>();
    MainLoop* loop = host() ? host()->loop() : nullptr;
    TimelineContext ctx;
    // Read once, so that the context and the timer's delay are reckoned from the same moment.
    const Duration t = now();
    // A paused timeline stays on the date it showed last.
    if (impl.schedule.isPaused() && shown_) ctx = *shown_;
    else ctx = {loop ? loop->clock().now() : WallTime{}, t};
    // Kept for a later pause. A timeline paused from its first update has nothing kept, so it
    // takes the current time once and then holds it.
    shown_ = ctx;
    View body = impl.content ? tracker_.track([&] { return impl.content(ctx); }, [this] { markDirty(); }) : View();
    reconcileSingle(body, environment(), pass);
    // Stopped before the return below: an update can come while a timer is still pending, and a
    // timeline that has just been paused must not be woken by it.
    timer_.cancel();
    if (!loop || impl.schedule.isPaused()) return;
    // The next time is later than t, so the delay is positive; no next time sets no timer.
    if (auto next = impl.schedule.nextAfter(t)) {
      timer_ = loop->after(*next - t, [this] { markDirty(); });
    }
  }

 private:
  std::optional<TimelineContext> shown_;
  ScopedTimer timer_;
};

std::unique_ptr<Node> TimelineImpl::makeNode() const { return std::make_unique<TimelineNode>(); }

}  // namespace

TimelineSchedule TimelineSchedule::periodic(Duration start, Duration interval) {
  TimelineSchedule s;
  // A zero or negative interval becomes one second, which also keeps the division below from
  // dividing by zero.
  const Duration step = interval > Duration{0} ? interval : seconds(1);
  s.next_ = [start, step](Duration after) -> std::optional<Duration> {
    if (after < start) return start;
    // Whole steps since the start, plus one, so the answer is strictly later. With start 0 and a
    // step of 60 s, 125 s gives k = 3 and 180 s; exactly 120 s also gives 180 s.
    const auto k = (after - start) / step + 1;
    return start + step * k;
  };
  return s;
}

TimelineSchedule TimelineSchedule::animation(Duration minimumInterval, bool paused) {
  TimelineSchedule s;
  const Duration step = minimumInterval > Duration{0} ? minimumInterval : seconds(1.0 / 60);
  s.next_ = [step](Duration after) -> std::optional<Duration> { return after + step; };
  s.paused_ = paused;
  return s;
}

TimelineSchedule TimelineSchedule::everyMinute() { return periodic(Duration{0}, seconds(60)); }

TimelineSchedule TimelineSchedule::custom(std::function<std::optional<Duration>(Duration)> next) {
  TimelineSchedule s;
  s.next_ = std::move(next);
  return s;
}

std::optional<Duration> TimelineSchedule::nextAfter(Duration t) const {
  if (!next_) return std::nullopt;
  auto n = next_(t);
  // A custom schedule may answer with t or an earlier time; moving it a nanosecond past t keeps
  // the result strictly later.
  if (n && *n <= t) n = t + std::chrono::nanoseconds(1);
  return n;
}

View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content) {
  auto impl = std::make_shared<TimelineImpl>();
  impl->schedule = std::move(schedule);
  impl->content = std::move(content);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
