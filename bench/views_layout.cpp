// Laying out and drawing a settings pane of about 500 nodes at scale 2 (goal: under 10 ms), with pango
// text: a fresh layout of the whole tree and a full draw into a bitmap each iteration.
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

using namespace quillmere::platform;
using namespace quillmere::platform::ui;

namespace {

View pane(int rows, State<bool> on) {
  std::vector<View> sections;
  for (int s = 0; s < rows / 6; ++s) {
    std::vector<View> items;
    for (int r = 0; r < 6; ++r) {
      const int i = s * 6 + r;
      items.push_back(HStack({Image::system(i % 2 ? "gearshape" : "info.circle.fill").foregroundStyle(Color::accent()),
                              VStack({Text("Setting number " + std::to_string(i)).font(Font::system(13, FontWeight::medium)),
                                      Text("What this setting changes, briefly").font(Font::callout()).foregroundStyle(Color::secondary())},
                                     HorizontalAlignment::leading(), 2),
                              Spacer(), Toggle("", on.binding()).toggleStyle(switchToggleStyle()).labelsHidden()}));
    }
    sections.push_back(Section(std::move(items), Text("Section " + std::to_string(s))));
  }
  return Form(std::move(sections));
}

std::size_t countNodes(Node* n) {
  std::size_t c = 1;
  for (const auto& ch : n->children()) c += countNodes(ch.get());
  return c;
}

}  // namespace

static void BM_LayoutAndDrawSettingsPane(benchmark::State& state) {
  VirtualMainLoop loop;
  State<bool> on(true);
  ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(env::displayScale, 2.0);
  ViewHost host(pane(static_cast<int>(state.range(0)), on), options);
  host.setProposal(Size{560, 2400});
  const Size size = host.size();
  Bitmap bitmap(size, 2);
  state.counters["nodes"] = static_cast<double>(countNodes(host.root()));
  bool flip = false;
  for (auto _ : state) {
    // A new proposal width makes every size cache stale: the whole tree is laid out again.
    flip = !flip;
    host.setProposal(Size{flip ? 561.0 : 560.0, 2400});
    host.updateIfNeeded();
    bitmap.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(bitmap);
    host.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
}
BENCHMARK(BM_LayoutAndDrawSettingsPane)->Arg(24)->Unit(benchmark::kMillisecond);
