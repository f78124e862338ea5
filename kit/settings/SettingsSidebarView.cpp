#include "kit/settings/SettingsSidebarView.h"

#include <algorithm>
#include <map>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppPreferences.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/SettingsWindowChrome.h"
#include "kit/ui/SidebarGlyphView.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/ScreenScales.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;
using DesignTokens::ColorTokenID;

// ---- Selection state ------------------------------------------------------------------------------

SidebarSelectionState::Deferral SidebarSelectionState::mainLoopDeferral(platform::MainLoop* loop) {
  return [loop](WorkItem item) {
    platform::MainLoop* target = loop;
    if (!target && platform::Platform::installed()) target = platform::Platform::current().mainLoop;
    if (target) {
      target->post(std::move(item));
    } else {
      item();
    }
  };
}

void SidebarSelectionState::commit(const std::string& id, const std::function<void(const std::string&)>& write) {
  if (highlighted.peek() != id) return;
  write(id);
  highlighted.set(std::nullopt);
}

// ---- Version line ---------------------------------------------------------------------------------

namespace {

View versionText(const std::string& version) {
  return typeStyle(Text(version), DesignTokens::Typography::caption, false, true);
}

// A row's title as its row lays it out, selected or not.
View rowTitle(const std::string& localizedTitle, bool isSelected) {
  const auto& titleStyle = isSelected ? DesignTokens::Typography::emphasis : DesignTokens::Typography::rowLabel;
  return typeStyle(Text(localizedTitle), titleStyle, false, false).lineLimit(1);
}

}  // namespace

View SettingsSidebarVersion::body(BodyContext&) const {
  const std::string label = platform::Localizer::substitute(
      appshell::localized("settings.about.version", "Version %@", "About version capsule"), {version});
  return versionText(version)
      .textSelection(true)
      .accessibilityLabel(label)
      .accessibilityIdentifier("settings.sidebar.version")
      .frame(FlexibleFrame().maxWidth(kInfinity).alignment(Alignment::center()))
      .padding(Edges::bottom, 12);
}

// ---- Rows -----------------------------------------------------------------------------------------

namespace {

// Reports the pointer going down and up on a row: the row selects on mouse-down, and the whole press
// (moves across other rows included) stays with the row where it started.
class RowPressView final : public PlatformView {
 public:
  std::function<void(bool)> onPressing;
  void mouseDown(const MouseEvent&) override {
    if (onPressing) onPressing(true);
  }
  void mouseDragged(const MouseEvent&) override {}
  void mouseUp(const MouseEvent&) override {
    if (onPressing) onPressing(false);
  }
};

}  // namespace

View SidebarItemRow::body(BodyContext& ctx) const {
  auto isHovered = ctx.state(false);
  auto didSelect = ctx.state(false);
  const ControlActiveState activeState = ctx.environment(env::controlActiveState);

  const Shape shape = Shape::roundedRectangle(12, RoundedCornerStyle::continuous);
  const Color titleColour = activeState == ControlActiveState::inactive
                                ? DesignTokens::color(ColorTokenID::sidebarIconInactive)
                                : Color::primary();
  const std::string localizedTitle = appshell::localized(title, title, "Settings pane title");
  View titleView = rowTitle(localizedTitle, isSelected)
                       .foregroundStyle(titleColour)
                       // The title has the whole rest of the row, at its leading edge: a spacer beside it
                       // would take its spacing and minimum from the title's room, which the semibold
                       // title of the selected row needs.
                       .frame(FlexibleFrame().maxWidth(kInfinity).alignment(Alignment::leading()));

  const Color fill = isSelected         ? DesignTokens::color(ColorTokenID::rowActive)
                     : isHovered.get() ? DesignTokens::color(ColorTokenID::rowHover)
                                       : Color::clear();

  // Selecting on the first event of a press, once per press; the flag is reset when the press ends.
  const platform::ui::Action run = action;
  auto pressing = [didSelect, run](bool down) {
    if (!down) {
      didSelect.set(false);
      return;
    }
    if (didSelect.peek()) return;
    didSelect.set(true);
    run();
  };
  View pressArea = PlatformViewRepresentable(
      [] { return std::make_unique<RowPressView>(); },
      [pressing](PlatformView& view) { static_cast<RowPressView&>(view).onPressing = pressing; });

  View row = HStack({View(SidebarIconView(icon, tint, kRowIconSide)), titleView}, VerticalAlignment::center(), 10)
                 .padding(Edges::horizontal, 12)
                 .frame(std::nullopt, 32)
                 .background(ShapeStyle(fill), shape);
  if (showsFocusRing) {
    row = row.overlay(
        StrokeBorder(shape, Color::system(SystemColor::keyboardFocusIndicator), StrokeStyle(2)));
  }
  return row.overlay(pressArea.clipShape(shape).accessibilityHidden())
      .contentShape(shape)
      .onHover([isHovered](bool inside) { isHovered.set(inside); })
      .animation(Animation::easeOut(0.15), isHovered.get())
      .accessibilityElement(AccessibilityChildBehavior::contain)
      .accessibilityLabel(localizedTitle)
      .accessibilityAddTraits(isSelected ? kTraitSelected : kTraitNone)
      .accessibilityAction([run] { run(); });
}

View SidebarRow::body(BodyContext&) const {
  return SidebarItemRow{std::string(tab.titleKey()), tab.icon(), tab.tint(), isSelected, showsFocusRing, action};
}

// ---- Sidebar --------------------------------------------------------------------------------------

SettingsPane SettingsSidebarView::selectedPane(const Handles& h) {
  const auto highlighted = h.selection->highlighted.get();
  return SettingsPane::resolve(highlighted ? highlighted : std::optional<std::string>(h.selectedPrimaryTabRawValue.get()),
                               SettingsPane::visiblePanes());
}

namespace {

void highlightAndDefer(const SettingsSidebarView::Handles& h, const std::string& id) {
  h.selection->highlighted.set(id);
  // The work item keeps the state alive, so a selection made just before the window closes is still stored.
  auto selection = h.selection;
  selection->deferCommit([selection, id] { selection->commit(id, AppPreferences::setSelectedSettingsPrimaryTab); });
}

}  // namespace

void SettingsSidebarView::select(const Handles& h, const SettingsPane& pane) {
  highlightAndDefer(h, pane.id());
  h.isFocused.set(true);
  h.isKeyboardNavigating.set(false);
}

void SettingsSidebarView::moveSelection(const Handles& h, MoveDirection direction) {
  h.isKeyboardNavigating.set(true);
  if (direction == MoveDirection::left || direction == MoveDirection::right) return;
  const auto panes = SettingsPane::visiblePanes();
  if (panes.empty()) return;
  const SettingsPane current = selectedPane(h);
  std::size_t index = 0;
  for (std::size_t i = 0; i < panes.size(); ++i) {
    if (panes[i] == current) {
      index = i;
      break;
    }
  }
  if (direction == MoveDirection::up && index > 0) --index;
  if (direction == MoveDirection::down && index + 1 < panes.size()) ++index;
  highlightAndDefer(h, panes[index].id());
}

View SettingsSidebarView::body(BodyContext& ctx) const {
  // Holds the preference store for as long as the view stays, since the stored-selection cell refers to it.
  auto store = ctx.stateObject<platform::UserDefaults>([] { return AppPreferences::defaults(); });
  Handles h{ctx.appStorage<std::string>(AppPreferences::Key::selectedSettingsPrimaryTab,
                                        AppPreferences::Default::selectedSettingsPrimaryTab, store.get()),
            ctx.focusState<bool>(), ctx.state(false),
            ctx.stateObject<SidebarSelectionState>([&] {
              return std::make_shared<SidebarSelectionState>(SidebarSelectionState::mainLoopDeferral(ctx.loop()));
            })};

  // Each pane's row action, made once for the sidebar's life (the handles it holds stay the same from one
  // body to the next): a row whose pane, selection and focus ring did not change is then equal to the one
  // before, and a click rebuilds only the rows it selects and deselects.
  auto rowActions = ctx.stateObject<std::map<std::string, platform::ui::Action>>([] { return std::make_shared<std::map<std::string, platform::ui::Action>>(); });
  const auto actionFor = [&](const SettingsPane& pane) -> const platform::ui::Action& {
    auto [it, made] = rowActions->try_emplace(pane.id());
    if (made) it->second = platform::ui::Action([h, pane] { select(h, pane); });
    return it->second;
  };

  const std::string stored = h.selectedPrimaryTabRawValue.get();
  const SettingsPane selected = selectedPane(h);
  const bool focused = h.isFocused.get();
  const bool navigating = h.isKeyboardNavigating.get();

  View rows = VStack({ForEach(
                         SettingsPane::visiblePanes(), [](const SettingsPane& p) { return p.id(); },
                         [&](const SettingsPane& pane) {
                           const bool isSelected = pane == selected;
                           return SidebarRow{pane, isSelected, isSelected && focused && navigating, actionFor(pane)};
                         })},
                     HorizontalAlignment::center(), 4)
                  .padding(Edges::horizontal, 16)
                  .padding(Edges::bottom, 8)
                  // The cycle editor is a sheet of the window's Actions pane: under it the rows take no clicks.
                  .allowsHitTesting(!CycleEditorPresentation::request().get().has_value())
                  .focusable()
                  .focused(h.isFocused)
                  .onMoveCommand([h](MoveDirection d) { moveSelection(h, d); });

  View column = VStack({View(SettingsWindowDragArea{}).frame(std::nullopt, dragStripHeight), rows, Spacer(),
                        View(SettingsSidebarVersion{appShortVersionString()})},
                       HorizontalAlignment::center(), 0)
                    .frame(FlexibleFrame().maxWidth(kInfinity).maxHeight(kInfinity).alignment(Alignment::top()))
                    .background(ColorView(DesignTokens::color(ColorTokenID::surface)).ignoresSafeArea())
                    .ignoresSafeArea(Edges::top);

  auto selection = h.selection;
  return settingsModalScrim(std::move(column))
      .onAppear([h] { h.isFocused.set(true); })
      .onChange<std::string>(stored, [selection](const std::string&, const std::string& now) {
        // The stored value caught up with the highlight (the commit, or a write from elsewhere).
        if (selection->highlighted.peek() == now) selection->highlighted.set(std::nullopt);
      });
}

}  // namespace quillmere
