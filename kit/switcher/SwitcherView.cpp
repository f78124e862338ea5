#include "kit/switcher/SwitcherView.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/dock/DockGestureBubbleView.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/dock/DockPreviewView.h"
#include "kit/ui/ActionMedallion.h"
#include "kit/ui/ActionView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;
using ui::View;

namespace {

constexpr double kMedallionDiameter = 28;
constexpr double kMedallionScale = 1.2727272727272727;
constexpr double kFeedbackWidth = 45;
constexpr double kFeedbackHeight = 28;
constexpr double kGestureScale = 0.8;
constexpr double kGestureDuration = 0.15;
constexpr double kCellStackSpacing = 8;

ui::Shape rounded(double radius) { return ui::Shape::roundedRectangle(radius, ui::RoundedCornerStyle::continuous); }


}  // namespace

const ui::PreferenceKey<double>& switcherScrollOffsetKey() {
  static const ui::PreferenceKey<double> key{0.0, [](double& value, const double& next) { value = next; }};
  return key;
}

// ---- Icon cell feedback -------------------------------------------------------------------------------

View SwitcherIconCellFeedback::body(ui::BodyContext&) const {
  auto descriptor = actionViewDescriptor(actionID);
  if (!descriptor) return ui::EmptyView();
  if (descriptor->content.drawsMedallion()) {
    return View(ActionMedallion{*descriptor, ActionViewConfiguration::MedallionMetrics{kMedallionDiameter, kMedallionScale}});
  }
  auto configuration = ActionViewConfiguration::cursorOverlay(false, descriptor->content, kFeedbackWidth, kFeedbackHeight);
  configuration.baseShadow = ActionShadowConfiguration::none();
  return View(ActionView(*descriptor, false, false, configuration, true)).frame(kFeedbackWidth, kFeedbackHeight);
}

// ---- Icon cell ----------------------------------------------------------------------------------------

std::string SwitcherIconCell::displayTitle() const {
  return dockPreviewTitle(item.window);
}

std::string SwitcherIconCell::accessibilityText() const {
  std::optional<std::string> actionLabel;
  if (gestureAction) {
    if (auto descriptor = actionViewDescriptor(*gestureAction)) actionLabel = descriptor->accessibilityLabel;
  }
  return dockPreviewAccessibilityText({appName, displayTitle(), dockPreviewStatusText(item.window), actionLabel});
}

View SwitcherIconCell::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const bool gesture = gestureAction.has_value();

  std::vector<View> layers;
  if (icon) {
    const double opacity = item.window.isAppHidden ? appearance.dockPreview.inactiveThumbnailOpacity : 1.0;
    layers.push_back(dockPreviewPicture(*icon)
                         .frame(kIconSide, kIconSide)
                         .opacity(opacity)
                         .opacity(gesture ? 0 : 1)
                         .scaleEffect(gesture && !reduceMotion ? kGestureScale : 1));
  }
  if (gestureAction) {
    ui::Transition transition = ui::Transition::opacity();
    if (!reduceMotion) transition = transition.combined(ui::Transition::scale(kGestureScale));
    layers.push_back(View(SwitcherIconCellFeedback{*gestureAction})
                         .id(ui::Identity(gestureAction->rawValue()))
                         .transition(transition));
  }
  View iconStack = ui::ZStack(std::move(layers))
                       .frame(kIconSide, kIconSide)
                       .animation(ui::Animation::easeOut(kGestureDuration), gestureAction);
  if (item.window.isMinimized) {
    iconStack = iconStack.overlay(dockPreviewControlCircle("minus"), ui::Alignment::bottomTrailing());
  }
  const auto& style = DesignTokens::Typography::captionRegular;
  View title = ui::Text(displayTitle(), DesignTokens::Typography::font(style.size, style.weight))
                   .lineLimit(1)
                   .truncationMode(ui::TruncationMode::middle)
                   .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                   .frame(std::nullopt, SwitcherGeometry::captionLineHeight());

  const double hoverDuration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration : appearance.dockPreview.hoverDuration;
  auto hover = onHover;
  auto choose = onChoose;
  return ui::VStack({iconStack, title}, ui::HorizontalAlignment::center(), kCellStackSpacing)
      .padding(ui::EdgeInsets{10, 8, 8, 8})
      .frame(kWidth, std::nullopt)
      .background(ui::Fill(rounded(kCornerRadius),
                           ui::ShapeStyle(isSelected ? DesignTokens::Color::accentTintHover() : ui::Color::clear())))
      .contentShape(rounded(kCornerRadius))
      .onTapGesture([choose] {
        if (choose) choose();
      })
      .onHover([hover, hoverDuration](bool inside) {
        if (!hover) return;
        ui::withAnimation(ui::Animation::easeOut(hoverDuration), [&] { hover(inside); });
      })
      .help(displayTitle())
      .accessibilityElement()
      .accessibilityAddTraits(ui::kTraitButton)
      .accessibilityAction([choose] {
        if (choose) choose();
      })
      .accessibilityLabel(accessibilityText());
}

// ---- The switcher view --------------------------------------------------------------------------------

ui::Identity SwitcherView::cellIdentity(const SwitcherItem::ID& id) {
  return ui::Identity("switcher.cell." + std::to_string(id.pid) + "." + std::to_string(id.windowKey));
}

View SwitcherCardCell::body(ui::BodyContext&) const {
  const SwitcherItem::ID id = item.id();
  std::weak_ptr<SwitcherModel> weak = model;
  DockPreviewCardView view;
  view.card = card;
  view.image = image;
  view.appIcon = icon;
  view.slot = slot;
  view.isHighlighted = isSelected;
  view.titleIcon = icon ? *icon : DockPreviewImage{};
  view.appName = appName;
  view.bareIconSize = SwitcherIconCell::kIconSide;
  view.gesturePreview = gesturePreview;
  view.isIconCovered = isIconCovered;
  view.onHover = [weak, id](bool inside) {
    if (!inside) return;
    if (auto m = weak.lock()) m->onHoverItem(id);
  };
  view.onAction = [weak, id](DockPreviewCardAction) {
    if (auto m = weak.lock()) m->onChooseItem(id);
  };
  return View(std::move(view));
}

View SwitcherGrid::cell(const SwitcherItem& item) const {
  const SwitcherItem::ID id = item.id();
  const SwitcherGeometry& geometry = inputs.geometry;
  const auto& selected = inputs.selected;
  const auto& icons = inputs.icons;
  const auto& names = inputs.appNames;
  std::optional<DockPreviewImage> icon;
  if (auto it = icons.find(item.pid); it != icons.end()) icon = it->second;
  std::optional<std::string> appName;
  if (!item.isAppEntry) {
    if (auto it = names.find(item.pid); it != names.end()) appName = it->second;
  }
  const bool isSelected = selected && *selected == id;
  std::weak_ptr<SwitcherModel> weak = model;

  View content;
  if (geometry.presentation == SwitcherPresentation::windowCards) {
    const Size slot = geometry.grid.thumbnailSlot;
    const auto& previews = inputs.gesturePreviews;
    SwitcherCardCell card;
    card.item = item;
    card.card = DockPreviewCard(item.window, inputs.places, slot);
    if (item.window.windowID) {
      if (auto it = inputs.images.find(*item.window.windowID); it != inputs.images.end()) card.image = it->second;
    }
    card.icon = icon;
    card.appName = appName;
    card.slot = slot;
    card.isSelected = isSelected;
    if (previews.cardID == id) card.gesturePreview = previews.preview;
    card.isIconCovered = previews.coveredID == id;
    card.model = weak;
    content = View(std::move(card));
  } else {
    SwitcherIconCell iconCell;
    iconCell.item = item;
    iconCell.icon = icon;
    iconCell.appName = appName;
    iconCell.isSelected = isSelected;
    if (const auto& gesture = inputs.iconCellGesture; gesture && gesture->item == id) iconCell.gestureAction = gesture->action;
    iconCell.onHover = [weak, id](bool inside) {
      if (!inside) return;
      if (auto m = weak.lock()) m->onHoverItem(id);
    };
    iconCell.onChoose = [weak, id] {
      if (auto m = weak.lock()) m->onChooseItem(id);
    };
    content = View(std::move(iconCell));
  }
  const Size size = geometry.cells.cellSize;
  // A cell draws inside its frame (its highlight, picture, title and gesture feedback), so the cells
  // scrolled out of the box are not drawn.
  return content.frame(size.width, size.height).drawsInsideFrame();
}

// An icon cell's view as made, with what it was made from.
struct KeptIconCell {
  SwitcherItem item;
  std::optional<DockPreviewImage> icon;
  std::optional<std::string> appName;
  bool isSelected{false};
  std::optional<ActionID> gestureAction;
  Size cellSize;
  ui::Identity identity;
  View view;
};

struct SwitcherGridCells {
  // Weak: a later model may take a freed one's address, and the kept cells' actions tell only this one.
  std::weak_ptr<SwitcherModel> model;
  std::map<std::pair<std::int32_t, std::int64_t>, KeptIconCell> cells;
};

View SwitcherGrid::rows(SwitcherGridCells& kept) const {
  const SwitcherGeometry& geometry = inputs.geometry;
  const std::size_t columns = static_cast<std::size_t>(std::max(geometry.cells.columns, 1));
  // Identified by their items in one list the grid lays out row by row, so a cell that moves (a window
  // before it closed, or came to the front) keeps its node, body and layout, into another row too. An
  // icon cell made of what it was made of last is that very view, which its node passes over whole.
  std::vector<std::pair<ui::Identity, View>> cells;
  if (kept.model.expired() || kept.model.lock() != model) kept = SwitcherGridCells{model, {}};
  std::map<std::pair<std::int32_t, std::int64_t>, KeptIconCell> made;
  if (inSession) {
    for (const SwitcherItem& item : inputs.items) {
      if (geometry.presentation == SwitcherPresentation::windowCards) {
        cells.emplace_back(SwitcherView::cellIdentity(item.id()), cell(item));
        continue;
      }
      std::optional<DockPreviewImage> icon;
      if (auto it = inputs.icons.find(item.pid); it != inputs.icons.end()) icon = it->second;
      std::optional<std::string> appName;
      if (!item.isAppEntry) {
        if (auto it = inputs.appNames.find(item.pid); it != inputs.appNames.end()) appName = it->second;
      }
      const bool isSelected = inputs.selected && *inputs.selected == item.id();
      std::optional<ActionID> gestureAction;
      if (const auto& gesture = inputs.iconCellGesture; gesture && gesture->item == item.id()) gestureAction = gesture->action;
      const std::pair<std::int32_t, std::int64_t> key{item.pid, item.window.id};
      auto was = kept.cells.extract(key);
      if (!was.empty()) {
        const KeptIconCell& k = was.mapped();
        if (k.item == item && k.icon == icon && k.appName == appName && k.isSelected == isSelected &&
            k.gestureAction == gestureAction && k.cellSize == geometry.cells.cellSize) {
          cells.emplace_back(k.identity, k.view);
          made.insert(std::move(was));
          continue;
        }
      }
      ui::Identity identity = SwitcherView::cellIdentity(item.id());
      View view = cell(item);
      cells.emplace_back(identity, view);
      made.insert_or_assign(key, KeptIconCell{item, std::move(icon), std::move(appName), isSelected, std::move(gestureAction),
                                              geometry.cells.cellSize, std::move(identity), std::move(view)});
    }
    kept.cells = std::move(made);
  }
  // Lazy in the scroll view: only the rows the box shows (and a margin below) are made and laid out at
  // an open; the rest are made as scrolling, the selection, or an accessibility client reaches them.
  // The box is as wide as the rows, so the grid filling that width places them where they were.
  std::vector<ui::GridItem> grid(columns, ui::GridItem::fixed(geometry.cells.cellSize.width));
  for (ui::GridItem& column : grid) column.spacing = geometry.cells.gap;
  return ui::LazyVGrid(std::move(grid), {ui::detail::makeForEach(std::move(cells))}, ui::HorizontalAlignment::leading(),
                       geometry.cells.gap)
      .padding(SwitcherGeometry::kContentPadding);
}

namespace {

struct SwitcherGridShown {
  std::optional<SwitcherGridInputs> inputs;
  std::optional<View> view;
  SwitcherGridCells cells;
};

}  // namespace

SwitcherGridInputs SwitcherGridInputs::of(const SwitcherModel& model) {
  const auto& session = model.session.get();
  return SwitcherGridInputs{session ? session->items : std::vector<SwitcherItem>{},
                            model.selectedItemID(),
                            model.geometry.get(),
                            model.icons.get(),
                            model.appNames.get(),
                            model.images.get(),
                            model.places.get(),
                            model.gesturePreviews.get(),
                            model.iconCellGesture.get()};
}

View SwitcherGrid::body(ui::BodyContext& ctx) const {
  // While the panel is hidden (no session) the last session's cells stay mounted and laid out: the next
  // open hands in its items, and only the cells whose content changed (or that are new) evaluate their
  // bodies and lay out again; the cells of windows that are gone leave the tree then. An open that shows
  // just what the last one showed hands back the very grid it made, which the host passes over whole.
  auto shown = ctx.stateObject<SwitcherGridShown>([] { return std::make_shared<SwitcherGridShown>(); });
  if (!inSession && shown->view) return *shown->view;
  if (shown->view && shown->inputs == inputs) return *shown->view;
  shown->view = grid(shown->cells);
  shown->inputs = inputs;
  return *shown->view;
}

View SwitcherGrid::grid(SwitcherGridCells& kept) const {
  const SwitcherGeometry& geometry = inputs.geometry;
  View content = rows(kept);
  if (geometry.contentHeight <= geometry.container.height()) return content;
  const auto selected = inputs.selected;
  std::weak_ptr<SwitcherModel> weak = model;
  return ui::ScrollViewReader([content, selected, weak](const ui::ScrollViewProxy& proxy) {
    View reporter = ui::GeometryReader([](const ui::GeometryProxy& p) {
      const double offset = -p.frame(ui::CoordinateSpace::named(SwitcherView::kScrollSpace)).minY();
      return ui::ColorView(ui::Color::clear()).preference(switcherScrollOffsetKey(), offset);
    });
    return ui::ScrollView(content.background(reporter), ui::kScrollVertical, true)
        .coordinateSpace(SwitcherView::kScrollSpace)
        .onPreferenceChange<double>(switcherScrollOffsetKey(),
                                    [weak](const double& offset) {
                                      if (auto m = weak.lock()) m->scrollOffset.set(offset);
                                    })
        .onChange<std::optional<SwitcherItem::ID>>(
            selected, [proxy](const std::optional<SwitcherItem::ID>&, const std::optional<SwitcherItem::ID>& now) {
              if (!now) return;
              ui::withTransaction(ui::Transaction::none(), [&] { proxy.scrollTo(SwitcherView::cellIdentity(*now)); });
            });
  });
}

namespace {

// The panel's whole drawing (its glass and shadow, and the cells in view) as a value of everything it is
// made from: an open that shows what the last one showed copies in the picture kept from then.
struct SwitcherPanelContent {
  std::shared_ptr<SwitcherModel> model;
  SwitcherGridInputs inputs;
  bool inSession{false};  // not between sessions, while the panel is ordered out
  double scrollOffset{0};

  View body(ui::BodyContext&) const {
    const SwitcherGeometry& geometry = inputs.geometry;
    const Rect& frame = geometry.windowFrame;
    const Rect box{geometry.container.minX() - frame.minX(), geometry.container.minY() - frame.minY(),
                   geometry.container.width(), geometry.container.height()};
    const double radius = DockPreviewStyle::panelCornerRadius;
    // With the margin the panel's shadow falls in, as far as the window reaches.
    return View(SwitcherGrid{model, inputs, inSession})
        .frame(box.width(), box.height(), ui::Alignment::topLeading())
        .clipShape(rounded(radius))
        .background(View(DockPreviewBackground{radius}))
        .padding(SwitcherGeometry::kPanelMargin);
  }
  friend bool operator==(const SwitcherPanelContent& a, const SwitcherPanelContent& b) {
    return a.model == b.model && a.inSession == b.inSession && a.scrollOffset == b.scrollOffset && a.inputs == b.inputs;
  }
};

}  // namespace

View SwitcherView::body(ui::BodyContext&) const {
  SwitcherPanelContent content{model, SwitcherGridInputs::of(*model), model->session.get().has_value(),
                               model->scrollOffset.get()};
  const SwitcherGeometry& geometry = content.inputs.geometry;
  const Rect frame = geometry.windowFrame;
  const Rect box{geometry.container.minX() - frame.minX(), geometry.container.minY() - frame.minY(),
                 geometry.container.width(), geometry.container.height()};
  // The window's whole content, drawn straight onto its clear bitmap: the grid's scroll offset reporter
  // reads its place, which the offset in the value stands for; the appear scale only changes where the
  // kept picture falls.
  return View(std::move(content))
      .reusingDrawingOnClearTarget(true)
      .scaleEffect(model->scale.get())
      .offset(box.minX() - SwitcherGeometry::kPanelMargin, box.minY() - SwitcherGeometry::kPanelMargin)
      .frame(frame.width(), frame.height(), ui::Alignment::topLeading());
}

}  // namespace quillmere
