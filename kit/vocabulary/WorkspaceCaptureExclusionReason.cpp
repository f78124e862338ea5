/*
 * Names an exclusion reason by indexing a table whose order must match the enumeration's
 * declaration.
 */
#include "kit/vocabulary/WorkspaceCaptureExclusionReason.h"

#include <cstddef>

namespace quillmere {

std::string_view rawValue(WorkspaceCaptureExclusionReason reason) {
  static constexpr std::string_view names[] = {"minimized", "notStandard", "appHidden", "otherDesktopUnread"};
  return names[static_cast<std::size_t>(reason)];
}

}  // namespace quillmere
