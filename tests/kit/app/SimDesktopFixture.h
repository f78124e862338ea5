// The simulated desktop, platform and application host a kit/app test runs on, installed for the test's
// life (bases are made before, and destroyed after, the test's own members).
#pragma once

#include "core/services/ExecutionAvailability.h"
#include "kit/execution/AXWindowChangeObserver.h"

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::testing {

struct SimDesktopFixture {
  // `launchedAtLogin`: the desktop starts the program as a login item.
  explicit SimDesktopFixture(bool launchedAtLogin = false)
      : sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, launchedAtLogin}} {}
  // A launched delegate started the process's availability controller and window change observer on
  // this platform.
  ~SimDesktopFixture() {
    ExecutionAvailabilityController::resetShared();
    AXWindowChangeObserver::uninstallShared();
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed{sim.record()};
  sim::SimApplicationHost app{sim};
};

}  // namespace quillmere::testing
