// WorkspaceDisplayMapper: matches the displays a workspace was saved on to the screens connected now (by
// UUID first, then by size and offset from the primary within 8 points, closest first), and picks the
// screen a frame belongs to. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/vocabulary/DisplayTopology.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

struct WorkspaceDisplayMapper {
  struct Mapping {
    std::int64_t screenIndex{0};
    bool isMapped{false};  // nothing matched: the fallback (primary) screen stands in
    friend bool operator==(const Mapping&, const Mapping&) = default;
  };

  // One mapping per saved display, in saved order; empty without screens or saved displays.
  static std::vector<Mapping> mappings(const std::vector<DisplayTopology::DisplayInfo>& saved,
                                       const std::vector<WorkspaceScreenSnapshot>& screens);
};

// The screen wholly containing `frame`, else the first with the largest overlap, else 0; none without
// screens.
std::optional<std::size_t> screenIndex(const platform::Rect& frame, const std::vector<WorkspaceScreenSnapshot>& screens);

}  // namespace quillmere
