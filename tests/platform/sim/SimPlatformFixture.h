// A simulated system for the tests of the simulated platform: a virtual loop, a desktop with one display,
// and the platform over them with its files in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::sim {

class SimPlatformTest : public ::testing::Test {
 protected:
  SimPlatformTest() : desktop(loop), sim(loop, desktop, options(home)) {}

  static SimPlatform::Options options(const platform::TemporaryDirectory& dir) {
    SimPlatform::Options o;
    o.root = dir.path();
    o.arguments = {"/Applications/Quillmere.app/Contents/MacOS/Quillmere", "--flag"};
    o.environment = std::map<std::string, std::string>{{"HOME", "/Users/test"}};
    return o;
  }

  // Another application, "Editor", with one window "Doc" at 300,200 400x300 (global, y down), launched
  // and settled.
  pid_t launchEditor() {
    AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    spec.name = "Editor";
    spec.windows = {WindowSpec{.title = "Doc", .frame = {300, 200, 400, 300}}};
    const pid_t pid = desktop.launchApplication(spec);
    loop.runUntilIdle();
    return pid;
  }

  platform::TemporaryDirectory home{"quillmere-sim-test"};
  platform::VirtualMainLoop loop;
  Desktop desktop;
  SimPlatform sim;
};

}  // namespace quillmere::sim
