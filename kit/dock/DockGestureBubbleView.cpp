/*
 * Draws the bubble from the model and guards the model's cross-fades against steps that arrive
 * late. A transition moves the current action to the outgoing slot and hands back a revision; the
 * reveal and the clean-up pass it in again and take effect only if it is still the latest. The
 * bubble's body stacks chrome, outgoing content and incoming content, and one value, the incoming
 * opacity, drives the blend. Content style and card descriptor come from shared lookups, so
 * measuring and drawing reach the same choice.
 */
#include "kit/dock/DockGestureBubbleView.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/ui/ActionMedallion.h"
#include "kit/ui/ActionView.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

constexpr double kMedallionDiameter = 20;
constexpr double kMiniatureWidth = 46;
constexpr double kMiniatureHeight = 27.5;
constexpr double kStandardCardPadding = 6;
// Must equal the controller's margin of the same name, by which the panel frame is enlarged;
// otherwise the bubble would not fill the space meant for it.
constexpr double kPanelMargin = 24;

// Works on a copy, so the configuration passed in stays as it was.
ActionViewConfiguration withoutNameTooltip(ActionViewConfiguration configuration) {
  configuration.showsNameTooltip = false;
  return configuration;
}

}  // namespace

ui::UnitPoint unitPoint(DockBubbleAnchor anchor) {
  switch (anchor) {
    case DockBubbleAnchor::leading: return ui::UnitPoint::leading();
    case DockBubbleAnchor::trailing: return ui::UnitPoint::trailing();
    case DockBubbleAnchor::center: return ui::UnitPoint::center();
    case DockBubbleAnchor::bottom:
    default: return ui::UnitPoint::bottom();
  }
}

std::optional<ActionViewDescriptor> actionViewDescriptor(const ActionID& actionID) {
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) return std::nullopt;
  auto entry = registry->registeredAction(actionID);
  if (!entry) return std::nullopt;
  return ActionViewDescriptor::make(entry->action);
}

// Off a card the action does not matter, and no registry lookup is made. On a card, a missing or
// unregistered action ends as a miniature, so the size is defined even when nothing can be drawn.
DockGestureBubbleContentStyle contentStyle(const std::optional<ActionID>& actionID, bool centresOnCard) {
  if (!centresOnCard) return DockGestureBubbleContentStyle::standard;
  if (actionID) {
    if (auto descriptor = actionViewDescriptor(*actionID); descriptor && descriptor->content.drawsMedallion())
      return DockGestureBubbleContentStyle::medallion;
  }
  return DockGestureBubbleContentStyle::miniature;
}

// ---- Model ----------------------------------------------------------------------------------------------

void DockGestureBubbleModel::reset(const ActionID& action) {
  actionID.set(action);
  outgoingActionID.set(std::nullopt);
  incomingOpacity.set(1);
  // Raising the revision also voids a transition under way: if that one held 4, the model now has
  // 5, and its reveal and clean-up are ignored.
  contentRevision.set(contentRevision.peek() + 1);
}

std::int64_t DockGestureBubbleModel::beginTransition(const ActionID& action) {
  // The old action must be copied before actionID is overwritten. If B is still replacing A when C
  // arrives, B becomes the outgoing action and A is dropped at once.
  outgoingActionID.set(actionID.peek());
  actionID.set(action);
  incomingOpacity.set(0);
  contentRevision.set(contentRevision.peek() + 1);
  return contentRevision.peek();
}

void DockGestureBubbleModel::revealIncoming(std::int64_t revision) {
  if (revision == contentRevision.peek()) incomingOpacity.set(1);
}

void DockGestureBubbleModel::clearOutgoing(std::int64_t revision) {
  // Without the revision check, the end of an older fade would remove the outgoing content of a
  // newer one halfway through.
  if (revision == contentRevision.peek() && outgoingActionID.peek()) outgoingActionID.set(std::nullopt);
}

// ---- Views ----------------------------------------------------------------------------------------------

ui::View DockGestureBubbleContentView::body(ui::BodyContext& /*ctx*/) const {
  // No action, no registry or an unregistered action gives an empty view.
  if (!actionID) return ui::View();
  auto descriptor = actionViewDescriptor(*actionID);
  if (!descriptor) return ui::View();
  if (centresOnCard && descriptor->content.drawsMedallion()) {
    ActionMedallion medallion{*descriptor, ActionViewConfiguration::MedallionMetrics{kMedallionDiameter, 10.0 / 11.0}};
    // The medallion is one accessibility element with the descriptor's label, its children being
    // ignored; the card forms below combine their children instead.
    return ui::View(medallion)
        .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
        .accessibilityLabel(descriptor->accessibilityLabel);
  }
  if (centresOnCard) {
    auto configuration = withoutNameTooltip(
        ActionViewConfiguration::cursorOverlay(false, descriptor->content, kMiniatureWidth, kMiniatureHeight));
    return ui::View(ActionView(*descriptor, false, false, configuration, true))
        .frame(kMiniatureWidth, kMiniatureHeight, ui::Alignment{})
        .accessibilityElement(ui::AccessibilityChildBehavior::combine);
  }
  auto configuration = withoutNameTooltip(ActionViewConfiguration::standard());
  // The shadow is set in two places of the configuration, and both are switched off. The on-card
  // branches above return before this flag is read.
  if (!showsCardShadow) {
    configuration.baseShadow = ActionShadowConfiguration::none();
    configuration.layoutConfiguration.showShadow = false;
  }
  // The fixed size holds the card at its ideal size whatever space is offered, so it is not
  // squeezed when the panel is already sized for another action.
  return ui::View(ActionView(*descriptor, false, false, configuration, true))
      .padding(kStandardCardPadding)
      .fixedSize(true, true)
      .accessibilityElement(ui::AccessibilityChildBehavior::combine);
}

double DockGestureBubbleView::cornerRadius() {
  const double w = 88, h = 55;  // ActionViewConfiguration::standard().cardSize
  const double tw = DesignTokens::Size::paletteCardWidth, th = DesignTokens::Size::paletteCardHeight;
  // Scales the palette card to fit within 88 x 55. A token size of zero gives a scale of 0, which
  // leaves just the 6 points of padding as the radius.
  const double s = (tw > 0 && th > 0) ? std::min(w / tw, h / th) : 0;
  const double m = std::min(1.0, std::min(tw, th) / 200);
  // The root rises from 0 at m = 0 to 1 at m = 1, so the radius grows with the card's shorter side
  // until that reaches 200 points; m = 0.5 gives about 0.87 of the large corner. It is never below
  // 4 before scaling.
  const double r = std::max(4.0, DesignTokens::Corner::large * std::sqrt(2 * m - m * m));
  // The card's radius is capped at half its shorter side, 27.5. Adding the padding keeps the
  // chrome's corner concentric with the card's.
  return std::min(s * r, std::min(w, h) / 2) + kStandardCardPadding;
}

// Without an outgoing style t is ignored. From standard to compact at t = 0.25 the result is 0.75;
// between two standard styles the parts add up to 1, so the chrome holds steady.
double DockGestureBubbleView::chromeOpacity(std::optional<DockGestureBubbleContentStyle> incoming,
                                            std::optional<DockGestureBubbleContentStyle> outgoing, double t) {
  const bool in = incoming == DockGestureBubbleContentStyle::standard;
  if (!outgoing) return in ? 1 : 0;
  const bool out = outgoing == DockGestureBubbleContentStyle::standard;
  return (out ? 1 - t : 0) + (in ? t : 0);
}

ui::View DockGestureBubbleView::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
  const ui::Shape shape = ui::Shape::roundedRectangle(cornerRadius(), ui::RoundedCornerStyle::continuous);
  const auto actionID = model->actionID.get();
  const auto outgoingID = model->outgoingActionID.get();
  const double t = model->incomingOpacity.get();
  model->contentRevision.get();
  const bool onCard = model->centresOnCard.get();
  const auto incoming = contentStyle(actionID, onCard);
  std::optional<DockGestureBubbleContentStyle> outgoing;
  // Both styles are judged with the same onCard value, so the body blends standard with standard
  // or compact with compact, never one with the other.
  if (outgoingID) outgoing = contentStyle(outgoingID, onCard);
  const bool standardIn = incoming == DockGestureBubbleContentStyle::standard;
  const bool standardOut = outgoing == DockGestureBubbleContentStyle::standard;
  const ui::FlexibleFrame fill = ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity);

  const auto& bubble = appearance.dockBubble;
  std::vector<ui::View> layers;
  layers.push_back(ui::Fill(shape, ui::ShapeStyle(appearance.glassTintColor()))
                       .background(ui::ShapeStyle(ui::Material::regular), shape)
                       .overlay(ui::StrokeBorder(shape, bubble.border.color.shapeStyle(),
                                                 ui::StrokeStyle(appearance.scaled(bubble.border.width))))
                       .shadow(bubble.shadow.color.color(), appearance.scaled(bubble.shadow.radius),
                               appearance.scaled(bubble.shadow.offsetX), appearance.scaled(bubble.shadow.offsetY))
                       .opacity(chromeOpacity(incoming, outgoing, t)));
  // Standard content is aligned to the leading edge and clipped to the chrome, since an outgoing
  // card may be wider than the frame, which already fits the incoming action.
  auto content = [&](const std::optional<ActionID>& id, bool standard, bool shadow) {
    if (standard)
      return ui::View(DockGestureBubbleContentView{id, false, shadow})
          .frame(fill.alignment(ui::Alignment::leading()))
          .clipShape(shape);
    return ui::View(DockGestureBubbleContentView{id, true, true}).frame(fill.alignment(ui::Alignment{}));
  };
  // Between two standard cards the outgoing one stays opaque beneath the incoming one. If both
  // faded, they would cover only 0.75 at t = 0.5 and the card would dim midway. Compact content
  // has differing shapes, so there the outgoing one fades.
  if (outgoingID)
    layers.push_back(content(outgoingID, standardOut, true)
                         .compositingGroup()
                         .opacity(standardIn && standardOut ? 1 : 1 - t));
  // The incoming card leaves out its shadow while a standard outgoing card still draws one, so the
  // shadow is not doubled. Compositing as a group fades the content as a whole, without
  // overlapping parts showing through each other.
  layers.push_back(content(actionID, standardIn, !standardOut).compositingGroup().opacity(t));
  // Scaling comes before the padding, so the anchor lies on the bubble's own edge and not on the
  // panel's. The padding leaves the shadow room inside the panel.
  return ui::ZStack(std::move(layers))
      .scaleEffect(model->scale.get(), unitPoint(model->anchor.get()))
      .opacity(model->opacity.get())
      .padding(kPanelMargin)
      .allowsHitTesting(false);
}

}  // namespace quillmere
