// Where a finished restore's result goes: the policy's surface for each kind of report, source and
// settings state, and the 60-second memory that keeps an automatic restore failing the same way from
// being shown twice.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/workspaces/WorkspaceApplyFeedback.h"

namespace quillmere {
namespace {

using Slot = WorkspaceApplyReport::SlotResult;
using Reason = WorkspaceApplyOutcome::Reason;
using Surface = WorkspaceApplyFeedbackSurface;
using Policy = WorkspaceApplyFeedbackPolicy;

// The IDs are fixed rather than random because the key test compares them as text and expects A's
// entry to sort before B's.
const UUID kSlotA = UUID::fromLiteral("11111111-1111-1111-1111-111111111111");
const UUID kSlotB = UUID::fromLiteral("22222222-2222-2222-2222-222222222222");

// A clean success: one of one window placed and no notes. The policy test expects no surface for
// it, and the deduplicator test expects it never to be presented.
Slot placed(const UUID& id, std::optional<std::string> display = "D-PLACED") {
  Slot s;
  s.slotID = id;
  s.appName = "Editor";
  s.status = WorkspaceApplyReport::Status::placed;
  s.placedWindowCount = 1;
  s.targetWindowCount = 1;
  s.targetDisplayUUID = std::move(display);
  return s;
}

// Status stays placed, so the added note is what sets this slot apart from a clean one. The
// separate default display name lets an expected surface show which slot supplied the display.
Slot mapped(const UUID& id, std::optional<std::string> display = "D-MAPPED") {
  Slot s = placed(id, std::move(display));
  s.notes.insert(WorkspacePlacementNote::mapped);
  s.targetScreenName = "Studio";
  return s;
}

// Callers may pass a bare Reason::Kind, which converts to Reason, or a Reason carrying counts such
// as fewerWindowsThanEntries(1, 3).
Slot failed(const UUID& id, Reason reason = Reason::Kind::launchTimedOut, std::optional<std::string> display = "D-FAILED") {
  Slot s;
  s.slotID = id;
  s.appName = "Mail";
  s.status = WorkspaceApplyReport::Status::failed;
  s.reason = reason;
  s.targetWindowCount = 1;
  s.targetDisplayUUID = std::move(display);
  return s;
}

// Flags such as isEmptyWorkspace and wasCancelled keep their defaults here, so a report without
// slots does not count as an empty workspace until a test sets that flag.
WorkspaceApplyReport report(std::vector<Slot> slots, std::optional<std::string> id = "workspace.place.A") {
  WorkspaceApplyReport r;
  r.workspaceID = std::move(id);
  r.workspaceName = "Desk";
  r.slots = std::move(slots);
  return r;
}

TEST(WorkspaceApplyFeedbackPolicyTest, SurfaceTable) {
  // The inline pane is expected when both context values are true. With either one false, the same
  // settings-pane failure goes to the runtime surface instead.
  const Policy::Context closed{};
  const Policy::Context onWorkspaces{true, true};
  const Policy::Context onOtherPane{true, false};
  const Policy::Context hiddenOnWorkspaces{false, true};
  WorkspaceApplyReport empty = report({});
  empty.isEmptyWorkspace = true;
  // The only slot succeeded, so the cancelled flag alone must cause the routing. The expected
  // surface names no display, which shows that a cleanly placed slot's D-PLACED is not used as a
  // target.
  WorkspaceApplyReport cancelled = report({placed(kSlotA)});
  cancelled.wasCancelled = true;
  WorkspaceApplyReport refused = report({});
  refused.windowWriteResult = WindowWriteResult::accessibilityNotPermitted;
  struct Case {
    const char* name;
    WorkspaceApplyReport report;
    TriggerSource source;
    Policy::Context context;
    // When true, this silences a report that merely has moved slots; a failure in the same report
    // must still surface.
    bool notesShownInCapsule;
    Surface expected;
  };
  // Neighbouring rows mostly vary one input, so a failing row points at the rule that changed. For
  // example, mapped A with failed B gives D-FAILED, but once B has no display the result falls
  // back to A's D-MAPPED.
  const Case cases[] = {
      {"no slots, nothing wrong", report({}), TriggerSource::menuBar, closed, false, Surface::none()},
      {"an empty workspace is routed", empty, TriggerSource::menuBar, closed, false, Surface::runtime()},
      {"a refused write without slots is routed", refused, TriggerSource::menuBar, closed, false, Surface::runtime()},
      {"clean and plain", report({placed(kSlotA)}), TriggerSource::keyboard, closed, false, Surface::none()},
      {"automatic failure", report({failed(kSlotA)}), TriggerSource::workspaceAutomation, closed, false,
       Surface::runtime("D-FAILED")},
      {"automatic, only moved", report({mapped(kSlotA)}), TriggerSource::displayTopologyChange, closed, false, Surface::none()},
      {"menu bar, moved, capsule did not show the notes", report({mapped(kSlotA)}), TriggerSource::menuBar, closed, false,
       Surface::runtime("D-MAPPED")},
      {"menu bar, moved, capsule showed the notes", report({mapped(kSlotA)}), TriggerSource::menuBar, closed, true,
       Surface::none()},
      {"notes shown but a failure", report({mapped(kSlotA), failed(kSlotB)}), TriggerSource::menuBar, closed, true,
       Surface::runtime("D-FAILED")},
      {"settings pane on Workspaces", report({failed(kSlotA)}), TriggerSource::settingsPane, onWorkspaces, false,
       Surface::inlinePane()},
      {"settings pane on another pane", report({failed(kSlotA)}), TriggerSource::settingsPane, onOtherPane, false,
       Surface::runtime("D-FAILED")},
      {"settings hidden on Workspaces", report({failed(kSlotA)}), TriggerSource::settingsPane, hiddenOnWorkspaces, false,
       Surface::runtime("D-FAILED")},
      {"cancelled", cancelled, TriggerSource::keyboard, closed, false, Surface::runtime()},
      // The failed slot's display first, else the first moved slot's, else none.
      {"failed slot without a display", report({mapped(kSlotA), failed(kSlotB, Reason::Kind::launchTimedOut, std::nullopt)}),
       TriggerSource::menuBar, closed, false, Surface::runtime("D-MAPPED")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Policy::surface(c.report, c.source, c.context, c.notesShownInCapsule), c.expected) << c.name;
  }
}

class DeduplicatorTest : public ::testing::Test {
 protected:
  // Seconds count from WallTime's default value. The explicit cast lets fractional steps such as
  // 59.9 become the clock's own duration type.
  platform::WallTime at(double seconds) {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::duration<double>(seconds));
  }
  // GoogleTest builds a new fixture for each TEST_F, so nothing remembered here carries over
  // between tests.
  WorkspaceApplyFeedbackDeduplicator memory;
};

TEST_F(DeduplicatorTest, AnIdenticalAutomaticResultIsHeldBackForSixtySecondsFromTheFirst) {
  const auto failing = report({failed(kSlotA)});
  struct Step {
    double at;
    bool expected;
  };
  // 59 s later: suppressed; the window counts from the first presentation, so 60 s after it shows again.
  for (const Step s : {Step{0, true}, Step{59, false}, Step{59.9, false}, Step{60, true}, Step{100, false}, Step{120, true}}) {
    // All steps share one memory, so their order matters. The suppressed calls at 59 and 59.9 do
    // not extend the window, so 60 shows and starts a new one: 100 is 40 s into it and held back,
    // 120 is 60 s into it and shown.
    EXPECT_EQ(memory.shouldPresent(failing, true, at(s.at)), s.expected) << "at " << s.at;
  }
}

TEST_F(DeduplicatorTest, ResultsThatDifferAreAllShown) {
  struct Case {
    const char* name;
    WorkspaceApplyReport first;
    WorkspaceApplyReport second;
  };
  const auto failing = report({failed(kSlotA)});
  // The last row keeps the same failure and adds a moved slot, so comparing failures alone would
  // not be enough to tell the two reports apart.
  const Case cases[] = {
      {"another workspace", failing, report({failed(kSlotA)}, "workspace.place.B")},
      {"the same slot failing for another reason", failing, report({failed(kSlotA, Reason::Kind::appNotInstalled)})},
      {"other counts of the same reason", report({failed(kSlotA, Reason::fewerWindowsThanEntries(1, 2))}),
       report({failed(kSlotA, Reason::fewerWindowsThanEntries(1, 3))})},
      {"another note line", failing, report({failed(kSlotA), mapped(kSlotB)})},
  };
  for (const Case& c : cases) {
    // A new memory per row lets the times restart at 0 without leftovers from the row before.
    WorkspaceApplyFeedbackDeduplicator fresh;
    EXPECT_TRUE(fresh.shouldPresent(c.first, true, at(0)));
    // Proves the first report was remembered. The second one then appears just 2 s after the
    // first, so its difference, not an expired window, must be the cause.
    EXPECT_FALSE(fresh.shouldPresent(c.first, true, at(1))) << c.name;
    EXPECT_TRUE(fresh.shouldPresent(c.second, true, at(2))) << c.name;
  }
}

TEST_F(DeduplicatorTest, ManualResultsNeverWaitAndLeaveTheMemoryAlone) {
  const auto failing = report({failed(kSlotA)});
  EXPECT_TRUE(memory.shouldPresent(failing, true, at(0)));
  EXPECT_TRUE(memory.shouldPresent(failing, false, at(10)));
  EXPECT_TRUE(memory.shouldPresent(failing, false, at(11)));
  // Still within 60 s of the automatic result at 0, so this being held back shows that the manual
  // presentations did not clear the memory.
  EXPECT_FALSE(memory.shouldPresent(failing, true, at(20)));
  // A plain success from any source is not noteworthy: it is never shown and clears the memory.
  EXPECT_FALSE(memory.shouldPresent(report({placed(kSlotA)}), false, at(30)));
  EXPECT_FALSE(memory.last().has_value());
  // Just 31 s after the first automatic result, this would be suppressed had the success at 30 not
  // emptied the memory.
  EXPECT_TRUE(memory.shouldPresent(failing, true, at(31)));
}

TEST_F(DeduplicatorTest, AClockSetBackDoesNotHoldTheMemory) {
  const auto failing = report({failed(kSlotA)});
  EXPECT_TRUE(memory.shouldPresent(failing, true, at(1000)));
  // Elapsed time is 10 - 1000 = -990 s. A bare "less than 60" check would count that as inside the
  // window and hide the failure until the clock reached 1060.
  EXPECT_TRUE(memory.shouldPresent(failing, true, at(10)));
}

TEST(WorkspaceApplyFeedbackKeyTest, FailuresAreSortedAndNamedWithTheirValues) {
  // B is listed before A to exercise the sorting, and the placed slot between them must add no
  // entry, which is why its ID can be random.
  const WorkspaceApplyFeedbackDeduplicator::Key key(
      report({failed(kSlotB, Reason::fewerWindowsThanEntries(1, 3)), placed(UUID::random()), failed(kSlotA)}));
  // A failed slot may lack a reason. It must still yield an entry, with "-" in place of the
  // reason, instead of dropping out of the key.
  Slot noReason = failed(kSlotA);
  noReason.reason.reset();
  // Each entry is the slot ID, a colon and the reason, with any counts in parentheses. Those
  // counts are what keep (1, 2) and (1, 3) distinct.
  const std::vector<std::string> expected{"11111111-1111-1111-1111-111111111111:launchTimedOut",
                                          "22222222-2222-2222-2222-222222222222:fewerWindowsThanEntries(1, 3)"};
  EXPECT_EQ(key.failures, expected);
  EXPECT_EQ(WorkspaceApplyFeedbackDeduplicator::Key(report({noReason})).failures,
            std::vector<std::string>{"11111111-1111-1111-1111-111111111111:-"});
  EXPECT_EQ(key.workspaceID, std::optional<std::string>("workspace.place.A"));
}

}  // namespace
}  // namespace quillmere
