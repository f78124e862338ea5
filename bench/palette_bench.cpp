// The palette's hot paths: the hover hit test (at most once every 0.016 s while a window is dragged; goal
// under 1 microsecond), and the panel's content with 12 cards laid out and drawn at scale 2, as a show
// after a configuration change does (goal under 5 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteGeometry.h"
#include "kit/palette/PaletteViews.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;

namespace {

std::vector<Action> twelveCards() {
  std::vector<Action> cards;
  for (const auto& a : ActionLookup::fixedActions()) {
    if (cards.size() == 12) break;
    if (a.actionID().rawValue().starts_with("layout.place.")) cards.push_back(a);
  }
  return cards;
}

}  // namespace

static void BM_PaletteHoverHitTest(benchmark::State& state) {
  const PaletteGeometry geometry(12, PaletteGridMetrics::standard(PixelGrid(2)));
  double x = 0;
  for (auto _ : state) {
    x = x > 700 ? 0 : x + 13.7;
    benchmark::DoNotOptimize(geometry.paletteHitTest({x, 100}));
  }
}
BENCHMARK(BM_PaletteHoverHitTest);

// A palette of these cards opened afresh and drawn at scale 2, once an iteration.
static void layOutAndDrawPalette(benchmark::State& state, std::vector<Action> cards) {
  platform::VirtualMainLoop loop;
  platform::ui::ViewHostOptions options;
  options.loop = &loop;
  auto grid = std::make_shared<PaletteGridState>(std::move(cards), 12, false);
  const PaletteGridMetrics metrics = PaletteGridMetrics::standard(PixelGrid(2));
  for (auto _ : state) {
    platform::ui::ViewHost host(
        PaletteContainerView{grid, metrics, false, LayoutViewStyle::glass, true, std::nullopt, true, nullptr, nullptr},
        options);
    benchmark::DoNotOptimize(host.fittingSize());
    platform::ui::Bitmap image = host.render(2);
    benchmark::DoNotOptimize(image);
  }
}

static void BM_PaletteTwelveCardsLayoutAndDraw(benchmark::State& state) { layOutAndDrawPalette(state, twelveCards()); }
BENCHMARK(BM_PaletteTwelveCardsLayoutAndDraw)->Unit(benchmark::kMillisecond);

static void BM_PalettePlateOnly(benchmark::State& state) { layOutAndDrawPalette(state, {}); }
BENCHMARK(BM_PalettePlateOnly)->Unit(benchmark::kMillisecond);

static void BM_PaletteOneCard(benchmark::State& state) {
  platform::VirtualMainLoop loop;
  platform::ui::ViewHostOptions options;
  options.loop = &loop;
  const Action action = twelveCards().front();
  for (auto _ : state) {
    platform::ui::ViewHost host(platform::ui::View(PaletteItemCardView{action, false, false, LayoutViewStyle::glass, true,
                                                                       std::nullopt, std::nullopt, nullptr, nullptr})
                                    .frame(88, 55),
                                options);
    benchmark::DoNotOptimize(host.fittingSize());
    platform::ui::Bitmap image = host.render(2);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_PaletteOneCard)->Unit(benchmark::kMillisecond);
