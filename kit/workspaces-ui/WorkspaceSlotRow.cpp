/*
 * Builds the card in two layers: the row's body lines up the icon, text, marks and buttons in one
 * stack, and WorkspaceSlotCardStyle wraps that stack with the surface, the washes, the open mark
 * and the click handling. The open state has three values throughout, and none must not be drawn
 * as closed. The status and moved marks each own a popover model, which their button and the hover
 * popover share. Actions are copied into the view closures, and the optional ones are tested
 * before they are called.
 */
#include "kit/workspaces-ui/WorkspaceSlotRow.h"

#include <limits>
#include <memory>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/AccentSurface.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HoverFullText.h"
#include "kit/ui/HoverPopover.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/PopoverPresentation.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "kit/execution/Action.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// As a maximum width this lets the card grow to whatever width the list offers.
const double kInfinity = std::numeric_limits<double>::infinity();
constexpr const char* kMovedSymbol = "arrow.up.and.down.and.arrow.left.and.right";

std::string openText() { return standardLocalize("settings.workspaces.slot.open", "Open"); }
std::string notOpenText() { return standardLocalize("settings.workspaces.slot.notOpen", "Not open"); }
std::string notOpenHelp() { return standardLocalize("settings.workspaces.slot.notOpen.help", "This window isn't open"); }
std::string movedHelp() {
  // Settings · Workspaces · tooltip and popover of a window item whose window is away from its saved position
  return standardLocalize("settings.workspaces.slot.moved.help", "Not at its saved position");
}

// A 20-point square whose whole rectangle takes clicks.
ui::View iconFrameSquare(ui::View content) {
  return content.frame(DesignTokens::Control::iconFrame, DesignTokens::Control::iconFrame).contentShape(ui::Shape::rectangle());
}

// The card around the row's stack: padding, fixed height, surface, highlight or hover wash, open mark.
struct WorkspaceSlotCardStyle {
  ui::View content;
  bool isHighlighted{false};
  std::optional<bool> isOpen;
  std::function<void()> onDetails;

  ui::View body(ui::BodyContext& ctx) const {
    // Hover is the card's own state, set by onHover at the end of body and read here to choose the
    // wash.
    auto isHovered = ctx.state(false);
    const ui::Shape shape = ui::Shape::roundedRectangle(WorkspaceSlotRow::cornerRadius, ui::RoundedCornerStyle::continuous);
    // The layers go into a ZStack in this order, so the wash pushed second lies over the surface
    // pushed first.
    std::vector<ui::View> background;
    // Just a window known to be open gets the accent surface; closed and undetermined windows
    // share the plain one.
    if (isOpen == true) {
      background.push_back(ui::View(AccentSurface{shape, AccentSurfaceTone::accent}).clipShape(shape));
    } else {
      background.push_back(ui::Fill(shape, ui::ShapeStyle(DesignTokens::Color::surfaceSecondary())));
    }
    // The highlight comes before hover, so a highlighted card looks the same when the pointer
    // moves over it.
    if (isHighlighted) {
      background.push_back(ui::Fill(shape, ui::ShapeStyle(DesignTokens::Color::accentTint())));
    } else if (isHovered.get()) {
      background.push_back(ui::Fill(shape, ui::ShapeStyle(DesignTokens::Color::cardStroke())));
    }
    // An undetermined open state keeps this empty view, so the overlay below needs no case of its
    // own.
    ui::View mark = ui::EmptyView();
    if (isOpen) {
      const ui::Shape circle = ui::Shape::circle();
      // A filled green dot means open, a hollow ring means closed. The mark lies 9 points in and
      // is 6 wide, so it ends at 15 and leaves 9 points before the content, which starts at 24. It
      // lets clicks through to the card, and it is hidden from accessibility because the text
      // column's label already speaks the open state.
      mark = (*isOpen ? ui::Fill(circle, ui::ShapeStyle(ui::Color::system(ui::SystemColor::green)))
                      : ui::StrokeBorder(circle, ui::ShapeStyle(ui::Color::tertiary()), ui::StrokeStyle(1.5)))
                 .frame(6, 6)
                 .padding(ui::Edges::leading, 9)
                 .allowsHitTesting(false)
                 .accessibilityHidden(true);
    }
    // The closures below take copies, so they do not depend on this struct still existing when
    // they run.
    const auto hovered = isHovered;
    const auto details = onDetails;
    // A fixed height gives the content one height to measure at, whatever the list proposes.
    ui::View card = content.padding(ui::EdgeInsets(0, 24, 0, 16))
                        .frame(std::nullopt, WorkspaceSlotRow::height)
                        .frame(ui::FlexibleFrame().maxWidth(kInfinity))
                        .overlay(mark, ui::Alignment::leading())
                        .clipShape(shape)
                        .background(ui::ZStack(std::move(background)))
                        .contentShape(shape)
                        .onTapGesture([details] {
                          if (details) details();
                        });
    card = WorkspaceLinkPointerStyle{true}.apply(card);
    // The help text is empty unless the window is known to be closed.
    return card.onHover([hovered](bool inside) { hovered.set(inside); }).help(WorkspaceSlotRow::cardHelp(isOpen));
  }
};

// The mark of the last restore's result, with its text in a popover.
struct WorkspaceSlotStatusIcon {
  WorkspaceSlotRowText::Status status;
  std::string identifier;

  ui::View body(ui::BodyContext& ctx) const {
    // One model serves both the button and hoverPopover, so a press, which presents at once, opens
    // the same popover that hovering does.
    auto popover = ctx.stateObject<HoverPopoverModel>([&] { return HoverPopoverModel::make(ctx.loop()); });
    std::optional<ui::Color> tint;
    // Success is toned down to the tertiary colour; for other kinds the tint stays empty and
    // StatusIcon gets none.
    if (status.kind == InlineToastMessage::Kind::success) tint = ui::Color::tertiary();
    ui::View button = ui::Button(iconFrameSquare(ui::View(StatusIcon(status.kind, 13, tint))), [popover] { popover->presentNow(); })
                          .buttonStyle(ui::plainButtonStyle())
                          .accessibilityLabel(status.text);
    // A copy for the popover's content closure, which can run after this body has returned.
    const std::string text = status.text;
    return hoverPopover(button, popover, ui::Edge::bottom, true,
                        [text] {
                          return popoverContent(typeStyle(ui::Text(text), DesignTokens::Typography::callout, false, false)
                                                    .foregroundStyle(ui::Color::primary()),
                                                DesignTokens::SettingsSpacing::formWidth);
                        })
        .accessibilityIdentifier(identifier);
  }
};

// The moved mark: its popover offers to take the window's current position.
struct WorkspaceSlotMovedIcon {
  UUID slotID;
  std::function<void()> onUpdatePosition;

  ui::View body(ui::BodyContext& ctx) const {
    auto popover = ctx.stateObject<HoverPopoverModel>([&] { return HoverPopoverModel::make(ctx.loop()); });
    ui::View glyph = ui::Image::system(kMovedSymbol).font(ui::Font::system(13)).foregroundStyle(ui::Color::secondary());
    // The glyph alone says nothing to accessibility, so the button is labelled with the sentence
    // that the popover also shows.
    ui::View button = ui::Button(iconFrameSquare(glyph), [popover] { popover->presentNow(); })
                          .buttonStyle(ui::plainButtonStyle())
                          .accessibilityLabel(movedHelp());
    // Copied out with the identifier below, so the popover's content closure holds what it needs
    // without this struct.
    const auto update = onUpdatePosition;
    const std::string updateID = WorkspaceSlotRow::identifier(slotID, ".updatePosition");
    return hoverPopover(button, popover, ui::Edge::bottom, true,
                        [popover, update, updateID] {
                          using Style = ControlButtonStyle;
                          ui::View updateButton =
                              ui::Button(standardLocalize("settings.workspaces.slot.updatePosition", "Update Position"),
                                         [popover, update] {
                                           // The popover closes before the update runs: once
                                           // isMoved turns false the row no longer includes this
                                           // icon, which the popover is attached to. Without an
                                           // update closure the button just closes the popover.
                                           popover->dismissNow();
                                           if (update) update();
                                         })
                                  .buttonStyle(Style::make(Style::Size::regular, Style::Role::secondary, false, std::nullopt, false))
                                  // Its one line keeps its whole title; the text beside it wraps instead.
                                  .fixedSize(true, false)
                                  .accessibilityIdentifier(updateID);
                          ui::View text = typeStyle(ui::Text(movedHelp()), DesignTokens::Typography::callout, false, false)
                                              .foregroundStyle(ui::Color::primary());
                          // The text, a spacer and the button share one line, no wider than the
                          // settings form; the button has a fixed width, so a long translation
                          // wraps in the text.
                          return ui::HStack({text, ui::Spacer(8), updateButton}, ui::VerticalAlignment::center(), 8)
                              .padding(ui::EdgeInsets(popoverContentVerticalPadding, popoverContentHorizontalPadding,
                                                      popoverContentVerticalPadding, popoverContentHorizontalPadding))
                              .frame(ui::FlexibleFrame().maxWidth(DesignTokens::SettingsSpacing::formWidth));
                        })
        .accessibilityIdentifier(WorkspaceSlotRow::identifier(slotID, ".moved"));
  }
};

}  // namespace

ui::View WorkspaceSlotIcon::body(ui::BodyContext&) const {
  // The icon is looked up by bundle id each time the body runs; an application the cache has no
  // icon for gets the dashed placeholder.
  if (auto icon = AppMetadataCache::shared().icon(slot.app.bundleID)) return *icon;
  return ui::Image::system("app.dashed", ui::ImageOptions::resizableImage()).foregroundStyle(ui::Color::secondary());
}

// An empty suffix names the card itself, while the controls inside add their own, so the
// identifiers within one card stay distinct.
std::string WorkspaceSlotRow::identifier(const UUID& slotID, const std::string& suffix) {
  return "workspace.slot." + slotID.uppercaseText() + suffix;
}

// The row's body draws these same parts as two separate texts, so a change to the separator has to
// be made there as well.
std::string WorkspaceSlotRow::shownText(const WorkspaceSlotRowText& text) {
  return text.title ? text.app + " — " + *text.title : text.app;
}

// An app "Mail" with the title "Inbox" gives "Mail — Inbox — Not open" when closed, and "Mail —
// Inbox" while the state is undetermined.
std::string WorkspaceSlotRow::fullText(const WorkspaceSlotRowText& text, std::optional<bool> isOpen) {
  std::string out = shownText(text);
  if (isOpen) out += " — " + (*isOpen ? openText() : notOpenText());
  return out;
}

// Comparing the optional with false holds just for a known closed window; none does not equal
// false.
std::string WorkspaceSlotRow::cardHelp(std::optional<bool> isOpen) { return isOpen == false ? notOpenHelp() : std::string(); }

ui::View WorkspaceSlotRow::body(ui::BodyContext&) const {
  // As in cardHelp, an undetermined state is not closed, so such a row is drawn at full strength.
  const bool closed = isOpen == false;
  // The text column: the app name (secondary while closed), then the title in the secondary colour.
  auto styled = [](ui::View v) { return typeStyleUnpadded(v, DesignTokens::Typography::rowLabel); };
  // Name and title are separate texts because they differ in colour and are each limited to one
  // line.
  std::vector<ui::View> parts{ui::Text(text.app).foregroundStyle(closed ? ui::Color::secondary() : ui::Color::primary()).lineLimit(1)};
  if (text.title) parts.push_back(ui::Text(" — " + *text.title).foregroundStyle(ui::Color::secondary()).lineLimit(1).truncationMode(ui::TruncationMode::tail));
  // Neither part is preferred: the shorter one is whole when it fits in half the row, and a long name gives
  // way so that some of the title still shows. Both take the style from around them.
  const std::string whole = fullText(text, isOpen);
  ui::View shown = styled(ui::HStack(std::move(parts), ui::VerticalAlignment::firstTextBaseline(), 0));
  // The full text stands in as the accessibility label, so a shortened title is still read whole
  // and the open state is spoken. The layout priority puts this column ahead of its neighbours
  // when the row's width is shared out.
  ui::View column = hoverFullText(shown, whole, closed ? std::optional<std::string>(notOpenHelp()) : std::nullopt)
                        .accessibilityLabel(whole)
                        .layoutPriority(1);

  // The order of this list is the order on screen, from the leading edge. The spacer after the
  // text pushes what follows to the trailing side.
  std::vector<ui::View> items{ui::View(WorkspaceSlotIcon{slot}).frame(iconSide, iconSide).opacity(closed ? closedIconOpacity : 1), column,
                              ui::Spacer(8)};
  // The desktop label keeps its full width, so in a narrow row the text column is what gets
  // shorter.
  if (text.desktop)
    items.push_back(typeStyle(ui::Text(*text.desktop), DesignTokens::Typography::callout, false, true)
                        .lineLimit(1)
                        .fixedSize()
                        .accessibilityIdentifier(identifier(slot.id, ".desktop")));
  if (isMoved) items.push_back(ui::View(WorkspaceSlotMovedIcon{slot.id, onUpdatePosition}));
  if (text.status) items.push_back(ui::View(WorkspaceSlotStatusIcon{*text.status, identifier(slot.id, ".status")}));
  // A missing remove closure leaves the button out altogether, whereas the update and details
  // buttons stay and do nothing when theirs is missing.
  if (onRemove) items.push_back(ui::View(RowDeleteButton{removeNamedLabel(text.app), onRemove}).accessibilityIdentifier(identifier(slot.id, ".remove")));
  const std::string detailsLabel = standardLocalize("settings.workspaces.slot.details", "Details");
  const auto details = onDetails;
  // This runs the same closure as a click on the card, but as a real button with a label, so it
  // can be found and pressed through accessibility.
  items.push_back(ui::Button(iconFrameSquare(ui::View(DisclosureChevron{DisclosureChevron::Style::detail()})),
                             [details] {
                               if (details) details();
                             })
                      .buttonStyle(ui::plainButtonStyle())
                      .help(detailsLabel)
                      .accessibilityLabel(detailsLabel)
                      .accessibilityIdentifier(identifier(slot.id, ".details")));
  ui::View stack = ui::HStack(std::move(items), ui::VerticalAlignment::center(), 10);
  // The card is a container for accessibility: it carries its own identifier while the buttons and
  // marks inside remain separate elements.
  return ui::View(WorkspaceSlotCardStyle{stack, isHighlighted, isOpen, onDetails})
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier(identifier(slot.id));
}

}  // namespace quillmere
