// RuntimeToastContent: what a runtime toast says (one or two lines), how it is tinted, what a click on it
// opens and the hint that says so; and the factories that turn the program's results into toasts. Every
// text is looked up by key with its English default. Values; the factories are pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kit/execution/ActionResult.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"

namespace quillmere {

struct RuntimeToastContent {
  // In stored order 0 ... 3.
  enum class Kind { info, partial, failed, done };

  class OpenTarget {
   public:
    enum class Kind { workspace, installWindowControlScript, automationSettings, accessibilitySettings, relaunchApp };

    static OpenTarget workspace(std::string id, std::optional<UUID> slotID = std::nullopt) {
      OpenTarget t(Kind::workspace);
      t.id_ = std::move(id);
      t.slotID_ = slotID;
      return t;
    }
    static OpenTarget installWindowControlScript() { return OpenTarget(Kind::installWindowControlScript); }
    static OpenTarget automationSettings() { return OpenTarget(Kind::automationSettings); }
    static OpenTarget accessibilitySettings() { return OpenTarget(Kind::accessibilitySettings); }
    static OpenTarget relaunchApp() { return OpenTarget(Kind::relaunchApp); }

    Kind kind() const { return kind_; }
    // The workspace's catalogue action id and the window entry to reveal (workspace targets only).
    const std::string& workspaceID() const { return id_; }
    const std::optional<UUID>& slotID() const { return slotID_; }

    // What a click does (the toast window performs it).
    void perform() const;

    friend bool operator==(const OpenTarget&, const OpenTarget&) = default;

   private:
    explicit OpenTarget(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::string id_;
    std::optional<UUID> slotID_;
  };

  Kind kind{Kind::info};
  std::string primaryMessage;
  std::optional<std::string> secondaryMessage;
  std::optional<OpenTarget> openTarget;
  std::optional<std::string> actionHint;

  RuntimeToastContent(Kind kind, std::string primary, std::optional<std::string> secondary = std::nullopt,
                      std::optional<OpenTarget> target = std::nullopt, std::optional<std::string> hint = std::nullopt)
      : kind(kind),
        primaryMessage(std::move(primary)),
        secondaryMessage(std::move(secondary)),
        openTarget(std::move(target)),
        actionHint(std::move(hint)) {}

  // The two lines joined by one line feed (the primary line alone without a second one).
  std::string accessibilityLabel() const;

  // ---- Fixed contents
  static RuntimeToastContent windowControlScriptNotInstalled();
  static RuntimeToastContent windowControlScriptOutOfDate();
  static RuntimeToastContent automationOff();
  static RuntimeToastContent accessibilityOff();

  // ---- Window actions
  // failed and partial give a one-line toast; success, noOp and refusedOwnWindow give none.
  static std::optional<RuntimeToastContent> windowActionFailure(ActionResult::Outcome outcome);
  // The permission toasts first (Automation before Accessibility), else the outcome's line with the
  // failure's sentence as the second line.
  static std::optional<RuntimeToastContent> fromWindowActionResult(const ActionResult& result);

  // ---- Workspace restores
  // "Restored 3 of 4 windows".
  static std::string restoredSummary(const WorkspaceApplyOutcome& outcome);
  // The first two distinct failure lines joined by the separator; none without failures.
  static std::optional<std::string> failureDetails(const WorkspaceApplyOutcome& outcome);
  // A finished restore; none for a clean restore without notes.
  static std::optional<RuntimeToastContent> workspaceApplyOutcome(const WorkspaceApplyOutcome& outcome);
  // workspaceApplyOutcome() with the permission toasts first, opening the workspace (and its first failed
  // slot) when clicked.
  static std::optional<RuntimeToastContent> workspaceApplyReport(const WorkspaceApplyReport& report);

  // ---- Workspace commands
  // A save of the current windows from the menu bar, with the new workspace's name and the text of its
  // shortcut (created only; empty and none otherwise).
  static RuntimeToastContent workspaceSaved(const WorkspaceSaveResult& result, const std::string& workspaceName,
                                            const std::optional<std::string>& shortcutText);
  // Update Positions of a whole workspace; none: the update failed.
  static RuntimeToastContent updatePositionsResult(const std::optional<WorkspaceUpdateResult>& result,
                                                   const std::string& workspaceName);
  // The update of one window's saved position.
  static RuntimeToastContent updateOnePositionResult(const WorkspacePositionUpdate& update, const std::string& workspaceName);
  // Undoing the last workspace operation: nothing, a refusal, or an undo run's result; none when there is
  // nothing worth saying (a clean undo, a missing script, a superseded run).
  static std::optional<RuntimeToastContent> workspaceUndoResult(
      const std::optional<std::variant<WorkspaceUndoRefusal, WorkspaceUndoResult>>& undo);

  // The separator of the parts of a second line.
  static constexpr std::string_view listSeparator = " \u00B7 ";
  // "Action couldn’t be completed".
  static std::string windowFailedLine();

  friend bool operator==(const RuntimeToastContent&, const RuntimeToastContent&) = default;
};

std::string_view rawName(RuntimeToastContent::Kind kind);  // "info", "partial", "failed", "done"

}  // namespace quillmere
