// WorkspaceDisplayChange: how the displays changed between two display signatures, as the workspace
// triggers see it: a first look, no change, the same displays moved or resized, or other displays.
// Displays without a UUID cannot be told apart, so a change among them counts as a rearrangement.
#pragma once

#include <optional>
#include <string_view>

#include "kit/workspaces/WorkspaceDisplaySignature.h"

namespace quillmere {

enum class WorkspaceDisplayChange { noPreviousSignature, unchanged, sameDisplaysRearranged, differentDisplays };

WorkspaceDisplayChange classify(const std::optional<WorkspaceDisplaySignature>& previous,
                                const WorkspaceDisplaySignature& current);

std::string_view rawValue(WorkspaceDisplayChange change);

}  // namespace quillmere
