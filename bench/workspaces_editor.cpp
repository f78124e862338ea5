// The on-screen workspace editor's model: one drag step of a moved block with snapping (its display's
// snap lines from 20 blocks and 30 live windows, the snap shift, the draft), the same for a resize, and
// the picker's rows over 200 live windows and 50 applications with a query.
#include <benchmark/benchmark.h>

#include <string>

#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

using G = WorkspaceOnScreenEditorGeometry;
using Model = WorkspaceOnScreenEditorModel;
using platform::Point;
using platform::Rect;

// The second rectangle leaves out 25 points at the top and 64 at the bottom (1117 - 25 - 1028).
const WorkspaceScreenSnapshot screen{std::string("MAIN"), std::string("Built-in"), Rect{0, 0, 1728, 1117}, Rect{0, 25, 1728, 1028}, true};

// 20 slots on one display, 30 (or `windowCount`) live windows over it, 50 applications.
std::shared_ptr<Model> model(platform::VirtualMainLoop& loop, int windowCount) {
  Model::Inputs in;
  in.workspaceID = "workspace.place.00000000-0000-4000-8000-000000000001";
  DisplayTopology::DisplayInfo info;
  info.frame = screen.frame;
  info.isPrimary = true;
  // The saved topology repeats the frame and UUID of `screen`, so the content and `in.screens`
  // describe the same display.
  info.uuid = screen.uuid;
  in.content.displayTopology = DisplayTopology{{info}};
  for (int i = 0; i < 20; ++i) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app.bundleID = "com.example.app" + std::to_string(i % 7);
    // The blocks overlap, and their widths grow from 0.30 to 0.49, which spreads the edges there
    // are to snap to. Slot 19 starts at (0.16, 0.15) and ends at 0.65 across and 0.50 down.
    s.frameFraction = NormalizedRect(0.04 * (i % 5), 0.03 * (i % 7), 0.3 + 0.01 * i, 0.35);
    in.content.slots.push_back(s);
  }
  in.screens = {screen};
  // Worked out from the content and the screens, so both must be filled in before this call.
  in.displays = G::displays(in.content, in.screens, {1});
  // Up to 50 windows each have an application of their own; with 200, every application has four.
  // The column and row repeat together only after 260 windows (20 * 13), so no two frames are
  // equal here.
  for (int i = 0; i < windowCount; ++i) {
    WorkspaceWindowSnapshot w;
    w.snapshotID = i;
    w.bundleID = "com.example.app" + std::to_string(i % 50);
    w.appName = "App " + std::to_string(i % 50);
    w.title = "Document " + std::to_string(i);
    w.frame = Rect{30.0 * (i % 20), 40.0 + 20 * (i % 13), 500, 400};
    w.zIndex = i;
    in.liveWindows.push_back(w);
  }
  for (int i = 0; i < 50; ++i) in.runningApps.push_back({"com.example.app" + std::to_string(i), "App " + std::to_string(i)});
  in.store = std::make_shared<LiveWorkspaceOnScreenEditorStore>(in.workspaceID);
  in.loop = &loop;
  in.readSpaces = [] { return std::optional<WorkspaceSpacesLayout>(); };
  return Model::make(std::move(in));
}

void BM_MoveDragStep(benchmark::State& state) {
  platform::VirtualMainLoop loop;
  auto m = model(loop, 30);
  const Rect block = m->storedBlocks(0).at(0).rect;
  // The drag is begun by setting the interaction directly, with the grab point at half the block's
  // width and height, to agree with the pointer path below, which is measured from the block's
  // middle. Slot 0 and the first stored block are taken to be the same block.
  m->interaction.set(Model::Interaction::moving(m->content.peek().slots[0].id, 0, Point{0.5, 0.5}));
  double x = 0;
  for (auto _ : state) {
    // The pointer moves at every step: x climbs by 3 to 603, then returns to 0, and y follows at
    // half of that. The path has 202 positions, so the snapping is measured over many places and
    // not at one.
    x = x > 600 ? 0 : x + 3;
    m->drag(Point{block.midX() + x, block.midY() + x / 2}, true);
    benchmark::DoNotOptimize(m->draft.peek());
  }
}
BENCHMARK(BM_MoveDragStep)->Unit(benchmark::kMicrosecond);

void BM_ResizeDragStep(benchmark::State& state) {
  platform::VirtualMainLoop loop;
  auto m = model(loop, 30);
  const Rect block = m->storedBlocks(0).at(0).rect;
  // The resize starts from the stored rectangle, held by its bottom right corner. The pointer
  // begins at that corner and goes only right and down from it, by at most 603 and 201 points, so
  // it never crosses the opposite edges.
  m->interaction.set(Model::Interaction::resizing(m->content.peek().slots[0].id, G::Handle::bottomRight, 0, block));
  double x = 0;
  for (auto _ : state) {
    x = x > 600 ? 0 : x + 3;
    m->drag(Point{block.maxX() + x, block.maxY() + x / 3}, true);
    benchmark::DoNotOptimize(m->draft.peek());
  }
}
BENCHMARK(BM_ResizeDragStep)->Unit(benchmark::kMicrosecond);

void BM_PickerRowsWithAQuery(benchmark::State& state) {
  platform::VirtualMainLoop loop;
  auto m = model(loop, 200);
  m->presentPicker(Model::PendingSelection{Rect{100, 100, 600, 500}, 0});
  // Case aside, the application names that start with this are App 1 and App 10 to App 19: 11 of
  // the 50, holding 44 of the 200 windows. The picker is opened and the query set once, so the
  // loop times only the making of the rows.
  m->setPickerQuery("app 1");
  for (auto _ : state) {
    auto rows = m->pickerRows();
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_PickerRowsWithAQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
