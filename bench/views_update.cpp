// Re-evaluating one changed model property in a list of 500 rows: only the row that reads it runs its
// body again (the evaluations counter shows it), and the update pass costs a fraction of a full build.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/runloop/Observable.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

using namespace quillmere::platform;
using namespace quillmere::platform::ui;

namespace {

struct Model {
  std::vector<std::unique_ptr<Observable<int>>> values;
};

struct Row {
  Model* model;
  int index;
  View body(BodyContext&) const {
    return HStack({Text("Row " + std::to_string(index)), Spacer(), Text(std::to_string(model->values[index]->get())).monospacedDigit()})
        .padding(EdgeInsets(4, 8, 4, 8));
  }
  bool operator==(const Row&) const = default;
};

}  // namespace

static void BM_OneChangedProperty(benchmark::State& state) {
  VirtualMainLoop loop;
  Model model;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) model.values.push_back(std::make_unique<Observable<int>>(0));
  std::vector<View> rows;
  for (int i = 0; i < n; ++i) rows.push_back(Row{&model, i});
  ViewHostOptions options;
  options.loop = &loop;
  ViewHost host(ScrollView(LazyVStack(rows, HorizontalAlignment::leading(), 0)), options);
  host.setProposal(Size{400, 600});
  host.updateIfNeeded();
  uint64_t evaluations = 0;
  int v = 0;
  for (auto _ : state) {
    const uint64_t before = host.bodyEvaluations();
    model.values[n / 2]->set(++v);
    host.updateIfNeeded();
    evaluations += host.bodyEvaluations() - before;
  }
  state.counters["bodies per change"] = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneChangedProperty)->Arg(500)->Unit(benchmark::kMicrosecond);
