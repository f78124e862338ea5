// The workspace catalogue store follows the catalogue of a real library: new, renamed and deleted
// workspaces, the router's pruning of what went, and silence when the workspace list came out equal.
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"

#include <gtest/gtest.h>

#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

class CatalogStoreTest : public WorkspaceSettingsTest {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& w : store->workspaces()) out.push_back(w.name);
    return out;
  }
  // Counts the changes observers hear of, re-arming after each.
  void watch() {
    platform::track([this] { return store->workspaces(); }, [this] {
      ++published;
      watch();
    });
  }
  std::unique_ptr<WorkspaceCatalogStore> store;
  int published = 0;
};

TEST_F(CatalogStoreTest, FollowsTheCatalogueAndTellsTheRouterWhatWent) {
  const std::string desk = save("Desk", onMainDisplay(false));
  store = std::make_unique<WorkspaceCatalogStore>(router);
  EXPECT_EQ(names(), std::vector<std::string>{"Desk"});  // filled before any view reads it
  watch();

  router.select(ActionID(desk));
  const std::string work = save("Work", onMainDisplay(false));
  EXPECT_EQ(names(), (std::vector<std::string>{"Desk", "Work"}));  // the catalogue's order: by creation
  EXPECT_EQ(published, 1);
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(desk));  // nothing was removed

  // A catalogue change that leaves the workspaces as they were is not published.
  LibraryServices::createCycle("Halves", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
  loop.runUntilIdle();
  EXPECT_EQ(published, 1);

  LibraryServices::updateWorkspace(ActionID(desk), std::string("Studio"), stored(desk));
  loop.runUntilIdle();
  EXPECT_EQ(names(), (std::vector<std::string>{"Studio", "Work"}));
  EXPECT_EQ(published, 2);
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(desk));

  LibraryServices::deleteAction(ActionID(desk));
  loop.runUntilIdle();
  EXPECT_EQ(names(), std::vector<std::string>{"Work"});
  EXPECT_EQ(router.selectedWorkspaceID(), std::nullopt);  // reconciled with the removed id

  // Without following, the list stays until the next reload.
  store->stopFollowing();
  save("Later", onMainDisplay(false));
  EXPECT_EQ(names(), std::vector<std::string>{"Work"});
  store->reloadWorkspaces();
  EXPECT_EQ(names(), (std::vector<std::string>{"Work", "Later"}));
  (void)work;
}

}  // namespace
}  // namespace quillmere::testing
