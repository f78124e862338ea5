// The workspace commands' access to the library: the lookup of a stored workspace in the published
// snapshot, the saved names, and the one content write (through the library's domain operations); and how
// new workspaces are named (from their applications, untitled, a copy), always unique against the saved
// names by " 2", " 3", ... Also the desktop counts of a content and the label of a live window.
// Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/workspaces/StoredWorkspace.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

struct WorkspaceLibrary {
  // The first stored workspace whose action id equals `id` exactly; none without a library.
  static std::optional<StoredWorkspace> storedWorkspaceSnapshot(const std::string& id);
  // Every saved name in the store's order, duplicates kept.
  static std::vector<std::string> savedWorkspaceNames();
  // Stores `content` as the workspace's (its name kept); false, logged, when the library refuses.
  static bool write(const WorkspaceContent& content, const std::string& id);

  static std::string uniqueWorkspaceName(const std::string& base, const std::vector<std::string>& existing);
  // The first three applications of the slots joined with " + ", else "Workspace".
  static std::string defaultWorkspaceName(const WorkspaceContent& content, const std::vector<std::string>& existing);
  static std::string untitledWorkspaceName(const std::vector<std::string>& existing);
  static std::string duplicateWorkspaceName(const std::string& name, const std::vector<std::string>& existing);
};

// The number of desktops the slots occupy (a display whose slots carry no desktop is one), and whether
// any display holds slots on more than one desktop.
std::int64_t desktopCount(const WorkspaceContent& content);
bool spansDesktops(const WorkspaceContent& content);

// "App — Title", or the application alone without a title; the bundle identifier without a name.
std::string windowLabel(const std::string& appName, const std::optional<std::string>& title);
std::string windowLabel(const WorkspaceWindowSnapshot& window);

}  // namespace quillmere
