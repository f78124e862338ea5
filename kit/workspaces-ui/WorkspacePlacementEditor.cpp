/*
 * Turns the draft of a workspace slot into a preview card, a button naming the choice and a
 * selector of placements, and writes a pick back through the draft's binding. Title and picture
 * are computed from the draft when the section is built. Pressing the button builds a selector
 * configuration and presents it; its select callback ends in `setPlacement`, which replaces the
 * draft. Full screen takes precedence over a layout, and a layout over the saved position. The
 * request held in the button's state lasts while its selector is open, and its id tells one
 * opening from the next.
 */
#include "kit/workspaces-ui/WorkspacePlacementEditor.h"

#include <cmath>

#include "core/appearance/ColorAlpha.h"
#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/LayoutView.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Size;

namespace {

std::string placementTitle() { return appshell::localized("settings.workspaces.slot.placement", "Placement"); }

// The zone's look: the action cards' layout configuration in the accent colours, faintly filled.
LayoutViewConfiguration zoneConfiguration(const LayoutViewConfiguration& base) {
  // Works on a copy, so the shared standard configuration that the backdrop also uses keeps its
  // own colours.
  LayoutViewConfiguration c = base;
  c.accentColor = ui::Color::accent();
  c.border = LayoutBorderConfiguration{DesignTokens::Color::accentTintStrong(), DesignTokens::Color::accentTintStrong(),
                                       DesignTokens::Border::hairlineWidth, DesignTokens::Border::hairlineWidth};
  c.solidFillOpacity = DesignTokens::Opacity::level10;
  c.solidFillHoverOpacity = DesignTokens::Opacity::level30b;
  return c;
}

// Without a grid the option gets no descriptor: it can still be picked by id and title but carries
// no layout preview.
SelectorGridOption pictureOption(const std::string& id, const std::string& title, const std::optional<GridRect>& grid) {
  SelectorGridOption option;
  option.id = id;
  option.title = title;
  option.accessibilityLabel = title;
  if (grid) {
    ActionViewDescriptor descriptor;
    descriptor.content = ActionViewContent(LayoutPreviewContent::custom("saved-position", title, *grid));
    descriptor.title = title;
    descriptor.accessibilityLabel = title;
    option.descriptor = std::move(descriptor);
  }
  return option;
}

// Presets are decided by whether they have a unit rectangle, since without one there is no fixed
// place to draw or restore to. Anything that is not a preset is kept only when it holds a custom
// layout.
bool isOfferedPlacement(const Action& action) {
  const PlacementSpec* placement = action.placement();
  if (!placement) return false;
  if (const PresetLayout* preset = placement->preset()) return preset->unitRect().has_value();
  return placement->custom() != nullptr;
}

}  // namespace

// Works in fractions of the card, so 3 points become 3 / w and 3 / h: on a card 240 wide the
// threshold is 0.0125. The comparisons are strict, so an edge exactly 3 points in stays put. The
// negated size tests also catch NaN and keep the divisions from running on an empty card.
NormalizedRect WorkspacePlacementPreview::snappedToCardEdges(const NormalizedRect& rect, Size cardSize) {
  const double w = cardSize.width, h = cardSize.height;
  if (!(w > 0) || !(h > 0)) return rect;
  const double x = rect.x < 3 / w ? 0 : rect.x;
  const double y = rect.y < 3 / h ? 0 : rect.y;
  // The far edge is taken from the original rectangle and the snapped origin subtracted, so moving
  // the near edge widens the zone instead of shifting it. With x 0.01 and width 0.5 on a card 240
  // wide, x becomes 0 and width 0.51.
  double width = rect.x + rect.width > 1 - 3 / w ? 1 - x : rect.x + rect.width - x;
  double height = rect.y + rect.height > 1 - 3 / h ? 1 - y : rect.y + rect.height - y;
  // A rectangle starting beyond the card gives a negative size: x 1.2 snaps its right edge to 1,
  // leaving -0.2, which becomes 0.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  return NormalizedRect(x, y, width, height);
}

ui::View WorkspacePlacementPreview::body(ui::BodyContext&) const {
  const LayoutViewConfiguration& base = ActionViewConfiguration::standard().layoutConfiguration;
  const double radius = ThumbnailMetrics::referenceCornerRadius();
  std::vector<ui::View> layers{ui::View(LayoutChromeBackdrop(base, false, radius))};
  if (rect) {
    // Snaps against the same size the card is framed with below, so the threshold is in points as
    // drawn.
    const NormalizedRect zone = snappedToCardEdges(*rect, cardSize);
    layers.push_back(ui::View(CanvasLayoutRenderer(zone.x, zone.y, zone.width, zone.height, false, zoneConfiguration(base), true, true,
                                                   std::nullopt, radius, false)));
  }
  return layoutShadow(ui::ZStack(std::move(layers)), base).frame(cardSize.width, cardSize.height).accessibilityHidden();
}

std::string WorkspacePlacementEditor::savedPositionTitle() {
  return appshell::localized("settings.workspaces.placement.captured", "Saved position");
}

std::string WorkspacePlacementEditor::fullScreenTitle() {
  return appshell::localized("settings.workspaces.placement.fullScreen", "Full Screen");
}

// Tests the choices in the same order as `previewRect`; keep the two in step, or the button would
// name one placement while the card shows another.
std::string WorkspacePlacementEditor::currentChoiceTitle() const {
  const WorkspaceSlotDraft d = draft.get();
  if (d.isFullScreen) return fullScreenTitle();
  if (d.placementLayoutID)
    if (const auto* layout = placementLayouts.layout(*d.placementLayoutID)) return layout->name;
  return savedPositionTitle();
}

std::optional<NormalizedRect> WorkspacePlacementEditor::previewRect() const {
  const WorkspaceSlotDraft d = draft.get();
  if (d.isFullScreen) return NormalizedRect(0, 0, 1, 1);
  if (d.placementLayoutID)
    if (const auto* layout = placementLayouts.layout(*d.placementLayoutID)) return layout->rect;
  return d.savedPositionRect(display);
}

Size WorkspacePlacementEditor::previewCardSize(const std::optional<DisplayTopology::DisplayInfo>& display) {
  const Size box{cardBoxWidth, cardBoxHeight};
  if (!display) return box;
  const double h = display->frame.height();
  if (!(h > 0)) return box;
  // The box's own ratio is 240 / 150 = 1.6. A 1920 x 1080 display has about 1.78, so width limits
  // it and the card is 240 x 135; a 1200 x 1600 display has 0.75, so height limits it and the card
  // is 112.5 x 150.
  const double a = display->frame.width() / h;
  if (!std::isfinite(a) || !(a > 0)) return box;
  if (a >= cardBoxWidth / cardBoxHeight) return Size{cardBoxWidth, cardBoxWidth / a};
  return Size{cardBoxHeight * a, cardBoxHeight};
}

std::vector<SelectorGridSection> WorkspacePlacementEditor::placementSelectorSections(const std::vector<RegisteredAction>& actions,
                                                                                     const std::optional<NormalizedRect>& savedPositionRect) {
  // The unit square serves as both the area the fractions are laid out in and the container the
  // grid is measured against, so no display size enters the result.
  const platform::Rect unit{0, 0, 1, 1};
  std::optional<GridRect> savedGrid;
  if (savedPositionRect) savedGrid = gridRectFromFrame(savedPositionRect->frame(unit), unit);
  SelectorGridSection leading;
  leading.id = leadingSectionID;
  leading.options.push_back(pictureOption(WorkspaceSlotDraft::savedOptionID, savedPositionTitle(), savedGrid));
  leading.options.push_back(pictureOption(WorkspaceSlotDraft::fullScreenOptionID, fullScreenTitle(), GridRect{0, 0, 12, 12}));

  // Filtering comes before the sections are built, so they are made from offered placements alone.
  std::vector<RegisteredAction> kept;
  for (const auto& a : actions)
    if (isOfferedPlacement(a.action)) kept.push_back(a);
  std::vector<SelectorGridSection> sections{std::move(leading)};
  for (auto& s : buildSelectorGridSections(kept, {})) sections.push_back(std::move(s));
  return sections;
}

SelectorGridConfiguration WorkspacePlacementEditor::selectorConfiguration() const {
  const WorkspaceSlotDraft d = draft.get();
  const std::optional<NormalizedRect> saved = d.savedPositionRect(display);
  SelectorGridConfiguration c;
  c.title = placementTitle();
  // A layout id the table no longer knows still names the selection, matching no card.
  c.selectedOptionID = d.placementOptionID();
  c.allowsCustomLayoutCreation = false;
  // The saved rectangle is captured by value, but the registry is looked up when the sections are
  // loaded. With no current registry the action list is empty and the leading section still
  // appears.
  c.loadSections = [saved] {
    const ActionRegistry* registry = ActionRegistry::current();
    return placementSelectorSections(registry ? registry->cachedAllActions() : std::vector<RegisteredAction>{}, saved);
  };
  // The callback holds a copy of the binding rather than the editor, and reads the draft again at
  // each pick, so edits made since the configuration was built are kept. The option id is resolved
  // on a local copy, from which only the layout id and the full-screen flag are passed on.
  const auto binding = draft;
  c.onSelect = [binding](const std::string& optionID) {
    WorkspaceSlotDraft picked = binding.get();
    picked.selectPlacementOption(optionID);
    setPlacement(binding, picked.placementLayoutID, picked.isFullScreen);
  };
  return c;
}

void WorkspacePlacementEditor::presentLayoutSelector(const ui::State<std::optional<ActionSelectorRequest>>& selectorRequest) const {
  ActionSelectorRequest request{UUID::random(), selectorConfiguration()};
  // The state receives its own copy before presenting, because the local request's configuration
  // is then moved into the presenter. The id is kept apart for the closing callback to compare.
  selectorRequest.set(request);
  const UUID id = request.id;
  const bool shown = ActionSelectorPresenter::shared().present(ui::Window::keyWindow(), std::move(request.configuration),
                                                               [selectorRequest, id] {
                                                                 // A later opening owns the state by then.
                                                                 if (selectorRequest.peek() && selectorRequest.peek()->id == id)
                                                                   selectorRequest.set(std::nullopt);
                                                               });
  // A selector that did not open must not leave a request behind in the state.
  if (!shown) selectorRequest.set(std::nullopt);
}

void WorkspacePlacementEditor::setPlacement(const ui::Binding<WorkspaceSlotDraft>& draft, const std::optional<ActionID>& layoutID,
                                            bool isFullScreen) {
  // Both fields change on a local copy and are stored with a single `set`, so no reader of the
  // binding sees full screen together with a layout id. No layout id and no full screen means the
  // saved position.
  WorkspaceSlotDraft d = draft.get();
  d.placementLayoutID = isFullScreen ? std::nullopt : layoutID;
  d.isFullScreen = isFullScreen;
  draft.set(std::move(d));
}

namespace {

// The button naming the choice; it holds the open selector's request, the editor's only state.
struct PlacementButton {
  WorkspacePlacementEditor editor;

  ui::View body(ui::BodyContext& ctx) const {
    // The state is made here because it needs a body context, which `section` does not receive.
    auto selectorRequest = ctx.state(std::optional<ActionSelectorRequest>());
    const std::string title = editor.currentChoiceTitle();
    ui::View face = ui::HStack({typeStyle(ui::Text(title).lineLimit(1), DesignTokens::Typography::control, false, false)
                                    .foregroundColor(ui::Color::primary()),
                                ui::View(SettingsPopupKnob{})},
                               ui::VerticalAlignment::center(), DesignTokens::SettingsControl::spacing)
                        .contentShape(ui::Shape::rectangle());
    // The press handler captures a copy of the editor, so it does not depend on this view value
    // still existing when the button is pressed.
    const WorkspacePlacementEditor e = editor;
    return ui::Button(face, [e, selectorRequest] { e.presentLayoutSelector(selectorRequest); })
        .buttonStyle(ui::plainButtonStyle())
        .fixedSize()
        .accessibilityLabel(placementTitle())
        .accessibilityValue(title)
        .accessibilityIdentifier("workspace.slot.placement");
  }
};

}  // namespace

ui::View WorkspacePlacementEditor::section() const {
  const WorkspaceSlotDraft d = draft.get();
  // Faint in both appearances: a well the card sits in.
  const ui::Color wellFill = ui::Color::dynamic(withAlphaComponent(ui::Color::black(), 0.03), withAlphaComponent(ui::Color::white(), 0.05));
  // The flush mark is read by the wide form only; the form of earlier systems shows the same well.
  ui::View well = ui::ZStack({ui::View(WorkspacePlacementPreview{previewRect(), previewCardSize(display)})})
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).minHeight(wellHeight).maxHeight(wellHeight))
                      .background(ui::ColorView(wellFill))
                      .containerValue(settingsFormRowIsFlush, true);

  std::vector<ui::View> label{ui::Text(placementTitle())};
  if (d.isFullScreen) {
    label.push_back(ui::View(HelpBadge{appshell::localized("settings.workspaces.placement.fullScreen.help",
                                                           "The window is restored in full screen, on a desktop of its own"),
                                       BadgeSize::rowLabel})
                        .accessibilityIdentifier("workspace.slot.placement.fullScreenHelp"));
  }
  ui::View row = ui::LabeledContent(ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6), ui::View(PlacementButton{*this}));
  return ui::Section({std::move(well), std::move(row)});
}

ui::View WorkspacePlacementEditor::body(ui::BodyContext&) const { return section(); }

}  // namespace quillmere
