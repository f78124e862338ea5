// Exporting the benchmark library to its backup file, and importing that file again (decode, prune,
// validate and the replace in one write).
#include <benchmark/benchmark.h>

#include "library_store_fixture.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/library/domain/LibraryServices.h"

namespace quillmere::bench {
namespace {

// Times a library's backup round trip in memory. Both benchmarks share one started host over the
// store fixture, built at first use; exporting encodes its published snapshot, and importing feeds
// such an encoding back through the library services bound to it. The shortcut store given to the
// host reads as empty and drops what is set.
class NoShortcuts final : public ShortcutStoring {
 public:
  std::vector<std::string> storedNames() const override { return {}; }
  std::optional<platform::HotKeyShortcut> storedShortcut(const std::string&) const override { return std::nullopt; }
  void setStoredShortcut(const std::optional<platform::HotKeyShortcut>&, const std::string&) override {}
};

struct Host {
  // Declaration order matters: the host takes the fixture's database, the box and the shortcuts'
  // address, and the binding takes the host.
  StoreFixture fixture;
  SnapshotBox box;
  NoShortcuts shortcuts;
  LibraryHost host{fixture.database, std::nullopt, box, LibraryHost::Options{nullptr, nullptr, &shortcuts}};
  LibraryEnvironment::ScopedBinding binding{host};
  Host() { host.start(); }
};

Host& host() {
  static Host* h = new Host();
  return *h;
}

void BM_Export(benchmark::State& state) {
  auto snapshot = host().host.library().snapshotStore().sharedSnapshot();
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = LibraryBackup(*snapshot).encoded();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
  auto& h = host();
  LibraryEnvironment::ScopedBinding binding(h.host);
  // Encoded once, before the loop, so that the timing covers the import alone.
  const std::string bytes = LibraryBackup(*h.host.library().snapshotStore().sharedSnapshot()).encoded();
  for (auto _ : state) benchmark::DoNotOptimize(LibraryServices::importLibrary(bytes));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::bench
