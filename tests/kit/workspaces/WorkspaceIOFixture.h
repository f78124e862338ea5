// The fixture of the window input and output tests: a simulated desktop with one 1440 x 900 display,
// installed as the platform, with the Accessibility backend and its window-id lookup unless a test picks
// System Events, a logger
// whose lines the test reads, and helpers that install, launch and open applications on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/windows/Window.h"
#include "platform/ax/Accessibility.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/RunTask.h"

namespace quillmere {

class WorkspaceIOTest : public ::testing::Test {
 protected:
  WorkspaceIOTest() : sim(loop, desktop, options()), installed(sim.record()), scope(logger) {
    display = desktop.addDisplay(platform::Size{1440, 900});
    // As the full flavour does at start-up: window ids come from the private element lookup.
    Window::setWindowIDLookup([](const AXUIElement& element) -> std::optional<std::uint32_t> {
      return platform::Platform::current().accessibility->windowNumber(element.element());
    });
  }
  ~WorkspaceIOTest() override { Window::setWindowIDLookup({}); }

  sim::SimPlatform::Options options() const {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  static Logger::Options loggerOptions() {
    Logger::Options o;
    o.debuggerAttached = true;  // keeps the history
    o.echoToStandardOutput = false;
    return o;
  }

  static sim::WindowSpec standardWindow(std::string title, platform::Rect frame = {100, 100, 600, 400}) {
    sim::WindowSpec w;
    w.title = std::move(title);
    w.frame = frame;
    return w;
  }
  // An application the program can launch, opening `windows` when its launch finishes after `delay`.
  void install(const std::string& bundleID, double delay, std::vector<sim::WindowSpec> windows = {}) {
    sim::AppSpec spec;
    spec.bundleIdentifier = bundleID;
    spec.launchDelay = platform::seconds(delay);
    spec.windows = std::move(windows);
    spec.activateOnLaunch = false;
    desktop.installApplication(std::move(spec));
  }
  pid_t launch(const std::string& bundleID, std::vector<sim::WindowSpec> windows = {}) {
    sim::AppSpec spec;
    spec.bundleIdentifier = bundleID;
    spec.windows = std::move(windows);
    pid_t pid = desktop.launchApplication(std::move(spec));
    loop.runUntilIdle();
    return pid;
  }
  double now() const { return platform::toSeconds(loop.uptime()); }
  std::vector<std::string> logLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : logger.history())
      if (e.message.rfind(prefix, 0) == 0) out.push_back(e.message);
    return out;
  }

  platform::TemporaryDirectory home{"quillmere-workspace-io-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  Logger logger{loggerOptions()};
  Logger::ScopedShared scope;
  std::uint32_t display{0};
};

}  // namespace quillmere
