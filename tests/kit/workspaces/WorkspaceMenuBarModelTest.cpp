/*
 * Builds the menu bar model from a list of workspaces, the id in use and an undo title, and checks
 * the titles, flags and entries it derives.
 */
#include <gtest/gtest.h>

#include "kit/workspaces/WorkspaceMenuBarModel.h"

namespace quillmere {
namespace {

using Model = WorkspaceMenuBarModel;
using Entry = Model::Entry;

TEST(WorkspaceMenuBarModelTest, NoWorkspaceInUse) {
  // An id that matches no workspace must act exactly like no id. The source's true flag therefore
  // does not reach restoresOnDisplays.
  for (const auto& inUse : {std::optional<std::string>(), std::optional<std::string>("deleted")}) {
    Model m(true, {{"a", "A", true}}, inUse, std::nullopt);
    EXPECT_EQ(m.entries, (std::vector<Entry>{{"a", "A", false}}));
    EXPECT_FALSE(m.inUseWorkspaceID);
    EXPECT_EQ(m.updateTitle, "Update Positions of Current Workspace");
    EXPECT_FALSE(m.canUpdate);
    EXPECT_FALSE(m.restoresOnDisplays);
    EXPECT_EQ(m.undoTitle, "Undo");
    EXPECT_FALSE(m.canUndo);
    EXPECT_EQ(m.restoreOnDisplaysTitle, "Restore When Back on These Displays");
  }
  Model empty(false, {}, std::nullopt, std::nullopt);
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_FALSE(empty.showsSection);
}

TEST(WorkspaceMenuBarModelTest, TheWorkspaceInUseAndItsUnnamedTwin) {
  // Two sources share the id x: both are marked as in use, but the first supplies the update title
  // and the restore flag. Its empty name is shown as "Untitled Workspace".
  Model m(true, {{"x", "", false}, {"b", "B", true}, {"x", "Second", true}}, std::string("x"), std::string("Undo Restore \u201CW\u201D"));
  EXPECT_EQ(m.entries, (std::vector<Entry>{{"x", "Untitled Workspace", true}, {"b", "B", false}, {"x", "Second", true}}));
  EXPECT_EQ(m.inUseWorkspaceID, "x");
  EXPECT_EQ(m.updateTitle, "Update Positions of \u201CUntitled Workspace\u201D") << "the first source with the id decides";
  EXPECT_TRUE(m.canUpdate);
  EXPECT_EQ(m.restoresOnDisplays, false);
  EXPECT_EQ(m.undoTitle, "Undo Restore \u201CW\u201D");
  EXPECT_TRUE(m.canUndo);
}

}  // namespace
}  // namespace quillmere
