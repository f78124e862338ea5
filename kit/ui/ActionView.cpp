/*
 * Builds an action's card: it picks a kind of picture from the content, draws it, fixes the card's
 * size, and lays title and subtitle over the bottom edge. Medallion pictures, and cycles without
 * members, sit in a shared container that adds the backdrop, shadows and selection or hover scale;
 * layout and move pictures are drawn without it. The factories first make a descriptor and answer
 * none when the action has no descriptor. The tooltip, the text rows and the accessibility label
 * all read that same descriptor.
 */
#include "kit/ui/ActionView.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/ui/ActionMedallion.h"
#include "kit/ui/AddActionTile.h"
#include "kit/ui/CycleExtentsThumbnail.h"
#include "kit/ui/LayoutView.h"
#include "kit/ui/WorkspaceActionView.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Layout and move-position pictures draw their own selection ring; the container does not.
ui::View thumbnail(const Action& action, bool hovered, bool selected, const ActionViewConfiguration& c) {
  // LayoutView is told about hovering but not about selection, so the outline for a selected
  // action is stacked on top here.
  ui::View picture(LayoutView(action, hovered, c.layoutConfiguration));
  if (!selected) return picture;
  return ui::ZStack({picture, ui::View(StandaloneSelectionOutline{c.selectedBorder})});
}

ui::View medallionCard(const ActionViewDescriptor& descriptor, bool hovered, bool selected,
                       const ActionViewConfiguration& c, double reserved) {
  // The closure below owns copies of both values, so it does not depend on how long the caller's
  // references stay valid.
  const ActionViewConfiguration config = c;
  const ActionViewDescriptor d = descriptor;
  // The medallion is the container's content, so the size measured here is what remains after the
  // container's padding and the reserved strip. The metrics follow from that room, not from the
  // full card.
  ui::View medallion = ui::GeometryReader([config, d](const ui::GeometryProxy& proxy) {
    return ui::View(ActionMedallion{d, config.medallionMetrics(proxy.size())})
        .frame(proxy.size().width, proxy.size().height);
  });
  return ui::View(ActionCardContainer{hovered, selected, c, reserved, medallion});
}

}  // namespace

// Selection outranks hovering, and hovering counts only with emphasis enabled; a selected card
// under the pointer keeps the selected shadow.
const ActionShadowConfiguration& ActionCardContainer::shadow() const {
  if (isSelected) return configuration.selectedShadow;
  if (isHovered && configuration.isHoverEmphasisEnabled) return configuration.hoverShadow;
  return configuration.baseShadow;
}

double ActionCardContainer::scale(bool reduceMotion) const {
  // Comes before the selection test, so with reduced motion a selected card stays at scale 1 and
  // is marked by its shadow instead.
  if (reduceMotion) return 1;
  if (isSelected) return configuration.selectedScale;
  if (isHovered && configuration.isHoverEmphasisEnabled) return configuration.hoverScale;
  return 1;
}

ui::View ActionCardContainer::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  ui::View laid;
  if (configuration.style == ActionViewStyle::card) {
    ui::View backdrop(LayoutChromeBackdrop(configuration.layoutConfiguration, isHovered));
    // The first drawing in the card's group: a glass plate is kept faded and clipped, for the next card.
    if (configuration.layoutConfiguration.style == LayoutViewStyle::glass) backdrop = backdrop.compositingGroup().reusingDrawing();
    // Only the content is padded. The backdrop keeps the full area and so also lies behind the
    // title and subtitle.
    laid = ui::ZStack({backdrop,
                       content.padding(configuration.contentPadding)
                           .padding(ui::Edges::bottom, metadataReservedHeight)});
  } else {
    // Without the card style there is no backdrop and no content padding, but the strip for the
    // text is still kept free.
    laid = content.padding(ui::Edges::bottom, metadataReservedHeight);
  }
  const ActionShadowConfiguration& s = shadow();
  // The tight ambient layer goes on inside the wide key layer: the view layer bounds a shadow's layer by
  // its own reach, which would cut a wider inner shadow off.
  return laid.compositingGroup()
      .shadow(s.ambientColor, s.ambientRadius, s.ambientX, s.ambientY)
      .shadow(s.keyColor, s.keyRadius, s.keyX, s.keyY)
      .scaleEffect(scale(reduceMotion))
      .animation(DesignTokens::Animation::fade(), isHovered)
      .animation(DesignTokens::Animation::fade(), isSelected);
}

std::optional<ActionView> ActionView::make(const Action& action, ActionViewConfiguration configuration) {
  auto descriptor = ActionViewDescriptor::make(action);
  if (!descriptor) return std::nullopt;
  return ActionView(std::move(*descriptor), false, false, std::move(configuration));
}

std::optional<ActionView> ActionView::cursorOverlay(const Action& action, bool centered, platform::Size size) {
  auto descriptor = ActionViewDescriptor::make(action);
  if (!descriptor) return std::nullopt;
  // The configuration depends on the content, so it must be made before the descriptor is moved
  // into the view on the next line.
  auto configuration = ActionViewConfiguration::cursorOverlay(centered, descriptor->content, size.width, size.height);
  return ActionView(std::move(*descriptor), false, false, std::move(configuration));
}

bool ActionView::showsMetadata() const {
  // A missing or empty subtitle does not count. The row building in body repeats these conditions,
  // so the block it makes there has at least one row.
  return configuration.showsTitle ||
         (configuration.showsSubtitle && descriptor.subtitle && !descriptor.subtitle->empty());
}

std::optional<std::string> ActionView::tooltip() const {
  // The name tooltip takes precedence even when text is shown on the card.
  if (configuration.showsNameTooltip) return descriptor.accessibilityLabel;
  if (!showsMetadata()) return std::nullopt;
  // Uses the full title, which the card itself may show shortened. Title "Left" with subtitle
  // "Half" gives two lines; the line break is added only when a title precedes the subtitle, so a
  // subtitle alone starts on the first line.
  std::string text;
  if (configuration.showsTitle) text = descriptor.title;
  if (configuration.showsSubtitle && descriptor.subtitle && !descriptor.subtitle->empty())
    text += (text.empty() ? "" : "\n") + *descriptor.subtitle;
  return text;
}

ActionView::Picture ActionView::pictureFor(const ActionViewContent& content) {
  using K = ActionViewContent::Kind;
  switch (content.kind()) {
    case K::layout: return Picture::layout;
    case K::movePosition:
    case K::macOSCenter: return Picture::movePosition;
    case K::cycle: return Picture::cycle;
    case K::windowControl: return Picture::windowControl;
    case K::workspace: return Picture::workspace;
    case K::empty: return Picture::addTile;
    // Every kind not listed is drawn as a medallion, and ActionMedallion draws nothing for a
    // content it has no symbol for. A new kind that needs another picture must be added above.
    default: return Picture::symbol;
  }
}

ui::View ActionView::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // The bottom strip for the text. Medallion, workspace and add-tile pictures receive it directly;
  // layout, move and cycle pictures are given only the configuration.
  const double reserved = reservedHeight();
  const ActionViewContent& c = descriptor.content;
  ui::View content;
  switch (pictureFor(c)) {
    case Picture::layout:
      // The pointer is used unchecked: this relies on the content's kind and its stored value
      // agreeing.
      content = thumbnail(c.get<LayoutPreviewContent>()->action(), isHovered, isSelected, configuration);
      break;
    case Picture::movePosition: {
      // The system centring is drawn as the move to the centre.
      const MovePosition position = c.get<MovePosition>() ? *c.get<MovePosition>() : MovePosition(MovePosition::center);
      // Wrapping the position in a move action lets the layout thumbnail draw it, with the same
      // selection outline.
      content = thumbnail(Action(LayoutAction(MoveAction(position))), isHovered, isSelected, configuration);
      break;
    }
    case Picture::cycle: {
      const auto& cycle = *c.get<ActionViewContent::Cycle>();
      // With no members there are no extents to draw, so an empty container still shows the card's
      // chrome and selection. It reserves no strip, having no picture to keep clear of the text.
      if (cycle.members.empty()) {
        content = ui::View(ActionCardContainer{isHovered, isSelected, configuration, 0, ui::EmptyView()});
      } else {
        // The cycle thumbnail is scaled here because it does not pass through this file's
        // container. All three conditions must hold; the animation follows the hover change alone.
        const bool grows = isHovered && !reduceMotion && configuration.layoutConfiguration.allowHoverScale;
        content = ui::View(CycleExtentsThumbnail{cycle.members, isHovered, isSelected, configuration, std::nullopt})
                      .scaleEffect(grows ? DesignTokens::Hover::scale : 1.0)
                      .animation(DesignTokens::Animation::fade(), isHovered);
      }
      break;
    }
    // Both share one path, as ActionMedallion chooses between symbol and window control itself.
    case Picture::symbol:
    case Picture::windowControl:
      content = medallionCard(descriptor, isHovered, isSelected, configuration, reserved);
      break;
    case Picture::workspace:
      content = ui::View(
          WorkspaceActionView{*c.get<WorkspacePreviewContent>(), isHovered, isSelected, configuration, reserved});
      break;
    case Picture::addTile:
      // Hit testing is off, so the tile is a picture only and takes no clicks itself.
      content = ui::View(AddActionTile{false}).padding(ui::Edges::bottom, reserved).allowsHitTesting(false);
      break;
  }

  if (auto tip = tooltip()) content = content.help(*tip);
  // The size is fixed before the text is added, so cards with and without metadata have equal
  // dimensions.
  ui::View card = content.frame(configuration.cardSize.width, configuration.cardSize.height);

  if (showsMetadata()) {
    std::vector<ui::View> rows;
    if (configuration.showsTitle) {
      // A long title is handled in steps: the descriptor shortens it to the configured length, the
      // line may then shrink to the minimum scale, and what still does not fit is cut at the tail.
      rows.push_back(ui::HStack({ui::Text(descriptor.truncatedTitle(configuration.maximumTitleLength))
                                     .font(ui::Font::system(10, ui::FontWeight::semibold))
                                     .foregroundStyle(ui::Color::primary())
                                     .lineLimit(1)
                                     .minimumScaleFactor(configuration.titleMinimumScaleFactor)
                                     .truncationMode(ui::TruncationMode::tail)
                                     .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))},
                                configuration.metadataSpacing));
    }
    if (configuration.showsSubtitle && descriptor.subtitle && !descriptor.subtitle->empty()) {
      // Unlike the title, the subtitle has no minimum scale factor: it is cut at the tail when too
      // long.
      rows.push_back(ui::Text(*descriptor.subtitle)
                         .font(ui::Font::system(8.5, ui::FontWeight::regular))
                         .foregroundStyle(ui::Color::tertiary())
                         .lineLimit(1)
                         .truncationMode(ui::TruncationMode::tail)
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading())));
    }
    ui::View block = ui::VStack(std::move(rows), ui::HorizontalAlignment::leading(), 1)
                         .padding(ui::Edges::horizontal, configuration.metadataHorizontalPadding)
                         .padding(ui::Edges::bottom, configuration.metadataBottomPadding);
    // An overlay adds nothing to the card's height; the text covers whatever the picture draws at
    // the bottom, which is why a strip is reserved there.
    card = card.overlay(block, ui::Alignment::bottomLeading());
  }

  if (exposesAccessibility) {
    // Merges the card into one element with one label, so the picture and text rows are not read
    // out separately.
    card = card.accessibilityElement(ui::AccessibilityChildBehavior::ignore).accessibilityLabel(descriptor.accessibilityLabel);
  }
  return card;
}

}  // namespace quillmere
