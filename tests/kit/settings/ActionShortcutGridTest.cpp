// The action shortcut grid over a bootstrapped library graph: which items each filter keeps, the
// new-cycle tile only beside cycles, and the editors a card opens (built-in cycles in preview).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionFilter.h"
#include "kit/actions/ActionLibrary.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/settings/ActionShortcutGrid.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/kit/app/LibraryGraphFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;

// ids() builds a new view model on each call, so a test can change shortcuts or layouts and ask
// again without refreshing anything; has() looks for one id in such a list.
class ActionShortcutGridTest : public LibraryGraphTest {
 protected:
  std::vector<std::string> ids(const ActionFilter& filter) {
    ActionLibraryViewModel model;
    std::vector<std::string> out;
    for (const auto& s : ActionShortcutGrid::filteredSections(model.sections(), filter))
      for (const auto& item : s.items) out.push_back(item.id().rawValue());
    return out;
  }
  static bool has(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  }
};

TEST_F(ActionShortcutGridTest, EachFilterKeepsItsItems) {
  // Clearing every stored shortcut gives the configured filter an empty baseline, so the one
  // shortcut set below must be the only item it keeps.
  for (const auto& id : sim.hotKeys().storedNames()) sim.hotKeys().setShortcut(std::nullopt, id);
  EXPECT_TRUE(ids(ActionFilter::customLayouts()).empty()) << "no custom layout yet";
  EXPECT_TRUE(ids(ActionFilter::configured()).empty());
  sim.hotKeys().setShortcut(platform::HotKeyShortcut(40, 0x1C0000), "layout.place.preset.center");
  EXPECT_EQ(ids(ActionFilter::configured()), std::vector<std::string>{"layout.place.preset.center"});

  const auto adjustments = ids(ActionFilter::group(ActionPresentationGroup::adjustments));
  EXPECT_TRUE(has(adjustments, "layout.resize.step.larger"));
  EXPECT_FALSE(has(adjustments, "layout.move.position.center")) << "moves to a screen position are layouts";
  EXPECT_TRUE(has(ids(ActionFilter::group(ActionPresentationGroup::layouts)), "layout.move.position.center"));

  LibraryServices::CustomLayoutSave save;
  save.name = "Left Column";
  save.gridRect = GridRect{0, 0, 5, 12};
  const ActionID custom = LibraryServices::saveCustomLayout(save);
  // The loop runs before the next ids() call, so that whatever the save queued is done when the
  // new model reads the library.
  loop.runUntilIdle();
  EXPECT_EQ(ids(ActionFilter::customLayouts()), std::vector<std::string>{custom.rawValue()});
  ActionLibraryViewModel model;
  // Whole sections are compared here, not ids: the filter for all actions must also leave the
  // grouping as it was, which the flat list from ids() would hide.
  EXPECT_EQ(ActionShortcutGrid::filteredSections(model.sections(), ActionFilter::allActions()), model.sections());
}

TEST_F(ActionShortcutGridTest, CardsOpenTheirEditorsAndCyclesCloseWithTheNewCycleTile) {
  const ActionID userCycle = LibraryServices::createCycle("Mine", {ActionID("layout.place.preset.leftHalf"),
                                                                   ActionID("layout.place.preset.rightHalf")});
  loop.runUntilIdle();
  ActionLibraryViewModel model;
  std::vector<std::pair<std::string, bool>> opened;
  int created = 0;
  // The grid holds a binding to this shared state, so the filter set near the end of the test
  // changes the grid already mounted in the harness.
  auto filter = std::make_shared<ui::State<ActionFilter>>(ActionFilter::group(ActionPresentationGroup::layouts));
  ActionShortcutGrid grid;
  grid.sections = model.sharedSections();
  grid.filter = filter->binding();
  // The callbacks capture these locals by reference. They are declared before the harness and so
  // outlive it.
  grid.openCycleEditor = [&](const ActionID& id, bool preview) { opened.emplace_back(id.rawValue(), preview); };
  grid.createNewCycle = [&] { ++created; };
  ui::ViewHarness h(loop, ui::View(grid), ui::HarnessOptions(platform::Size{900, 700}));
  // Rows are made as they scroll near: scroll until the card is made and in view.
  auto reach = [&](const std::string& id) {
    // A card counts as reached when it exists and lies wholly within the 700-point height. The
    // limit of 200 turns makes a card that never appears end the search instead of hanging the
    // test.
    for (int i = 0; i < 200 && !(h.has(id) && h.find(id).frame().minY() >= 0 && h.find(id).frame().maxY() <= 700); ++i) {
      // A card not made yet is looked for further down. For one that is made, 350, the middle of
      // the view, decides: with its top at 650 and its bottom at 750 it is cut off, and 650 > 350
      // gives a scroll of -120.
      const bool below = !h.has(id) || h.find(id).frame().minY() > 350;
      h.scroll({450, 350}, 0, below ? -120 : 120);
    }
    return h.find(id);
  };

  std::string builtin;
  // The check that builtin is still empty keeps the first built-in cycle found; the user's cycle
  // is left out because its card must open for editing, not in preview.
  for (const auto& s : model.sections())
    for (const auto& item : s.items)
      if (ActionShortcutGrid::isCycle(item.id()) && item.id() != userCycle && builtin.empty()) builtin = item.id().rawValue();
  ASSERT_FALSE(builtin.empty());
  h.click(reach("actions.card." + builtin));
  h.click(reach("actions.card." + userCycle.rawValue()));
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{builtin, true}, {userCycle.rawValue(), false}}));
  h.click(reach("actions.card.layout.place.preset.center"));
  EXPECT_EQ(opened.size(), 2u) << "a built-in layout's card opens nothing";
  h.click(reach("settings.cycle.new"));
  EXPECT_EQ(created, 1);

  filter->set(ActionFilter::group(ActionPresentationGroup::window));
  h.settle();
  EXPECT_FALSE(h.has("settings.cycle.new")) << "no cycle listed, no tile";
}

}  // namespace
}  // namespace quillmere::testing
