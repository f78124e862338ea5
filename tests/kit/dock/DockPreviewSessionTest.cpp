/*
 * Checks the preview's state machine as a plain value, with no service, loop or clock: times are
 * passed in as numbers. Hovers, panel entries and exits, timer calls and pins change the phase,
 * and the calls return the effects that the owner must carry out. An empty result can still go
 * with a changed phase. Waiting phases carry their start time, so comparing phases also checks
 * whether a wait was restarted.
 */
#include "kit/dock/DockPreviewSession.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using Phase = DockPreviewSession::Phase;
using Effect = DockPreviewSession::Effect;
using Effects = DockPreviewSession::Effects;

// Two arbitrary process ids; the tests only need them to differ.
constexpr std::int32_t A = 101;
constexpr std::int32_t B = 202;

// Sets the hovered id along with the phase, as after a real hover. Without it the machine would
// not know that the pointer still rests on the icon, and leaving the panel would start a close.
DockPreviewSession visible(std::int32_t pid, bool inPanel = false) {
  DockPreviewSession s;
  s.phase = Phase::visible(pid);
  s.hoveredPID = pid;
  s.isPointerInPanel = inPanel;
  return s;
}

TEST(DockPreviewSessionTest, StartsHiddenWithTheDefaultDelay) {
  DockPreviewSession s;
  EXPECT_EQ(s.showDelay, 0.2);
  EXPECT_EQ(s.phase, Phase::hidden());
  EXPECT_FALSE(s.hoveredPID);
  EXPECT_FALSE(s.isPointerInPanel);
  EXPECT_FALSE(s.isPinned);
}

TEST(DockPreviewSessionTest, TheFirstPanelShowsAfterTheDelay) {
  DockPreviewSession s;
  EXPECT_TRUE(s.hoverChanged(A, 10.0).empty());
  EXPECT_EQ(s.phase, Phase::pending(A, 10.0));
  // The hover at 10.0 plus the 0.2 delay gives 10.2. A timer call at 10.1 must do nothing, and the
  // one at 10.25 shows the panel and clears the deadline.
  EXPECT_EQ(s.deadline(), 10.2);
  EXPECT_TRUE(s.timerFired(10.1).empty());
  EXPECT_EQ(s.timerFired(10.25), Effects{Effect::show(A)});
  EXPECT_EQ(s.phase, Phase::visible(A));
  EXPECT_FALSE(s.deadline());
}

TEST(DockPreviewSessionTest, ARepeatedHoverReportChangesNothing) {
  DockPreviewSession s;
  s.hoverChanged(A, 10.0);
  // The whole value is compared, so a restarted wait would show up as a start of 10.15 in place of
  // 10.0.
  const DockPreviewSession before = s;
  s.hoverChanged(A, 10.15);
  EXPECT_EQ(s, before);  // the pending wait keeps its start
  s.hoverChanged(std::nullopt, 10.16);
  EXPECT_EQ(s.phase, Phase::hidden());
}

TEST(DockPreviewSessionTest, HoveringAnotherIconSwitchesAfterTheSwitchDelay) {
  DockPreviewSession s = visible(A);
  s.hoverChanged(B, 5.0);
  EXPECT_EQ(s.phase, Phase::switching(A, B, 5.0));
  EXPECT_TRUE(s.timerFired(5.1).empty());
  // The wait runs from the hover at 5.0: 0.1 is too short, 0.25 is enough. The first panel is
  // replaced without a hide effect.
  EXPECT_EQ(s.timerFired(5.25), Effects{Effect::show(B)});
  EXPECT_EQ(s.phase, Phase::visible(B));
}

TEST(DockPreviewSessionTest, ThePanelHoldsWhileThePointerIsInItAndClosesAfterItLeaves) {
  DockPreviewSession s = visible(A, true);
  s.hoverChanged(std::nullopt, 6.0);
  EXPECT_EQ(s.phase, Phase::visible(A));
  // The close is timed from leaving the panel at 7.0, not from leaving the icon at 6.0. After 0.2
  // it still holds; after 0.3 it hides.
  s.pointerInPanelChanged(false, 7.0);
  EXPECT_EQ(s.phase, Phase::closing(A, 7.0));
  EXPECT_TRUE(s.timerFired(7.2).empty());
  EXPECT_EQ(s.timerFired(7.3), Effects{Effect::hide(true)});
  EXPECT_EQ(s.phase, Phase::hidden());
}

// Each phase's answer to a hover, as one table: the phase before, the hover, the phase after.
TEST(DockPreviewSessionTest, HoverTable) {
  struct Case {
    const char* name;
    Phase before;
    bool inPanel;
    std::optional<std::int32_t> hover;
    Phase after;
  };
  // Earlier waits start at 1 and every hover comes at 9, so a 9 in the last column means that the
  // wait began anew. For example, a third icon during a switch keeps A shown but replaces B and
  // its start time.
  const Case cases[] = {
      {"pending, none", Phase::pending(A, 1), false, std::nullopt, Phase::hidden()},
      {"pending, other", Phase::pending(A, 1), false, B, Phase::pending(B, 9)},
      {"visible, none, outside", Phase::visible(A), false, std::nullopt, Phase::closing(A, 9)},
      {"visible, none, inside", Phase::visible(A), true, std::nullopt, Phase::visible(A)},
      {"visible, other", Phase::visible(A), false, B, Phase::switching(A, B, 9)},
      {"switching, shown again", Phase::switching(A, B, 1), false, A, Phase::visible(A)},
      {"switching, a third", Phase::switching(A, B, 1), false, 303, Phase::switching(A, 303, 9)},
      {"switching, none, outside", Phase::switching(A, B, 1), false, std::nullopt, Phase::closing(A, 9)},
      {"switching, none, inside", Phase::switching(A, B, 1), true, std::nullopt, Phase::visible(A)},
      {"closing, shown again", Phase::closing(A, 1), false, A, Phase::visible(A)},
      {"closing, other", Phase::closing(A, 1), false, B, Phase::switching(A, B, 9)},
      {"hidden, an icon", Phase::hidden(), false, A, Phase::pending(A, 9)},
  };
  for (const Case& c : cases) {
    DockPreviewSession s;
    s.phase = c.before;
    s.isPointerInPanel = c.inPanel;
    s.hoveredPID = 999;  // some earlier icon, so that every hover is a change
    EXPECT_TRUE(s.hoverChanged(c.hover, 9).empty()) << c.name;
    EXPECT_EQ(s.phase, c.after) << c.name;
    EXPECT_EQ(s.hoveredPID, c.hover) << c.name;
  }
  // Closing and hidden ignore leaving every icon.
  for (Phase p : {Phase::closing(A, 1), Phase::hidden()}) {
    DockPreviewSession s;
    s.phase = p;
    // Some icon has to be recorded as hovered, or a report of none would be a repeat and prove
    // nothing about the phase.
    s.hoveredPID = B;
    s.hoverChanged(std::nullopt, 9);
    EXPECT_EQ(s.phase, p);
  }
}

TEST(DockPreviewSessionTest, EnteringThePanelRescuesASwitchOrAClose) {
  for (Phase p : {Phase::switching(A, B, 1), Phase::closing(A, 1)}) {
    DockPreviewSession s;
    s.phase = p;
    s.pointerInPanelChanged(true, 2);
    EXPECT_EQ(s.phase, Phase::visible(A));
    // hoveredPID was never set here, so leaving the panel starts a new close at 3 instead of
    // resuming the wait that began at 1.
    s.pointerInPanelChanged(false, 3);
    EXPECT_EQ(s.phase, Phase::closing(A, 3));  // nothing hovered
  }
  DockPreviewSession hovered = visible(A, true);
  hovered.pointerInPanelChanged(false, 4);
  EXPECT_EQ(hovered.phase, Phase::visible(A));  // its icon is still hovered
}

TEST(DockPreviewSessionTest, APinKeepsThePhaseUntilUnpinAppliesTheRecordedState) {
  DockPreviewSession s = visible(A);
  // While pinned, the hover is recorded but the phase does not move.
  s.isPinned = true;
  s.hoverChanged(B, 3);
  s.pointerInPanelChanged(true, 3.5);
  s.pointerInPanelChanged(false, 3.6);
  EXPECT_EQ(s.phase, Phase::visible(A));
  EXPECT_EQ(s.hoveredPID, B);
  // The recorded hover on B takes effect now, with its wait starting at the unpin time 4 and not
  // at 3, when the hover happened. A full switch delay therefore follows the pin.
  EXPECT_TRUE(s.unpin(4).empty());
  EXPECT_FALSE(s.isPinned);
  EXPECT_EQ(s.phase, Phase::switching(A, B, 4));

  DockPreviewSession left = visible(A);
  left.isPinned = true;
  left.hoverChanged(std::nullopt, 3);
  left.unpin(5);
  EXPECT_EQ(left.phase, Phase::closing(A, 5));

  DockPreviewSession same = visible(A);
  same.isPinned = true;
  same.unpin(5);
  EXPECT_EQ(same.phase, Phase::visible(A));
  const DockPreviewSession unpinned = same;
  // Without a pin, unpin changes nothing, so it may be called again.
  same.unpin(6);
  EXPECT_EQ(same, unpinned);
}

TEST(DockPreviewSessionTest, AnEndedApplication) {
  DockPreviewSession shown = visible(A, true);
  shown.isPinned = true;
  // The end of the shown application overrides even a pin and a pointer inside the panel. The
  // effect carries false here, where a timed close carries true.
  EXPECT_EQ(shown.applicationEnded(A), Effects{Effect::hide(false)});
  EXPECT_EQ(shown.phase, Phase::hidden());
  EXPECT_FALSE(shown.hoveredPID);
  EXPECT_FALSE(shown.isPointerInPanel);
  EXPECT_FALSE(shown.isPinned);

  DockPreviewSession pending;
  pending.hoverChanged(A, 1);
  // Nothing was on screen yet, so the wait is dropped without any effect.
  EXPECT_TRUE(pending.applicationEnded(A).empty());
  EXPECT_EQ(pending.phase, Phase::hidden());

  DockPreviewSession switching = visible(A);
  switching.hoverChanged(B, 2);
  // The application being switched to has ended. The panel of A is still up, so it simply stays,
  // and only the dead hover is cleared.
  EXPECT_TRUE(switching.applicationEnded(B).empty());
  EXPECT_EQ(switching.phase, Phase::visible(A));
  EXPECT_FALSE(switching.hoveredPID);

  DockPreviewSession other = visible(A);
  EXPECT_TRUE(other.applicationEnded(B).empty());
  EXPECT_EQ(other.phase, Phase::visible(A));
}

TEST(DockPreviewSessionTest, ShowNowShowsUnlessThatApplicationIsAlreadyUp) {
  DockPreviewSession closing;
  closing.phase = Phase::closing(A, 1);
  // While closing, A's panel is still shown, so it is kept without a second show effect.
  EXPECT_TRUE(closing.showNow(A).empty());
  EXPECT_EQ(closing.phase, Phase::visible(A));
  EXPECT_EQ(closing.hoveredPID, A);

  DockPreviewSession hidden;
  EXPECT_EQ(hidden.showNow(A), Effects{Effect::show(A)});
  DockPreviewSession switching;
  switching.phase = Phase::switching(A, B, 1);
  // During a switch the panel still belongs to A, so showing B needs an effect and skips the rest
  // of the wait.
  EXPECT_EQ(switching.showNow(B), Effects{Effect::show(B)});
  EXPECT_EQ(switching.phase, Phase::visible(B));
}

}  // namespace
}  // namespace quillmere
