#include "kit/workspaces-ui/WorkspaceCanvasFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui/AppMetadataCache.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/StillDrawing.h"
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

// A tile's face: its background and border with its shadow, the part of a tile no selection changes. A
// value of its own, so that an equal face finds its kept drawing.
struct CanvasTileFace {
  platform::Size size;
  double cornerRadius{0};
  LayoutViewConfiguration configuration;

  ui::View body(ui::BodyContext&) const {
    auto layer = [&](bool border, bool background) {
      return ui::View(CanvasLayoutRenderer(0, 0, 1, 1, false, configuration, false, border, std::nullopt, cornerRadius, background));
    };
    return layoutShadow(ui::ZStack({layer(false, true), layer(true, false)}, ui::Alignment::topLeading()).frame(size.width, size.height),
                        configuration);
  }
  friend bool operator==(const CanvasTileFace&, const CanvasTileFace&) = default;
};

struct CanvasBlockView;

// A block's drawing in a box of the tile around all it draws, the box's top-left at the origin: a layer of
// it, clipped to the box, holds the box alone, not the whole tile.
struct CanvasBlockLayer {
  std::shared_ptr<const CanvasBlockView> block;
  Rect box;

  ui::View body(ui::BodyContext&) const;
  friend bool operator==(const CanvasBlockLayer& a, const CanvasBlockLayer& b);
};

struct CanvasBlockView {
  Geometry::Block block;
  platform::Size frameSize;
  double frameCornerRadius{0};
  bool isRaised{false};
  std::optional<Geometry::IconPlacement> icon;
  LayoutViewConfiguration configuration;
  double opacity{1};
  // Over a kept face: the block without its selection and its icon is one layer of its own, kept while it
  // stays as it is; its icon, and then the selection outline (which lies on the block's opaque rim, clear
  // of the icon), are drawn over it.
  bool keptApart{false};
  bool drawsSelection{true};
  // In a tile drawn whole that fades: a view of the block's own box (see below).
  bool inOwnBox{false};

  ui::View body(ui::BodyContext& ctx) const {
    const Rect rect = block.windowRect(frameSize);
    const auto corners = WorkspaceCanvasFrame::outlineCorners(rect);
    const double scale = keptApart || inOwnBox ? ctx.environment(ui::env::displayScale) : 1;
    if (keptApart) {
      CanvasBlockView still = *this;
      still.keptApart = false;
      still.drawsSelection = false;
      // The icon moves to the free room its block keeps as others are raised above it or lowered, and
      // slides there through the fade: over the kept layer, not in it (nor in its value), it leaves that
      // layer as it is.
      still.icon.reset();
      const Rect box = ownBox(rect, scale);
      ui::View kept = ui::View(CanvasBlockLayer{std::make_shared<const CanvasBlockView>(still), box}).clipped();
      // In a tile drawn whole (drawn once at rest, then kept whole) the block keeps its layer only once it is
      // drawn again or amid a fade, unless an equal block kept one before.
      kept = inOwnBox ? kept.reusingDrawingFoundOrOnceDrawnAgain() : kept.compositingGroup().reusingDrawing();
      // Over it, the icon and then the outline keep the tile's coordinates (the outline is cut to the tile's
      // rounded shape), cut in turn to the box on whole points, which leaves every pixel they draw.
      ui::View over = ui::ZStack({icon ? iconView() : ui::EmptyView(), selectionOutline(rect, corners)}, ui::Alignment::topLeading())
                          .frame(frameSize.width, frameSize.height, ui::Alignment::topLeading())
                          .offset(-box.minX(), -box.minY())
                          .frame(box.width(), box.height(), ui::Alignment::topLeading())
                          .clipped();
      // The block is a view of its box's size, so that a layer of it (its selection fading) holds the box
      // alone, not the whole tile.
      return ui::ZStack({kept, over}, ui::Alignment::topLeading())
          .frame(box.width(), box.height(), ui::Alignment::topLeading())
          .offset(box.minX(), box.minY());
    }
    std::vector<ui::View> parts;
    if (block.isPlaced) {
      parts.push_back(renderer());
    } else {
      parts.push_back(WorkspaceCanvasOutline{rect, corners, frameCornerRadius, WorkspaceCanvasOutline::Style::placeholder});
    }
    if (drawsSelection) parts.push_back(selectionOutline(rect, corners));
    // The icon keeps its place among the parts when it comes and goes (a block raised above it takes its
    // room), so that the element after it stays the same.
    parts.push_back(icon ? iconView() : ui::EmptyView());
    // The element is moved with its rectangle, so that assistive technology outlines the block itself.
    parts.push_back(ui::ColorView(ui::Color::clear())
                        .frame(rect.width(), rect.height())
                        .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
                        .accessibilityLabel(WorkspaceCanvasFrame::accessibilityLabel(block.bundleID))
                        .accessibilityValue(WorkspaceCanvasFrame::accessibilityValue(block))
                        .accessibilityIdentifier("workspace.canvas.block." + block.slotID.uppercaseText())
                        .offset(rect.minX(), rect.minY()));
    ui::View view = ui::ZStack(std::move(parts), ui::Alignment::topLeading()).frame(frameSize.width, frameSize.height, ui::Alignment::topLeading());
    // Drawn into a tile drawn whole that fades, the block is a view of its own box, cut to it on whole
    // points (which leaves every pixel it draws), as a block kept apart is: a layer of it (its selection
    // fading) then holds the box alone, not the whole tile.
    if (inOwnBox) {
      const Rect box = ownBox(rect, scale);
      view = view.offset(-box.minX(), -box.minY()).frame(box.width(), box.height(), ui::Alignment::topLeading()).clipped().offset(box.minX(), box.minY());
    }
    // Full opacity needs no layer of its own.
    return opacity < 1 ? view.opacity(opacity) : view;
  }
  // The application's icon at its place in the tile.
  ui::View iconView() const {
    ui::View image = ui::View(WorkspaceCanvasIcon{block.bundleID}).frame(icon->side, icon->side);
    if (!block.isPlaced) image = image.opacity(0.5);
    if (block.isMoved) image = image.overlay(ui::View(WorkspaceMovedBadge{icon->side}), ui::Alignment::bottomTrailing());
    // The block's own element names the application. Moved last, the icon fades in and out (as room for
    // it comes and goes) in a layer of its own size.
    return image.accessibilityHidden(true).offset(icon->center.x - icon->side / 2, icon->center.y - icon->side / 2);
  }
  CanvasLayoutRenderer renderer() const {
    return CanvasLayoutRenderer(block.rect.x, block.rect.y, block.rect.width, block.rect.height, isRaised, configuration, true, false,
                                CanvasLayoutRenderer::BlockBand::workspaceCanvas(), frameCornerRadius, false);
  }
  // The block's own box (its rim, or the window of a block not placed, grown to whole points around it):
  // the block and its selection draw nothing outside it.
  Rect ownBox(const Rect& rect, double scale) const {
    Rect box = rect;
    if (block.isPlaced)
      if (const auto rim = renderer().drawing(frameSize, scale).rim) box = rim->rect;
    const double left = std::floor(box.minX()) - 1, top = std::floor(box.minY()) - 1;
    return Rect{left, top, std::ceil(box.maxX()) + 1 - left, std::ceil(box.maxY()) + 1 - top};
  }
  // The outline round the raised block, faded in and out with it.
  ui::View selectionOutline(const Rect& rect, const CanvasLayoutRenderer::Corners& corners) const {
    return ui::ViewIf(isRaised, ui::View(WorkspaceCanvasOutline{rect, corners, frameCornerRadius, WorkspaceCanvasOutline::Style::selected})
                                    .transition(ui::Transition::opacity()));
  }
  friend bool operator==(const CanvasBlockView&, const CanvasBlockView&) = default;
};

ui::View CanvasBlockLayer::body(ui::BodyContext&) const {
  return ui::View(*block).offset(-box.minX(), -box.minY()).frame(box.width(), box.height(), ui::Alignment::topLeading());
}

bool operator==(const CanvasBlockLayer& a, const CanvasBlockLayer& b) { return a.box == b.box && *a.block == *b.block; }

// The tile's border, as its outer layer draws it.
CanvasLayoutRenderer::Drawing faceDrawing(const Geometry::Frame& frame, const LayoutViewConfiguration& configuration, double scale) {
  return CanvasLayoutRenderer(0, 0, 1, 1, false, configuration, false, true, std::nullopt, frame.cornerRadius, false).drawing(frame.size, scale);
}

double borderWidth(const Geometry::Frame& frame, const LayoutViewConfiguration& configuration, double scale) {
  const auto d = faceDrawing(frame, configuration, scale);
  return d.outerBorder ? d.outerBorder->lineWidth : 0;
}

// For each block, whether it reaches into the squares of the tile's rounded corners, where the face's
// edge is not opaque.
std::vector<bool> blocksInCorners(const Geometry::Frame& frame, const LayoutViewConfiguration& configuration, double scale) {
  const platform::Size size = frame.size;
  const double c = faceDrawing(frame, configuration, scale).cardRadius;
  const Rect corners[] = {{0, 0, c, c}, {size.width - c, 0, c, c}, {0, size.height - c, c, c}, {size.width - c, size.height - c, c, c}};
  std::vector<bool> inCorners;
  inCorners.reserve(frame.blocks.size());
  for (const auto& block : frame.blocks) {
    Rect drawn = block.windowRect(size);
    if (block.isPlaced) {
      const auto d = CanvasLayoutRenderer(block.rect.x, block.rect.y, block.rect.width, block.rect.height, false, configuration, true, false,
                                          CanvasLayoutRenderer::BlockBand::workspaceCanvas(), frame.cornerRadius, false)
                         .drawing(size, scale);
      drawn = d.zone ? d.zone->rect : drawn;
      if (d.rim) drawn = drawn.unionWith(d.rim->rect);
    }
    inCorners.push_back(std::any_of(std::begin(corners), std::end(corners), [&](const Rect& corner) { return drawn.intersects(corner); }));
  }
  return inCorners;
}

// The tile inside its border: drawn over the border, a block would hide it.
ui::Shape insideBorder(double width) {
  return ui::Shape::custom([width](const Rect& r) { return ui::Path(r.insetBy(width, width)); }, "inside-border:" + std::to_string(width));
}

}  // namespace

namespace {

// The blocks of a tile, each kept apart over its face (`keptApart`), or drawn into the tile's layer; in a
// tile that fades (told which blocks reach into its rounded corners) each in its own box.
std::vector<ui::View> blockViews(const WorkspaceCanvasFrame& tile, bool keptApart, const std::vector<bool>* inCorners = nullptr) {
  const auto icons = Geometry::iconPlacements(tile.frame);
  std::vector<ui::View> views;
  for (std::size_t i = 0; i < tile.frame.blocks.size(); ++i) {
    const auto& block = tile.frame.blocks[i];
    std::optional<Geometry::IconPlacement> icon;
    if (auto it = icons.find(block.slotID); it != icons.end()) icon = it->second;
    const bool raised = tile.raisedSlotID && *tile.raisedSlotID == block.slotID;
    const double opacity = tile.blockOpacity(block.slotID);
    // A block in a rounded corner is cut by the tile's shape, which its own layer would draw afresh at
    // every frame of a fade (the other blocks keep theirs): it is kept apart too, where it is composed at
    // full opacity.
    const bool apart = keptApart || (inCorners && opacity >= 1 && (*inCorners)[i]);
    views.push_back(ui::View(CanvasBlockView{block, tile.frame.size, tile.frame.cornerRadius, raised, icon, tile.configuration, opacity,
                                             apart, true, inCorners != nullptr})
                        .id(ui::Identity(block.slotID.uppercaseText())));
  }
  return views;
}

// The tile drawn whole: its background, its blocks and its border in one stack. The background and the
// border are the same at every frame of a fade: their layers are kept once they are drawn again (a tile
// at rest, kept whole, draws them once). A tile at rest does not fade: its blocks need no boxes of their own.
ui::View wholeTile(const WorkspaceCanvasFrame& tile, const std::vector<bool>* inCorners) {
  auto layer = [&](bool border, bool background) {
    return ui::View(CanvasLayoutRenderer(0, 0, 1, 1, false, tile.configuration, false, border, std::nullopt, tile.frame.cornerRadius, background));
  };
  std::vector<ui::View> stack{layer(false, true).reusingFirstLayerOnceDrawnAgain(), ui::Group(blockViews(tile, false, inCorners)),
                              layer(true, false).reusingDrawingOnceDrawnAgain()};
  // Held at the tile's top-left: a block's box reaching a point past the tile's edge makes the stack
  // larger than the tile, which it would otherwise centre.
  return ui::ZStack(std::move(stack), ui::Alignment::topLeading())
      .frame(tile.frame.size.width, tile.frame.size.height, ui::Alignment::topLeading());
}

// A tile at rest drawn whole in its shadow's layer: a value of its own, so that an equal tile finds its
// kept drawing.
struct CanvasTileAtRest {
  WorkspaceCanvasFrame tile;

  ui::View body(ui::BodyContext&) const { return layoutShadow(wholeTile(tile, nullptr), tile.configuration); }
  friend bool operator==(const CanvasTileAtRest&, const CanvasTileAtRest&) = default;
};

}  // namespace

ui::View WorkspaceCanvasFrame::body(ui::BodyContext& ctx) const {
  const platform::Size size = frame.size;
  if (frame.isEmptyDesktop) {
    const double r = frame.cornerRadius;
    return ui::View(WorkspaceCanvasOutline{Rect{0, 0, size.width, size.height}, {r, r, r, r}, r, WorkspaceCanvasOutline::Style::placeholder})
        .frame(size.width, size.height);
  }
  const double scale = ctx.environment(ui::env::displayScale);
  const std::vector<bool> inCorners = blocksInCorners(frame, configuration, scale);
  if (!dimsOthers && std::find(inCorners.begin(), inCorners.end(), true) == inCorners.end()) {
    // The tile's face (its background and border, with its shadow) does not change while the selection
    // fades: it is kept and composed again, and the blocks, each kept too, are composed over it (only
    // the ones fading are composed with the fade's alpha). Over the face's opaque inside they give the
    // pixels they would give drawn into the tile's layer; cut at the border, which the blocks would have
    // lain under, they leave it as it was. A block reaching into a rounded corner would add to the face's
    // edge, and so to its shadow: such a tile is drawn whole.
    const double border = borderWidth(frame, configuration, scale);
    ui::View face = ui::View(CanvasTileFace{size, frame.cornerRadius, configuration}).reusingDrawing();
    ui::View inside = ui::ZStack({ui::Group(blockViews(*this, true))}, ui::Alignment::topLeading())
                          .frame(size.width, size.height, ui::Alignment::topLeading())
                          .animation(ui::Animation::easeOut(selectionFadeDuration), raisedSlotID)
                          .clipShape(insideBorder(border));
    // Until its first fade the tile is drawn whole, the same pixels in one kept layer: its pieces are
    // drawn (and kept) once a fade runs on it.
    return ui::drawnStillUntilAnimated(ui::ZStack({face, inside}, ui::Alignment::topLeading()).frame(size.width, size.height),
                                 CanvasTileAtRest{*this});
  }
  // One animation for the tile: raising another slot fades the selection outlines in and out.
  return layoutShadow(wholeTile(*this, &inCorners).animation(ui::Animation::easeOut(selectionFadeDuration), raisedSlotID), configuration);
}

}  // namespace quillmere
