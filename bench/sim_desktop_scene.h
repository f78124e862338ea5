// A simulated desktop installed as the platform, with Accessibility as the window-control backend: the base
// of the benchmarks that move real (simulated) windows. Displays and applications are the benchmark's own.
#pragma once

#include <optional>
#include <utility>

#include "core/backends/WindowControlBackend.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::bench {

struct SimDesktopScene {
  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, [this] {
                         sim::SimPlatform::Options o;
                         o.root = home.path();
                         return o;
                       }()};
  platform::Platform record = sim.record();
  std::optional<platform::ScopedPlatform> installed{std::in_place, record};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};

  // Installs `changed` in place of the simulated record, for a benchmark that puts one of its own
  // interfaces (a counting window server) in front of the simulated one.
  void install(const platform::Platform& changed) {
    installed.reset();
    record = changed;
    installed.emplace(record);
  }
};

}  // namespace quillmere::bench
