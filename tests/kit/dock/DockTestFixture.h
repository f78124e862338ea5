// A simulated desktop with one 1440 x 900 display and a Dock, installed as the platform, an action
// registry made current, and a logger whose history the Dock tests read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {

class DockTest : public ::testing::Test {
 public:
  static sim::SimPlatform::Options options(const platform::TemporaryDirectory& dir) {
    sim::SimPlatform::Options o;
    o.root = dir.path();
    return o;
  }

 protected:
  DockTest() : sim(loop, desktop, options(home)), installed(sim.record()), logger(loggerOptions(loop)), shared(logger) {
    desktop.addDisplay(platform::Size{1440, 900});
    ActionRegistry::setCurrentProvider([this] { return &registry; });
  }
  ~DockTest() override { ActionRegistry::setCurrentProvider({}); }

  static Logger::Options loggerOptions(platform::VirtualMainLoop& clock) {
    Logger::Options o;
    o.debuggerAttached = true;
    o.clock = &clock;
    o.echoToStandardOutput = false;
    return o;
  }
  int logged(std::string_view text) const {
    int n = 0;
    for (const auto& e : logger.history()) n += e.message.find(text) != std::string::npos;
    return n;
  }
  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }

  platform::TemporaryDirectory home{"quillmere-dock-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  Logger logger;
  Logger::ScopedShared shared;
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
};

}  // namespace quillmere
