// Listing and laying out a 20-window Dock preview panel on the simulated desktop, as the preview service
// does between the show delay's end and the panel on screen: the Accessibility listing of the
// application's windows, the grid for the display, the cards with their places, the panel's placement and
// the preview view laid out. Thumbnails and the show delay are not part of it. Goal: under 5 ms.
// Beside it, the panel drawn at scale 2 once more: unchanged (its kept drawing copied back), and with the
// highlight moved to another card each time (drawn anew).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "kit/dock/DockPreviewModel.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/dock/DockPreviewView.h"
#include "kit/dock/DockWindowCatalog.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;
using platform::Rect;
using platform::Size;

namespace {

struct Desk {
  Desk() : sim(loop, desktop, options()), installed(sim.record()) {
    WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
    desktop.addDisplay(Size{1440, 900});
    sim::AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    for (int w = 0; w < 20; ++w) {
      sim::WindowSpec window;
      window.title = "Document " + std::to_string(w);
      window.frame = Rect{40.0 + w * 20, 40.0 + w * 15, 700 + w * 5.0, 500};
      spec.windows.push_back(window);
    }
    pid = desktop.launchApplication(spec);
    loop.runUntilIdle();
    AXTimeoutPolicy::configureSystemWideDefault();
    WindowUtil::invalidateCache();
  }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }

  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  pid_t pid{0};
};

platform::Task<void> listInto(DockWindowCatalog& catalog, pid_t pid, DockWindowListing& out) {
  DockWindowListingResult result = co_await catalog.windows(pid);
  if (result) out = std::move(*result);
}

}  // namespace

static void BM_ListAndLayOutTwentyWindowPanel(benchmark::State& state) {
  Desk desk;
  LiveDockWindowCatalog catalog;
  auto model = std::make_shared<DockPreviewModel>();
  platform::ui::ViewHostOptions options;
  options.loop = &desk.loop;
  platform::ui::ViewHost host(DockPreviewView{model}, options);
  const Rect icon{700, 836, 64, 64};
  for (auto _ : state) {
    DockWindowListing listing;
    auto task = platform::spawn(desk.loop, listInto(catalog, desk.pid, listing));
    desk.loop.runUntilIdle();
    const auto display = DockPreviewDisplay::pick(icon, icon.origin, DockPreviewDisplay::current());
    const DockPreviewGrid grid = DockPreviewGrid::fitting(static_cast<int>(listing.windows.size()), DockOrientation::bottom,
                                                          display->visibleFrame.size);
    std::vector<std::uint32_t> ids;
    for (const auto& w : listing.windows)
      if (w.windowID) ids.push_back(*w.windowID);
    model->update(listing.windows, grid, DockCardWindowPlace::places(ids));
    DockPreviewPanelController::Placement placement{icon, DockOrientation::bottom, display->visibleFrame, std::nullopt};
    benchmark::DoNotOptimize(DockPreviewPanelController::containerFrame(grid.contentSize(), placement));
    benchmark::DoNotOptimize(host.fittingSize());
    if (listing.windows.size() != 20) state.SkipWithError("the listing is not complete");
  }
}
BENCHMARK(BM_ListAndLayOutTwentyWindowPanel)->Unit(benchmark::kMillisecond);

static void BM_DrawTwentyWindowPanelAgain(benchmark::State& state) {
  Desk desk;
  auto model = std::make_shared<DockPreviewModel>();
  std::vector<DockPreviewWindow> windows;
  for (int w = 0; w < 20; ++w) {
    DockPreviewWindow window;
    window.id = w + 1;
    window.windowID = static_cast<std::uint32_t>(w + 1);
    window.title = "Document " + std::to_string(w);
    window.size = Size{700 + w * 5.0, 500};
    windows.push_back(window);
  }
  model->update(windows, DockPreviewGrid::fitting(20, DockOrientation::bottom, Size{1440, 875}), {});
  platform::ui::ViewHostOptions options;
  options.loop = &desk.loop;
  platform::ui::ViewHost host(DockPreviewView{model}, options);
  host.setProposal(host.fittingSize());
  const bool moves = state.range(0) != 0;
  std::int64_t hovered = 1;
  benchmark::DoNotOptimize(host.render(2));
  for (auto _ : state) {
    if (moves) model->setHovered(true, hovered = hovered % 20 + 1);
    benchmark::DoNotOptimize(host.render(2));
  }
}
BENCHMARK(BM_DrawTwentyWindowPanelAgain)->ArgName("highlightMoves")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
