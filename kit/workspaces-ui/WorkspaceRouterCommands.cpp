// The router's commands that reach the library, the undo offer, a pasteboard and the command runner.
#include <cctype>
#include <exception>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/execution/Action.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {

using Kind = InlineToastMessage::Kind;

std::string deleteFailedText() {
  return standardLocalize("settings.workspaces.delete.failed", "Couldn’t delete the workspace; try again");
}

std::string updateFailedText() {
  return standardLocalize("settings.workspaces.update.failed", "Couldn’t update this workspace; try again");
}

}  // namespace

// The removal runs first and the undo offer is built only from the deletion it returns, so a throw
// from `remove` ends in a log entry and a failure notice with nothing offered. Selection, rename
// and details entry are not touched here; reconcile() drops them when it is given the id among its
// removed ones.
void WorkspaceSettingsRouter::deleteWorkspace(const ActionID& workspaceID, const std::string& name,
                                              const std::optional<platform::Screen>& screen, const DeletionUndoOffer& offer,
                                              LibraryWriteFeedback& feedback, const Delete& remove, Restore restore) {
  std::optional<LibraryDeletion> deletion;
  try {
    deletion = remove(workspaceID);
  } catch (...) {
    // std::current_exception() yields the exception only while it is being handled, so its text is
    // taken here and the log closure merely reads the string.
    const std::string error = describeError(std::current_exception());
    Logger::error([&] { return "Delete failed for workspace " + workspaceID.rawValue() + ": " + error; });
    post({Kind::failure, deleteFailedText(), std::nullopt});
    return;
  }
  Logger::info([&] { return "[Workspace] Deleted workspace " + workspaceID.rawValue() + " with an undo offer"; });
  // The catch block returns, so the optional holds a value at this point.
  offer.offer(std::move(*deletion), DeletionUndoOffer::deletedTitle(name), name, screen, feedback, std::move(restore));
}

// Answers nullopt when no request is pending, and also when there is no platform main loop, in
// which case the request has been dropped all the same. Otherwise the task asks `refusal` first
// and runs `perform` only when nothing was refused. An empty `refusal` counts as no refusal, but
// `perform` must be callable.
std::optional<platform::TaskHandle> WorkspaceSettingsRouter::confirmReplace(
    std::function<std::optional<WorkspaceApplyRefusal>()> refusal,
    std::function<platform::Task<std::optional<WorkspaceUpdateResult>>(ActionID)> perform) {
  if (!replaceRequest()) return std::nullopt;
  // Copied before the request is cleared, because replaceRequest() returns a reference into the
  // field that the next line empties.
  const ActionID workspaceID = replaceRequest()->workspaceID;
  setReplaceRequest(std::nullopt);
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return std::nullopt;
  // The lambda captures nothing and takes its data as by-value parameters: a coroutine keeps its
  // parameters in its own frame, while captures would stay in this local closure, which is
  // destroyed when confirmReplace() returns. The router travels as a plain pointer and has to
  // outlive the task.
  auto run = [](WorkspaceSettingsRouter* router, std::function<std::optional<WorkspaceApplyRefusal>()> refusal,
                std::function<platform::Task<std::optional<WorkspaceUpdateResult>>(ActionID)> perform,
                ActionID id) -> platform::Task<void> {
    if (auto refused = refusal ? refusal() : std::nullopt) {
      router->post({Kind::failure, refused->localizedMessage(), std::nullopt});
      co_return;
    }
    std::optional<WorkspaceUpdateResult> result = co_await perform(id);
    if (!result) {
      router->post({Kind::failure, updateFailedText(), std::nullopt});
      co_return;
    }
    router->post({Kind::success, updatePositionsResultText(*result), std::nullopt});
  };
  return platform::spawn(*platform::Platform::current().mainLoop, run(this, std::move(refusal), std::move(perform), workspaceID));
}

std::string WorkspaceSettingsRouter::workspaceLink(const ActionID& workspaceID) {
  std::string id = workspaceID.rawValue();
  if (workspaceID.hasPrefix(StoredWorkspace::idPrefix)) id = id.substr(StoredWorkspace::idPrefix.size());
  // Ids are UUIDs or dotted words; anything else is percent-encoded so the link stays valid.
  std::string encoded;
  static const char* hex = "0123456789ABCDEF";
  // `unsigned char` keeps each byte within 0 to 255, as std::isalnum requires, and both hex
  // indexes within 0 to 15. A slash (0x2F) gives hex[2] and hex[15], so it is written as "%2F".
  for (unsigned char c : id) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return "quillmere://workspace/apply?id=" + encoded;
}

void WorkspaceSettingsRouter::copyLink(const ActionID& workspaceID, const std::function<void(const std::string&)>& writePlainText) {
  writePlainText(workspaceLink(workspaceID));
  post({Kind::success, standardLocalize("settings.workspaces.link.copied", "Link copied"), std::nullopt});
}

void WorkspaceSettingsRouter::showSaveResult(const WorkspaceSaveResult& result) {
  switch (result.kind) {
    case WorkspaceSaveResult::Kind::created:
      // select() does not touch the pending notice, so a warning posted below is not lost to it.
      select(ActionID(result.workspaceID));
      {
        // Saved, but held in memory: the library's file could not be opened at start.
        std::vector<std::string> parts;
        // Either part can be missing. Two parts are joined by the middle dot, a single one gets no
        // separator, and with none nothing is posted, so an ordinary save shows only as the new
        // selection.
        if (auto summary = captureBeyondBoundSummary(result.capture.beyondBoundCount)) parts.push_back(*summary);
        if (result.keptOnlyUntilQuit) parts.push_back(keptOnlyUntilQuitText());
        std::string text;
        for (const auto& part : parts) text += (text.empty() ? "" : " \u00B7 ") + part;
        if (!text.empty()) post({Kind::warning, text, std::nullopt});
      }
      return;
    case WorkspaceSaveResult::Kind::empty:
      post({Kind::warning, captureResultMessage(result.excluded), std::nullopt});
      return;
    case WorkspaceSaveResult::Kind::failed:
      // The failure's own message is meant for logs and menus; the pane shows the fixed text.
      post({Kind::failure, standardLocalize("settings.workspaces.capture.saveFailed", "Couldn’t save the workspace; try again"),
            std::nullopt});
      return;
  }
}

void WorkspaceSettingsRouter::rename(const CatalogAction& workspace, const std::string& entered, WorkspaceSettingsRouter& router,
                                     const RenameWrite& write) {
  const auto name = renamedWorkspaceName(entered, workspace.name);
  if (!name) return;
  const WorkspaceContent* content = workspace.content.workspace();
  if (!content) return;
  // The write takes a complete content, so the mark is cleared on a copy and the caller's entry
  // stays as it was even when the write throws.
  WorkspaceContent copy = *content;
  copy.automaticName = std::nullopt;
  try {
    write(workspace.id, name, copy);
  } catch (...) {
    const std::string error = describeError(std::current_exception());
    Logger::error([&] { return "rename failed for " + workspace.id.rawValue() + ": " + error; });
    router.post({Kind::failure, updateFailedText(), std::nullopt});
  }
}

// The fallback to the raw id means a caller gets text even for a workspace the catalogue does not
// list.
std::string WorkspaceSettingsRouter::workspaceName(const ActionID& workspaceID) {
  for (const auto& w : WorkspaceCatalogStore::shared().workspaces())
    if (w.id == workspaceID) {
      return displayName(w.name);
    }
  return workspaceID.rawValue();
}

}  // namespace quillmere
