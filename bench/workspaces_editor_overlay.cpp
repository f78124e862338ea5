// The on-screen editor's drag step as the user sees it: with 20 blocks on a 2560 x 1440 display, one
// pointer step of a moved block (the model's update with snapping), the overlay laid out again, and the
// moved block with its guides drawn at scale 2 (the part of the panel that changes). Goal: one 120 Hz
// frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorView.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {
namespace {

using G = WorkspaceOnScreenEditorGeometry;
using Model = WorkspaceOnScreenEditorModel;
using platform::Point;
using platform::Rect;

const WorkspaceScreenSnapshot screen{std::string("MAIN"), std::string("Studio"), Rect{0, 0, 2560, 1440}, Rect{0, 25, 2560, 1415}, true};

std::shared_ptr<Model> model(platform::VirtualMainLoop& loop) {
  Model::Inputs in;
  in.workspaceID = "workspace.place.00000000-0000-4000-8000-000000000002";
  DisplayTopology::DisplayInfo info;
  info.frame = screen.frame;
  info.isPrimary = true;
  info.uuid = screen.uuid;
  in.content.displayTopology = DisplayTopology{{info}};
  for (int i = 0; i < 20; ++i) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = "com.example.app" + std::to_string(i % 7);
    s.app.fallbackName = "App " + std::to_string(i % 7);
    // A tiled desk: five columns of four rows, as a user arranges 20 windows.
    s.frameFraction = NormalizedRect(0.2 * (i % 5) + 0.01, 0.25 * (i / 5) + 0.01, 0.18, 0.23);
    in.content.slots.push_back(s);
  }
  in.screens = {screen};
  in.displays = G::displays(in.content, in.screens, {1});
  in.store = std::make_shared<LiveWorkspaceOnScreenEditorStore>(in.workspaceID);
  in.loop = &loop;
  in.readSpaces = [] { return std::optional<WorkspaceSpacesLayout>(); };
  in.localize = [](const std::string&, const std::string& english) { return english; };
  return Model::make(std::move(in));
}

void BM_OverlayDragStep(benchmark::State& state) {
  platform::VirtualMainLoop loop;
  auto m = model(loop);
  platform::ui::ViewHostOptions options;
  options.loop = &loop;
  platform::ui::ViewHost host(WorkspaceOnScreenOverlayView(m, 0, &loop), options);
  host.setProposal(screen.frame.size);
  host.updateIfNeeded();
  const Rect block = m->storedBlocks(0).at(0).rect;
  m->selectedSlotID.set(m->content.peek().slots[0].id);
  m->interaction.set(Model::Interaction::moving(m->content.peek().slots[0].id, 0, Point{0.5, 0.5}));
  platform::ui::Bitmap target(platform::Size{block.width() + 40, block.height() + 40}, 2);
  double x = 0;
  for (auto _ : state) {
    x = x > 600 ? 0 : x + 3;
    m->drag(Point{block.midX() + x, block.midY() + x / 2}, true);
    host.updateIfNeeded();
    const Rect drawn = m->draft.peek() ? m->draft.peek()->rect : block;
    platform::ui::GraphicsContext ctx(target);
    ctx.translateBy(-(drawn.minX() - 20), -(drawn.minY() - 20));
    host.draw(ctx);
    benchmark::DoNotOptimize(target.surface());
  }
}
BENCHMARK(BM_OverlayDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
