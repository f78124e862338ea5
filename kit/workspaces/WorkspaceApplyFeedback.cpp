/*
 * Decides where a finished restore is reported and whether a repeated automatic one is reported
 * again. The policy is a chain of early returns over the report, its source and the settings
 * window's state, so the order of its tests is part of the rule. The deduplicator reduces a report
 * to a comparable key and remembers the last automatic one it let through, with its time.
 */
#include "kit/workspaces/WorkspaceApplyFeedback.h"

#include <algorithm>
#include <chrono>

namespace quillmere {

namespace {

// Empty until a reader is installed; currentContext() then answers with the default, settings
// closed.
std::function<WorkspaceApplyFeedbackPolicy::Context()>& contextReader() {
  static std::function<WorkspaceApplyFeedbackPolicy::Context()> reader;
  return reader;
}

}  // namespace

// The counts are compared as well as the failures: 3 of 4 placed with no failure listed is not
// clean.
bool WorkspaceApplyFeedbackPolicy::isClean(const WorkspaceApplyOutcome& outcome) {
  return outcome.failures.empty() && outcome.placedCount == outcome.totalCount && !outcome.wasCancelled &&
         outcome.windowWriteResult == WindowWriteResult::success && !outcome.isEmptyWorkspace;
}

WorkspaceApplyFeedbackSurface WorkspaceApplyFeedbackPolicy::surface(const WorkspaceApplyReport& report,
                                                                    TriggerSource source, const Context& context,
                                                                    bool notesShownInCapsule) {
  // Nothing was asked for and nothing refused. A refusal without slots goes on, so it can be
  // shown.
  if (report.slots.empty() && !report.isEmptyWorkspace && report.windowWriteResult == WindowWriteResult::success) {
    return WorkspaceApplyFeedbackSurface::none();
  }
  const WorkspaceApplyOutcome outcome = report.outcome();
  if (!outcome.isNoteworthy()) return WorkspaceApplyFeedbackSurface::none();
  const bool clean = isClean(outcome);
  if (source.isWorkspaceAutomatic() && clean) return WorkspaceApplyFeedbackSurface::none();
  // Tested before the capsule rule, so an open Workspaces pane gets a clean result inline even
  // when a capsule has shown its notes.
  if (source == TriggerSource::settingsPane && context.isSettingsOpen && context.isWorkspacesPaneSelected) {
    return WorkspaceApplyFeedbackSurface::inlinePane();
  }
  if (notesShownInCapsule && clean) return WorkspaceApplyFeedbackSurface::none();
  const auto failed = report.failedSlots();
  // Only the first failed slot is consulted; if it names no display, the report's note display is
  // used.
  if (!failed.empty() && failed.front().targetDisplayUUID) return WorkspaceApplyFeedbackSurface::runtime(failed.front().targetDisplayUUID);
  return WorkspaceApplyFeedbackSurface::runtime(report.noteDisplayUUID());
}

WorkspaceApplyFeedbackPolicy::Context WorkspaceApplyFeedbackPolicy::currentContext() {
  const auto& reader = contextReader();
  return reader ? reader() : Context{};
}

void WorkspaceApplyFeedbackPolicy::installContextReader(std::function<Context()> reader) {
  contextReader() = std::move(reader);
}

// ---- Deduplicator ------------------------------------------------------------------------------------------

std::string WorkspaceApplyFeedbackDeduplicator::reasonText(const WorkspaceApplyOutcome::Reason& reason) {
  std::string text(reason.name());
  // With 1 open window and 3 entries this appends "(1, 3)", so a changed count makes a different
  // key.
  if (reason.kind() == WorkspaceApplyOutcome::Reason::Kind::fewerWindowsThanEntries) {
    text += "(" + std::to_string(reason.openWindows()) + ", " + std::to_string(reason.entries()) + ")";
  }
  return text;
}

WorkspaceApplyFeedbackDeduplicator::Key::Key(const WorkspaceApplyReport& report) : workspaceID(report.workspaceID) {
  for (const auto& slot : report.failedSlots()) {
    failures.push_back(slot.slotID.uppercaseText() + ":" + (slot.reason ? reasonText(*slot.reason) : std::string("-")));
  }
  // Sorted so that the same failures in another slot order give an equal key.
  std::sort(failures.begin(), failures.end());
  notes = report.outcome().notes.messages();
}

bool WorkspaceApplyFeedbackDeduplicator::shouldPresent(const WorkspaceApplyReport& report, bool isAutomatic,
                                                       platform::WallTime now) {
  if (!report.outcome().isNoteworthy()) {
    last_.reset();
    return false;
  }
  // A result the user asked for passes without touching the memory.
  if (!isAutomatic) return true;
  Key key(report);
  if (last_ && last_->key == key) {
    // With a window of 60, a result shown at 0 s is held back at 50 s and shown again at 61 s.
    const double elapsed = std::chrono::duration<double>(now - last_->date).count();
    // Counted from the first presentation: a suppressed repeat does not extend the window.
    // A clock set back does not hold the memory beyond the window.
    if (elapsed >= 0 && elapsed < window_) return false;
  }
  // A different key replaces the memory at once, so A, B, A in quick succession are all let
  // through.
  last_ = Last{std::move(key), now};
  return true;
}

}  // namespace quillmere
