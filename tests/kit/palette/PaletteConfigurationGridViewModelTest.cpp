// The settings' palette model over an in-memory palette: hidden ids keep their slots, the echo of its own
// write is ignored, removals never empty the palette, and failed writes are reported.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteConfigurationGridViewModel.h"

namespace quillmere {
namespace {

// Builds the view model on closures over a plain vector, which plays the part of the stored
// palette. A write from the model replaces that vector, or throws when a test asks for failure,
// and nothing tells the model about the change. The tests therefore call
// handlePaletteConfigDidChange themselves to play the notification that would follow a write. The
// two static helpers, for merging and replacing, are checked directly on lists of ids.
ActionID id(const std::string& name) { return ActionID("layout.place.preset." + name); }
// Dereferences the result of the lookup, so the name must be one that it resolves.
Action preset(const std::string& name) { return *ActionLookup::fixedAction(id(name)); }
// No fixed action has this id: the library's resolvedActions skips it while the stored list keeps
// it. It stands for an entry the user cannot see but must not lose.
const ActionID hidden("layout.place.custom.gone");

class PaletteConfigurationGridViewModelTest : public ::testing::Test {
 protected:
  // The closures read the fixture when they are called, so a test can change the stored list or
  // the failure flag after the model is made.
  PaletteLibrary library() {
    PaletteLibrary l;
    l.storedActionIDs = [this] { return stored; };
    l.resolvedActions = [this] {
      std::vector<Action> actions;
      for (const auto& i : stored)
        if (auto a = ActionLookup::fixedAction(i)) actions.push_back(*a);
      return actions;
    };
    l.updatePaletteActions = [this](const std::vector<ActionID>& ids) {
      // Counted before the throw, so a failed attempt is counted too, while the stored list stays
      // as it was.
      ++writes;
      if (failWrites) throw std::runtime_error("disk full");
      stored = ids;
    };
    return l;
  }
  std::unique_ptr<PaletteConfigurationGridViewModel> make() {
    return std::make_unique<PaletteConfigurationGridViewModel>(library(), feedback);
  }

  std::vector<ActionID> stored{id("leftHalf"), hidden, id("rightHalf"), id("fill")};
  int writes{0};
  bool failWrites{false};
  LibraryWriteFeedback feedback;
};

TEST_F(PaletteConfigurationGridViewModelTest, MergeKeepsHiddenIdsInTheirSlots) {
  using VM = PaletteConfigurationGridViewModel;
  const ActionID a = id("leftHalf"), b = id("rightHalf"), c = id("fill");
  // The visible ids sit in slots 0, 2 and 3 of the stored list. Those slots take c, a and b in
  // turn, and slot 1 is left to the hidden id.
  EXPECT_EQ(VM::mergeVisibleOrder({c, a, b}, {a, hidden, b, c}), (std::vector<ActionID>{c, hidden, a, b}));
  // The stored list has two slots, which b and a fill; c has no slot and is appended.
  EXPECT_EQ(VM::mergeVisibleOrder({b, a, c}, {a, b}), (std::vector<ActionID>{b, a, c})) << "new ids go last";
}

TEST_F(PaletteConfigurationGridViewModelTest, AReorderWritesOnceAndSuppressesItsEcho) {
  auto model = make();
  ASSERT_EQ(model->allLayouts().size(), 3u);
  model->applyReorderedLayouts({preset("fill"), preset("leftHalf"), preset("rightHalf")});
  EXPECT_EQ(writes, 1);
  // The model shows three cards but the list has four entries: the new order fills slots 0, 2 and
  // 3 around the hidden id in slot 1.
  EXPECT_EQ(stored, (std::vector<ActionID>{id("fill"), hidden, id("leftHalf"), id("rightHalf")}));
  EXPECT_TRUE(model->pendingInternalReorderedActionIDs());
  // The stored list now matches the pending order, which is how the model knows the change as its
  // own.
  model->handlePaletteConfigDidChange();
  EXPECT_FALSE(model->pendingInternalReorderedActionIDs()) << "the echo clears the pending order";
  model->applyReorderedLayouts(model->allLayouts());
  EXPECT_EQ(writes, 1) << "the same order is not written";
}

TEST_F(PaletteConfigurationGridViewModelTest, AFailedReorderKeepsTheDraggedOrderUntilTheNextChange) {
  auto model = make();
  failWrites = true;
  model->applyReorderedLayouts({preset("fill"), preset("leftHalf"), preset("rightHalf")});
  EXPECT_TRUE(feedback.message()) << "the inline failure toast";
  // The write threw, so the stored list still begins with leftHalf, yet the model goes on showing
  // the order the user dragged.
  EXPECT_EQ(model->allLayouts().front(), preset("fill"));
  model->handlePaletteConfigDidChange();
  EXPECT_EQ(model->allLayouts().front(), preset("leftHalf")) << "an unmatched pending order reloads";
}

TEST_F(PaletteConfigurationGridViewModelTest, RemovalNeedsTwoDistinctStoredIds) {
  struct Case {
    const char* what;
    std::vector<ActionID> stored;
    bool removes;
  };
  // What counts is the number of different ids in the stored list, hidden ones included. Two
  // copies of leftHalf count as one and are refused, while leftHalf with a hidden id counts as
  // two, although removing it leaves no visible card.
  const Case cases[] = {
      {"one stored id", {id("leftHalf")}, false},
      {"one id stored twice", {id("leftHalf"), id("leftHalf")}, false},
      {"a visible and a hidden id", {id("leftHalf"), hidden}, true},
      {"two visible ids", {id("leftHalf"), id("rightHalf")}, true},
  };
  for (const auto& c : cases) {
    stored = c.stored;
    writes = 0;
    // Made anew after the stored list is set, so that neither the cards nor the alert of the
    // previous case carry over.
    auto model = make();
    model->requestRemoval(preset("leftHalf"));
    EXPECT_EQ(model->isShowingMinimumLayoutAlert(), !c.removes) << c.what;
    EXPECT_EQ(writes, c.removes ? 1 : 0) << c.what;
  }
  // Three entries but two different ids, so the removal is allowed; it takes out slots 0 and 2
  // together.
  stored = {id("leftHalf"), id("rightHalf"), id("leftHalf")};
  auto model = make();
  model->requestRemoval(preset("leftHalf"));
  EXPECT_EQ(stored, (std::vector<ActionID>{id("rightHalf")})) << "every copy goes";
}

TEST_F(PaletteConfigurationGridViewModelTest, AFailedRemovalKeepsTheCard) {
  auto model = make();
  failWrites = true;
  model->requestRemoval(preset("leftHalf"));
  EXPECT_TRUE(feedback.message());
  EXPECT_EQ(model->allLayouts().size(), 3u);
}

TEST(PaletteReplacementTest, ReplacingSwapsOrReplacesOrWritesNothing) {
  using VM = PaletteConfigurationGridViewModel;
  const ActionID a("a"), b("b"), c("c"), d("d");
  EXPECT_EQ(VM::replacingPaletteAction(1, d, {a, b, c}), (std::vector<ActionID>{a, d, c}));
  // c is already in slot 2, so it trades places with a. Overwriting slot 0 would have left c in
  // the list twice and lost a.
  EXPECT_EQ(VM::replacingPaletteAction(0, c, {a, b, c}), (std::vector<ActionID>{c, b, a}));
  // Slot 1 already holds b, so there is nothing to write and the result is empty. Index 3, below,
  // is one past the end and gives the same answer.
  EXPECT_FALSE(VM::replacingPaletteAction(1, b, {a, b, c}));
  EXPECT_FALSE(VM::replacingPaletteAction(3, d, {a, b, c}));
}

}  // namespace
}  // namespace quillmere
