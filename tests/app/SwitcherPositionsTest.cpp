// The scripts' gesture position "at switcher-card N": the centre of item N's cell while the switcher is
// shown, and a clear error while it is not or for a number outside the list.
#include <gtest/gtest.h>

#include "app/sim/SwitcherPositions.h"
#include "tests/kit/switcher/SwitcherCardFixture.h"

namespace quillmere::testing {
namespace {

using SwitcherPositionsTest = SwitcherCardFixture;

TEST_F(SwitcherPositionsTest, CardNIsTheCentreOfItemNsCell) {
  EXPECT_THROW(simhost::switcherCardCentre(*service, "1"), simhost::ScriptError) << "closed";
  openRevealed();
  const auto shown = cells();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(simhost::switcherCardCentre(*service, std::to_string(i + 1)), shown[i].second.center()) << i;
    // The position is where the gesture engine finds that card's target.
    EXPECT_EQ(service->explicitTarget(simhost::switcherCardCentre(*service, std::to_string(i + 1)))->anchorFrame,
              shown[i].second);
  }
  for (const char* bad : {"0", "4", "two", "-1"}) {
    EXPECT_THROW(simhost::switcherCardCentre(*service, bad), simhost::ScriptError) << bad;
  }
}

}  // namespace
}  // namespace quillmere::testing
