// The overlays' hot paths: one preview spring step (five springs, once a display frame while a preview
// moves; goal under 2 microseconds), and a toast built, laid out and drawn as the toast window does when
// it presents (goal under 2 ms).
#include <benchmark/benchmark.h>

#include "kit/overlays/PreviewController.h"
#include "kit/overlays/RuntimeToastView.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;

namespace {

Spring spring(double value, double target) { return Spring{value, target, 0, PreviewController::springConfiguration, 1}; }

}  // namespace

static void BM_PreviewSpringStep(benchmark::State& state) {
  RectSpring frame{spring(300, 0), spring(400, 25), spring(0, 720), spring(0, 875)};
  Spring alpha = spring(0, 1);
  for (auto _ : state) {
    RectSpring f = frame;
    Spring a = alpha;
    benchmark::DoNotOptimize(PreviewController::stepSprings(f, a, 1.0 / 120));
    benchmark::DoNotOptimize(f);
    frame = f;
    alpha = a;
    // Keep the springs moving so the step never takes the settled road.
    if (std::abs(frame.x.value - frame.x.target) < 1) frame.x.value = 300;
  }
}
BENCHMARK(BM_PreviewSpringStep);

static void BM_ToastBuildLayoutDraw(benchmark::State& state) {
  platform::VirtualMainLoop loop;
  platform::ui::ViewHostOptions options;
  options.loop = &loop;
  const RuntimeToastContent content(RuntimeToastContent::Kind::failed, "Action couldn\u2019t be completed",
                                    "Notes can\u2019t be moved");
  for (auto _ : state) {
    platform::ui::ViewHost host(RuntimeToastView{content, 236, UUID::random(), std::nullopt}, options);
    benchmark::DoNotOptimize(host.fittingSize());
    platform::ui::Bitmap image = host.render(2);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_ToastBuildLayoutDraw)->Unit(benchmark::kMicrosecond);
