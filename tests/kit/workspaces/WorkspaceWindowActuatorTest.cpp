#include "kit/workspaces/WorkspaceWindowActuator.h"

#include <gtest/gtest.h>

#include "kit/workspaces/WorkspaceLaunchWaiter.h"
#include "kit/workspaces/WorkspaceWindowReader.h"

namespace quillmere {
namespace {

using platform::Rect;

TEST(WorkspaceFramesMatch, TwoPointsInclusiveOnEverySide) {
  const Rect base{100, 100, 400, 300};
  EXPECT_TRUE(framesMatch(base, base));
  for (const Rect& near : {Rect{102, 100, 400, 300}, Rect{100, 98, 400, 300}, Rect{100, 100, 402, 300},
                           Rect{100, 100, 400, 298}, Rect{102, 98, 398, 302}})
    EXPECT_TRUE(framesMatch(base, near)) << near.minX() << "," << near.minY();
  for (const Rect& far : {Rect{102.01, 100, 400, 300}, Rect{100, 97.99, 400, 300}, Rect{100, 100, 402.01, 300},
                          Rect{100, 100, 400, 297.99}})
    EXPECT_FALSE(framesMatch(base, far)) << far.minX() << "," << far.minY();
}

TEST(WorkspaceSlotDisplayName, TitleJoinsWithEmDashOnlyWhenPresent) {
  EXPECT_EQ(slotDisplayName("Mail", std::string("Inbox")), "Mail \u2014 Inbox");
  EXPECT_EQ(slotDisplayName("Mail", std::string()), "Mail");
  EXPECT_EQ(slotDisplayName("Mail", std::nullopt), "Mail");
}

}  // namespace
}  // namespace quillmere
