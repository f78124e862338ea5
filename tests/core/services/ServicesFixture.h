// The simulated desktop and platform that the services tests run on, installed for each test.
#pragma once

#include <gtest/gtest.h>

#include "core/services/AppPreferences.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() : sim(loop, desktop, options()), installed(sim.record()) {}
  ~ServicesTest() override { AppPreferences::setDefaults(nullptr); }

  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
};

}  // namespace quillmere
