// The card of a workspace action: a row of up to six of the workspace's application icons inside the
// action card frame.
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
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceActionView&, const WorkspaceActionView&) = default;
};

}  // namespace quillmere
