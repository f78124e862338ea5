// The one Accessibility read of a window that both the environment and the reader's default make: the
// ten attributes in one exchange under a 0.25 s messaging time-out, turned into a facts record without a
// window id. Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "core/services/AXAccess.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"

namespace quillmere {

inline constexpr float kWorkspaceReadTimeout = 0.25f;

// Sets `element`'s messaging time-out to kWorkspaceReadTimeout (for the caller to set back). Fails only
// with cannotComplete; any other failure reads as no values.
platform::Expected<WorkspaceAXWindowFacts, AXError> readAXWindowFacts(const AXUIElement& element, std::int64_t snapshotID);
// The application's "AXWindows" under a 0.25 s time-out. Fails only with cannotComplete; any other failure
// or no value reads as no windows.
platform::Expected<std::vector<AXUIElement>, AXError> readAXWindowList(pid_t pid);
void setAXMessagingTimeout(const AXUIElement& element, float seconds);

}  // namespace quillmere
