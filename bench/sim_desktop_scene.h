// A simulated desktop installed as the platform, with Accessibility as the window-control backend: the base
// of the benchmarks that move real (simulated) windows. Displays and applications are the benchmark's own.
#pragma once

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
  platform::ScopedPlatform installed{record};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
};

}  // namespace quillmere::bench
