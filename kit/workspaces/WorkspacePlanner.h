// WorkspacePlanner: for a workspace's content and one inventory of the live windows, decides for every slot
// the screen, frame and desktop it goes to and which live window (if any) fills it. Windows are assigned
// greedily across the whole workspace: each pass gives the best remaining (slot, window) pair by title
// score, then visibility, desktop, distance and z-order. A pure function of its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/workspaces/WorkspaceSlotPlan.h"

namespace quillmere {

struct WorkspacePlannerInput {
  WorkspaceContent content;
  std::vector<WorkspaceWindowSnapshot> windows;  // inventory order: the last tie-break
  std::vector<WorkspaceScreenSnapshot> screens;
  std::vector<WorkspaceRunningApp> runningApps;
  std::optional<WorkspaceSpacesLayout> spaces;
  WorkspacePlacementLayouts placementLayouts;
};

struct WorkspacePlanner {
  struct SlotPlacement {
    WorkspaceScreenSnapshot screen;
    platform::Rect frame;
    bool isMapped{false};
    friend bool operator==(const SlotPlacement&, const SlotPlacement&) = default;
  };

  // The rank of one candidate window for one slot; the doubles compare within 1e-9.
  struct AssignmentKey {
    double titleScore{0};
    std::int64_t minimizedPenalty{0};
    std::int64_t desktopPenalty{0};
    double distance{0};
    std::int64_t zIndex{0};
    // Higher score, then lower penalties, lower distance, lower z-index.
    friend bool operator<(const AssignmentKey& a, const AssignmentKey& b);
    friend bool operator>(const AssignmentKey& a, const AssignmentKey& b) { return b < a; }
    friend bool operator<=(const AssignmentKey& a, const AssignmentKey& b) { return !(b < a); }
    friend bool operator>=(const AssignmentKey& a, const AssignmentKey& b) { return !(a < b); }
    friend bool operator==(const AssignmentKey& a, const AssignmentKey& b) { return !(a < b) && !(b < a); }
  };

  // One plan per slot, in slot order.
  static std::vector<WorkspaceSlotPlan> plan(const WorkspacePlannerInput& input);

  static double titleScore(const WindowSelector& selector, const std::optional<std::string>& appName,
                           const WorkspaceWindowSnapshot& window);
  // Trimmed, the " - App", " – App" or " — App" suffix dropped, lower-cased; counted in grapheme clusters.
  static std::string normalizedTitle(const std::optional<std::string>& title, const std::optional<std::string>& appName);
  // The Sørensen–Dice coefficient over grapheme-cluster bigrams.
  static double bigramSimilarity(const std::string& a, const std::string& b);
  static WorkspaceWindowTarget target(const WorkspaceWindowSnapshot& window, const platform::Rect& frame);
  static std::optional<WorkspaceWindowShortfall> shortfall(const WorkspaceSlot& slot, const WorkspacePlannerInput& input);
};

}  // namespace quillmere
