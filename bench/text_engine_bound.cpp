// What the text engine's bound leaves a text of any length to cost: a fresh pango layout (the cache is
// missed by a new last character each time) of a 4 MiB text as a one-line label at 300 points, which
// lays out at most TextEngine::maximumLaidOutBytesPerLine, and as a wrapped text of no line limit, which
// lays out at most TextEngine::maximumLaidOutBytes; beside them a label of a real name and a licence.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ui/TextEngine.h"

using namespace quillmere::platform::ui;

namespace {

void layOut(benchmark::State& state, std::size_t bytes, std::optional<int> lineLimit) {
  TextEngine& pango = pangoTextEngine();
  TextAttributes a;
  a.font = Font::system(13);
  a.lineLimit = lineLimit;
  std::string text(bytes, 'n');
  for (std::size_t i = 0; i < text.size(); i += 9) text[i] = ' ';
  // A new text each time: the last bytes the engine reads count the layouts.
  const std::size_t end = std::min(text.size(), lineLimit ? TextEngine::maximumLaidOutBytesPerLine : TextEngine::maximumLaidOutBytes) - 4;
  std::size_t made = 0;
  for (auto _ : state) {
    std::size_t n = ++made;
    for (std::size_t i = end; i > end - 8; --i, n /= 10) text[i] = static_cast<char>('0' + n % 10);
    benchmark::DoNotOptimize(pango.layout(text, a, 300.0, std::nullopt));
  }
}

void BM_LabelOfARealName(benchmark::State& state) { layOut(state, 32, 1); }
BENCHMARK(BM_LabelOfARealName)->Unit(benchmark::kMicrosecond);

void BM_LabelOf4MiB(benchmark::State& state) { layOut(state, 4 << 20, 1); }
BENCHMARK(BM_LabelOf4MiB)->Unit(benchmark::kMillisecond);

void BM_WrappedTextOf4MiB(benchmark::State& state) { layOut(state, 4 << 20, std::nullopt); }
BENCHMARK(BM_WrappedTextOf4MiB)->Unit(benchmark::kMillisecond);

// The longest text shown whole, a licence of some 55 KB, for scale.
void BM_WrappedLicence(benchmark::State& state) { layOut(state, 55 * 1024, std::nullopt); }
BENCHMARK(BM_WrappedLicence)->Unit(benchmark::kMillisecond);

}  // namespace
