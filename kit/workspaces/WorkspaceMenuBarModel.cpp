/*
 * Copies the sources into menu entries while looking for the one in use, then derives the update
 * item and the restore switch from that source. An in-use id that matches no source therefore
 * counts as no workspace in use: updating stays disabled and the switch has no value.
 */
#include "kit/workspaces/WorkspaceMenuBarModel.h"

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

WorkspaceMenuBarModel::WorkspaceMenuBarModel(bool showsSection, const std::vector<Source>& sources,
                                             const std::optional<std::string>& inUseID, const std::optional<std::string>& undo)
    : showsSection(showsSection) {
  const auto& l = platform::Platform::currentLocalizer();
  const std::string unnamed = l.string("settings.workspaces.row.unnamed", "Untitled Workspace");
  const Source* inUse = nullptr;
  std::optional<std::string> inUseName;
  for (const auto& s : sources) {
    std::string name = s.name.empty() ? unnamed : s.name;
    if (!inUse && inUseID && s.id == *inUseID) {
      inUse = &s;
      // Must be copied before the next statement moves `name` into the entry; the update title
      // needs it after the loop.
      inUseName = name;
    }
    entries.push_back(Entry{s.id, std::move(name), false});
  }
  // Marks by id, so every entry that shares the in-use id is marked.
  for (auto& e : entries) e.isInUse = inUse && e.id == inUse->id;
  if (inUse) {
    inUseWorkspaceID = inUse->id;
    updateTitle = l.format("menu.workspaces.updatePositions", "Update Positions of \u201C%@\u201D", {}, {*inUseName});
    canUpdate = true;
    restoresOnDisplays = inUse->restoresOnDisplays;
  } else {
    updateTitle = l.string("menu.workspaces.updatePositions.none", "Update Positions of Current Workspace");
  }
  undoTitle = undo ? *undo : l.string("workspace.undo.none", "Undo");
  canUndo = undo.has_value();
  restoreOnDisplaysTitle = l.string("settings.workspaces.restore.displays", "Restore When Back on These Displays");
}

}  // namespace quillmere
