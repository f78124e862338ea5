/*
 * Draws one display's windows as a stack of layers: the background, one layer for each block, then
 * the border, with a single shadow round the whole. body gets the ids of the pointed-at app's
 * blocks from raisedSlotIDs, uses them both to order the blocks and to mark the raised ones, and
 * places outline and icon by blockFrame. The equality operator has to cover whatever body draws
 * from, since an equal preview may reuse an earlier drawing.
 */
#include "kit/workspaces-ui/WorkspaceListPreview.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;

const LayoutViewConfiguration& WorkspaceListPreview::configuration() {
  static const LayoutViewConfiguration c = [] {
    LayoutViewConfiguration config = LayoutViewConfiguration::workspaceCanvas();
    config.border = LayoutBorderConfiguration{DesignTokens::Color::separator(), DesignTokens::Color::separator(), 0.5, 0.5};
    // The accent tints' own opacities.
    config.solidFillOpacity = 0.10;
    config.solidFillHoverOpacity = 0.18;
    return config;
  }();
  return c;
}

const CanvasLayoutRenderer::BlockBand& WorkspaceListPreview::blockBand() {
  static const CanvasLayoutRenderer::BlockBand band{
      ui::Color::white(), 2, 6.0, CanvasLayoutRenderer::WindowStroke{DesignTokens::Color::accentTintStrong(), 0.5}, false};
  return band;
}

// The match is on the app, so all its windows on this display are raised together. With no app
// pointed at the set is empty and no block is outlined.
std::set<UUID> WorkspaceListPreview::raisedSlotIDs(const std::vector<WorkspaceCanvasGeometry::Block>& blocks,
                                                   const std::optional<std::string>& raisedBundleID) {
  std::set<UUID> raised;
  if (!raisedBundleID) return raised;
  for (const auto& b : blocks)
    if (b.bundleID == *raisedBundleID) raised.insert(b.slotID);
  return raised;
}

// Neighbours give up 1 point each, so the gap between them equals the 2 points kept at a display
// edge. On a 160 x 100 display the left half (x 0, width 0.5) gets x 2 and width 80 - 2 - 1 = 77;
// the right half starts at 81 and is 77 wide too.
Rect WorkspaceListPreview::blockFrame(const WorkspaceCanvasGeometry::Block& block, platform::Size size) {
  const NormalizedRect& r = block.rect;
  const double x = r.x * size.width, y = r.y * size.height, w = r.width * size.width, h = r.height * size.height;
  const double leadingX = r.x < 0.01 ? 2 : 1, leadingY = r.y < 0.01 ? 2 : 1;
  // The tolerance lets a rounded rectangle still count as touching the edge: 0.333 + 0.666 gives
  // 0.999, which is above 0.99.
  const double trailingX = r.x + r.width > 0.99 ? 2 : 1, trailingY = r.y + r.height > 0.99 ? 2 : 1;
  return Rect{x + leadingX, y + leadingY, std::max(0.0, w - leadingX - trailingX), std::max(0.0, h - leadingY - trailingY)};
}

bool operator==(const WorkspaceListPreview& a, const WorkspaceListPreview& b) {
  if (a.size != b.size || a.raisedBundleID != b.raisedBundleID || a.iconGeneration != b.iconGeneration ||
      a.blocks.size() != b.blocks.size())
    return false;
  // Blocks are compared pairwise in list order, so the same windows listed in another order make
  // unequal previews.
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    const auto &x = a.blocks[i], &y = b.blocks[i];
    if (!(x.rect == y.rect && x.isPlaced == y.isPlaced && x.bundleID == y.bundleID && x.isMoved == y.isMoved)) return false;
  }
  return true;
}

namespace {

ui::View appIcon(const std::string& bundleID) {
  if (auto icon = AppMetadataCache::shared().icon(bundleID)) return *icon;
  return ui::Image::system("app.dashed", ui::ImageOptions::resizableImage()).foregroundStyle(ui::Color::secondary());
}

}  // namespace

ui::View WorkspaceListPreview::body(ui::BodyContext&) const {
  const auto raised = raisedSlotIDs(blocks, raisedBundleID);
  const auto& config = configuration();
  auto layer = [&](bool border, bool background) {
    return ui::View(CanvasLayoutRenderer(0, 0, 1, 1, false, config, false, border, std::nullopt, containerCornerRadius, background));
  };
  std::vector<ui::View> stack{layer(false, true)};
  for (const auto& block : WorkspaceCanvasGeometry::raisedOrder(blocks, raised)) {
    const bool isRaised = raised.count(block.slotID) > 0;
    const Rect f = blockFrame(block, size);
    std::vector<ui::View> parts{ui::View(CanvasLayoutRenderer(block.rect.x, block.rect.y, block.rect.width, block.rect.height, isRaised,
                                                              config, true, false, blockBand(), containerCornerRadius, false))};
    if (isRaised)
      parts.push_back(ui::View(WorkspaceCanvasOutline{f, {6, 6, 6, 6}, containerCornerRadius, WorkspaceCanvasOutline::Style::selected}));
    // Measured after the insets: a block 20 points high that touches no edge keeps 18 and gets its
    // icon, one of 19 points does not.
    if (std::min(f.size.width, f.size.height) >= iconSide)
      parts.push_back(appIcon(block.bundleID)
                          .frame(iconSide, iconSide)
                          .offset(f.minX() + f.size.width / 2 - iconSide / 2, f.minY() + f.size.height / 2 - iconSide / 2));
    // Each layer spans the whole display from its top left corner, so the outline and the icon can
    // use blockFrame's coordinates unchanged.
    stack.push_back(ui::ZStack(std::move(parts), ui::Alignment::topLeading())
                        .frame(size.width, size.height, ui::Alignment::topLeading())
                        .id(ui::Identity(block.slotID.uppercaseText())));
  }
  stack.push_back(layer(true, false));
  return layoutShadow(ui::ZStack(std::move(stack), ui::Alignment::topLeading()).frame(size.width, size.height), config)
      .allowsHitTesting(false);
}

}  // namespace quillmere
