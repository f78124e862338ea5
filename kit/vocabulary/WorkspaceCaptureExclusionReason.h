// WorkspaceCaptureExclusionReason: why a capture left a window out of a new workspace. A vocabulary value,
// so that the result texts and the runtime toasts can word it without the capture itself.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

enum class WorkspaceCaptureExclusionReason : std::uint8_t { minimized, notStandard, appHidden, otherDesktopUnread };
// The case name ("otherDesktopUnread"), for logs and scripts.
std::string_view rawValue(WorkspaceCaptureExclusionReason reason);

}  // namespace quillmere
