/*
 * Builds the palette as nested view values: the container stacks a material plate and a grid, and
 * the grid wraps a card around each action it shows. Colours and pixel scale come in through the
 * BodyContext, actions and hover through the shared PaletteGridState. Events travel the other way:
 * a card's closures reach the state through a weak pointer and change its hovered action or call
 * its onSelect. The container puts its own handlers into that state when it appears, so a click
 * finds them there although the cards were built earlier.
 */
#include "kit/palette/PaletteViews.h"

#include "platform/ui/Node.h"

#include <algorithm>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/SmoothRoundedRectangle.h"
#include "core/appearance/ViewModifiers.h"
#include "kit/palette/FlowLayout.h"
#include "kit/palette/PaletteViewNames.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/AddActionTileButton.h"
#include "kit/ui/GlassEffectBackground.h"
#include "kit/ui/VisualEffectBackground.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"
#include "kit/overlays/OverlayServices.h"

namespace quillmere {


namespace {

// The inner max keeps the divisor at 1 or more, so a scale of 0 gives 1.0 instead of a division by
// zero. A scale of 2 gives 0.5.
double pixelLength(BodyContext& ctx) { return 1.0 / std::max(1.0, ctx.environment(ui::env::displayScale)); }

// Settles two things: which material the plate uses, and whether the container may clip its grid.
bool hasGlass(BodyContext& ctx) { return ctx.environment(ui::env::systemVersion).atLeast(26); }

}  // namespace

// ---- Plate -------------------------------------------------------------------------------------------------

View PaletteContainerBackgroundView::body(BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  const double length = pixelLength(ctx);
  const PixelGrid grid = PaletteGridMetrics::gridForPixelLength(length);
  // The radius is rounded to whole pixels before the shape is built, so that the clip and the
  // outline below share one pixel-aligned edge.
  const double r = grid.roundedLength(cornerRadius);
  const Shape shape = DesignTokens::SmoothRoundedRectangle::snapped(r, length).shape();
  View material = hasGlass(ctx) ? View(GlassEffectBackground{cornerRadius, appearance.glassTintNSColor()})
                                : View(VisualEffectBackground{Material::menu, VisualEffectBlendingMode::behindWindow});
  const PaletteAppearance& p = appearance.palette;
  // The width is scaled by the appearance first and fitted to the pixel grid last; the other order
  // could leave a line between pixels.
  const double line = grid.lineWidth(appearance.scaled(p.containerBorder.width));
  const AppearanceShadow& s = p.containerShadow;
  // The material is clipped before the outline and the shadow are added, because a clip applied
  // last would cut away the shadow outside the shape. Without a shadow the modifier stays in place
  // with a clear colour, so the view tree has the same structure either way.
  return material.clipShape(shape)
      .overlay(Stroke(shape, p.containerBorder.color.color(), StrokeStyle(line)))
      .shadow(hasShadow ? s.color.color() : Color::clear(), appearance.scaled(s.radius), appearance.scaled(s.offsetX),
              appearance.scaled(s.offsetY));
}

// ---- Card ----------------------------------------------------------------------------------------------------

ActionViewConfiguration PaletteItemCardView::cardConfiguration(LayoutViewStyle style, bool allowHoverScale,
                                                               std::optional<double> glassOpacity,
                                                               std::optional<Color> glassTint) {
  // Starts from the standard configuration and overrides what a palette card needs, so a field not
  // set here keeps its standard value.
  ActionViewConfiguration c = ActionViewConfiguration::standard();
  c.cardSize = {88, 55};
  c.showsNameTooltip = c.showsTitle = c.showsSubtitle = false;
  c.isHoverEmphasisEnabled = true;
  c.style = ActionViewStyle::card;
  c.contentPadding = 0;
  c.maximumTitleLength = 18;
  c.titleMinimumScaleFactor = 0.78;
  c.metadataReservedHeight = 18;
  c.metadataHorizontalPadding = 8;
  c.metadataBottomPadding = 7;
  c.metadataSpacing = 6;
  // Base, hover and selected states get the same background, border and shadow, so these do not
  // change under the pointer. Hover shows through the scale below and the glow that content()
  // adds.
  c.baseBackgroundStyle = c.hoverBackgroundStyle = c.selectedBackgroundStyle =
      ActionBackgroundStyle::platformControlBackground();
  c.baseBorder = c.hoverBorder = c.selectedBorder = ActionBorderConfiguration{DesignTokens::Color::separator(), 1};
  c.baseShadow = c.hoverShadow = c.selectedShadow = ActionShadowConfiguration::card();
  // A scale of 1 means no growth. The same flag also goes into the layout configuration below, so
  // the two must be changed together.
  c.hoverScale = allowHoverScale ? DesignTokens::Hover::scale : 1;
  c.selectedScale = 1;
  LayoutViewConfiguration& l = c.layoutConfiguration;
  l.showName = false;
  l.allowHoverScale = allowHoverScale;
  l.accentColor.reset();
  l.backgroundColor.reset();
  l.style = style;
  l.fillStyle = LayoutFillStyle::gradient;
  l.shadow.reset();
  l.border = LayoutBorderConfiguration{DesignTokens::Color::separator(), DesignTokens::Color::separator(),
                                       DesignTokens::Border::hairlineWidth, DesignTokens::Border::hairlineWidth};
  l.showBorder = l.showShadow = true;
  l.solidFillOpacity.reset();
  l.solidFillHoverOpacity.reset();
  l.glassOpacity = glassOpacity;
  l.glassTint = glassTint;
  return c;
}

View PaletteItemCardView::content(const Action& layout, bool isHovered, const ActionViewConfiguration& configuration,
                                  const std::optional<Color>& accent, bool keptOnceDrawnAgain) {
  // An action without a descriptor yields an empty view, but body() still gives it a full frame
  // and handlers, so its slot in the grid stays in place and still reacts to the pointer.
  auto descriptor = ActionViewDescriptor::make(layout);
  if (!descriptor) return EmptyView();
  // A card draws the same for the same action, state and environment: the next draw composes it again.
  View picture(ActionView(*descriptor, isHovered, false, configuration, true));
  View card = (keptOnceDrawnAgain ? picture.reusingFirstLayerOnceDrawnAgain() : picture.reusingDrawing())
                  .aspectRatio(DesignTokens::Layout::previewAspectRatio, ContentMode::fit);
  // The glow is added outside the kept drawing, so it is not part of what is reused.
  return hoverShadow(card, isHovered, accent);
}

View PaletteItemCardView::body(BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  View card = content(layout, isHovered, cardConfiguration(style, allowHoverScale, glassOpacity, glassTint),
                      appearance.accentColor.color(), keptOnceDrawnAgain);
  // The closures take copies of the handlers instead of capturing this, because the view is a
  // plain value that may be gone when an event arrives.
  auto hover = onHover;
  auto select = onSelect;
  // The unlimited frame lets the card fill its grid cell, and the rectangular content shape makes
  // the whole cell react, including the parts where the picture draws nothing.
  View shown = ZStack({card})
                   .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity))
                   .contentShape(Shape::rectangle())
                   .onHover([hover](bool inside) {
                     if (hover) hover(inside);
                   });
  // A card nothing chooses from (a picture of the palette) offers no press.
  if (!select) return shown;
  return shown.onTapGesture([select] { select(); })
      // Assistive technology presses the card as a click does.
      .accessibilityAddTraits(ui::kTraitButton)
      .accessibilityAction([select] { select(); });
}

// ---- Grid ---------------------------------------------------------------------------------------------------

View PaletteGridRenderView::body(BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  std::vector<Action> visible = state->layouts();
  // Cards beyond the limit are dropped from the end before the geometry is computed, so 15 actions
  // give 12 cards and a size for 12.
  if (visible.size() > maximumCards) visible.erase(visible.begin() + maximumCards, visible.end());
  const PaletteGeometry geometry(static_cast<int>(visible.size()), metrics);
  const std::optional<Action> hovered = state->hoveredAction();
  const double hoverDuration = Appearance::current().palette.hoverDuration;
  std::vector<View> cards;
  cards.reserve(visible.size());
  // The closures hold the state weakly, so a view that outlives the state does not keep it alive;
  // its events then do nothing.
  std::weak_ptr<PaletteGridState> weak = state;
  for (const Action& action : visible) {
    const ActionID id = action.actionID();
    PaletteItemCardView card{action,
                             hovered && hovered->actionID() == id,
                             isEditing,
                             itemStyle,
                             allowHoverScale,
                             glassOpacity,
                             std::nullopt,
                             [weak, action, id, hoverDuration](bool inside) {
                               auto s = weak.lock();
                               if (!s) return;
                               withAnimation(Animation::easeOut(hoverDuration), [&] {
                                 // Leaving clears the hover only while this card still owns it. If
                                 // the pointer moves from card A to card B and B reports its entry
                                 // first, A's late exit finds B's ID and leaves it alone.
                                 if (inside) {
                                   s->setHoveredAction(action);
                                 } else if (s->hoveredAction() && s->hoveredAction()->actionID() == id) {
                                   s->setHoveredAction(std::nullopt);
                                 }
                               });
                             },
                             std::function<void()>(),
                             keptOnceDrawnAgain};
    // A card left without onSelect offers no press at all. Otherwise the state's handler is looked
    // up at the click, not now, so one installed or replaced after this body ran is still used.
    if (selectable)
      card.onSelect = [weak, action] {
        auto s = weak.lock();
        if (s && s->onSelect) s->onSelect(action);
      };
    // Identity follows the action's ID and not its position, so a card stays the same view when
    // the actions are reordered.
    cards.push_back(View(std::move(card)).frame(metrics.itemWidth, metrics.itemHeight).id(makeIdentity(id.rawValue())));
  }
  (void)appearance;
  return CustomLayout(std::make_shared<const FlowLayout>(metrics.spacing), std::move(cards))
      .padding(EdgeInsets{metrics.padding, geometry.horizontalPadding, metrics.padding, geometry.horizontalPadding})
      .frame(geometry.totalWidth, geometry.visibleHeight);
}

// ---- Container ---------------------------------------------------------------------------------------------

View PaletteContainerView::body(BodyContext& ctx) const {
  const PaletteGeometry geometry(static_cast<int>(state->layouts().size()), metrics);
  // The container's own handler counts as well as the state's, because it reaches the state only
  // in onAppear, after this first body has run.
  View grid = View(PaletteGridRenderView{state, metrics, isEditing, itemStyle, allowHoverScale, glassOpacity,
                                         state->onSelect || onLayoutSelect, fadesIn});
  // The grid is clipped to the plate's rounded corners in just one case: glass, not editing,
  // standard style. In other cases the cards may draw past the plate, for instance when they grow
  // on hover.
  if (hasGlass(ctx) && !isEditing && itemStyle == LayoutViewStyle::standard) {
    grid = grid.clipShape(DesignTokens::SmoothRoundedRectangle::snapped(geometry.cornerRadius, pixelLength(ctx)).shape());
  }
  std::weak_ptr<PaletteGridState> weak = state;
  auto select = onLayoutSelect;
  auto hover = onLayoutHover;
  View plate = View(PaletteContainerBackgroundView{geometry.cornerRadius, isEditing, hasShadow});
  // The plate comes first in the stack and therefore lies behind the cards.
  return ZStack({plate, grid})
      .frame(geometry.totalWidth, geometry.visibleHeight)
      .onAppear([weak, select, hover] {
        auto s = weak.lock();
        if (!s) return;
        // An empty handler does not overwrite one the state already has, so a container created
        // without handlers leaves the existing ones working.
        if (select) s->onSelect = select;
        if (hover) s->onHover = hover;
      });
}

// ---- Add tile ------------------------------------------------------------------------------------------------

View AddLayoutButtonView::body(BodyContext&) const {
  return View(AddActionTileButton{action, std::nullopt, std::nullopt,
                                  localizedString("settings.palette.addLayout", "Add Layout")});
}

}  // namespace quillmere
