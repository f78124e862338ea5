// The runtime toasts of the workspace commands the status menu runs: a save of the current windows, Update Positions, the update of one
// window's position, and the undo of the last workspace operation.
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"

namespace quillmere {

using platform::LocalizedArgument;

namespace {

// The count is passed twice: once to choose the singular or plural form, once as the only format
// argument. The forms may therefore hold a single number, so a text with two numbers has to call
// localizedPlural itself, as workspaceSaved does.
std::string plural(std::string_view key, std::int64_t count, const char* one, const char* other, std::string_view comment) {
  return appshell::localizedPlural(key, count, platform::PluralForms(one, other), comment, {LocalizedArgument(count)});
}

// The shared failure line of updatePositionsResult and updateOnePositionResult, so both commands
// report a failure in the same words.
std::string updateFailedLine(const std::string& workspaceName) {
  return localizedFormat("runtimeToast.workspace.updateFailed", "Couldn\u2019t update \u201C%@\u201D; try again",
                         "Runtime toast: updating a workspace from the current windows failed",
                         {LocalizedArgument(workspaceName)});
}

}  // namespace

// Builds the toast for each outcome of a save. Only a created workspace gets an open target, since
// the other two outcomes have no workspace to show; an empty capture is partial and a failure is
// failed.
RuntimeToastContent RuntimeToastContent::workspaceSaved(const WorkspaceSaveResult& result, const std::string& workspaceName,
                                                        const std::optional<std::string>& shortcutText) {
  switch (result.kind) {
    case WorkspaceSaveResult::Kind::created: {
      const auto& capture = result.capture;
      // The shortcut is dereferenced only in the branch that has one. That text uses numbered
      // placeholders, so a translation can put the name and the shortcut in either order.
      std::string primary =
          shortcutText ? localizedFormat("runtimeToast.workspace.savedWithShortcut", "Saved \u201C%1$@\u201D \u00B7 %2$@",
                                         "Runtime toast: windows saved as a new workspace from the menu bar, with its shortcut",
                                         {LocalizedArgument(workspaceName), LocalizedArgument(*shortcutText)})
                       : localizedFormat("runtimeToast.workspace.saved", "Saved \u201C%@\u201D",
                                         "Runtime toast: windows saved as a new workspace from the menu bar",
                                         {LocalizedArgument(workspaceName)});
      // The window count alone chooses the singular or plural form; the desktop count is just
      // inserted. With 5 windows on 2 desktops the line is "Saved 5 windows on 2 desktops", and
      // without several desktops it is "Saved 5 windows".
      std::string second =
          capture.spansDesktops
              ? appshell::localizedPlural("settings.workspaces.saved.titleOnDesktops", capture.includedCount,
                                          platform::PluralForms("Saved %1$d window on %2$d desktops", "Saved %1$d windows on %2$d desktops"),
                                          "Settings · Workspaces · how many windows a save took, over several desktops",
                                          {LocalizedArgument(capture.includedCount), LocalizedArgument(capture.desktopCount)})
              : plural("settings.workspaces.saved.title", capture.includedCount, "Saved %d window", "Saved %d windows",
                       "Settings · Workspaces · how many windows a save took");
      // The remaining facts are appended to the count in a fixed order: windows not included,
      // windows beyond the bound, then the warning that the save lasts only until the program
      // quits. A summary that answers nothing adds no separator either.
      if (auto summary = captureNotIncludedSummary(capture.excludedByReason)) second += std::string(listSeparator) + *summary;
      if (auto summary = captureBeyondBoundSummary(capture.beyondBoundCount)) second += std::string(listSeparator) + *summary;
      // Saved, but not to the file: the library is held in memory until the program quits.
      if (result.keptOnlyUntilQuit) second += std::string(listSeparator) + keptOnlyUntilQuitText();
      // A workspace held only in memory is marked partial although it was created, so the toast
      // does not look like a full success. It can still be opened, so the target is set in both
      // cases.
      return RuntimeToastContent(result.keptOnlyUntilQuit ? Kind::partial : Kind::done, std::move(primary), std::move(second),
                                 OpenTarget::workspace(result.workspaceID),
                                 localizedString("runtimeToast.workspace.clickToView", "Click to view",
                                                 "Runtime toast: a click opens the saved workspace"));
    }
    // Nothing was saved here, so the message is made from the exclusions in the result itself, not
    // from its capture as in the created case.
    case WorkspaceSaveResult::Kind::empty: return RuntimeToastContent(Kind::partial, captureResultMessage(result.excluded));
    // Leaves the switch for the failure toast below, which also answers for a kind that matches no
    // case.
    case WorkspaceSaveResult::Kind::failed: break;
  }
  // The failure's own message is meant for a log, not for this line.
  return RuntimeToastContent(Kind::failed, localizedString("settings.workspaces.capture.saveFailed",
                                                           "Couldn\u2019t save the workspace; try again",
                                                           "Settings · Workspaces · a save failed"));
}

// An absent result means that the update failed. Otherwise the first line counts the updated
// positions and the second collects whatever did not go the plain way.
RuntimeToastContent RuntimeToastContent::updatePositionsResult(const std::optional<WorkspaceUpdateResult>& result,
                                                               const std::string& workspaceName) {
  if (!result) return RuntimeToastContent(Kind::failed, updateFailedLine(workspaceName));
  std::string primary = plural("runtimeToast.workspace.updated", result->updatedSlotCount, "Updated %d position",
                               "Updated %d positions", "Runtime toast: how many saved positions Update Positions took");
  // Each count above zero adds one part, so an update that matched everything leaves the list
  // empty and the toast has a single line.
  std::vector<std::string> parts;
  if (result->unmatchedSlotCount > 0)
    parts.push_back(plural("runtimeToast.workspace.updateUnmatched", result->unmatchedSlotCount,
                           "%d window not open; saved position kept", "%d windows not open; saved positions kept",
                           "Runtime toast: windows of the workspace that are not open"));
  if (result->unaddedWindowCount > 0)
    parts.push_back(plural("runtimeToast.workspace.updateNotAdded", result->unaddedWindowCount,
                           "%d open window not in this workspace was not added",
                           "%d open windows not in this workspace were not added",
                           "Runtime toast: open windows of the workspace's apps that no slot takes"));
  if (result->replacedPlacementCount > 0)
    parts.push_back(plural("runtimeToast.workspace.updatePlacementReplaced", result->replacedPlacementCount,
                           "%d layout replaced by saved position", "%d layouts replaced by saved positions",
                           "Runtime toast: slots that followed a layout now keep the window's position"));
  std::optional<std::string> second;
  // The first part starts the line and later ones follow a separator. Parts A and C give A,
  // separator, C; no parts leave the line absent, which differs from an empty string.
  for (const auto& part : parts) second = second ? *second + std::string(listSeparator) + part : part;
  // The kind depends on the updated count alone. Updating 3 positions with 2 windows not open is
  // still done, while updating 0 is partial even when no other part was added.
  return RuntimeToastContent(result->updatedSlotCount != 0 ? Kind::done : Kind::partial, std::move(primary), std::move(second));
}

// Reports the update of a single window. The cases where the window was found but nothing had to
// or could be written are partial; having no window at all is failed.
RuntimeToastContent RuntimeToastContent::updateOnePositionResult(const WorkspacePositionUpdate& update,
                                                                 const std::string& workspaceName) {
  using K = WorkspacePositionUpdate::Kind;
  switch (update.kind) {
    case K::updated: {
      std::optional<std::string> second;
      // Adding a display changes the workspace beyond the one position, so it is told on a second
      // line that names the workspace, while the first line names the window.
      if (update.addedDisplay)
        second = localizedFormat("runtimeToast.workspace.addedDisplay", "Added this display to \u201C%@\u201D",
                                 "Runtime toast: the window's display was added to the workspace",
                                 {LocalizedArgument(workspaceName)});
      return RuntimeToastContent(Kind::done,
                                 localizedFormat("runtimeToast.workspace.frontmostUpdated",
                                                 "Updated the position of \u201C%@\u201D",
                                                 "Runtime toast: one window's saved position was updated",
                                                 {LocalizedArgument(update.windowName)}),
                                 std::move(second));
    }
    case K::alreadyInPlace:
      return RuntimeToastContent(Kind::partial, localizedFormat("runtimeToast.workspace.windowInPlace",
                                                                "\u201C%@\u201D is already at its saved position",
                                                                "Runtime toast: the window has not moved",
                                                                {LocalizedArgument(update.windowName)}));
    // Both names are needed here, window first and workspace second, and the order of the
    // arguments must match the numbered placeholders.
    case K::notInWorkspace:
      return RuntimeToastContent(
          Kind::partial, localizedFormat("runtimeToast.workspace.frontmostNotInWorkspace",
                                         "\u201C%1$@\u201D isn\u2019t in \u201C%2$@\u201D; use Add Current Windows",
                                         "Runtime toast: the window belongs to no slot of the workspace",
                                         {LocalizedArgument(update.windowName), LocalizedArgument(workspaceName)}));
    case K::noWindow:
      return RuntimeToastContent(Kind::failed, localizedString("runtimeToast.workspace.noFrontmostWindow", "No window to update",
                                                               "Runtime toast: there is no window to take"));
    // Falls to the shared failure line after the switch, which names the workspace because the
    // update as a whole failed.
    case K::failed: break;
  }
  return RuntimeToastContent(Kind::failed, updateFailedLine(workspaceName));
}

// Answers nullopt when there is nothing to say: no undo took place, or it succeeded with no window
// skipped and no launched app to mention.
std::optional<RuntimeToastContent> RuntimeToastContent::workspaceUndoResult(
    const std::optional<std::variant<WorkspaceUndoRefusal, WorkspaceUndoResult>>& undo) {
  if (!undo) return std::nullopt;
  // The variant holds either a refusal or a result, so once the refusal has returned, the std::get
  // below cannot throw for the wrong alternative.
  if (const auto* refusal = std::get_if<WorkspaceUndoRefusal>(&*undo))
    return RuntimeToastContent(Kind::failed, refusal->localizedMessage());
  const auto& result = std::get<WorkspaceUndoResult>(*undo);
  // A write that did not succeed outranks the details: the skipped windows and the note on
  // launched apps are left out, and the toast is the one for the write result.
  if (result.windowWriteResult != WindowWriteResult::success)
    return fromWindowActionResult(ActionResult::fromWriteResult(result.windowWriteResult, false));
  const auto note = launchedAppsStayOpenNote(result.launchedAppNames);
  // Skipped windows make the toast partial. The note on launched apps, if there is one, goes first
  // on the second line, ahead of the skipped entries.
  if (!result.skipped.empty()) {
    std::vector<std::string> parts;
    if (note) parts.push_back(*note);
    // Lists at most two skipped entries, while the first line counts them all. With 5 skipped and
    // a note, the toast says 5 windows were left and then shows the note and the first two
    // entries.
    for (std::size_t i = 0; i < result.skipped.size() && i < 2; ++i) parts.push_back(result.skipped[i]);
    std::string second;
    for (const auto& part : parts) second += (second.empty() ? "" : std::string(listSeparator)) + part;
    return RuntimeToastContent(Kind::partial,
                               plural("runtimeToast.workspace.undoSkipped", static_cast<std::int64_t>(result.skipped.size()),
                                      "%d window was left where you moved it", "%d windows were left where you moved them",
                                      "Runtime toast: windows the undo left alone because the user moved them"),
                               std::move(second));
  }
  // Nothing was skipped, so the note becomes the first line of a done toast.
  if (note) return RuntimeToastContent(Kind::done, *note);
  return std::nullopt;
}

}  // namespace quillmere
