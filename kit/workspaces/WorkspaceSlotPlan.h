// The planner's decision for one slot: the target screen, frame and desktop, the window to place (at most
// one) with the steps it needs, the notes of how the decision was reached, and why no window was found.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceSpacesLayout.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

std::string_view rawValue(WorkspacePlacementNote note);
std::optional<WorkspacePlacementNote> workspacePlacementNoteFromRawValue(std::string_view text);

enum class WorkspaceSlotFailure : std::uint8_t { appNotRunning, noMatchingWindow, fullScreen, windowNotMovable, displayMissing };

struct WorkspaceWindowTarget {
  WorkspaceWindowSnapshot window;
  platform::Rect frame;
  std::set<WorkspacePlacementNote> notes;
  friend bool operator==(const WorkspaceWindowTarget&, const WorkspaceWindowTarget&) = default;
};

struct WorkspaceWindowShortfall {
  std::int64_t openWindows{0};
  std::int64_t entries{0};
  friend bool operator==(const WorkspaceWindowShortfall&, const WorkspaceWindowShortfall&) = default;
};

struct WorkspaceSlotPlan {
  WorkspaceSlot slot;
  std::optional<WorkspaceScreenSnapshot> screen;
  std::optional<platform::Rect> frame;
  std::vector<WorkspaceWindowTarget> targets;
  std::set<WorkspacePlacementNote> notes;
  std::optional<WorkspaceSlotFailure> failure;
  std::optional<WorkspaceDesktopTarget> desktop;
  std::optional<WorkspaceWindowShortfall> shortfall;

  // The plan's notes and those of every target.
  std::set<WorkspacePlacementNote> allNotes() const;
  friend bool operator==(const WorkspaceSlotPlan&, const WorkspaceSlotPlan&) = default;
};

}  // namespace quillmere
