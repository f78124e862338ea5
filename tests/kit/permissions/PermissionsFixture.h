// A simulated desktop with the platform installed, for the permission tests: one display, the virtual
// clock, and a home folder of its own.
#pragma once

#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Window.h"

namespace quillmere::testing_permissions {

struct DesktopFixture {
  DesktopFixture() {
    desktop.addDisplay({1440, 900});
    platform::ui::Window::setDefaultBridge(&bridge);
  }
  // Work still queued (a closed panel kept alive until the next turn) ends while the desktop lives.
  ~DesktopFixture() {
    loop.runUntilIdle();
    platform::ui::Window::setDefaultBridge(nullptr);
  }

  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }

  platform::TemporaryDirectory home{"quillmere-permissions-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
};

}  // namespace quillmere::testing_permissions
