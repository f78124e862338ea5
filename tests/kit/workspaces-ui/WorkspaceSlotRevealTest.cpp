// The reveal of a slot: the first call for the router's focused slot consumes the focus and scrolls its
// card to the middle of the window's scroll view on a later turn (eased, or at once with reduced motion);
// other slots, a second call and a focus on a slot of another workspace scroll nothing.
#include "kit/workspaces-ui/WorkspaceSlotReveal.h"

#include <gtest/gtest.h>

#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;

// A scroll view of 30 rows, one per stored slot and each 48 high, in a window 300 x 200. The
// content is 1440 high, so the offset can reach 1240 and the rows the tests pick, 20 and 25, have
// room to reach the middle.
class WorkspaceSlotRevealTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceSlotRevealTest() {
    WorkspaceContent c = onMainDisplay(false);
    for (int i = 0; i < 29; ++i) {
      WorkspaceSlot s = c.slots[0];
      // Each copy needs its own id, since both the scroll identity and the lookup in middleOf come
      // from it.
      s.id = UUID::random();
      c.slots.push_back(s);
    }
    id = save("Desk", c);
    content = stored(id);
    std::vector<ui::View> rows;
    // Two identities per row: the scroll proxy finds it by slotScrollIdentity, the harness by the
    // accessibility identifier.
    for (const auto& s : content.slots)
      rows.push_back(ui::ColorView(ui::Color::black()).frame(std::nullopt, 48).id(slotScrollIdentity(s.id)).accessibilityIdentifier(s.id.uppercaseText()));
    harness = std::make_unique<ui::ViewHarness>(loop,
                                                ui::ScrollViewReader([this, rows](const ui::ScrollViewProxy& proxy) {
                                                  // Kept for target(), which dereferences it
                                                  // unchecked, so the reader must have built its
                                                  // content before a test calls target().
                                                  this->proxy = proxy;
                                                  return ui::ScrollView(ui::VStack(rows, 0));
                                                }),
                                                ui::HarnessOptions(platform::Size{300, 200}));
  }
  SlotRevealTarget target(bool reduceMotion) { return {*proxy, harness->host().aliveToken(), reduceMotion}; }
  // The row's middle as it lies after scrolling; 100 is the middle of the 200 high window.
  double middleOf(const UUID& slot) {
    const auto frame = harness->find(slot.uppercaseText()).frame();
    return frame.minY() + frame.height() / 2;
  }

  std::string id;
  WorkspaceContent content;
  std::optional<ui::ScrollViewProxy> proxy;
  // Declared last, so it is destroyed first, while the proxy its view's closure writes to still
  // exists.
  std::unique_ptr<ui::ViewHarness> harness;
};

TEST_F(WorkspaceSlotRevealTest, TheFocusedSlotScrollsOnceToTheMiddle) {
  // Row 20 has its middle at 20 * 48 + 24 = 984, so centring it takes an offset of 884.
  const UUID slot = content.slots[20].id;
  router.reveal(ActionID(id), slot);
  EXPECT_FALSE(revealSlotIfPending(content.slots[3].id, router, target(false))) << "another slot's card";
  EXPECT_EQ(router.focusedSlotID(), slot);

  EXPECT_TRUE(revealSlotIfPending(slot, router, target(false)));
  EXPECT_EQ(router.focusedSlotID(), std::nullopt) << "consumed at once";
  EXPECT_EQ(router.highlightedSlotID(), slot) << "the highlight stays";
  EXPECT_FALSE(revealSlotIfPending(slot, router, target(false))) << "a second appearance scrolls nothing";
  EXPECT_FALSE(logged("Workspace reveal scrollTo: ")) << "nothing scrolled before the later turn";
  // Runs the turn that starts the scroll; the eased movement must then be finished before the
  // row's position is measured.
  loop.runUntilIdle();
  harness->advance(0.15);
  harness->finishAnimations();
  EXPECT_NEAR(middleOf(slot), 100, 0.5);
}

TEST_F(WorkspaceSlotRevealTest, AFocusChangeRevealsOnlyItsOwnWorkspacesSlot) {
  const UUID slot = content.slots[25].id;
  const std::string other = save("Other", onMainDisplay(false));
  const UUID foreign = stored(other).slots[0].id;
  router.reveal(ActionID(other), foreign);
  EXPECT_FALSE(revealFocusedSlot(router, action(id), target(true)));
  EXPECT_EQ(router.focusedSlotID(), foreign) << "left for the other workspace's window";

  router.reveal(ActionID(id), slot);
  EXPECT_TRUE(revealFocusedSlot(router, action(id), target(true)));
  loop.runUntilIdle();
  harness->settle();
  EXPECT_NEAR(middleOf(slot), 100, 0.5) << "reduced motion: there at once";
  // The first test expects this same log prefix to be absent before the later turn.
  EXPECT_TRUE(logged("Workspace reveal scrollTo: " + slot.uppercaseText()));
}

}  // namespace
}  // namespace quillmere::testing
