// The help demos (goals: one frame of any demo, its scene built from the phase, laid out and drawn at
// scale 2, under 2 ms; over one loop on the virtual clock a playing player draws once per still segment
// and not at all while frozen). The frame is measured per demo at a phase inside its motion; the loop
// benchmark reports the frames drawn over one loop as counters.
#include <benchmark/benchmark.h>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/help/HelpDemo.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;

namespace {

ViewHostOptions hostOptions(VirtualMainLoop& loop, bool reduceMotion = false) {
  ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(env::displayScale, 2.0).setting(env::reduceMotion, reduceMotion);
  return options;
}

}  // namespace

static void BM_HelpDemoFrame(benchmark::State& state) {
  // The palette demos draw the cards the registry resolves, as in the program.
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
  ActionRegistry::setCurrentProvider([&registry] { return &registry; });
  const HelpDemo demo = HelpDemo::allCases[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(demo.name()));
  const HelpDemoSceneInfo& info = helpDemoInfo(demo);
  VirtualMainLoop loop;
  ViewHost host(helpDemoScene(demo, 0.3), hostOptions(loop));
  host.setProposal(info.canvasSize);
  Bitmap bitmap(info.canvasSize, 2);
  double phase = 0.3;
  for (auto _ : state) {
    // A new phase is a new scene: built, laid out and drawn, a 60th of a second after the last one as
    // when the player draws it (so that a fade a scene starts runs out as it does on screen).
    phase = phase < 0.5 ? phase + 0.001 : 0.3;
    loop.advance(seconds(1.0 / 60));
    host.setRootView(helpDemoScene(demo, phase));
    host.updateIfNeeded();
    bitmap.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(bitmap);
    host.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
  ActionRegistry::setCurrentProvider({});
}
BENCHMARK(BM_HelpDemoFrame)->DenseRange(0, 17)->Unit(benchmark::kMillisecond);

static void BM_HelpDemoPlayerLoop(benchmark::State& state) {
  const bool frozen = state.range(0) != 0;
  std::size_t frames = 0, stillSegments = 0;
  for (auto _ : state) {
    VirtualMainLoop loop;
    ViewHost host(View(HelpDemoView{HelpDemo::switcher, true}), hostOptions(loop, frozen));
    host.setProposal(Size{240, 150});
    host.updateIfNeeded();
    const std::size_t before = HelpDemoPlayback::newest()->framesDrawn;
    const double loopSeconds = helpDemoInfo(HelpDemo::switcher).cycleDuration;
    for (double t = 0; t < loopSeconds; t += 1.0 / 120) {
      loop.advance(seconds(1.0 / 120));
      host.updateIfNeeded();
    }
    frames = HelpDemoPlayback::newest()->framesDrawn - before;
  }
  const HelpDemoCuts cuts = cutPoints(*helpDemoInfo(HelpDemo::switcher).motionRanges);
  for (bool moving : cuts.moving) stillSegments += moving ? 0 : 1;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["stillSegments"] = static_cast<double>(stillSegments);
  state.SetLabel(frozen ? "frozen" : "playing");
}
BENCHMARK(BM_HelpDemoPlayerLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
