// The Configuration pane (goals: the pane, and the restore sheet listing ten backups, each laid out
// afresh and drawn at scale 2 with pango text within one 120 Hz frame, 8.3 ms), and exporting a library
// of 500 custom layouts and 100 workspaces of 10 slots: the encoding and the atomic write of the file,
// without the panel (goal: under 100 ms).
#include <benchmark/benchmark.h>

#include "library_store_fixture.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "kit/library/icloud/CloudBackupStore.h"
#include "kit/settings/AdvancedSettingsView.h"
#include "kit/settings/MaintenanceActions.h"
#include "kit/settings/RestoreFromICloudSheet.h"
#include "platform/Platform.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimCloudKit.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

namespace quillmere::bench {
namespace {

namespace ui = platform::ui;

// Stands in for the entitlement lookup. The container key yields the one identifier the simulated
// container is fetched under, and every other key yields the list holding "CloudKit", so the
// answer never is empty.
std::optional<platform::DefaultsValue> entitled(const std::string& key) {
  if (key == "com.apple.developer.icloud-container-identifiers")
    return platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier});
  return platform::DefaultsValue(std::vector<std::string>{"CloudKit"});
}

// A simulated desktop with the cloud stand-in and a signed-in account, and a backup model over it.
struct CloudSetting {
  // Members are built in the order written and destroyed in reverse, and each initialiser below
  // uses earlier ones: `sim` takes the loop, the desktop and this folder, `cloud` comes from
  // `sim`, and `store` from `cloud`. Moving one above what it uses would read a member not yet
  // constructed.
  platform::TemporaryDirectory home{"quillmere-bench-configuration"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  std::shared_ptr<sim::SimCloudContainer> cloud = sim.cloud().simContainer(kICloudContainerIdentifier);
  std::shared_ptr<CloudBackupStore> store = std::make_shared<CloudKitBackupStore>(cloud, home.path() / "Staging");
  std::shared_ptr<CloudBackupModel> model;

  explicit CloudSetting(int backups) {
    cloud->setAccount(1, std::string("_alice"));
    CloudBackupModel::Collaborators c = CloudBackupModel::Collaborators::live();
    c.entitlements = entitled;
    // The closure holds `this`, so the setting must stay where it was built for as long as the
    // model may call it. It hands out the same store the loop below saves into, which is how the
    // model comes to list those backups.
    c.makeStore = [this] { return store; };
    model = CloudBackupModel::make(c);
    std::filesystem::create_directories(home.path() / "Staging");
    for (int i = 0; i < backups; ++i) {
      // The last field is 2 for the fourth backup only, so with ten backups "Mac 3" differs from
      // the other nine, while a setting of one backup has just "Mac 0" with 1.
      CloudBackupMetadata metadata{std::chrono::time_point_cast<std::chrono::milliseconds>(backupClockNow()),
                                   "Mac " + std::to_string(i), "Quillix", "0.1.0", i == 3 ? 2 : 1};
      await(store->save("{}", metadata));
    }
    // Listed only after every save has been awaited, so the model is loaded before a benchmark
    // builds its view.
    await(model->loadBackups());
  }
  // Runs a task to its end from ordinary code: the task is spawned on the loop with a promise, and
  // the loop is advanced until the future is ready, for at most 60 s of its own clock. A void task
  // has no value to hand back.
  template <class T>
  T await(platform::Task<T> task) {
    platform::Promise<T> promise;
    auto future = promise.future();
    platform::spawn(loop, std::move(task), promise);
    loop.advanceUntil([&] { return future.ready(); }, platform::seconds(60));
    if constexpr (!std::is_void_v<T>) return future.get();
  }
};

ui::ViewHostOptions hostOptions(platform::VirtualMainLoop& loop) {
  ui::ViewHostOptions options;
  // The options keep a bare pointer, so the loop must outlive the host; both callers declare the
  // setting before the host.
  options.loop = &loop;
  options.environment = options.environment.setting(ui::env::displayScale, 2.0);
  return options;
}

// Lays the host out afresh at alternating widths and draws it, once per iteration.
void layOutAndDraw(benchmark::State& state, ui::ViewHost& host, ui::Size size) {
  host.setProposal(size);
  // Allocated once, outside the timed loop, from the size the first proposal gave.
  ui::Bitmap bitmap(host.size(), 2);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // The first pass proposes 816 for a width of 815, the next 815 again, so each proposal differs
    // from the one before and the layout cannot be reused as unchanged.
    host.setProposal(ui::Size{size.width + (flip ? 1 : 0), size.height});
    host.updateIfNeeded();
    bitmap.fill(ui::RGBA{1, 1, 1, 1});
    ui::GraphicsContext ctx(bitmap);
    host.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
}

void BM_ConfigurationPaneLayoutAndDraw(benchmark::State& state) {
  CloudSetting setting(1);
  auto model = setting.model;
  ui::ViewHost host(ui::View(AdvancedSettingsView{[model] { return model; }}), hostOptions(setting.loop));
  // Lets work queued on the loop run before the timing starts.
  setting.loop.advance(platform::seconds(2));
  layOutAndDraw(state, host, ui::Size{815, 576});
}
BENCHMARK(BM_ConfigurationPaneLayoutAndDraw)->Unit(benchmark::kMillisecond);

void BM_RestoreSheetWithTenBackupsLayoutAndDraw(benchmark::State& state) {
  CloudSetting setting(10);
  // Checked before anything is timed, since a shorter list would give a flattering figure.
  if (setting.model->backups().backups().size() != 10) return state.SkipWithError("the ten backups were not listed");
  ui::ViewHost host(ui::View(RestoreFromICloudSheet{setting.model, [](const CloudBackupOutcome&) {}}), hostOptions(setting.loop));
  setting.loop.advance(platform::seconds(2));
  layOutAndDraw(state, host, ui::Size{420, 520});
}
BENCHMARK(BM_RestoreSheetWithTenBackupsLayoutAndDraw)->Unit(benchmark::kMillisecond);

// Reads find nothing and writes are dropped, so no stored shortcuts enter the benchmark. The host
// receives its address, hence the declaration ahead of the host.
class NoShortcuts final : public ShortcutStoring {
 public:
  std::vector<std::string> storedNames() const override { return {}; }
  std::optional<platform::HotKeyShortcut> storedShortcut(const std::string&) const override { return std::nullopt; }
  void setStoredShortcut(const std::optional<platform::HotKeyShortcut>&, const std::string&) override {}
};

void BM_ExportFiveHundredLayoutsAndHundredWorkspaces(benchmark::State& state) {
  StoreFixture fixture;
  SnapshotBox box;
  NoShortcuts shortcuts;
  LibraryHost host{fixture.database, std::nullopt, box, LibraryHost::Options{nullptr, nullptr, &shortcuts}};
  LibraryEnvironment::ScopedBinding binding{host};
  host.start();
  platform::TemporaryDirectory out{"quillmere-bench-export"};
  const auto target = out.path() / "Quillix-Library.quillmere-library.json";
  std::optional<InlineToastMessage> toast;
  // The outcome of a write is read from this toast, which the binding sets in the local above.
  MaintenanceActions::ToastBinding report([&] { return toast; }, [&](std::optional<InlineToastMessage> m) { toast = std::move(m); });
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = MaintenanceActions::exportBytes();
    // The target stays the same, so every pass after the first replaces an existing file.
    MaintenanceActions::writeExport(target, bytes, report);
    size = bytes.size();
  }
  // Looks at the last report only; no toast at all counts as a failure too.
  if (!toast || toast->kind != InlineToastMessage::Kind::success) state.SkipWithError("the export failed");
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ExportFiveHundredLayoutsAndHundredWorkspaces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::bench
