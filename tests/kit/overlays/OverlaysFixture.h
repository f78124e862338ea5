// The fixture of the overlay tests: a simulated desktop with one 1440 x 900 display (menu bar 24 points),
// installed as the platform, the view layer's windows shown on it, and runtime surfaces turned on.
#pragma once

#include <gtest/gtest.h>

#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere {

class OverlaysTest : public ::testing::Test {
 protected:
  OverlaysTest() : sim(loop, desktop, options()), installed(sim.record()) {
    display = desktop.addDisplay(platform::Size{1440, 900});
    previousBridge = platform::ui::Window::defaultBridge();
    platform::ui::Window::setDefaultBridge(&bridge);
    platform::ui::clearAccessibilityAnnouncements();
    RuntimeToastPresenter::shared().dropWindow();
  }
  ~OverlaysTest() override {
    RuntimeToastPresenter::shared().dropWindow();
    platform::ui::Window::setDefaultBridge(previousBridge);
  }

  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }
  // The simulated pointer, placed in AppKit coordinates (y up from the primary display's bottom).
  void pointerAtAppKit(platform::Point p) { desktop.movePointer(platform::Point{p.x, 900 - p.y}); }

  platform::TemporaryDirectory home{"quillmere-overlays-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  platform::ui::WindowBridge* previousBridge{nullptr};
  ScopedRuntimeSurfaces surfaces{true};
  std::uint32_t display{0};
};

}  // namespace quillmere
