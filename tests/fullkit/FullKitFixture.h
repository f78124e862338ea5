// The simulated system the full-flavour tests run on: a virtual loop, a desktop with one display, the
// platform over them with its private functions installed as the process's loader, and a logger whose
// history the tests read. The process-wide hooks the full flavour writes are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/CursorHooks.h"
#include "core/services/Logger.h"
#include "fullkit/QuillmereFull.h"
#include "fullkit/SkyLightCursorControllers.h"
#include "kit/settings/Acknowledgements.h"
#include "kit/switcher/SystemSwitcherTakeover.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/private/PrivateLoader.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::testing {

class FullKitTest : public ::testing::Test {
 protected:
  FullKitTest() {
    display = desktop.addDisplay({1440, 900});
    logger.emplace([this] {
      Logger::Options o;
      o.systemLog = &sim.systemLog();
      o.debuggerAttached = true;  // keeps the history
      o.echoToStandardOutput = false;
      return o;
    }());
    scope.emplace(*logger);
  }
  ~FullKitTest() override { QuillmereFull::resetHooks(); }

  sim::SimPrivate& priv() { return sim.privateFunctions(); }
  platform::UserDefaults& defaults() { return sim.defaults().standard(); }

  std::vector<std::string> messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : logger->history()) {
      if (e.level == level) out.push_back(e.message);
    }
    return out;
  }

  pid_t launch(const std::string& bundleIdentifier) {
    sim::AppSpec app;
    app.bundleIdentifier = bundleIdentifier;
    pid_t pid = desktop.launchApplication(app);
    loop.runUntilIdle();
    return pid;
  }
  std::uint32_t open(pid_t pid, platform::Rect frame, std::string role = "AXWindow") {
    sim::WindowSpec spec;
    spec.title = "Window";
    spec.frame = frame;
    spec.role = std::move(role);
    auto number = desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    return number;
  }

  platform::TemporaryDirectory home{"fullkit"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  std::uint32_t display{0};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  platform::ScopedPrivateLoader loader{sim.privateFunctions()};
  ScopedWindowControlBackend backend{WindowControlBackend::systemEvents};
  std::optional<Logger> logger;
  std::optional<Logger::ScopedShared> scope;
};

}  // namespace quillmere::testing
