// A test on its own simulated desktop (one 1440×900 display, the Accessibility backend, a scratch home):
// applications launched and windows opened as the system would, the loop settled or advanced on its
// virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>

#include "core/backends/WindowControlBackend.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::testing {

class DesktopTest : public ::testing::Test {
 protected:
  explicit DesktopTest(const std::string& homeName) : home(homeName) { desktop.addDisplay({1440, 900}); }

  void settle() { loop.runUntilIdle(); }
  void advance(double s) { loop.advance(platform::seconds(s)); }
  pid_t launch(const std::string& bundleID, sim::ActivationPolicy policy = sim::ActivationPolicy::regular) {
    sim::AppSpec spec;
    spec.bundleIdentifier = bundleID;
    spec.policy = policy;
    const pid_t pid = desktop.launchApplication(spec);
    settle();
    return pid;
  }
  // The next window, with a title and frame of its own: without the window-id service a window's id is
  // found by them.
  sim::WindowSpec nextWindow(std::string subrole = "AXStandardWindow", std::string role = "AXWindow") {
    sim::WindowSpec spec;
    spec.title = "W" + std::to_string(++opened);
    spec.frame = platform::Rect(100 + 10 * opened, 100, 400, 300);
    spec.subrole = std::move(subrole);
    spec.role = std::move(role);
    return spec;
  }
  // Opens the next window once the window list's short cache, which a window's own id lookup reads, has
  // passed.
  std::uint32_t open(pid_t pid, std::string subrole = "AXStandardWindow", std::string role = "AXWindow") {
    sim::WindowSpec spec = nextWindow(std::move(subrole), std::move(role));
    advance(0.1);
    const std::uint32_t number = desktop.openWindow(pid, spec);
    settle();
    return number;
  }

  int opened{0};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

}  // namespace quillmere::testing
