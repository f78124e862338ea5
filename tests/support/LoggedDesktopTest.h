// A test on a simulated desktop with one 1440 x 900 display, installed as the platform, and a logger on
// the desktop's virtual clock whose history the test reads back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::testing {

class LoggedDesktopTest : public ::testing::Test {
 public:
  static sim::SimPlatform::Options options(const platform::TemporaryDirectory& dir) {
    sim::SimPlatform::Options o;
    o.root = dir.path();
    return o;
  }

 protected:
  explicit LoggedDesktopTest(const std::string& homeName)
      : home(homeName), sim(loop, desktop, options(home)), installed(sim.record()), logger(loggerOptions(loop)), shared(logger) {
    desktop.addDisplay(platform::Size{1440, 900});
  }

  static Logger::Options loggerOptions(platform::VirtualMainLoop& clock) {
    Logger::Options o;
    o.debuggerAttached = true;
    o.clock = &clock;
    o.echoToStandardOutput = false;
    return o;
  }
  // How many logged lines contain `text`.
  int logged(std::string_view text) const {
    int n = 0;
    for (const auto& e : logger.history()) n += e.message.find(text) != std::string::npos;
    return n;
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  Logger logger;
  Logger::ScopedShared shared;
};

}  // namespace quillmere::testing
