// WorkspaceApplyReport: how one workspace restore ended: a result per slot the run dealt with, what was
// done to the applications outside the workspace, and the run's flags; WorkspaceApplyOutcome, the report
// condensed for feedback; the merge of a run limited to some slots into the report already held; and
// WorkspacePlacementNote, how a slot was placed. Reports live in memory only.
//
// Plain values compared field by field; every operation is pure. Integers are 64-bit; sums saturate
// rather than overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceBehavior.h"

namespace quillmere {

enum class WorkspacePlacementNote : std::uint8_t {
  mapped,                 // the saved display is missing; another display was used
  assignedByWindowOrder,  // windows were matched to entries by their order
  unminimize,
  moveOnly,
  unhide,
  desktopNotFound,
  desktopMoveFailed,
};

struct WorkspaceApplyOutcome {
  class Reason {
   public:
    enum class Kind : std::uint8_t {
      appNotRunning, appNotInstalled, launchTimedOut, noWindowAfterLaunch, noMatchingWindow,
      fewerWindowsThanEntries, displayMissing, fullScreen, windowNotMovable, windowNotResizable, windowSizeLimit,
      frameNotReached, automationNotPermitted, accessibilityNotPermitted, cancelled,
    };
    Reason(Kind kind) : kind_(kind) {}  // NOLINT: every kind but one carries nothing
    static Reason fewerWindowsThanEntries(std::int64_t openWindows, std::int64_t entries) {
      Reason r(Kind::fewerWindowsThanEntries);
      r.openWindows_ = openWindows;
      r.entries_ = entries;
      return r;
    }
    Kind kind() const { return kind_; }
    std::int64_t openWindows() const { return openWindows_; }
    std::int64_t entries() const { return entries_; }
    // One line for the user about a slot of `appName` ("Safari took too long to launch").
    std::string localizedDescription(const std::string& appName) const;
    // The kind's case name ("launchTimedOut"), for logs and scripts.
    std::string_view name() const;
    friend bool operator==(const Reason&, const Reason&) = default;

   private:
    Kind kind_;
    std::int64_t openWindows_{0};
    std::int64_t entries_{0};
  };

  struct SlotFailure {
    std::string appDisplayName;
    Reason reason{Reason::Kind::frameNotReached};
    friend bool operator==(const SlotFailure&, const SlotFailure&) = default;
  };

  struct SuccessNotes {
    std::int64_t mappedWindowCount{0};
    std::optional<std::string> mappedDisplayName;
    std::int64_t movedOffDesktopCount{0};
    std::optional<std::int64_t> movedToDesktopOrdinal;
    // The note lines for the user: windows sent to another display, then windows sent to other desktops.
    std::vector<std::string> messages() const;
    friend bool operator==(const SuccessNotes&, const SuccessNotes&) = default;
  };

  std::int64_t placedCount{0};
  std::int64_t totalCount{0};
  std::vector<SlotFailure> failures;
  bool wasCancelled{false};
  std::string workspaceName;
  bool isEmptyWorkspace{false};
  SuccessNotes notes;
  std::vector<std::string> launchedAppNames;
  WindowWriteResult windowWriteResult{WindowWriteResult::success};

  // Anything the user should hear about beyond a plain success.
  bool isNoteworthy() const;
  // "“NAME” has no windows; add some in Settings".
  std::string emptyWorkspaceMessage() const;

  friend bool operator==(const WorkspaceApplyOutcome&, const WorkspaceApplyOutcome&) = default;
};

struct WorkspaceApplyReport {
  // Posted on the default centre after every apply, user info "outcome" (WorkspaceApplyOutcome), "report"
  // (WorkspaceApplyReport), "source" (the trigger's raw value) and "feedbackSurface" ("runtime", "none",
  // "inline").
  static constexpr const char* didFinishNotification = "QuillmereWorkspaceApplyDidFinish";

  enum class Status : std::uint8_t { placed, placedWithNote, failed };

  struct SlotResult {
    UUID slotID;
    std::string appName;
    std::optional<std::string> title;
    Status status{Status::failed};
    std::optional<WorkspaceApplyOutcome::Reason> reason;
    std::set<WorkspacePlacementNote> notes;
    std::optional<std::string> targetScreenName;
    std::int64_t placedWindowCount{0};
    std::optional<std::string> targetDisplayUUID;
    std::optional<std::int64_t> desktopOrdinal;
    bool isOnCurrentDesktop{true};
    std::int64_t targetWindowCount{0};
    std::int64_t movedOffCurrentDesktopCount{0};
    friend bool operator==(const SlotResult&, const SlotResult&) = default;
  };

  struct NonMemberSummary {
    WorkspaceNonMemberPolicy policy{WorkspaceNonMemberPolicy::leave};
    std::vector<std::string> appNames;
    bool wasDeclined{false};
    friend bool operator==(const NonMemberSummary&, const NonMemberSummary&) = default;
  };

  std::optional<std::string> workspaceID;
  std::vector<SlotResult> slots;
  std::optional<NonMemberSummary> nonMembers;
  bool wasCancelled{false};
  WindowWriteResult windowWriteResult{WindowWriteResult::success};
  std::string workspaceName;
  bool isEmptyWorkspace{false};
  std::vector<std::string> launchedAppNames;

  std::vector<SlotResult> failedSlots() const;
  std::vector<SlotResult> placedSlots() const;
  // Over all slots, the largest of placed, targeted and 1.
  std::int64_t totalWindowCount() const;
  // Windows placed over all slots, failed ones included.
  std::int64_t placedWindowCount() const;
  WorkspaceApplyOutcome::SuccessNotes successNotes() const;
  WorkspaceApplyOutcome outcome() const;
  std::optional<std::string> noteDisplayUUID() const;
  // This report with the results of a newer run of the same workspace laid over it.
  WorkspaceApplyReport merging(const WorkspaceApplyReport& newer) const;

  static std::string_view rawValue(Status status);
  static std::optional<Status> statusFromRawValue(std::string_view raw);

  friend bool operator==(const WorkspaceApplyReport&, const WorkspaceApplyReport&) = default;
};

// That the applications a restore opened stay open, naming them; none for no applications.
std::optional<std::string> launchedAppsStayOpenNote(const std::vector<std::string>& appNames);

// Sums of counts that cannot wrap: a report read from anywhere never overflows.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

}  // namespace quillmere
