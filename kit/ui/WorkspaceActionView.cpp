#include "kit/ui/WorkspaceActionView.h"

#include <algorithm>

#include "kit/ui/ActionView.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View WorkspaceActionView::body(ui::BodyContext&) const {
  std::vector<ui::View> icons;
  const std::size_t count = std::min(preview.bundleIdentifiers.size(), maximumIcons);
  for (std::size_t i = 0; i < count; ++i) {
    icons.push_back(ui::Image::applicationIcon(preview.bundleIdentifiers[i], ui::ImageOptions::resizableImage())
                        .aspectRatio(1, ui::ContentMode::fit));
  }
  return ui::View(ActionCardContainer{isHovered, isSelected, configuration, metadataReservedHeight,
                                      ui::HStack(std::move(icons), 2)});
}

}  // namespace quillmere
