/*
 * Builds the palette editor's views: one card with its delete badge and menu, the grid that lays
 * cards out and runs the drag, and the configuration grid that ties the grid to its view model.
 * User input goes from a card's callbacks to the grid, which changes PaletteGridState or the drag
 * object. The configuration grid passes new orders and removals on to the model and copies the
 * model's list back into the state. Callbacks hold the shared objects weakly, so an event that
 * arrives after they are gone does nothing.
 */
#include "kit/palette/PaletteEditorViews.h"

#include "platform/ui/Node.h"

#include <algorithm>
#include <map>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/palette/FlowLayout.h"
#include "kit/palette/PaletteViewNames.h"
#include "kit/palette/PaletteViews.h"
#include "kit/ui/AddActionTile.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "kit/palette/PaletteConfigManager.h"
#include "kit/actions/ActionCatalog.h"
#include "core/services/Logger.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Views.h"

namespace quillmere {

using platform::Point;
using platform::Rect;

namespace {

// Tested against the platform's modifier flags when the host gives no control-key check of its
// own.
constexpr std::uint64_t kControlFlag = 0x40000;

// The length of one pixel in points: a display scale of 2 gives 0.5. Scales below 1, zero
// included, count as 1, so the division is always valid.
double pixelLengthOf(BodyContext& ctx) { return 1.0 / std::max(1.0, ctx.environment(ui::env::displayScale)); }

// sRGB 246, 246, 246 at 0.8 in light appearance, 0.9 in dark.
Color deleteBadgeFill() { return Color::dynamic(Color::rgb8(246, 246, 246, 0.8), Color::rgb8(246, 246, 246, 0.9)); }

std::optional<Animation> snappy(bool reduceMotion) { return DesignTokens::Animation::snappySpring(reduceMotion); }

// A button style that dims the label while pressed.
std::shared_ptr<const ButtonStyle> deleteBadgeButtonStyle() {
  // Static, so each render gets the same style object.
  static const auto style = makeButtonStyle([](const ButtonStyleConfiguration& c) {
    return c.label.opacity(c.isPressed ? 0.75 : 1);
  });
  return style;
}

}  // namespace

// ---- Card ----------------------------------------------------------------------------------------------------

View PaletteEditorItemView::body(BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const double length = pixelLengthOf(ctx);
  const PixelGrid grid = PaletteGridMetrics::gridForPixelLength(length);
  const double b = grid.roundedLength(16.005);
  auto badgeHovered = ctx.state(false);
  auto focus = ctx.focusState<bool>();
  // Starts at the current value, so the first render does not count as a change. If the hover flag
  // stayed set through a drag, badgeVisible would turn true again at its end without the pointer
  // being there.
  auto lastDragging = ctx.state(isDragging);
  // A card that starts being dragged drops its badge.
  if (lastDragging.peek() != isDragging) {
    if (isDragging) badgeHovered.set(false);
    lastDragging.set(isDragging);
  }
  const ActionViewConfiguration configuration =
      PaletteItemCardView::cardConfiguration(LayoutViewStyle::glass, true, 1.0, std::nullopt);
  View card = PaletteItemCardView::content(layout, isHovered, configuration, std::nullopt);
  // The card fills its cell, and its hit shape reaches out to the left and top because the badge
  // is centred on that corner. For a badge of 16 the reach is 10, half of the 20-point minimum
  // target, so the badge's own hit area lies inside it.
  card = ZStack({card})
             .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity))
             .contentShape(TopLeadingExpandedRect{std::max(b, 20.0) / 2}.shape());

  // Hovering the badge counts as well, so it does not vanish when the pointer moves from the card
  // onto it.
  const bool badgeVisible = (isHovered || badgeHovered.get()) && !isDragging;
  if (badgeVisible) {
    // Copied, because the button's action runs after this call has returned.
    auto remove = onDelete;
    // The drawn badge is b wide, but its hit shape is at least 20. For b of 16 the inset is -2,
    // which grows the shape by 2 on each side; from 20 upwards the inset is zero.
    View badge = ZStack({
                     Fill(Shape::circle(), ShapeStyle(Material::ultraThin)),
                     Fill(Shape::circle(), ShapeStyle(badgeHovered.get() ? DesignTokens::Color::paletteGlass() : deleteBadgeFill()))
                         .overlay(Stroke(Shape::circle(), Color::white().opacity(0.1), StrokeStyle(grid.lineWidth(0.5)))),
                     Image::system("xmark", ImageOptions(false, b / 2))
                         .fontWeight(FontWeight::medium)
                         .foregroundColor(Color::black().opacity(badgeHovered.get() ? 0.65 : 0.46)),
                 })
                     .frame(b, b)
                     .shadow(Color::black().opacity(0.33), 1.1, 0, 0.55)
                     .contentShape(Shape::rectangle().inset((b - std::max(b, 20.0)) / 2))
                     .scaleEffect(badgeHovered.get() && !reduceMotion ? DesignTokens::Hover::scale : 1)
                     .animation(Animation::easeOut(0.15), badgeHovered.get());
    // Aligned to the top left and then moved by half its size, the badge has its centre on the
    // card's corner.
    View button = Button(badge, [remove] {
                    if (remove) remove();
                  })
                      .buttonStyle(deleteBadgeButtonStyle())
                      .onHover([badgeHovered](bool inside) { badgeHovered.set(inside); })
                      .accessibilityLabel(deleteBadgeAccessibilityLabel(layout))
                      .offset(-b / 2, -b / 2)
                      .transition(Transition::opacity());
    card = card.overlay(button, Alignment::topLeading());
  }
  // Named as the card's picture is, so assistive technology (and scripts) find the card with its actions.
  card = card.accessibilityElement(AccessibilityChildBehavior::contain)
             .accessibilityAddTraits(kTraitButton)
             .accessibilityLabel(layout.localizedTitle())
             .accessibilityIdentifier("palette.card." + layout.actionID().rawValue());
  auto select = onSelect;
  // Focus and the accessibility actions depend on a select callback. The floating copy of a
  // dragged card passes none, so it gets neither. A move callback that is null leaves its action
  // out.
  if (select) {
    card = card.accessibilityAction([select] { select(); });
    if (onDelete) card = card.accessibilityAction(title(PaletteItemMenuItem::remove), onDelete);
    if (onMoveEarlier)
      card = card.accessibilityAction(localizedString("settings.palette.moveEarlier", "Move Earlier"), onMoveEarlier);
    if (onMoveLater)
      card = card.accessibilityAction(localizedString("settings.palette.moveLater", "Move Later"), onMoveLater);
    card = card.focusable(true).focused(focus);
  }
  // Space and Return act like a click, also on key repeat. Other keys, and a card without a select
  // callback, report ignored so the key can be handled elsewhere.
  card = card.onKeyPress(kKeyDown | kKeyRepeat, [select](const KeyPress& press) {
    if (!(press.key == KeyEquivalent::space() || press.key == KeyEquivalent::returnKey())) return KeyPress::Result::ignored;
    if (!select) return KeyPress::Result::ignored;
    select();
    return KeyPress::Result::handled;
  });
  // The ring is always there, clear without focus: a click that focuses the card must not rebuild what it
  // presses (the delete badge's button) under the press.
  if (select) {
    // Hit testing is off, so the ring does not take clicks meant for the card or the badge below
    // it.
    card = card.overlay(StrokeBorder(AddActionTileShape{}.shape(), focus.get() ? Color::accent() : Color::clear(),
                                     StrokeStyle(grid.lineWidth(2)))
                            .allowsHitTesting(false));
  }
  card = card.animation(Animation::easeOut(0.15), badgeVisible);
  auto hover = onHover;
  // The callbacks are checked when they run, since the floating copy passes null for them.
  card = card.onHover([hover](bool inside) {
               if (hover) hover(inside);
             })
             .onTapGesture([select] {
               if (select) select();
             });
  if (onMenuItem) {
    std::vector<View> items;
    auto menu = onMenuItem;
    // For an action with an editable placement this gives Replace, Edit Layout, a divider, then
    // Remove in the destructive role. The divider is added just before Remove, so it is there in
    // the short menu too.
    for (PaletteItemMenuItem item : paletteMenuItems(layout)) {
      const auto symbol = systemImage(item);
      View label = symbol ? Label(title(item), *symbol) : Text(title(item));
      if (item == PaletteItemMenuItem::remove) items.push_back(Divider());
      items.push_back(Button(label, [menu, item] { menu(item); },
                             item == PaletteItemMenuItem::remove ? ButtonRole::destructive : ButtonRole::none));
    }
    card = card.contextMenu(std::move(items));
  }
  return card;
}

// ---- Grid ------------------------------------------------------------------------------------------------------

View PaletteEditorGridView::body(BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const double length = pixelLengthOf(ctx);
  // The drag object lives on between renders, because a drag spans many of them. What may differ
  // from one render to the next is handed to it again just below.
  auto drag = ctx.stateObject<PaletteEditorDragReorder>(
      [this] { return std::make_shared<PaletteEditorDragReorder>(state, metrics); });
  auto revision = ctx.state(0);
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  drag->setMetrics(metrics);
  // With reduced motion live swaps get no animation; otherwise they use the spring from the
  // appearance settings.
  drag->setAnimations({reduceMotion ? std::nullopt : std::optional<Animation>(appearance.motion.paletteReorderSpring.animation()),
                       snappy(reduceMotion)});
  drag->onDragOutside = onDragOutside;

  const std::vector<Action> layouts = state->layouts();
  (void)state->hoveredAction();
  // Runs before the cells and the floating copy are built, so a drag whose card has gone leaves no
  // hidden cell or stray copy in this render. The host's callback is already set, so the host can
  // still be told that the drag is no longer outside.
  drag->cardsChanged();
  const PaletteGeometry geometry(state->displayedItemCount(), metrics);
  // The ids in display order decide which cards can move, and serve as the value whose change
  // animates the flow.
  std::vector<ActionID> ids;
  ids.reserve(layouts.size());
  for (const auto& a : layouts) ids.push_back(a.actionID());

  std::weak_ptr<PaletteGridState> weakState = state;
  std::weak_ptr<PaletteEditorDragReorder> weakDrag = drag;
  // The drag object keeps plain fields, so the view needs another sign that they changed. Each
  // drag event raises this counter, which body reads further down, and that brings a new render.
  auto bump = [revision] { revision.set(revision.peek() + 1); };
  auto deleteAction = onDeleteAction;
  auto editAction = onEditAction;
  // The host's check wins when there is one; otherwise the current modifier flags are read at the
  // time of the click.
  auto controlDown = isControlKeyDown ? isControlKeyDown : std::function<bool()>([] {
    return (OverlayPlatform::modifierFlags() & kControlFlag) != 0;
  });
  (void)revision.get();

  // The card leaves the grid first, with animation, and then the host is told, so a host that
  // copies its own list back in the callback has the last word.
  auto handleDelete = [weakState, deleteAction, reduceMotion](const Action& item) {
    auto s = weakState.lock();
    if (!s) return;
    withAnimation(snappy(reduceMotion), [&] { s->remove(item); });
    if (deleteAction) deleteAction(item);
  };

  std::vector<View> cells;
  for (const Action& item : layouts) {
    const ActionID id = item.actionID();
    const bool dragging = drag->draggedActionID() && *drag->draggedActionID() == id;
    const std::optional<Action> hovered = state->hoveredAction();
    auto onHoverCell = [weakState, weakDrag, item, id](bool inside) {
      auto s = weakState.lock();
      auto d = weakDrag.lock();
      // Cards move under a resting pointer during a drag, so hover changes are ignored until it
      // ends.
      if (!s || !d || d->isDragging()) return;
      withAnimation(Animation::easeOut(0.15), [&] {
        // Leaving clears the hover only while it still belongs to this card. If the pointer enters
        // B before A reports its leave, B stays hovered.
        if (inside) s->setHoveredAction(item);
        else if (s->hoveredAction() && s->hoveredAction()->actionID() == id) s->setHoveredAction(std::nullopt);
      });
    };
    auto onSelectCell = [weakState, weakDrag, item, controlDown] {
      auto s = weakState.lock();
      auto d = weakDrag.lock();
      if (!s || !d) return;
      // Comes before the other tests because it also clears the gate; the click a drag leaves
      // behind ends here. Key presses and the accessibility action use this callback too and pass
      // through the same gate.
      if (!d->consumeClick()) return;
      // A control-click opens the context menu, so it must not select the card as well.
      if (d->isDragging() || controlDown()) return;
      if (s->onSelect) s->onSelect(item);
    };
    // Works on the state's list at the time of the call, not on the one this render saw.
    // movingLayout checks the range again, so a move that has become impossible does nothing.
    auto moveBy = [weakState, reduceMotion, id](int offset) {
      auto s = weakState.lock();
      if (!s) return;
      std::vector<ActionID> order;
      // movingLayout returns ids, and this map turns them back into actions.
      std::map<ActionID, Action> byID;
      for (const auto& a : s->layouts()) {
        order.push_back(a.actionID());
        byID.emplace(a.actionID(), a);
      }
      auto moved = movingLayout(id, offset, order);
      if (!moved) return;
      std::vector<Action> list;
      for (const auto& m : *moved) {
        if (auto it = byID.find(m); it != byID.end()) list.push_back(it->second);
      }
      withAnimation(snappy(reduceMotion), [&] { s->setLayouts(list); });
      // Hands the order on at once, while a drag waits for its end.
      s->reorder(list);
    };
    // The first card gets no callback for moving earlier and the last none for moving later, so
    // the card leaves out those accessibility actions.
    PaletteEditorItemView view{item,
                               hovered && hovered->actionID() == id,
                               dragging,
                               onHoverCell,
                               onSelectCell,
                               [handleDelete, item] { handleDelete(item); },
                               [weakState, handleDelete, editAction, item](PaletteItemMenuItem m) {
                                 auto s = weakState.lock();
                                 if (!s) return;
                                 // Replace calls onSelect directly, without the click gate and the
                                 // control test, because a menu choice may follow a control-click.
                                 if (m == PaletteItemMenuItem::replace) {
                                   if (s->onSelect) s->onSelect(item);
                                 } else if (m == PaletteItemMenuItem::edit) {
                                   if (editAction) editAction(item);
                                 } else {
                                   handleDelete(item);
                                 }
                               },
                               canMoveLayout(id, -1, ids) ? std::function<void()>([moveBy] { moveBy(-1); }) : nullptr,
                               canMoveLayout(id, +1, ids) ? std::function<void()>([moveBy] { moveBy(+1); }) : nullptr};
    // The cell's background reports its frame in the same named space the gesture uses, so pointer
    // and card centres can be compared. A dragged cell stays in the tree, nearly clear, which
    // keeps its slot in the layout and the gesture attached to it. The identity comes from the
    // action id and not the index, so the cell stays the same one when a live swap moves it.
    View cell = View(std::move(view))
                    .frame(metrics.itemWidth, metrics.itemHeight)
                    .background(GeometryReader([id](const GeometryProxy& proxy) {
                      return ui::ColorView(Color::clear()).preference(paletteItemFramePreferenceKey(),
                                                       PaletteItemFrames{{id, proxy.frame(CoordinateSpace::named(dragSpace))}});
                    }))
                    .opacity(dragging ? 0.001 : 1)
                    .zIndex(dragging ? 0 : 1)
                    .gesture(DragGesture(2, CoordinateSpace::named(dragSpace))
                                 .onChanged([weakDrag, id, bump](const DragValue& v) {
                                   // The drag object is updated before the counter is raised, so
                                   // the render that follows sees the new position.
                                   if (auto d = weakDrag.lock()) d->handleDragChanged(id, v);
                                   bump();
                                 })
                                 .onEnded([weakDrag, id, bump](const DragValue&) {
                                   // Ending by id lets the drag object ignore an end from a card
                                   // it is not dragging.
                                   if (auto d = weakDrag.lock()) d->handleDragEnded(id);
                                   bump();
                                 }))
                    .id(makeIdentity(id.rawValue()));
    cells.push_back(std::move(cell));
  }
  if (state->isEditing() && static_cast<int>(layouts.size()) < state->maxLayoutCount()) {
    auto add = onAddLayout;
    cells.push_back(View(AddLayoutButtonView{[weakState, add] {
                      auto s = weakState.lock();
                      // The count is checked again on the click, because the list may have grown
                      // since this render.
                      if (s && static_cast<int>(s->layouts().size()) < s->maxLayoutCount() && s->onAdd) s->onAdd();
                      if (add) add();
                    }})
                        .frame(metrics.itemWidth, metrics.itemHeight)
                        .accessibilityIdentifier("palette.add")
                        .id(makeIdentity(std::string("palette.add"))));
  }
  // During a drag the cells move with the same spring as the live swaps; at other times they use
  // the snappy one.
  const std::optional<Animation> flowAnimation =
      reduceMotion ? std::nullopt
                   : (drag->isDragging() ? std::optional<Animation>(appearance.motion.paletteReorderSpring.animation())
                                         : snappy(false));
  View flow = CustomLayout(std::make_shared<const FlowLayout>(metrics.spacing), std::move(cells))
                  .padding(EdgeInsets{metrics.padding, geometry.horizontalPadding, metrics.padding, geometry.horizontalPadding})
                  .animation(flowAnimation, ids);
  std::vector<View> layers{View(PaletteContainerBackgroundView{geometry.cornerRadius, true, true}), flow};
  // Both values are set when a drag begins and cleared when it ends, so the copy exists just for
  // that time.
  if (drag->draggedActionSnapshot() && drag->draggedOverlayCenter()) {
    const PixelGrid grid = PaletteGridMetrics::gridForPixelLength(length);
    // Rounded for drawing only; the drag object keeps the exact centre, so no rounding error
    // builds up over the steps.
    const Point c = grid.roundPoint(*drag->draggedOverlayCenter());
    // Marked as dragging, so it shows no delete badge. It ignores the pointer and lies above the
    // grid.
    layers.push_back(View(PaletteEditorItemView{*drag->draggedActionSnapshot(), true, true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})
                         .frame(metrics.itemWidth, metrics.itemHeight)
                         .scaleEffect(1.06)
                         .shadow(Color::black().opacity(0.22), 14, 0, 8)
                         .position(c.x, c.y)
                         .allowsHitTesting(false)
                         .zIndex(2000));
  }
  // The frame has the same width and height as the drag object's container rectangle, and the
  // named space begins at its corner. Changing one without the other would shift the point at
  // which a drag counts as outside.
  return ZStack(std::move(layers))
      .frame(geometry.totalWidth, geometry.visibleHeight)
      .coordinateSpace(dragSpace)
      .onPreferenceChange<PaletteItemFrames>(paletteItemFramePreferenceKey(),
                                             [weakDrag](const PaletteItemFrames& frames) {
                                               // No counter is raised here: the new frames are used
                                               // by the next drag step, and nothing drawn in this
                                               // body reads them.
                                               if (auto d = weakDrag.lock()) d->updateItemFrames(frames);
                                             })
      .onDisappear([weakDrag, bump] {
        // A grid that goes away gets no end from the gesture, so the drag is cleared here.
        if (auto d = weakDrag.lock()) d->reset();
        bump();
      });
}

// ---- Configuration grid ------------------------------------------------------------------------------------

View PaletteConfigurationGridView::body(BodyContext& ctx) const {
  auto model = ctx.stateObject<PaletteConfigurationGridViewModel>([this] {
    // Uses the host's factory when there is one, otherwise a default model.
    return makeViewModel ? makeViewModel() : std::make_shared<PaletteConfigurationGridViewModel>();
  });
  auto gridState = ctx.stateObject<PaletteGridState>(
      [&] { return std::make_shared<PaletteGridState>(model->allLayouts(), maxPaletteItemCount, true); });
  const double length = pixelLengthOf(ctx);
  const PaletteGridMetrics metrics = PaletteGridMetrics::standard(PaletteGridMetrics::gridForPixelLength(length));
  const std::vector<Action> all = model->allLayouts();
  const int count = static_cast<int>(all.size());
  // One extra slot is counted for the add tile while there is room. With a maximum of 8, three
  // layouts need 4 slots and eight need 8. The result is at least 1, so an empty list still has a
  // size.
  const PaletteGeometry geometry(std::max(1, count + (count < maxPaletteItemCount ? 1 : 0)), metrics);

  std::weak_ptr<PaletteConfigurationGridViewModel> weakModel = model;
  std::weak_ptr<PaletteGridState> weakState = gridState;
  // Copies from the model to the grid, never back; reorders and removals reach the model through
  // the callbacks below.
  auto sync = [weakModel, weakState] {
    auto m = weakModel.lock();
    auto s = weakState.lock();
    if (!m || !s) return;
    Logger::debug([&] { return "[PaletteDragFlow] syncEditorGridLayouts layouts=" + joinedActionIDs(m->allLayouts()); });
    s->setLayouts(m->allLayouts());
  };
  auto replace = onReplaceLayout;
  auto configure = [weakModel, weakState, replace] {
    auto s = weakState.lock();
    // The view can appear more than once. Handlers that are already set are left in place, so the
    // wiring happens one time for each state object.
    if (!s || s->onSelect || s->onReorder) return;
    // The add tile is shown only while the state is editing.
    s->setEditing(true);
    s->onSelect = [replace](const Action& a) {
      if (replace) replace(a);
    };
    s->onReorder = [weakModel](const std::vector<Action>& order) {
      Logger::debug([&] {
        return "[PaletteDragFlow] editorGridState.onReorder count=" + std::to_string(order.size()) +
               " ids=" + joinedActionIDs(order);
      });
      // Takes the order from a finished drag or a single move to the model. The weak pointer keeps
      // the state's handler from holding the model alive.
      if (auto m = weakModel.lock()) m->applyReorderedLayouts(order);
    };
  };
  // The host here does not react to drags outside the grid, so that callback is empty. The last
  // argument is null, which makes the grid read the modifier flags itself.
  PaletteEditorGridView grid{gridState,
                             metrics,
                             onAddLayout,
                             [weakModel, sync](const Action& a) {
                               // The grid has already dropped the card when this runs. The sync
                               // afterwards shows whatever the model now holds, so a card the
                               // model has kept comes back.
                               if (auto m = weakModel.lock()) m->requestRemoval(a);
                               sync();
                             },
                             onEditLayout,
                             [](bool) {},
                             nullptr};
  // The model owns the flag: the alert reads it from there, and closing the alert writes it back.
  // A model that is gone reads as not shown.
  Binding<bool> alertShown([weakModel] {
    auto m = weakModel.lock();
    return m && m->observedMinimumLayoutAlert().get();
  }, [weakModel](bool on) {
    if (auto m = weakModel.lock()) m->setShowingMinimumLayoutAlert(on);
  });
  View content = View(std::move(grid)).frame(geometry.totalWidth, geometry.visibleHeight);
  // Without an installed platform or a notification centre the view works but does not listen for
  // outside changes.
  if (platform::Platform::installed() && platform::Platform::current().notifications) {
    auto& center = *platform::Platform::current().notifications;
    content = content
                  .onReceive(center, PaletteConfigManager::didChangeNotification,
                             [weakModel](const platform::Notification&) {
                               // The handlers touch the model alone. A changed list then reaches
                               // the grid through the onChange below.
                               if (auto m = weakModel.lock()) m->handlePaletteConfigDidChange();
                             })
                  .onReceive(center, std::string(ActionCatalog::didChangeNotification), [weakModel](const platform::Notification&) {
                    if (auto m = weakModel.lock()) m->reloadLayouts();
                  });
  }
  return content
      .onAppear([configure, sync] {
        // Handlers are set before the list is copied, so the grid is wired by the time it shows
        // the model's current layouts. The copy is needed because the state keeps the list it was
        // created with until something updates it.
        configure();
        sync();
      })
      .onChange<std::vector<Action>>(all, [sync] { sync(); })
      .alert(localizedString("settings.palette.minimumCount.title", "The Palette Needs a Layout"), alertShown,
             {Button(localizedString("editor.alert.ok", "OK"), [] {}, ButtonRole::cancel)},
             Text(localizedString("settings.palette.minimumCount.message",
                                  "Keep at least one layout in the palette. Add another layout before removing this one.")));
}

}  // namespace quillmere
