// WorkspaceMenuBarModel: the plain value the status menu draws its Workspaces section from: the saved
// workspaces with the one in use marked, the update-positions item, the undo item and the
// restore-on-these-displays switch, with their titles and enabled states. Built anew at each render.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct WorkspaceMenuBarModel {
  struct Source {
    std::string id;
    std::string name;
    bool restoresOnDisplays{false};
  };
  struct Entry {
    std::string id;
    std::string name;  // never empty
    bool isInUse{false};
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  bool showsSection{false};
  std::vector<Entry> entries;
  std::optional<std::string> inUseWorkspaceID;  // only when that workspace is among the sources
  std::string updateTitle;
  bool canUpdate{false};
  std::string undoTitle;
  bool canUndo{false};
  std::optional<bool> restoresOnDisplays;  // none without a workspace in use
  std::string restoreOnDisplaysTitle;

  WorkspaceMenuBarModel() = default;
  // `inUseWorkspaceID`: none while the session's in-use state is dormant; `undoTitle`: the undo model's
  // title of the held operation, none without one.
  WorkspaceMenuBarModel(bool showsSection, const std::vector<Source>& sources, const std::optional<std::string>& inUseWorkspaceID,
                        const std::optional<std::string>& undoTitle);

  friend bool operator==(const WorkspaceMenuBarModel&, const WorkspaceMenuBarModel&) = default;
};

}  // namespace quillmere
