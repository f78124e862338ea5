// The workspace result and display texts in English: what a capture left out, the slot result lines, the
// other-apps and update results, the display labels, the display order and ambiguous display names.
#include "kit/vocabulary/WorkspaceResultTexts.h"

#include <gtest/gtest.h>
#include "quillmere_source_dir.h"

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {
namespace {

using Reason = WorkspaceCaptureExclusionReason;
using Note = WorkspacePlacementNote;
using Status = WorkspaceApplyReport::Status;
using Policy = WorkspaceNonMemberPolicy;

// Every text is read through the string table the program ships, which wins over the English defaults in
// the code.
class WorkspaceResultTextsTest : public ::testing::Test {
 protected:
  // A failed load is reported with ADD_FAILURE, since a function that returns a value cannot use
  // the fatal ASSERT macros. It then hands back a default Localizer, so the fixture can still be
  // built and the test fails with the loader's error rather than by dereferencing a missing
  // result.
  static platform::Localizer shippedTable() {
    auto shipped = platform::Localizer::fromFile(std::string(QUILLMERE_SOURCE_DIR) + "/resources/strings/en.json");
    if (!shipped) ADD_FAILURE() << shipped.error();
    return shipped ? *shipped : platform::Localizer();
  }
  // The order of these three members matters. Members are built in declaration order: record_
  // stores the address of localizer_, and installed_ is made from record_. Destruction runs the
  // other way, so the installed record goes before the table it points to.
  platform::Localizer localizer_ = shippedTable();
  platform::Platform record_ = [this] {
    platform::Platform record;
    record.localizer = &localizer_;
    return record;
  }();
  platform::ScopedPlatform installed_{record_};
};

// A window that is not standard is left out of the total as well as the list, because the user can
// do nothing about it. If no other reason remains, there is no summary at all.
TEST_F(WorkspaceResultTextsTest, CaptureSummaryCountsWhatTheUserCanActOn) {
  struct Case {
    std::map<Reason, std::int64_t> counts;
    std::optional<std::string> summary;
  };
  // In the third case 1 minimized and 3 not standard windows give a total of 1, not 4. In the
  // last, 1 + 2 + 0 gives 3, and the reason with a zero count gets no part of its own. The map
  // sorts its keys, so the order written here has no effect on the text.
  const Case cases[] = {
      {{}, std::nullopt},
      {{{Reason::notStandard, 4}}, std::nullopt},
      {{{Reason::minimized, 1}, {Reason::notStandard, 3}}, "1 window not included: 1 minimized"},
      {{{Reason::minimized, 2}, {Reason::otherDesktopUnread, 1}},
       "3 windows not included: 2 minimized, 1 on other desktops couldn\u2019t be read"},
      {{{Reason::otherDesktopUnread, 1}, {Reason::appHidden, 2}, {Reason::minimized, 0}},
       "3 windows not included: 2 in hidden apps, 1 on other desktops couldn\u2019t be read"},
  };
  for (const auto& c : cases) EXPECT_EQ(captureNotIncludedSummary(c.counts), c.summary);

  // The message takes one reason per window and counts the repeats itself, unlike the summary,
  // which is given finished counts. Where the summary would be empty, the headline stands alone
  // without a trailing full stop.
  EXPECT_EQ(captureResultMessage({Reason::notStandard, Reason::notStandard}), "No windows to save");
  EXPECT_EQ(captureResultMessage({Reason::minimized, Reason::notStandard}), "No windows to save. 1 window not included: 1 minimized");
  EXPECT_EQ(captureResultMessage({}), "No windows to save");
}

// Builds a result without a reason, so a failed slot reads as the general "Not placed" unless the
// test sets one. The app name matters in just the line that names the missing window.
WorkspaceApplyReport::SlotResult slot(Status status, std::set<Note> notes = {}, std::optional<std::int64_t> desktop = std::nullopt,
                                      bool onCurrent = true) {
  WorkspaceApplyReport::SlotResult r;
  r.appName = "Editor";
  r.status = status;
  r.notes = std::move(notes);
  r.desktopOrdinal = desktop;
  r.isOnCurrentDesktop = onCurrent;
  return r;
}

TEST_F(WorkspaceResultTextsTest, SlotResultLinesListNotesInOrderAndTheDesktopOnce) {
  // The reason takes the place of the whole line: neither the note nor Desktop 3 shows up beside
  // "Editor window not found".
  auto failedWithReason = slot(Status::failed, {Note::mapped}, 3, false);
  failedWithReason.reason = WorkspaceApplyOutcome::Reason(WorkspaceApplyOutcome::Reason::Kind::noMatchingWindow);
  struct Case {
    WorkspaceApplyReport::SlotResult slot;
    std::string line;
  };
  // The desktop is added for a placed window that is not on the current desktop. A failed move
  // already names its desktop, so " on Desktop 2" must not follow it. Ordinal 0 is printed like
  // any other number; a missing desktop is nullopt, not zero. The notes are a std::set, so
  // {unhide, mapped} comes out in the order of the enum, with the display first.
  const Case cases[] = {
      {slot(Status::placed), "Placed"},
      {slot(Status::placed, {Note::mapped}), "Placed"},  // a plain placement lists no notes
      {slot(Status::placed, {}, 3, false), "Placed \u00B7 on Desktop 3"},
      {slot(Status::placed, {}, 3, true), "Placed"},
      {slot(Status::placedWithNote, {Note::unhide, Note::mapped}), "Placed \u00B7 on another display, app was unhidden"},
      {slot(Status::placedWithNote, {Note::desktopMoveFailed}, 2, false), "Placed \u00B7 couldn\u2019t move to Desktop 2"},
      {slot(Status::placedWithNote, {Note::desktopMoveFailed}, std::nullopt, false), "Placed \u00B7 couldn\u2019t move to its desktop"},
      {slot(Status::placedWithNote, {Note::moveOnly}, 0, false), "Placed \u00B7 moved only, can\u2019t resize, on Desktop 0"},
      {slot(Status::failed, {Note::mapped}, 3, false), "Not placed"},
      {failedWithReason, "Editor window not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(slotResultSummary(c.slot), c.line);

  // The note for a failed desktop move is absent from this table because its text depends on the
  // desktop; the cases above cover it with and without a number.
  const std::pair<Note, std::string> notes[] = {
      {Note::mapped, "on another display"},          {Note::assignedByWindowOrder, "matched by window order, not by title"},
      {Note::unminimize, "restored from the Dock"},  {Note::moveOnly, "moved only, can\u2019t resize"},
      {Note::unhide, "app was unhidden"},            {Note::desktopNotFound, "saved desktop not found"},
  };
  // The 4 is passed along with each note and must leave no trace in these texts.
  for (const auto& [note, text] : notes) EXPECT_EQ(placementNoteText(note, 4), text);
}

TEST_F(WorkspaceResultTextsTest, OtherAppsResultNamesTheAppsByPolicy) {
  using Summary = WorkspaceApplyReport::NonMemberSummary;
  struct Case {
    std::optional<Summary> summary;
    std::optional<std::string> text;
  };
  // No summary, the leave policy and an empty list of apps each give no text, so a caller has
  // nothing to show. The flag in the last case outranks the policy: although the policy is hide,
  // the line tells of a quit that was not confirmed.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {Summary{Policy::leave, {"Mail"}, false}, std::nullopt},
      {Summary{Policy::hide, {}, false}, std::nullopt},
      {Summary{Policy::hide, {"Mail", "Music"}, false}, "Hid Mail, Music"},
      {Summary{Policy::hidePreviousWorkspace, {"Mail"}, false}, "Hid Mail"},
      {Summary{Policy::minimize, {"Mail"}, false}, "Minimized windows of Mail"},
      {Summary{Policy::quit, {"Mail"}, false}, "Quit Mail"},
      {Summary{Policy::hide, {"Mail"}, true}, "Didn\u2019t quit Mail: not confirmed"},
  };
  for (const auto& c : cases) EXPECT_EQ(nonMemberResultText(c.summary), c.text);
}

TEST_F(WorkspaceResultTextsTest, UpdateResultJoinsTheNonZeroCounts) {
  // The six arguments follow the order in which the parts appear in the text, so a call can be
  // read against its expected string from left to right.
  auto result = [](std::int64_t u, std::int64_t a, std::int64_t r, std::int64_t m, std::int64_t n, std::int64_t p) {
    WorkspaceUpdateResult x;
    x.updatedSlotCount = u;
    x.addedSlotCount = a;
    x.removedSlotCount = r;
    x.unmatchedSlotCount = m;
    x.unaddedWindowCount = n;
    x.replacedPlacementCount = p;
    return x;
  };
  EXPECT_EQ(updatePositionsResultText(result(0, 0, 0, 0, 0, 0)), "No windows changed");
  EXPECT_EQ(updatePositionsResultText(result(2, 1, 0, 0, 0, 0)), "2 updated \u00B7 1 added");
  // The arguments 0, 0, 1, 3, 1, 2 drop the first two parts and keep four. This also pins the
  // wording for one window ("was not added") and for several layouts ("2 layouts replaced").
  EXPECT_EQ(updatePositionsResultText(result(0, 0, 1, 3, 1, 2)),
            "1 removed \u00B7 3 not open, saved positions kept \u00B7 1 open window not in this workspace was not added \u00B7 "
            "2 layouts replaced by saved positions");
}

// Frames here have y growing downwards, so a display at y 900 lies below a main display 900 high,
// and one at y -1080 lies above it.
DisplayTopology::DisplayInfo display(platform::Rect frame, bool primary, std::optional<std::string> name) {
  DisplayTopology::DisplayInfo d;
  d.frame = frame;
  d.isPrimary = primary;
  d.name = std::move(name);
  return d;
}

TEST_F(WorkspaceResultTextsTest, DisplayLabelsNameSharedAndUnnamedDisplaysByPosition) {
  struct Case {
    std::vector<DisplayTopology::DisplayInfo> displays;
    std::vector<std::string> labels;
  };
  // A position compares a display's centre with that of the primary one. The second Dell has its
  // centre at (2400, 540) against (720, 450): 1680 across outweighs 90 down, so it is Right. The
  // unnamed display under "lg" is centred at (720, 1350), 0 across and 900 down, hence Below. In
  // the diagonal case both distances are 1000, and the tie goes to the horizontal one.
  const Case cases[] = {
      {{}, {}},
      {{display({0, 0, 1440, 900}, true, "Built-in")}, {"Built-in"}},
      // Names equal once trimmed: both take their position; an unnamed one is "POSITION Display".
      {{display({0, 0, 1440, 900}, true, "Dell"), display({1440, 0, 1920, 1080}, false, " Dell "),
        display({-1920, 0, 1920, 1080}, false, std::nullopt)},
       {"Dell (Main)", "Dell (Right)", "Left Display"}},
      // Letter case keeps names apart; above and below by the centre's y.
      {{display({0, 0, 1440, 900}, true, "lg"), display({0, -1080, 1440, 1080}, false, "LG"),
        display({0, 900, 1440, 900}, false, std::nullopt)},
       {"lg", "LG", "Below Display"}},
      // Exactly diagonal goes left or right.
      {{display({0, 0, 1000, 1000}, true, std::nullopt), display({-1000, -1000, 1000, 1000}, false, std::nullopt)},
       {"Main Display", "Left Display"}},
      // Without a primary display every position is Main.
      {{display({0, 0, 1000, 1000}, false, std::nullopt), display({1000, 0, 1000, 1000}, false, std::nullopt)},
       {"Main Display", "Main Display"}},
      // A display with the main frame is Main too.
      {{display({0, 0, 1000, 1000}, true, std::nullopt), display({0, 0, 1000, 1000}, false, std::nullopt)},
       {"Main Display", "Main Display"}},
  };
  // Labels come back in the order of the displays, one for each, so a caller can look them up by
  // display index. A missing topology gives the same empty list as one without displays.
  for (const auto& c : cases) EXPECT_EQ(workspaceDisplayLabels(DisplayTopology{c.displays}), c.labels);
  EXPECT_TRUE(workspaceDisplayLabels(std::nullopt).empty());
}

TEST_F(WorkspaceResultTextsTest, DisplaysAreOrderedByFrameThenIndexAndUnknownIndicesLast) {
  const std::vector<DisplayTopology::DisplayInfo> displays{display({0, 0, 1440, 900}, true, std::nullopt),
                                                           display({-1920, 0, 1920, 1080}, false, std::nullopt)};
  // Display 1 starts at x -1920 and so comes before display 0. Index 4 has no display in the list
  // of two and goes to the end instead of being dropped.
  EXPECT_EQ(orderedDisplayIndices({0, 1, 4}, displays), (std::vector<std::int64_t>{1, 0, 4}));
  EXPECT_EQ(orderedDisplayIndices({4, 0}, displays), (std::vector<std::int64_t>{0, 4}));
  // Without a list of displays no index has a frame, and plain index order is what remains.
  EXPECT_EQ(orderedDisplayIndices({3, 1}, std::nullopt), (std::vector<std::int64_t>{1, 3}));
  const std::vector<DisplayTopology::DisplayInfo> stacked{display({0, 100, 10, 10}, true, std::nullopt),
                                                          display({0, 0, 10, 10}, false, std::nullopt),
                                                          display({0, 0, 10, 10}, false, std::nullopt)};
  // The x values are equal, so y 0 goes before y 100 even though its index is higher. Displays 1
  // and 2 share a frame and fall back to their index. The answer must be false one way round,
  // since sorting needs a strict order.
  EXPECT_TRUE(isDisplayOrderedBefore(1, 0, stacked));
  EXPECT_TRUE(isDisplayOrderedBefore(1, 2, stacked));
  EXPECT_FALSE(isDisplayOrderedBefore(2, 1, stacked));
}

TEST_F(WorkspaceResultTextsTest, AmbiguousNamesCompareTrimmedAndWithoutCase) {
  // The list holds the asked display's own name too, so a name is ambiguous from the second match
  // on: "Lg" matches two entries, "Dell" just one. Case is ignored here, while the display labels
  // treat "lg" and "LG" as different names.
  const std::vector<std::optional<std::string>> names{"LG", " lg\n", "Dell", std::nullopt, std::string()};
  EXPECT_TRUE(isAmbiguousDisplayName("Lg", names));
  EXPECT_FALSE(isAmbiguousDisplayName("Dell", names));
  EXPECT_TRUE(isAmbiguousDisplayName(std::nullopt, names));  // none and the empty name read alike
  EXPECT_FALSE(isAmbiguousDisplayName("Asus", names));
}

}  // namespace
}  // namespace quillmere
