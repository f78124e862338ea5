// Drawing the built-in symbols afresh (no kept picture): every name of the table once per iteration at
// 16 points and scale 2, as a first opening of the switcher, panes or workspace window draws them.
#include <benchmark/benchmark.h>

#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/SymbolArt.h"

using namespace quillmere::platform;
using namespace quillmere::platform::ui;

namespace {

void BM_DrawEverySymbol(benchmark::State& state) {
  const std::vector<std::string> names = Image::symbolNames();
  Bitmap target = Bitmap::withPixels(32 * 10, 32 * 10, 2);
  for (auto _ : state) {
    GraphicsContext ctx(target);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const Rect box{static_cast<double>(i % 10) * 16, static_cast<double>(i / 10) * 16, 16, 16};
      internal::drawSymbolArt(ctx, names[i], box, RGBA{0, 0, 0, 1});
    }
  }
  state.counters["symbols"] = static_cast<double>(names.size());
}
BENCHMARK(BM_DrawEverySymbol)->Unit(benchmark::kMicrosecond);

}  // namespace
