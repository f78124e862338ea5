// Sliders: a track and knob over a value binding, dragged, stepped by the arrow keys once a click gave it
// the focus, or stepped by accessibility's increment and decrement.
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/Accessibility.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

class SliderImpl final : public ViewImpl {
 public:
  Binding<double> value;
  SliderOptions options;
  const void* kind() const override { return &typeid(SliderImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Slider"; }
};

class SliderNode final : public Node, public DragTarget, public KeyTarget {
 public:
  // A click gives a slider the focus, but Tab passes it by (as when full keyboard access is off).
  bool acceptsFocus() const override { return isEnabled() && !isHidden(); }
  bool inTabOrder() const override { return false; }
  // Left and Down step it down, Right and Up step it up: a step, or a twentieth of the range without one.
  bool handleKey(const KeyEvent& event) override {

    if (!event.isDown || !isEnabled() || (event.modifierFlags & (modifiers::command | modifiers::control | modifiers::option))) return false;
    int direction = 0;
    switch (event.keyCode) {
      case KeyCode::leftArrow:
      case KeyCode::downArrow: direction = -1; break;
      case KeyCode::rightArrow:
      case KeyCode::upArrow: direction = 1; break;
      default: return false;
    }
    stepBy(direction, 20);
    return true;
  }
  bool acceptsDrag() const override { return isEnabled(); }
  void dragBegan(Point local) override {
    if (auto fn = viewAs<SliderImpl>().options.onEditingChanged) fn(true);
    setFrom(local);
  }
  void dragChanged(Point local) override { setFrom(local); }
  void dragEnded(Point local) override {
    setFrom(local);
    if (auto fn = viewAs<SliderImpl>().options.onEditingChanged) fn(false);
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXSlider";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", withoutTracking([&] { return viewAs<SliderImpl>().value.get(); }));
    info.value = buf;
    info.enabled = isEnabled();
    // Assistive technology moves a slider one step at a time.
    info.actions.emplace_back("AXIncrement", [this] { stepBy(1, 10); });
    info.actions.emplace_back("AXDecrement", [this] { stepBy(-1, 10); });
  }

 protected:
  static constexpr double kKnob = 16;
  // One step (the range over `stepsWithoutStep` without one), clamped to the range; a value already at
  // the end is left unwritten.
  void stepBy(int direction, int stepsWithoutStep) {
    const auto& impl = viewAs<SliderImpl>();
    const auto& o = impl.options;
    const double lo = std::min(o.minimum, o.maximum), hi = std::max(o.minimum, o.maximum);
    const double step = o.step && *o.step > 0 ? *o.step : (hi - lo) / stepsWithoutStep;
    const double current = withoutTracking([&] { return impl.value.get(); });
    double v = std::clamp(current + direction * step, lo, hi);
    if (o.step && *o.step > 0) v = std::clamp(o.minimum + std::round((v - o.minimum) / *o.step) * *o.step, lo, hi);
    if (v == current) return;
    if (o.onEditingChanged) o.onEditingChanged(true);
    impl.value.set(v);
    if (o.onEditingChanged) o.onEditingChanged(false);
  }
  void update(UpdatePass&) override {
    value_ = tracker_.track([&] { return viewAs<SliderImpl>().value.get(); }, [this] { markDirty(); });
    if (host()) host()->requestDisplay();
  }
  Size measure(const ProposedSize& p) override {
    const double w = p.width && std::isfinite(*p.width) ? std::max(*p.width, 40.0) : 160;
    return {w, 20};
  }
  double fraction() const {
    const auto& o = viewAs<SliderImpl>().options;
    const double span = o.maximum - o.minimum;
    return span > 0 ? std::clamp((value_ - o.minimum) / span, 0.0, 1.0) : 0;
  }
  void setFrom(Point local) {
    const auto& impl = viewAs<SliderImpl>();
    const auto& o = impl.options;
    const double track = std::max(1.0, frame().width() - kKnob);
    double f = std::clamp((local.x - kKnob / 2) / track, 0.0, 1.0);
    double v = o.minimum + f * (o.maximum - o.minimum);
    if (o.step && *o.step > 0) v = o.minimum + std::round((v - o.minimum) / *o.step) * *o.step;
    v = std::clamp(v, std::min(o.minimum, o.maximum), std::max(o.minimum, o.maximum));
    impl.value.set(v);
  }
  void draw(GraphicsContext& ctx, Size size) override {
    const Appearance ap = appearanceOf(environment());
    const double y = size.height / 2;
    const double x = kKnob / 2 + fraction() * (size.width - kKnob);
    ctx.fill(Path::roundedRect(Rect{kKnob / 2, y - 2, size.width - kKnob, 4}, 2), Color::dynamic(Color::gray(0, 0.12), Color::gray(1, 0.18)).resolve(ap));
    ctx.fill(Path::roundedRect(Rect{kKnob / 2, y - 2, x - kKnob / 2, 4}, 2), Color::accent().resolve(ap));
    ctx.saveGState();
    ctx.setShadow({0, 0.5}, 2, RGBA{0, 0, 0, 0.3});
    ctx.fill(Path::ellipse(Rect{x - kKnob / 2, y - kKnob / 2, kKnob, kKnob}), RGBA{1, 1, 1, isEnabled() ? 1 : 0.6});
    ctx.restoreGState();
  }
  bool hitsSelf(Point, Size) const override { return true; }

 private:
  double value_{0};
};

std::unique_ptr<Node> SliderImpl::makeNode() const { return std::make_unique<SliderNode>(); }

}  // namespace

View Slider(Binding<double> value, SliderOptions options) {
  auto impl = std::make_shared<SliderImpl>();
  impl->value = std::move(value);
  impl->options = std::move(options);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
