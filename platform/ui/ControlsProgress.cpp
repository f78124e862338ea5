// Progress views: a bar for a known fraction, a spinner for an unknown one, with an optional label.
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/ui/Accessibility.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Draws progress directly, without child views: a filled bar when there is a value, a ring of
// twelve spokes when there is none. ProgressView() stores value, total and label in the impl, and
// the node's measuring, drawing and accessibility each read them from there and choose by whether
// the value is set.
class ProgressImpl final : public ViewImpl {
 public:
  std::optional<double> value;
  double total{1};
  std::optional<std::string> label;
  const void* kind() const override { return &typeid(ProgressImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "ProgressView"; }
};

class ProgressNode final : public Node {
 public:
  void describeAccessibility(AXNodeInfo& info) override {
    const auto& impl = viewAs<ProgressImpl>();
    info.role = "AXProgressIndicator";
    if (impl.label) info.label = *impl.label;
    if (impl.value) {
      char buf[16];
      // The floor of 1e-9 avoids a division by zero when the total is zero or negative, and the
      // clamp keeps the result within 0 to 100. A value of 3 out of 8 gives 37.5, which rounds to
      // "38%".
      std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::round(100 * std::clamp(*impl.value / std::max(impl.total, 1e-9), 0.0, 1.0))));
      info.value = buf;
    }
  }

 protected:
  void update(UpdatePass&) override {}
  Size measure(const ProposedSize& p) override {
    if (!viewAs<ProgressImpl>().value) return {16, 16};
    // A missing or infinite width proposal falls back to 160, since the bar has no natural width.
    return {p.width && std::isfinite(*p.width) ? *p.width : 160, 6};
  }
  void draw(GraphicsContext& ctx, Size size) override {
    const auto& impl = viewAs<ProgressImpl>();
    const Appearance ap = appearanceOf(environment());
    if (impl.value) {
      const double f = std::clamp(*impl.value / std::max(impl.total, 1e-9), 0.0, 1.0);
      ctx.fill(Path::roundedRect(Rect{0, 0, size.width, size.height}, size.height / 2), Color::dynamic(Color::gray(0, 0.1), Color::gray(1, 0.15)).resolve(ap));
      // At zero the accent bar is left out altogether, so no path of zero width is filled.
      if (f > 0) ctx.fill(Path::roundedRect(Rect{0, 0, size.width * f, size.height}, size.height / 2), Color::accent().resolve(ap));
      return;
    }
    // Spokes fading around the circle; the phase follows the clock.
    const double phase = std::fmod(toSeconds(now()) * 12, 12.0);
    const Point c{size.width / 2, size.height / 2};
    const double r = std::min(size.width, size.height) / 2;
    for (int i = 0; i < 12; ++i) {
      const double a = i * std::numbers::pi / 6;
      // Adding 12 keeps the argument of fmod positive, as the phase is below 12. At phase 3, spoke
      // 3 is faintest at 0.2, spoke 4 has about 0.27 and the fade climbs round to spoke 2 at about
      // 0.93. The phase gains 12 a second, so the pattern turns once a second.
      const double alpha = 0.2 + 0.8 * std::fmod(12 + i - phase, 12.0) / 12.0;
      Path spoke;
      spoke.move({c.x + std::cos(a) * r * 0.45, c.y + std::sin(a) * r * 0.45});
      spoke.addLine({c.x + std::cos(a) * r * 0.9, c.y + std::sin(a) * r * 0.9});
      ctx.stroke(spoke, Color::secondary().resolve(ap).withAlpha(alpha * 0.8), StrokeStyle(r * 0.16, LineCap::round));
    }
  }
};

std::unique_ptr<Node> ProgressImpl::makeNode() const { return std::make_unique<ProgressNode>(); }

}  // namespace

View ProgressView(std::optional<double> value, double total, std::optional<std::string> label) {
  auto impl = std::make_shared<ProgressImpl>();
  impl->value = value;
  impl->total = total;
  impl->label = std::move(label);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
