// Geometry readers and timeline views: views whose content is built from their size or the clock.
#include <cmath>

#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

Rect GeometryProxy::frame(const CoordinateSpace& space) const {
  if (!node_) return Rect{0, 0, size_.width, size_.height};
  // What is built from a place is not a function of the subtree's inputs and size alone.
  node_->noteReadsPlace();
  return node_->frameIn(space);
}

namespace {

class GeometryImpl final : public ViewImpl {
 public:
  std::function<View(const GeometryProxy&)> content;
  const void* kind() const override { return &typeid(GeometryImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "GeometryReader"; }
};

class GeometryNode final : public Node {
 public:
  void enclosingScrollDidMove() override {
    markDirty();
    Node::enclosingScrollDidMove();
  }

 protected:
  // The content is made from the size: not before the first layout gives one. Made at mount, it would
  // be made for a size the reader never has and at once again for its own, and what it does on
  // appearing would see that size.
  void update(UpdatePass& pass) override {
    if (built_) rebuild(pass, lastSize_);
  }
  void rebuild(UpdatePass& pass, Size size) {
    const auto& fn = viewAs<GeometryImpl>().content;
    lastSize_ = size;
    View body = fn ? tracker_.track([&] { return fn(GeometryProxy(this, size)); }, [this] { markDirty(); }) : View();
    EnvironmentValues e = environment();
    if (e.get(env::stackAxis) != LayoutAxis::none) e = e.setting(env::stackAxis, LayoutAxis::none);
    reconcile(ElementList{{body, 0}}, e, pass);
  }
  Size measure(const ProposedSize& p) override {
    Size s = p.replacingUnspecified({10, 10});
    if (std::isinf(s.width)) s.width = 10;
    if (std::isinf(s.height)) s.height = 10;
    return s;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    if (!(size == lastSize_) || !built_) {
      built_ = true;
      // Its size is the proposal's whatever it holds: rebuilding its content changes nothing above it.
      LayoutScope scope(*this);
      if (pass) {
        rebuild(*pass, size);
      } else {
        UpdatePass local;
        local.host = host();
        local.now = now();
        rebuild(local, size);
        for (auto& fn : local.after) fn();
      }
    }
    for (Node* c : layoutChildren()) {
      const Size s = c->sizeThatFits(size);
      c->place(Rect{0, 0, s.width, s.height}, pass);
    }
  }

 private:
  Size lastSize_{};
  bool built_{false};
};

std::unique_ptr<Node> GeometryImpl::makeNode() const { return std::make_unique<GeometryNode>(); }

class TimelineImpl final : public ViewImpl {
 public:
  TimelineSchedule schedule = TimelineSchedule::animation();
  std::function<View(const TimelineContext&)> content;
  const void* kind() const override { return &typeid(TimelineImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "TimelineView"; }
};

class TimelineNode final : public Node {
 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<TimelineImpl>();
    MainLoop* loop = host() ? host()->loop() : nullptr;
    TimelineContext ctx;
    const Duration t = now();
    // A paused timeline stays on the date it showed last.
    if (impl.schedule.isPaused() && shown_) ctx = *shown_;
    else ctx = {loop ? loop->clock().now() : WallTime{}, t};
    shown_ = ctx;
    View body = impl.content ? tracker_.track([&] { return impl.content(ctx); }, [this] { markDirty(); }) : View();
    reconcileSingle(body, environment(), pass);
    timer_.cancel();
    if (!loop || impl.schedule.isPaused()) return;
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

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
  auto impl = std::make_shared<GeometryImpl>();
  impl->content = std::move(content);
  return View(std::move(impl));
}

TimelineSchedule TimelineSchedule::periodic(Duration start, Duration interval) {
  TimelineSchedule s;
  const Duration step = interval > Duration{0} ? interval : seconds(1);
  s.next_ = [start, step](Duration after) -> std::optional<Duration> {
    if (after < start) return start;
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
