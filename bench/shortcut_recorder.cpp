// The shortcut chip over a library of 500 custom layouts: from a key-down the chip captured to the chip
// showing the accepted shortcut (availability and conflict checks, the library write, the projection into
// the registrar and the chip's refresh), and the two checks alone. Release figures matter: a frame at
// 120 Hz is 8.3 ms; the checks should stay under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "core/appearance/GridRect.h"
#include "kit/actions/ShortcutAvailability.h"
#include "kit/actions/ShortcutConflictResolver.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibrary.h"
#include "kit/ui/SystemHotKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Node.h"

using namespace quillmere;

namespace {

// Sets up a simulated platform and a library graph filled with layouts, then times the shortcut
// chip and its checks against them. Members are initialised in declaration order, so the folder
// and loop come before the platform, and the platform is installed before the constructor body
// opens the database. A recorded key travels as a notification into the chip's model, and draining
// the loop lets the queued work finish before the result is read. The check benchmark leaves the
// chip out and calls the two checkers directly.
struct RecorderFixture {
  platform::TemporaryDirectory home{"quillmere-bench-recorder"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform simPlatform{loop, desktop, [this] {
                                 sim::SimPlatform::Options o;
                                 o.root = home.path();
                                 return o;
                               }()};
  platform::Platform record = simPlatform.record();
  platform::ScopedPlatform installed{record};
  SnapshotBox box;
  std::unique_ptr<LibraryGraph> graph;
  // Optional because the graph it binds to is only made in the constructor body. Declared after
  // `graph`, it is destroyed first, so the override never outlives the graph.
  std::optional<LibraryGraph::ScopedOverride> binding;

  RecorderFixture() {
    auto database = LibraryDatabase::open(home.path(), 1.0);
    graph = LibraryGraph::make(database, std::nullopt, &box);
    binding.emplace(*graph);
    graph->bootstrap();
    auto& repository = graph->library().repository();
    // The names are unique but the grid origins repeat every 12 layouts: number 7 starts at (1,
    // 3), and so does number 19.
    for (int i = 0; i < 500; ++i) repository.saveCustomLayout(std::nullopt, "Layout " + std::to_string(i), GridRect(i % 6, i % 4, 6, 8));
    // The layouts are saved straight through the repository, so one rebuild after the loop
    // publishes all 500 together.
    graph->library().rebuildAndPublish();
    loop.runUntilIdle();
  }
};

// Two combinations in turn, so that every round is a change the library writes and projects.
platform::Notification captured(bool odd) {
  // std::any keeps the exact stored type, so a reader has to cast the key code to int and the
  // flags to std::uint64_t; another integer type would not match.
  return platform::Notification(ShortcutRecordingCoordinator::kKeyCaptured, nullptr,
                                {{ShortcutRecordingCoordinator::kKeyCodeKey, std::any(int{odd ? 96 : 97})},
                                 {ShortcutRecordingCoordinator::kRawModifierFlagsKey, std::any(std::uint64_t{0x1C0000})}});
}

}  // namespace

static void BM_CapturedKeyToAcceptedChip(benchmark::State& state) {
  RecorderFixture f;
  ShortcutRecordingCoordinator coordinator(f.simPlatform.notifications(), false);
  ShortcutRecorder::Model chip("layout.place.preset.leftHalf", ShortcutRecorderStorage::library(), coordinator);
  chip.appear(false);
  bool odd = false;
  for (auto _ : state) {
    // Flipped before use, so the first round sends key code 96 and the second 97; the check below
    // expects the code of the same round.
    odd = !odd;
    chip.startRecording();
    chip.handleCapturedKey(captured(odd));
    // Work the captured key has queued must run before the title and shortcut are read, and it
    // belongs to the measured time.
    f.loop.runUntilIdle();
    benchmark::DoNotOptimize(chip.title());
    if (!chip.currentShortcut().peek() || chip.currentShortcut().peek()->keyCode() != (odd ? 96 : 97))
      state.SkipWithError("the chip did not show the accepted shortcut");
  }
  chip.disappear();
}
BENCHMARK(BM_CapturedKeyToAcceptedChip)->Unit(benchmark::kMillisecond);

static void BM_AvailabilityAndConflictChecks(benchmark::State& state) {
  RecorderFixture f;
  auto menu = std::make_shared<platform::ui::NativeMenu>();
  // Gives the availability check a menu tree of 6 submenus with 12 items each, 72 in all, whose
  // key equivalents run from a to l in every submenu.
  for (int m = 0; m < 6; ++m) {
    auto top = platform::ui::NativeMenuItem::make("Menu " + std::to_string(m));
    top->submenu = std::make_shared<platform::ui::NativeMenu>();
    for (int i = 0; i < 12; ++i) top->submenu->addItem(platform::ui::NativeMenuItem::make("Item", "x:", std::string(1, char('a' + i))));
    menu->addItem(top);
  }
  const platform::HotKeyShortcut candidate(96, 0x1C0000);
  for (auto _ : state) {
    // Built anew in each round, so the figure includes collecting the reserved shortcuts as well
    // as the two checks.
    const auto reserved = reservedShortcuts(systemReservedShortcuts(), "layout.place.preset.leftHalf", false);
    benchmark::DoNotOptimize(ShortcutAvailability::check(candidate, menu.get(), reserved));
    benchmark::DoNotOptimize(ShortcutConflictResolver::conflict(candidate, ActionID("layout.place.preset.leftHalf")));
  }
}
BENCHMARK(BM_AvailabilityAndConflictChecks)->Unit(benchmark::kMicrosecond);
