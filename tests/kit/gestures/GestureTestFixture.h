// The gesture tests' desktop: one 1440 x 900 display, installed as the platform, and a logger whose
// history the tests read back.
#pragma once

#include "tests/support/LoggedDesktopTest.h"

namespace quillmere {

class SimDesktopTest : public testing::LoggedDesktopTest {
 protected:
  SimDesktopTest() : LoggedDesktopTest("quillmere-gestures-test") {}
};

}  // namespace quillmere
