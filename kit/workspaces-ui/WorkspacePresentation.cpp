/*
 * Derives what the workspace views show from a stored content, and turns their edits back into
 * library writes. Switch states, desktop rows and matched slots are computed anew on each call
 * from the values passed in. Edits are small functions over a content: mutate() runs them on a
 * copy, drops those that change nothing and hands the rest to a write function. A hand-over starts
 * as a list of ids from restoreHandOverPlan(); applyRestoreHandOverPlan() looks up their actions
 * and sends them through mutate() as one group.
 */
#include "kit/workspaces-ui/WorkspacePresentation.h"

#include <algorithm>
#include <exception>
#include <map>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspacePlanner.h"
#include "kit/vocabulary/LibraryNames.h"

namespace quillmere {

using appshell::localized;
using appshell::localizedFormat;
using platform::LocalizedArgument;

namespace {

WorkspaceSettingsRouter::Notice updateFailedNotice() {
  return {InlineToastMessage::Kind::failure,
          localized("settings.workspaces.update.failed", "Couldn\u2019t update this workspace; try again",
                    "Settings · Workspaces · an update from the current windows failed"),
          std::nullopt};
}

bool isFullScreen(const WorkspaceSlot& slot) { return slot.isFullScreen.value_or(false); }
// Desktop numbers below 1 become 1, so 0 and -3 both mean desktop 1. Grouping and membership tests
// both go through here; comparing a raw ordinal in one of them would leave a slot in no row.
std::int64_t clampedOrdinal(const WorkspaceDesktop& desktop) { return std::max<std::int64_t>(1, desktop.ordinal); }

}  // namespace

// A new switch has to be added to this list too, since fromRawValue() searches only what is listed
// here.
const std::vector<WorkspaceRestoreSwitch>& WorkspaceRestoreSwitches::allCases() {
  static const std::vector<WorkspaceRestoreSwitch> cases{WorkspaceRestoreSwitch::displays, WorkspaceRestoreSwitch::wake,
                                                         WorkspaceRestoreSwitch::login};
  return cases;
}

std::string_view WorkspaceRestoreSwitches::rawValue(WorkspaceRestoreSwitch restoreSwitch) {
  switch (restoreSwitch) {
    case WorkspaceRestoreSwitch::displays: return "displays";
    case WorkspaceRestoreSwitch::wake: return "wake";
    case WorkspaceRestoreSwitch::login: return "login";
  }
  return "displays";
}

std::optional<WorkspaceRestoreSwitch> WorkspaceRestoreSwitches::fromRawValue(std::string_view text) {
  for (auto s : allCases())
    if (rawValue(s) == text) return s;
  return std::nullopt;
}

const std::vector<WorkspaceTrigger>& WorkspaceRestoreSwitches::triggerKinds(WorkspaceRestoreSwitch restoreSwitch) {
  static const std::vector<WorkspaceTrigger> displays{WorkspaceTrigger::displayConfiguration};
  static const std::vector<WorkspaceTrigger> wake{WorkspaceTrigger::wake, WorkspaceTrigger::unlock};
  static const std::vector<WorkspaceTrigger> login{WorkspaceTrigger::login};
  switch (restoreSwitch) {
    case WorkspaceRestoreSwitch::displays: return displays;
    case WorkspaceRestoreSwitch::wake: return wake;
    case WorkspaceRestoreSwitch::login: return login;
  }
  return displays;
}

// One kind is enough. With a trigger set of only unlock, the wake switch misses on wake, finds
// unlock and reads as on.
bool isRestoreSwitchOn(const WorkspaceContent* content, WorkspaceRestoreSwitch restoreSwitch) {
  if (!content) return false;
  for (auto kind : WorkspaceRestoreSwitches::triggerKinds(restoreSwitch)) {
    if (kind == WorkspaceTrigger::displayConfiguration) {
      if (content->autoApplyOnTopologyMatch) return true;
    } else if (content->triggers && content->triggers->count(kind)) {
      return true;
    }
  }
  return false;
}

void setTriggerKind(WorkspaceContent& content, WorkspaceTrigger kind, bool isOn) {
  if (kind == WorkspaceTrigger::displayConfiguration) {
    content.autoApplyOnTopologyMatch = isOn;
    return;
  }
  content.setTrigger(kind, isOn);
}

// Ids are compared as plain strings, and the workspace's own id is dropped from `others` first.
// For "A" with others "A" and "B", a yes gives B off, then A on; with others of just "A" the plan
// is A on, whatever `confirmed` holds.
std::vector<std::pair<std::string, bool>> restoreHandOverPlan(const std::string& workspaceID, const std::vector<std::string>& others,
                                                              std::optional<bool> confirmed) {
  std::vector<std::string> remaining;
  for (const auto& other : others)
    if (other != workspaceID) remaining.push_back(other);
  std::vector<std::pair<std::string, bool>> plan;
  if (remaining.empty()) {
    plan.emplace_back(workspaceID, true);
    return plan;
  }
  // An answer not yet given counts as no, and the empty plan then leads to no write.
  if (!confirmed.value_or(false)) return plan;
  for (const auto& other : remaining) plan.emplace_back(other, false);
  plan.emplace_back(workspaceID, true);
  return plan;
}

WorkspaceContentWrite libraryWorkspaceWrite() {
  return [](const ActionID& id, const WorkspaceContent& content) { LibraryServices::updateWorkspace(id, std::nullopt, content); };
}

WorkspaceContentsWrite libraryWorkspacesWrite() {
  return [](const std::vector<std::pair<ActionID, WorkspaceContent>>& contents) { LibraryServices::updateWorkspaces(contents); };
}

// The starting point is the content `workspace` carries, not a fresh read of the library, and the
// whole changed content goes to `write`. An exception from `write` ends here: the caller gets no
// result and learns of a failure only through the router's notice.
void mutate(const CatalogAction& workspace, WorkspaceSettingsRouter& router, const WorkspaceContentWrite& write,
            const WorkspaceContentChange& change) {
  const WorkspaceContent* stored = workspace.content.workspace();
  if (!stored) return;
  WorkspaceContent changed = *stored;
  change(changed);
  if (changed == *stored) return;
  try {
    write(workspace.id, changed);
  } catch (...) {
    const std::string error = describeError(std::current_exception());
    Logger::error([&] { return "updateWorkspace failed for " + workspace.id.rawValue() + ": " + error; }, __builtin_FILE(),
                  "mutate(_:router:write:_:)");
    router.setPendingNotice(updateFailedNotice());
  }
}

// Collects the changed contents first and calls `write` at most once with all of them. An entry
// that isn't a workspace is passed over without stopping the others.
void mutate(const std::vector<std::pair<CatalogAction, WorkspaceContentChange>>& changes, WorkspaceSettingsRouter& router,
            const WorkspaceContentsWrite& write) {
  std::vector<std::pair<ActionID, WorkspaceContent>> contents;
  for (const auto& entry : changes) {
    const CatalogAction& workspace = entry.first;
    const WorkspaceContentChange& change = entry.second;
    const WorkspaceContent* stored = workspace.content.workspace();
    if (!stored) continue;
    WorkspaceContent changed = *stored;
    change(changed);
    if (changed == *stored) continue;
    // A plan names each workspace once; a second change of the same one builds on the first.
    auto earlier = std::find_if(contents.begin(), contents.end(), [&](const auto& c) { return c.first == workspace.id; });
    if (earlier != contents.end()) {
      change(earlier->second);
      continue;
    }
    contents.emplace_back(workspace.id, std::move(changed));
  }
  if (contents.empty()) return;
  try {
    write(contents);
  } catch (...) {
    const std::string error = describeError(std::current_exception());
    std::string ids;
    for (const auto& c : contents) ids += (ids.empty() ? "" : ", ") + c.first.rawValue();
    Logger::error([&] { return "updateWorkspace failed for " + ids + ": " + error; });
    router.setPendingNotice(updateFailedNotice());
  }
}

// The two directions aren't mirror images. A workspace with the flag, wake and unlock set loses
// all three when switched off; switching it on again brings back only the flag. `isOn` is captured
// by value because the function outlives this call.
WorkspaceContentChange restoreHandOverChange(bool isOn) {
  return [isOn](WorkspaceContent& content) {
    if (isOn) {
      for (auto kind : WorkspaceRestoreSwitches::triggerKinds(WorkspaceRestoreSwitch::displays)) setTriggerKind(content, kind, true);
      return;
    }
    for (auto kind : restoreOnDisplaysTriggers()) setTriggerKind(content, kind, false);
  };
}

void applyRestoreHandOver(const CatalogAction& workspace, bool isOn, WorkspaceSettingsRouter& router) {
  mutate(workspace, router, libraryWorkspaceWrite(), restoreHandOverChange(isOn));
}

// Keeps the plan's order, so the workspaces being switched off come before the one switched on.
// The group goes to one `write` call; separate calls could fail halfway, with the others already
// off and the new one not yet on.
void applyRestoreHandOverPlan(const std::vector<std::pair<std::string, bool>>& plan, const std::vector<CatalogAction>& workspaces,
                              WorkspaceSettingsRouter& router, const WorkspaceContentsWrite& write) {
  std::vector<std::pair<CatalogAction, WorkspaceContentChange>> changes;
  for (const auto& entry : plan) {
    const std::string& id = entry.first;
    auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& a) { return a.id.rawValue() == id; });
    if (it == workspaces.end()) continue;
    changes.emplace_back(*it, restoreHandOverChange(entry.second));
  }
  mutate(changes, router, write);
}

// ---- Desktop rows ---------------------------------------------------------------------------------------

WorkspaceDesktopPresentation::Row::ID WorkspaceDesktopPresentation::Row::id() const {
  // Has to be tested first: full-screen rows have no ordinal either, so the next test would give
  // them all the same current-desktop identity.
  if (fullScreenSlotID) return ID::fullScreen(*fullScreenSlotID);
  if (!ordinal) return ID::currentDesktop();
  return ID::desktop(*ordinal);
}

std::string WorkspaceDesktopPresentation::Row::title() const {
  if (!fullScreenSlotID) {
    if (ordinal) return localizedFormat("settings.workspaces.desktop.label", "Desktop %d", {}, {LocalizedArgument(*ordinal)});
    return localized("settings.workspaces.desktop.generic", "Desktop");
  }
  const std::string fullScreen = localized("settings.workspaces.placement.fullScreen", "Full Screen");
  const std::string name = trimmed(fullScreenAppName.value_or(""));
  if (name.empty()) return fullScreen;
  return name + " \u00B7 " + fullScreen;
}

// A full-screen slot belongs only to the row with its own id. Among ordinary slots, one without a
// desktop goes to the first row: with rows 2 and 3 it falls under 2. The unnumbered desktop row
// made by rows() is also marked first, so it takes every ordinary slot.
bool WorkspaceDesktopPresentation::Row::contains(const WorkspaceSlot& slot) const {
  if (fullScreenSlotID) return slot.id == *fullScreenSlotID;
  if (isFullScreen(slot)) return false;
  if (!slot.desktop) return isFirst;
  return !ordinal || *ordinal == clampedOrdinal(*slot.desktop);
}

// Numbers are counted per display. Desktop 1 on one display and desktop 2 on another give false,
// as do 0 and 1 on the same display, since both count as 1; 1 and 2 on the same display give true.
bool WorkspaceDesktopPresentation::hasMultipleDesktops(const std::vector<WorkspaceSlot>& slots) {
  std::map<std::int64_t, std::set<std::int64_t>> byDisplay;
  for (const auto& slot : slots) {
    if (isFullScreen(slot) || !slot.desktop) continue;
    auto& numbers = byDisplay[slot.displayIndex];
    numbers.insert(clampedOrdinal(*slot.desktop));
    if (numbers.size() >= 2) return true;
  }
  return false;
}

// An empty result means there is nothing to split: no display has ordinary slots on two desktops,
// and no slot is full screen. Desktops 1 and 3 on one display plus 2 on another give rows 1, 2 and
// 3, since the numbers of all displays are merged once one display has two. Full-screen rows
// follow, one per slot, by display and then in stored order.
std::vector<WorkspaceDesktopPresentation::Row> WorkspaceDesktopPresentation::rows(const WorkspaceContent& content) {
  std::vector<std::pair<std::size_t, const WorkspaceSlot*>> fullScreen;
  bool hasOrdinary = false;
  for (std::size_t i = 0; i < content.slots.size(); ++i) {
    if (isFullScreen(content.slots[i])) fullScreen.emplace_back(i, &content.slots[i]);
    else hasOrdinary = true;
  }
  std::stable_sort(fullScreen.begin(), fullScreen.end(), [](const auto& a, const auto& b) {
    if (a.second->displayIndex != b.second->displayIndex) return a.second->displayIndex < b.second->displayIndex;
    return a.first < b.first;
  });
  std::vector<Row> rows;
  if (hasMultipleDesktops(content.slots)) {
    std::set<std::int64_t> numbers;
    for (const auto& slot : content.slots)
      if (!isFullScreen(slot) && slot.desktop) numbers.insert(clampedOrdinal(*slot.desktop));
    // The set yields the numbers in ascending order. rows.empty() is read before the row is added,
    // so only the lowest number gets isFirst.
    for (auto n : numbers) rows.push_back(Row{n, rows.empty(), std::nullopt, std::nullopt});
  } else if (!fullScreen.empty() && hasOrdinary) {
    rows.push_back(Row{std::nullopt, true, std::nullopt, std::nullopt});
  }
  for (const auto& [index, slot] : fullScreen) rows.push_back(Row{std::nullopt, false, slot->id, slot->app.fallbackName});
  return rows;
}

std::vector<std::int64_t> WorkspaceDesktopPresentation::desktopOrdinals(const WorkspaceContent& content) {
  std::vector<std::int64_t> ordinals;
  for (const auto& row : rows(content))
    if (row.ordinal) ordinals.push_back(*row.ordinal);
  if (ordinals.size() < 2) ordinals.clear();
  return ordinals;
}

std::set<UUID> WorkspaceDesktopPresentation::slotIDs(std::int64_t onDesktop, const WorkspaceContent& content) {
  std::set<UUID> ids;
  const auto all = rows(content);
  // An empty ordinal never equals a number, so unnumbered rows can't match. The result is empty
  // for a desktop without a row, and for every number when the content isn't split by desktop.
  auto row = std::find_if(all.begin(), all.end(), [&](const Row& r) { return r.ordinal == onDesktop && !r.fullScreenSlotID; });
  if (row == all.end()) return ids;
  for (const auto& slot : content.slots)
    if (row->contains(slot)) ids.insert(slot.id);
  return ids;
}

// ---- Names, policies and live slots -----------------------------------------------------------------------

const std::vector<std::vector<WorkspaceNonMemberPolicy>>& workspaceNonMemberPolicyMenuGroups() {
  using P = WorkspaceNonMemberPolicy;
  // A policy left out here can't be picked in the popup, since the restore section builds its
  // options from these groups.
  static const std::vector<std::vector<P>> groups{{P::leave, P::hidePreviousWorkspace, P::hide, P::minimize}, {P::quit}};
  return groups;
}

std::string displayName(const StoredWorkspace& workspace) { return displayName(workspace.name); }

std::string displayName(const std::string& storedName) {
  if (!storedName.empty()) return storedName;
  return localized("settings.workspaces.row.unnamed", "Untitled Workspace");
}

std::optional<std::string> renamedWorkspaceName(const std::string& entered, const std::string& current) {
  // As every name is kept: no control characters, cut to the bound at a whole character.
  std::string trimmed = LibraryNames::cleaned(entered);
  // Both tests use the cleaned text, so an entry that differs from the current name only in what
  // cleaning removes is no rename.
  if (trimmed.empty() || trimmed == current) return std::nullopt;
  return trimmed;
}

// Gives a name only while the automatic flag is set and there are slots to name it from. The same
// write stores the name and clears the flag, so after a successful write a second call returns
// none.
std::optional<std::string> applyAutomaticName(const std::string& workspaceID) {
  const auto workspace = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!workspace) return std::nullopt;
  std::vector<std::string> names = WorkspaceLibrary::savedWorkspaceNames();
  // Takes out one entry equal to the workspace's own name, so that its current name isn't passed
  // on as another workspace's; a second workspace with the same name stays in the list.
  if (auto it = std::find(names.begin(), names.end(), workspace->name); it != names.end()) names.erase(it);
  if (!workspace->content.automaticName.value_or(false) || workspace->content.slots.empty()) return std::nullopt;
  const std::string name = WorkspaceLibrary::defaultWorkspaceName(workspace->content, names);
  WorkspaceContent content = workspace->content;
  content.automaticName = std::nullopt;
  // Set after the update has returned, so an update that throws leaves it false and no name is
  // reported.
  bool written = false;
  LibraryWrite::perform("Naming workspace " + workspaceID + " from its apps failed", LibraryWriteFeedback::shared(), {}, [&] {
    LibraryServices::updateWorkspace(ActionID(workspaceID), name, content);
    written = true;
  });
  if (!written) return std::nullopt;
  return name;
}

std::set<UUID> matchedSlotIDs(const WorkspaceContent& content, const WorkspaceWindowInventory& inventory) {
  std::set<UUID> ids;
  if (content.slots.empty() || inventory.screens.empty()) return ids;
  WorkspacePlannerInput input;
  input.content = content;
  input.windows = inventory.windows;
  input.screens = inventory.screens;
  input.runningApps = inventory.runningApps;
  input.spaces = inventory.spaces;
  input.placementLayouts = inventory.placementLayouts;
  for (const auto& plan : WorkspacePlanner::plan(input))
    if (!plan.targets.empty()) ids.insert(plan.slot.id);
  return ids;
}

}  // namespace quillmere
