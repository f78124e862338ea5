#include "kit/workspaces-ui/WorkspaceCanvasFrame.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kit/ui/AppMetadataCache.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using Geometry = WorkspaceCanvasGeometry;

ui::View WorkspaceCanvasIcon::body(ui::BodyContext&) const {
  if (auto icon = AppMetadataCache::shared().icon(bundleID)) return *icon;
  return ui::Image::system("macwindow", ui::ImageOptions::resizableImage()).foregroundStyle(ui::Color::secondary());
}

CanvasLayoutRenderer::Corners WorkspaceCanvasFrame::outlineCorners(const Rect& windowRect) {
  const double r = std::min(std::min(windowRect.width(), windowRect.height()) / 2, Geometry::frameCornerRadius());
  return {r, r, r, r};
}

std::string WorkspaceCanvasFrame::accessibilityLabel(const std::string& bundleID) {
  if (auto name = AppMetadataCache::shared().displayName(bundleID)) return *name;
  return bundleID;
}

std::string WorkspaceCanvasFrame::accessibilityValue(const Geometry::Block& block) {
  if (!block.isPlaced) return appshell::localized("settings.workspaces.result.failed", "Not placed");
  if (block.isMoved) return appshell::localized("settings.workspaces.slot.moved", "Moved");
  return {};
}

double WorkspaceCanvasFrame::blockOpacity(const UUID& slotID) const {
  return dimsOthers && raisedSlotID && *raisedSlotID != slotID ? dimmedOpacity : 1.0;
}

namespace {

struct CanvasBlockView {
  Geometry::Block block;
  platform::Size frameSize;
  double frameCornerRadius{0};
  bool isRaised{false};
  std::optional<Geometry::IconPlacement> icon;
  LayoutViewConfiguration configuration;
  double opacity{1};

  ui::View body(ui::BodyContext&) const {
    const Rect rect = block.windowRect(frameSize);
    const auto corners = WorkspaceCanvasFrame::outlineCorners(rect);
    std::vector<ui::View> parts;
    if (block.isPlaced) {
      parts.push_back(CanvasLayoutRenderer(block.rect.x, block.rect.y, block.rect.width, block.rect.height, isRaised, configuration, true,
                                           false, CanvasLayoutRenderer::BlockBand::workspaceCanvas(), frameCornerRadius, false));
    } else {
      parts.push_back(WorkspaceCanvasOutline{rect, corners, frameCornerRadius, WorkspaceCanvasOutline::Style::placeholder});
    }
    ui::View selection = ui::ViewIf(isRaised, ui::View(WorkspaceCanvasOutline{rect, corners, frameCornerRadius,
                                                                              WorkspaceCanvasOutline::Style::selected})
                                                  .transition(ui::Transition::opacity()));
    parts.push_back(selection);
    if (icon) {
      ui::View image = ui::View(WorkspaceCanvasIcon{block.bundleID}).frame(icon->side, icon->side);
      if (!block.isPlaced) image = image.opacity(0.5);
      if (block.isMoved) image = image.overlay(ui::View(WorkspaceMovedBadge{icon->side}), ui::Alignment::bottomTrailing());
      // The block's own element below names the application.
      parts.push_back(image.offset(icon->center.x - icon->side / 2, icon->center.y - icon->side / 2).accessibilityHidden(true));
    }
    // The element is moved with its rectangle, so that assistive technology outlines the block itself.
    parts.push_back(ui::ColorView(ui::Color::clear())
                        .frame(rect.width(), rect.height())
                        .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
                        .accessibilityLabel(WorkspaceCanvasFrame::accessibilityLabel(block.bundleID))
                        .accessibilityValue(WorkspaceCanvasFrame::accessibilityValue(block))
                        .accessibilityIdentifier("workspace.canvas.block." + block.slotID.uppercaseText())
                        .offset(rect.minX(), rect.minY()));
    ui::View view = ui::ZStack(std::move(parts), ui::Alignment::topLeading()).frame(frameSize.width, frameSize.height, ui::Alignment::topLeading());
    // Full opacity needs no layer of its own.
    return opacity < 1 ? view.opacity(opacity) : view;
  }
  friend bool operator==(const CanvasBlockView&, const CanvasBlockView&) = default;
};

}  // namespace

ui::View WorkspaceCanvasFrame::body(ui::BodyContext&) const {
  const platform::Size size = frame.size;
  if (frame.isEmptyDesktop) {
    const double r = frame.cornerRadius;
    return ui::View(WorkspaceCanvasOutline{Rect{0, 0, size.width, size.height}, {r, r, r, r}, r, WorkspaceCanvasOutline::Style::placeholder})
        .frame(size.width, size.height);
  }
  auto layer = [&](bool border, bool background) {
    return ui::View(CanvasLayoutRenderer(0, 0, 1, 1, false, configuration, false, border, std::nullopt, frame.cornerRadius, background));
  };
  const auto icons = Geometry::iconPlacements(frame);
  std::vector<ui::View> blocks;
  for (const auto& block : frame.blocks) {
    std::optional<Geometry::IconPlacement> icon;
    if (auto it = icons.find(block.slotID); it != icons.end()) icon = it->second;
    const bool raised = raisedSlotID && *raisedSlotID == block.slotID;
    blocks.push_back(ui::View(CanvasBlockView{block, size, frame.cornerRadius, raised, icon, configuration, blockOpacity(block.slotID)})
                         .id(ui::Identity(block.slotID.uppercaseText())));
  }
  std::vector<ui::View> stack{layer(false, true), ui::Group(std::move(blocks)), layer(true, false)};
  // One animation for the tile: raising another slot fades the selection outlines in and out.
  return layoutShadow(ui::ZStack(std::move(stack), ui::Alignment::topLeading())
                          .frame(size.width, size.height)
                          .animation(ui::Animation::easeOut(selectionFadeDuration), raisedSlotID),
                      configuration);
}

}  // namespace quillmere
