// The card of a workspace action: the icons of the applications the workspace arranges, in a strip
// sized to the card, inside the action card frame. Up to six icons show, with "+N" for the rest.
#pragma once

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WorkspaceActionView {
  WorkspacePreviewContent preview;
  bool isHovered{false};
  bool isSelected{false};
  ActionViewConfiguration configuration = ActionViewConfiguration::standard();
  double metadataReservedHeight{0};

  static constexpr std::size_t maximumIcons = 6;
  static constexpr double horizontalPadding = 8;
  static constexpr double verticalPadding = 6;
  static constexpr double iconSpacing = 3;
  // The side of each icon in content of `width` x `height` for `count` applications: the room each of at
  // most six icons gets (taken as one when there are none), between 14 and 26 points.
  static double iconSide(double width, double height, std::size_t count);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceActionView&, const WorkspaceActionView&) = default;
};

}  // namespace quillmere
