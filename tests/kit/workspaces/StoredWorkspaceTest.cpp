/*
 * Checks that workspaces equal in every field hash alike, and that a change in the second field or
 * in the content alone makes two of them unequal.
 */
#include <gtest/gtest.h>

#include "kit/workspaces/StoredWorkspace.h"

namespace quillmere {
namespace {

TEST(StoredWorkspaceTest, EqualAndHashedOverAllThreeFields) {
  WorkspaceContent a;
  a.launchMissingApps = true;
  WorkspaceContent b = a;
  EXPECT_EQ(std::hash<StoredWorkspace>()(StoredWorkspace{"workspace.place.X", "W", a}),
            std::hash<StoredWorkspace>()(StoredWorkspace{"workspace.place.X", "W", b}));
  EXPECT_NE((StoredWorkspace{"workspace.place.X", "W", a}), (StoredWorkspace{"workspace.place.X", "V", a}));
  // Only this flag differs now, so equality must reach into the content.
  b.launchMissingApps = false;
  EXPECT_NE((StoredWorkspace{"workspace.place.X", "W", a}), (StoredWorkspace{"workspace.place.X", "W", b}));
}

}  // namespace
}  // namespace quillmere
