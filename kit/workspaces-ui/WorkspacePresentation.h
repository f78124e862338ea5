// The presentation helpers every workspace view shares: which restore switches of a workspace are on, the
// hand-over of automatic restore on one display set, how a workspace's windows split into desktop rows
// and what each row is called, the texts of a slot row, the grouping of the other-apps policies, the name
// a workspace shows, what an inline rename stores, the one write of a workspace's content (and of a
// hand-over's several contents) with its failure notice, the automatic name, and the slots that have a
// window open now. Stateless. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

class WorkspaceSettingsRouter;

enum class WorkspaceRestoreSwitch : std::uint8_t { displays, wake, login };

struct WorkspaceRestoreSwitches {
  static const std::vector<WorkspaceRestoreSwitch>& allCases();
  static std::string_view rawValue(WorkspaceRestoreSwitch restoreSwitch);
  static std::optional<WorkspaceRestoreSwitch> fromRawValue(std::string_view text);
  // displays: displayConfiguration; wake: wake and unlock; login: login.
  static const std::vector<WorkspaceTrigger>& triggerKinds(WorkspaceRestoreSwitch restoreSwitch);
};

// On when one of the switch's kinds is on: displayConfiguration through autoApplyOnTopologyMatch only,
// the others through the trigger set. No content: off.
bool isRestoreSwitchOn(const WorkspaceContent* content, WorkspaceRestoreSwitch restoreSwitch);
// Turns one trigger kind on or off the way every switch write does: displayConfiguration is the flag;
// any other kind goes into or out of the set, which loses a stray displayConfiguration and is stored as
// none when it comes out empty.
void setTriggerKind(WorkspaceContent& content, WorkspaceTrigger kind, bool isOn);

// The writes, in order, when automatic restore on a display set is turned on for `workspaceID` while
// `others` already restore there: the workspace alone when no other remains; each other off, then the
// workspace on, when the user said yes; nothing otherwise.
std::vector<std::pair<std::string, bool>> restoreHandOverPlan(const std::string& workspaceID, const std::vector<std::string>& others,
                                                              std::optional<bool> confirmed);

// One content change of a workspace.
using WorkspaceContentChange = std::function<void(WorkspaceContent&)>;
// The write step of one workspace: the library's workspace update with no new name.
using WorkspaceContentWrite = std::function<void(const ActionID&, const WorkspaceContent&)>;
// The write step of several: the library's update of several workspaces in one write.
using WorkspaceContentsWrite = std::function<void(const std::vector<std::pair<ActionID, WorkspaceContent>>&)>;
WorkspaceContentWrite libraryWorkspaceWrite();
WorkspaceContentsWrite libraryWorkspacesWrite();

// The one road by which the views change a workspace's content: nothing for an action that is not a
// workspace or a change that leaves the content equal; a failed write is logged and posted as the
// router's failure notice "Couldn’t update this workspace; try again" (no host).
void mutate(const CatalogAction& workspace, WorkspaceSettingsRouter& router, const WorkspaceContentWrite& write,
            const WorkspaceContentChange& change);
// The same for several workspaces at once, in one write: the unchanged ones are left out, and a failure
// changes none of them and posts the one notice.
void mutate(const std::vector<std::pair<CatalogAction, WorkspaceContentChange>>& changes, WorkspaceSettingsRouter& router,
            const WorkspaceContentsWrite& write);

// The content change of a hand-over: on sets autoApplyOnTopologyMatch; off ends automatic restore on the
// display set (the flag, wake and unlock).
WorkspaceContentChange restoreHandOverChange(bool isOn);
void applyRestoreHandOver(const CatalogAction& workspace, bool isOn, WorkspaceSettingsRouter& router);
// A whole plan of restoreHandOverPlan() in one write; entries without an action in `workspaces` are skipped.
void applyRestoreHandOverPlan(const std::vector<std::pair<std::string, bool>>& plan, const std::vector<CatalogAction>& workspaces,
                              WorkspaceSettingsRouter& router, const WorkspaceContentsWrite& write = libraryWorkspacesWrite());

struct WorkspaceDesktopPresentation {
  struct Row {
    // The row's identity: a numbered desktop, the current desktop, or one full-screen slot.
    struct ID {
      enum class Kind : std::uint8_t { desktop, currentDesktop, fullScreen };
      Kind kind{Kind::currentDesktop};
      std::int64_t ordinal{0};  // desktop
      UUID slotID;              // fullScreen
      static ID desktop(std::int64_t ordinal) { return {Kind::desktop, ordinal, UUID()}; }
      static ID currentDesktop() { return {}; }
      static ID fullScreen(UUID slotID) { return {Kind::fullScreen, 0, slotID}; }
      friend bool operator==(const ID&, const ID&) = default;
    };

    std::optional<std::int64_t> ordinal;  // 1-based; none for the current-desktop and full-screen rows
    bool isFirst{false};                  // slots without a desktop belong to this row
    std::optional<UUID> fullScreenSlotID;
    std::optional<std::string> fullScreenAppName;

    ID id() const;
    // "Desktop 2", "Desktop", or "APP · Full Screen" ("Full Screen" for a blank name).
    std::string title() const;
    bool contains(const WorkspaceSlot& slot) const;
    friend bool operator==(const Row&, const Row&) = default;
  };

  // True when one display's ordinary slots carry two or more desktop numbers (below 1 counting as 1).
  static bool hasMultipleDesktops(const std::vector<WorkspaceSlot>& slots);
  static std::vector<Row> rows(const WorkspaceContent& content);
  // The ordinals of the numbered rows, when there are at least two; else empty.
  static std::vector<std::int64_t> desktopOrdinals(const WorkspaceContent& content);
  static std::set<UUID> slotIDs(std::int64_t onDesktop, const WorkspaceContent& content);
};

// The texts of one slot row of a workspace's window list.
struct WorkspaceSlotRowText {
  struct Status {
    InlineToastMessage::Kind kind{InlineToastMessage::Kind::info};
    std::string text;
    friend bool operator==(const Status&, const Status&) = default;
  };
  std::string app;
  std::optional<std::string> title;
  std::optional<Status> status;
  std::optional<std::string> desktop;
  friend bool operator==(const WorkspaceSlotRowText&, const WorkspaceSlotRowText&) = default;
};

// The other-apps policies as the detail pane's picker groups them.
const std::vector<std::vector<WorkspaceNonMemberPolicy>>& workspaceNonMemberPolicyMenuGroups();

// The stored name, or "Untitled Workspace" for an empty one (blanks are shown as they are).
std::string displayName(const StoredWorkspace& workspace);
// The same from the name alone, for a catalog entry (whose content need not be copied to name it).
std::string displayName(const std::string& storedName);
// The trimmed text, or none when it is empty or equal to the current name.
std::optional<std::string> renamedWorkspaceName(const std::string& entered, const std::string& current);
// Names a workspace drawn from empty after its applications, once; the new name, or none.
std::optional<std::string> applyAutomaticName(const std::string& workspaceID);
// The slots the planner finds a window for in the live inventory.
std::set<UUID> matchedSlotIDs(const WorkspaceContent& content, const WorkspaceWindowInventory& inventory);

}  // namespace quillmere
