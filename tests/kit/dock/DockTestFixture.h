// A simulated desktop with one 1440 x 900 display and a Dock, installed as the platform, an action
// registry made current, and a logger whose history the Dock tests read back.
#pragma once

#include <memory>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "tests/support/LoggedDesktopTest.h"

namespace quillmere {

class DockTest : public testing::LoggedDesktopTest {
 protected:
  DockTest() : LoggedDesktopTest("quillmere-dock-test") {
    ActionRegistry::setCurrentProvider([this] { return &registry; });
  }
  ~DockTest() override { ActionRegistry::setCurrentProvider({}); }

  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }

  ActionRegistry registry{std::make_shared<ActionCatalog>()};
};

}  // namespace quillmere
