// A simulated desktop with one 1440x900 display, the platform installed over it and the view layer's
// windows appearing on it: the one way a test puts views on a desktop (WindowedView shows a view in a
// window there). Work still queued when the fixture ends (a closed panel kept alive until the next turn)
// runs while the desktop lives; the view layer's earlier window bridge is put back.
#pragma once

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Window.h"

namespace quillmere::testing {

struct ViewWindowsFixture {
  ViewWindowsFixture() {
    desktop.addDisplay({1440, 900});
    previousBridge = platform::ui::Window::defaultBridge();
    platform::ui::Window::setDefaultBridge(&bridge);
  }
  ~ViewWindowsFixture() {
    loop.runUntilIdle();
    platform::ui::Window::setDefaultBridge(previousBridge);
  }
  ViewWindowsFixture(const ViewWindowsFixture&) = delete;
  ViewWindowsFixture& operator=(const ViewWindowsFixture&) = delete;

  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  platform::ui::WindowBridge* previousBridge{nullptr};
};

}  // namespace quillmere::testing
