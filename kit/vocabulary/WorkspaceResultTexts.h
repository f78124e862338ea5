// The texts with which the workspace views report what happened and name displays: what a capture left
// out, the message of a save that found nothing, one line per slot of the last restore, the result of the
// other-apps policy and of an update from the current windows, the labels of a workspace's displays, the
// order displays are presented in and whether a display name is ambiguous. Pure: each reads its arguments
// and the string table at every call. The runtime toasts reuse the capture texts.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceCaptureExclusionReason.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"

namespace quillmere {

// "settings.workspaces.list.separator" (", ").
std::string workspaceListSeparator();

// "3 windows not included: 2 minimized, 1 on other desktops couldn’t be read"; none when nothing that the
// user can act on was left out (panels and dialogs are never counted).
std::optional<std::string> captureNotIncludedSummary(const std::map<WorkspaceCaptureExclusionReason, std::int64_t>& counts);
// "2 windows not included: a workspace holds at most 1,000"; none for 0.
std::optional<std::string> captureBeyondBoundSummary(std::int64_t count);
// "Kept only until Quillix quits": what a save says while the library is held in memory because its file
// could not be opened at start.
std::string keptOnlyUntilQuitText();
// "No windows to save", then ". " and the summary when there is one; one reason per window left out.
std::string captureResultMessage(const std::vector<WorkspaceCaptureExclusionReason>& reasons);

std::string placementNoteText(WorkspacePlacementNote note, std::optional<std::int64_t> desktopOrdinal);
// "Placed", "Placed · NOTE, NOTE", the failure reason, or "Not placed".
std::string slotResultSummary(const WorkspaceApplyReport::SlotResult& slot);
// What the policy did to the other applications; none for leave, no summary or no applications.
std::optional<std::string> nonMemberResultText(const std::optional<WorkspaceApplyReport::NonMemberSummary>& summary);
// The non-zero counts joined with " · ", or "No windows changed".
std::string updatePositionsResultText(const WorkspaceUpdateResult& result);

// One label per display, in the topology's order: a name only one display carries, "NAME (POSITION)" for
// a shared name, "POSITION Display" without a name.
std::vector<std::string> workspaceDisplayLabels(const std::optional<DisplayTopology>& topology);
// By the frames: smaller minimum x first, then smaller minimum y, then the smaller index. An index
// outside `displays` sorts by its index alone, after those inside.
bool isDisplayOrderedBefore(std::int64_t a, std::int64_t b, const std::vector<DisplayTopology::DisplayInfo>& displays);
// The used indices the topology covers, in display order, then the others ascending.
std::vector<std::int64_t> orderedDisplayIndices(const std::set<std::int64_t>& used,
                                                const std::optional<std::vector<DisplayTopology::DisplayInfo>>& displays);
// True when more than one name of `names` reads as `name` once trimmed and lower-cased.
bool isAmbiguousDisplayName(const std::optional<std::string>& name, const std::vector<std::optional<std::string>>& names);

}  // namespace quillmere
