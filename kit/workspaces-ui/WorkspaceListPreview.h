// WorkspaceListPreview: one display of a workspace card's miniature: its background, each saved window as
// a small block with its app's icon when the block is big enough, and the border on top. The windows of
// the app the user points at in the card's icon row are drawn last, hovered and outlined. A picture only:
// it takes no clicks. Its drawing follows from its value, so a card draws it with its drawing reused.
// Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceListPreview {
  std::vector<WorkspaceCanvasGeometry::Block> blocks;
  platform::Size size;
  std::optional<std::string> raisedBundleID;
  // The shared app metadata cache's generation the icons are drawn from, so that an equal preview draws
  // the same icons.
  std::uint64_t iconGeneration{0};

  static constexpr double containerCornerRadius = 8;
  static constexpr double iconSide = 18;

  // The canvas configuration with a hairline separator border and the accent tints' fills.
  static const LayoutViewConfiguration& configuration();
  static const CanvasLayoutRenderer::BlockBand& blockBand();

  static std::set<UUID> raisedSlotIDs(const std::vector<WorkspaceCanvasGeometry::Block>& blocks,
                                      const std::optional<std::string>& raisedBundleID);
  // The block in the display's coordinates, 2 points in from a display edge it touches, else 1.
  static platform::Rect blockFrame(const WorkspaceCanvasGeometry::Block& block, platform::Size size);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // Equal when drawn alike: a slot's id names its block but draws nothing, so another workspace's windows
  // at the same places (in the same order, of the same apps) are the same drawing, kept once.
  friend bool operator==(const WorkspaceListPreview& a, const WorkspaceListPreview& b);
};

}  // namespace quillmere
