// The settings window's system panes (goal: within one 120 Hz frame, 8.3 ms): a click on a sidebar row
// until the new pane is laid out and drawn at scale 2, for General, Dock, Window Switcher, Labs and
// About, over a seeded library on a simulated desktop. Each click comes from Actions, whose pane is empty
// space, so the timed part builds the whole pane afresh; the sidebar's write one turn later is in it.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AppPreferences.h"
#include "kit/dock/DockLockController.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/settings/SettingsDetailView.h"
#include "kit/settings/SettingsSidebarView.h"
#include "kit/settings/SystemSettingsPanes.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;
namespace ui = quillmere::platform::ui;

namespace {

constexpr double kSidebarWidth = 224;
constexpr Size kWindow{1040, 640};

// The sidebar's row of a tab: rows of 32 points, 4 apart, under the 64-point drag strip.
Point rowCentre(int index) { return {kSidebarWidth / 2, 64 + 16 + 36.0 * index}; }

struct SettingsWindowBench {
  SettingsWindowBench() {
    desktop.addDisplay({1440, 900});
    host_->start();
    loop.runUntilIdle();
    registerSystemSettingsPanes({});
    AppPreferences::setSelectedSettingsPrimaryTab("actions");
    ViewHostOptions options;
    options.loop = &loop;
    options.environment = options.environment.setting(env::displayScale, 2.0);
    view = std::make_unique<ViewHost>(
        HStack({View(SettingsSidebarView{}).frame(kSidebarWidth, std::nullopt), View(SettingsDetailView{})}, VerticalAlignment::top(), 0),
        options);
    view->setProposal(kWindow);
    view->updateIfNeeded();
    loop.runUntilIdle();
  }
  ~SettingsWindowBench() {
    view.reset();
    SettingsPaneViews::reset();
    DockLockController::resetShared();
    PermissionCoordinator::resetShared();
    PermissionOnboardingWindow::resetShared();
    PermissionGrantState::resetShared();
    loop.runUntilIdle();
  }

  void click(Point at) {
    view->sendMouse({MouseEvent::Type::down, ui::MouseButton::left, at, 0, 1});
    view->sendMouse({MouseEvent::Type::up, ui::MouseButton::left, at, 0, 1});
    loop.runUntilIdle();  // the sidebar stores the selection one main-queue turn later
    view->updateIfNeeded();
  }

  TemporaryDirectory folder{"quillmere-bench-settings-panes"};
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{folder.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{sim.record()};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  std::shared_ptr<DatabaseQueue> database = LibraryDatabase::open(folder.path() / "Library", 1.0);
  SnapshotBox box;
  std::unique_ptr<LibraryHost> host_ = std::make_unique<LibraryHost>(database, std::nullopt, box, LibraryHost::Options{&loop, nullptr, nullptr});
  LibraryEnvironment::ScopedBinding binding{*host_};
  std::unique_ptr<ViewHost> view;
};

void BM_SidebarClickToPaneDrawn(benchmark::State& state, int row, const char* tab) {
  SettingsWindowBench bench;
  Bitmap bitmap(kWindow, 2);
  constexpr int kActionsRow = 3;
  for (auto _ : state) {
    bench.click(rowCentre(row));
    bitmap.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(bitmap);
    bench.view->draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
    state.PauseTiming();
    if (AppPreferences::selectedSettingsPrimaryTab() != tab) state.SkipWithError("the click selected another tab");
    bench.click(rowCentre(kActionsRow));
    state.ResumeTiming();
  }
}
// The same road to a pane of empty space (Palette: this benchmark registers only the system panes), the
// window's own share.
BENCHMARK_CAPTURE(BM_SidebarClickToPaneDrawn, emptyPane, 2, "layouts")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarClickToPaneDrawn, general, 0, "general")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarClickToPaneDrawn, dock, 5, "dock")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarClickToPaneDrawn, switcher, 6, "switcher")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarClickToPaneDrawn, labs, 7, "tools")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarClickToPaneDrawn, about, 9, "about")->Unit(benchmark::kMillisecond);

}  // namespace
