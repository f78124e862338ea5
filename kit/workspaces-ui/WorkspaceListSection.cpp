/*
 * Builds the workspace cards and puts them in a lazy list inside one plain form section. section
 * reads the session once, orders the store's workspaces and hands each card its workspace, the
 * in-use and applying flags and the router; the card's own state then decides which desktop,
 * raised app and hover look it shows. The pointed-at app travels from the icon row to the
 * miniature through a binding both get from the card. Store, session and router are used without a
 * null check, so all three must be set before section runs.
 */
#include "kit/workspaces-ui/WorkspaceListSection.h"

#include <algorithm>
#include <limits>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/appearance/ViewModifiers.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/Action.h"
#include "kit/ui/AccentSurface.h"
#include "kit/ui/IconButtonStyle.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/SettingsScrollView.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceCardIconRow.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceListArrangementArea.h"
#include "kit/workspaces-ui/WorkspaceListPreview.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using RowID = WorkspaceDesktopPresentation::Row::ID;

// An id that matches no workspace leaves the order alone. The rotation shifts only the entries up
// to the match: A, B, C, D with C current becomes C, A, B, D.
std::vector<CatalogAction> WorkspaceListSection::orderedWorkspaces(std::vector<CatalogAction> workspaces,
                                                                  const std::optional<std::string>& currentWorkspaceID) {
  if (!currentWorkspaceID) return workspaces;
  auto found = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& a) { return a.id.rawValue() == *currentWorkspaceID; });
  if (found == workspaces.end()) return workspaces;
  std::rotate(workspaces.begin(), found, found + 1);
  return workspaces;
}

// Zero takes the plural form, "0 windows".
std::string WorkspaceListSection::windowCountText(std::size_t count) {
  if (count == 1) return standardLocalize("settings.workspaces.count.oneWindow", "1 window");
  return appshell::localizedFormat("settings.workspaces.count.windows", "%d windows", {}, {static_cast<std::int64_t>(count)});
}

// The sides are 44, 40 and 18 points; an icon size added to the cards or the miniature belongs
// here too, so that its font is loaded at the start.
const std::vector<double>& WorkspaceListSection::iconSides() {
  static const std::vector<double> sides{inUseIconSide, iconSide, WorkspaceListPreview::iconSide};
  return sides;
}

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// One card. Its hover, pointed-at app and chosen desktop live in the view state that body asks
// for, not in these fields, so they outlast the rebuilding of this value on each evaluation of the
// section.
struct WorkspaceListCardView {
  CatalogAction workspace;
  bool isActive{false};
  bool isApplying{false};
  WorkspaceSettingsRouter* router{nullptr};

  ui::View body(ui::BodyContext& ctx) const {
    auto isHovered = ctx.state(false);
    auto hoveredBundleID = ctx.state<std::optional<std::string>>(std::nullopt);
    auto selectedSpaceID = ctx.state<std::optional<RowID>>(std::nullopt);
    WorkspaceSettingsRouter* r = router;
    // The closures below take copies of the id and the router pointer because they run after body
    // has returned; the router itself must outlive the card.
    const ActionID id = workspace.id;
    // Null when the action holds no workspace content: the card then counts 0 windows, disables
    // restore and has no miniature.
    const WorkspaceContent* content = workspace.content.workspace();
    std::optional<WorkspaceContent> contentValue = content ? std::optional<WorkspaceContent>(*content) : std::nullopt;
    const std::size_t count = content ? content->slots.size() : 0;
    const std::string name = displayName(workspace.name);
    const std::string countText = WorkspaceListSection::windowCountText(count);

    // Title row.
    std::vector<ui::View> subtitle{ui::Text(countText).lineLimit(1).help(countText)};
    subtitle[0] = typeStyle(subtitle[0], DesignTokens::Typography::callout, false, true);
    if (isActive) {
      // The dot, checkmark and text are combined into one accessibility element, with the dot left
      // out of what is read.
      ui::View mark = ui::HStack({ui::Text("·").foregroundStyle(ui::Color::secondary()).accessibilityHidden(true), ui::View(InUseCheckmark{}),
                                  ui::Text(standardLocalize("settings.workspaces.inUse", "In Use"))},
                                 ui::VerticalAlignment::center(), 4);
      subtitle.push_back(typeStyleUnpadded(mark, DesignTokens::Typography::callout)
                             .accessibilityElement(ui::AccessibilityChildBehavior::combine)
                             .accessibilityIdentifier("workspace.list.inUse." + id.rawValue()));
    }
    // Also the height of the button row, so that with top alignment the buttons sit on the title's
    // line and not midway between title and subtitle.
    static const double titleHeight = DesignTokens::Typography::emphasis.lineHeight.value_or(18);
    ui::View title = typeStyle(ui::Text(name), DesignTokens::Typography::emphasis, false, true)
                         .lineLimit(1)
                         .truncationMode(ui::TruncationMode::tail)
                         .help(name)
                         .frame(std::nullopt, titleHeight);
    // The title column takes what the buttons (fixed in size) leave: first in the row, it is laid out at
    // that width alone, never probed at no width at all, where its texts break after every character.
    ui::View left = ui::VStack({title, ui::HStack(std::move(subtitle), ui::VerticalAlignment::center(), 6)}, ui::HorizontalAlignment::leading(), 2)
                        .frame(ui::FlexibleFrame().maxWidth(kInfinity).alignment(ui::Alignment::leading()))
                        .layoutPriority(1);
    const std::string restoreLabel = appshell::localizedFormat("settings.workspaces.row.restore", "Restore “%@”", {}, {name});
    // Applying is a flag of the session, not of this workspace, so while one workspace is being
    // applied the restore button of every card is disabled.
    ui::View restore = ui::Button(ui::Image::system("play").font(ui::Font::system(14, ui::FontWeight::medium)),
                                  [id, r] { restoreWorkspaceFromSettings(id, *r); })
                           .buttonStyle(std::make_shared<IconButtonStyle>(24, false))
                           .disabled(isApplying || count == 0)
                           .help(restoreLabel)
                           .accessibilityLabel(restoreLabel)
                           .accessibilityIdentifier("workspace.row.restore");
    // The more button and the context menu show the one menu.
    const std::vector<ui::View> menuItems = workspaceCardMenuItems(workspace, *router);
    ui::View more = ui::View(MoreMenu{standardLocalize("settings.card.more", "More") + ", " + name, menuItems})
                        .accessibilityIdentifier("workspace.list.more." + id.rawValue());
    ui::View right = ui::HStack({restore, more}, ui::VerticalAlignment::center(), 8).frame(std::nullopt, titleHeight);
    std::vector<ui::View> parts{ui::HStack({left, right}, ui::VerticalAlignment::top(), 16)};

    // Miniature and icons.
    const auto ids = WorkspaceListArrangementArea::desktopIDs(contentValue);
    // The stored choice may name a desktop that has since gone: with ids a and b and a stored c, a
    // is shown, and the state itself is left as it was.
    const auto desktop = WorkspaceListArrangementArea::effectiveDesktop(selectedSpaceID.get(), ids);
    // Has to come before the content is moved into the arrangement area below.
    const auto apps = WorkspaceListArrangementArea::appBundleIDs(contentValue, desktop);
    if (contentValue) {
      auto layouts = WorkspaceListArrangementArea::placementLayoutsOf(*contentValue, ActionRegistry::current());
      // The area takes the card's copy of the content and the layouts, read for nothing else after, and the
      // displays of every slot worked out here.
      if (auto shown = WorkspaceListArrangementArea::displays(contentValue, layouts, std::nullopt))
        parts.push_back(ui::View(WorkspaceListArrangementArea{std::move(*contentValue), std::move(layouts), hoveredBundleID.get(),
                                                              selectedSpaceID.binding(), std::move(shown)}));
    }
    // Independent of the miniature: the icons still appear when there is no display to draw.
    if (!apps.empty())
      parts.push_back(ui::View(WorkspaceCardIconRow{apps, {isActive ? WorkspaceListSection::inUseIconSide : WorkspaceListSection::iconSide, 2, 4}, hoveredBundleID.binding()}).accessibilityHidden(true));

    // Chrome.
    const ui::Shape shape = ui::Shape::roundedRectangle(WorkspaceListSection::cardCornerRadius);
    std::vector<ui::View> background;
    // The neutral fill goes in first, so the accent lies over it. An idle card has the neutral
    // fill alone, a hovered one adds a 6% accent tint, the card in use has only the accent
    // surface, and hovering that one puts the neutral fill beneath it.
    if (!isActive || isHovered.get()) background.push_back(ui::Fill(shape, ui::ShapeStyle(DesignTokens::Color::surfaceSecondary())));
    if (isActive) {
      background.push_back(ui::View(AccentSurface{shape, AccentSurfaceTone::accent}));
    } else if (isHovered.get()) {
      background.push_back(ui::Fill(shape, ui::ShapeStyle(ui::Color::accent().opacity(0.06))));
    }
    const auto hovered = isHovered;
    // A card is as tall as its content at its width, whatever height it is offered: laid out at its ideal
    // height alone, its stacks are not probed again at each height the stacks around it try.
    ui::View card = ui::VStack(std::move(parts), ui::HorizontalAlignment::leading(), 12)
                        .fixedSize(false, true)
                        .padding(16)
                        .frame(ui::FlexibleFrame().maxWidth(kInfinity).alignment(ui::Alignment::topLeading()))
                        .background(hoverShadow(ui::ZStack(std::move(background)), isHovered.get()))
                        .animation(ui::Animation::easeOut(0.15), isHovered.get())
                        .onHover([hovered](bool inside) { hovered.set(inside); });
    card = WorkspaceLinkPointerStyle{true}.apply(card);
    // The shape makes the rounded card, gaps between its parts included, the target of the tap.
    // The accessibility action repeats the tap's selection, and containing the children keeps the
    // restore and more buttons reachable on their own.
    return card.contentShape(shape)
        .onTapGesture([id, r] { r->select(id); })
        .accessibilityElement(ui::AccessibilityChildBehavior::contain)
        .accessibilityAddTraits(ui::kTraitButton)
        .accessibilityLabel(name)
        .accessibilityAction([id, r] { r->select(id); })
        .contextMenu(menuItems)
        .accessibilityIdentifier("workspace.list.row." + id.rawValue());
  }
};

}  // namespace

ui::View WorkspaceListSection::body(ui::BodyContext&) const { return section(); }

ui::View WorkspaceListSection::section() const {
  // While dormant no workspace counts as current, so none is moved to the front or marked as in
  // use.
  const bool dormant = session->isInUseDormant().get();
  const std::optional<std::string> current = dormant ? std::nullopt : session->currentWorkspaceID().get();
  const bool applying = session->isApplying().get();
  std::vector<ui::View> cards;
  for (const auto& w : orderedWorkspaces(store->workspaces(), current))
    cards.push_back(ui::View(WorkspaceListCardView{w, current && *current == w.id.rawValue(), applying, router}).id(ui::Identity(w.id.rawValue())));
  // Lazy: with many workspaces only the cards near the visible part are made and laid out. The list tells
  // the settings window when it has scrolled under the pane's title (on systems whose form scrolls itself).
  ui::View list(SettingsFormScrollReporter{ui::LazyVStack(std::move(cards), ui::HorizontalAlignment::center(), 12)});
  return ui::Section({list}).containerValue(settingsFormSectionIsPlain, true);
}

}  // namespace quillmere
