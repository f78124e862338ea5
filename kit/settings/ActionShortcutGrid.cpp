/*
 * Turns the action library's sections and the current filter into a lazy grid of cards. One pass
 * over the sections keeps the passing items and pairs each with its stored shortcut in a GridCell;
 * the cell closure later makes a card or the new-cycle tile from it. Clicks go back to the pane
 * through its callbacks. When a narrowing filter leaves nothing, the empty state takes the grid's
 * place.
 */
#include "kit/settings/ActionShortcutGrid.h"

#include <algorithm>
#include <optional>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include <chrono>
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/DeferredShortcutRecorder.h"
#include "kit/ui/ActionPickerSectionHeader.h"
#include "kit/ui/AddActionTileButton.h"
#include "kit/ui/LabeledActionCard.h"
#include "kit/ui/LazyCardSectionGrid.h"
#include "kit/ui/LiteUnavailable.h"
#include "kit/ui/SettingSection.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/runloop/Clock.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// With no platform installed or no hot-key service the result is the same as for an action without
// a binding.
std::optional<platform::HotKeyShortcut> storedShortcut(const std::string& name) {
  if (!platform::Platform::installed() || !platform::Platform::current().hotKeys) return std::nullopt;
  return platform::Platform::current().hotKeys->shortcut(name);
}

// One cell of the grid: a card, or the new-cycle tile that closes the cycles' section. The item is shared
// with the sections it came from (which it keeps alive, and the id with them); cells compare by the
// item's value and by the binding its chip shows, so that a changed binding redraws only its own card.
struct GridCell {
  // The tile has no item to keep its id alive; there the view is of a string constant, which lives
  // as long as the program.
  std::string_view id;
  // Null marks the new-cycle tile.
  std::shared_ptr<const ActionLibraryDisplayItem> item;
  std::optional<platform::HotKeyShortcut> shortcut;
  friend bool operator==(const GridCell& a, const GridCell& b) {
    // The same pointer settles it quickly; otherwise the items are compared by value, so sections
    // loaded afresh with equal content still give equal cells. A card never equals a tile.
    return a.id == b.id && a.shortcut == b.shortcut && (a.item == b.item || (a.item && b.item && *a.item == *b.item));
  }
};

// The empty state under the form: fills what the form leaves of the pane. It alone reads the heights.
struct NoMatchesFill {
  ui::Binding<ActionFilter> filter;
  ui::State<double> headerHeight;
  ui::State<double> containerHeight;

  ui::View body(ui::BodyContext&) const {
    return paneCentered(ui::View(NoMatchingActionsView{filter}))
        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
        .frame(std::nullopt, ActionShortcutGrid::emptyStateHeight(containerHeight.get(), headerHeight.get()));
  }
};

// Seconds since 1970 on the platform's clock, for the editor's session dates.
double nowSeconds() {
  // Without a platform clock the system clock stands in.
  auto now = platform::Platform::installed() && platform::Platform::current().clock ? platform::Platform::current().clock->now()
                                                                                    : std::chrono::system_clock::now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

// Does not start with cyclePrefix, so the tile's id cannot be taken for a cycle's.
constexpr const char* newCycleCellID = "settings.cycle.new";

}  // namespace

// Searching backwards from position 0 can match at the very start alone: "layout.cycle.x" passes,
// "my.layout.cycle.x" does not.
bool ActionShortcutGrid::isCycle(const ActionID& id) { return id.rawValue().rfind(cyclePrefix, 0) == 0; }

// An action that is no placement has a null pointer here, so the pointer is tested before
// custom(). Cycles are told by their id.
bool ActionShortcutGrid::isEditable(const ActionLibraryDisplayItem& item) {
  const PlacementSpec* placement = item.registeredAction.action.placement();
  return (placement && placement->custom()) || isCycle(item.id());
}

// 24 is the bottom inset that body gives the grid; change them together. A container of 600 and a
// form of 200 leave 376; 100 and 200 would give -124, so 0.
double ActionShortcutGrid::emptyStateHeight(double containerHeight, double headerHeight) {
  return std::max(0.0, containerHeight - headerHeight - 24);
}

// Returns copies of the items. body applies the same rule itself while sharing the items, so a
// change to the rule belongs in both places.
std::vector<ActionLibrarySection> ActionShortcutGrid::filteredSections(const std::vector<ActionLibrarySection>& sections,
                                                                       const ActionFilter& filter,
                                                                       const platform::HotKeys* registrar) {
  if (filter == ActionFilter::allActions()) return sections;
  std::vector<ActionLibrarySection> out;
  for (const auto& section : sections) {
    ActionLibrarySection kept{section.id, section.title, {}};
    for (const auto& item : section.items)
      if (filter.matches(item.registeredAction, registrar)) kept.items.push_back(item);
    if (!kept.items.empty()) out.push_back(std::move(kept));
  }
  return out;
}

ui::View ActionShortcutGrid::body(ui::BodyContext&) const {
  (void)shortcutRevision;
  const ActionFilter current = filter.get();
  const bool everything = current == ActionFilter::allActions();
  // The cards share the sections' items; under a filter only the passing ones, empty sections dropped.
  std::vector<CardGridSection<GridCell>> cardSections;
  // Null sections give no cells: an empty grid when all actions are shown, the empty state under
  // any other filter.
  if (sections) {
    for (const auto& section : *sections) {
      CardGridSection<GridCell> s{section.id, section.title, {}};
      // One place more than the items, for the tile.
      s.items.reserve(section.items.size() + 1);
      bool hasCycle = false;
      for (const auto& item : section.items) {
        if (!everything && !current.matches(item.registeredAction)) continue;
        // This shared_ptr points at the one item but shares ownership of the whole vector, so no
        // item is copied and the vector lives as long as a cell refers to it.
        s.items.push_back({item.id().rawValue(), std::shared_ptr<const ActionLibraryDisplayItem>(sections, &item),
                           storedShortcut(item.id().rawValue())});
        // Counts passing cycles only, so a filter that hides them all takes the tile away as well.
        hasCycle = hasCycle || isCycle(item.id());
      }
      // With all actions shown, a section without items stays and keeps its title.
      if (s.items.empty() && !everything) continue;
      if (hasCycle) s.items.push_back({newCycleCellID, nullptr, std::nullopt});
      cardSections.push_back(std::move(s));
    }
  }
  if (cardSections.empty() && !everything) return ui::View(NoMatchesFill{filter, headerHeight, containerHeight});

  // Copied out of the grid so that the cell closure does not hold `this`; the lazy grid may call
  // it after this value is gone.
  const auto openLayout = openLayoutEditor;
  const auto openCycle = openCycleEditor;
  const auto newCycle = createNewCycle;
  auto cell = [openLayout, openCycle, newCycle](const GridCell& c, bool) -> ui::View {
    if (!c.item) {
      const std::string title = appshell::localized("settings.cycle.new", "New Cycle");
      AddActionTileButton tile;
      tile.action = [newCycle] {
        // An unset callback makes the click do nothing.
        if (newCycle) newCycle();
      };
      tile.tileSize = platform::Size{DesignTokens::Size::paletteCardWidth, DesignTokens::Size::paletteCardHeight};
      tile.label = title;
      return ui::View(tile)
          .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
          .help(appshell::localized("settings.cycle.new.help", "Create a custom cycle"))
          .accessibilityIdentifier("settings.cycle.new");
    }
    const ActionLibraryDisplayItem& item = *c.item;
    const std::string name = item.id().rawValue();
    const bool unavailable = item.selectorOption.unavailableReason.has_value();
    LabeledActionCard card;
    card.descriptor = item.selectorOption.descriptor;
    card.title = item.registeredAction.displayName;
    card.titlePlacement = CardTitlePlacement::belowPreview;
    card.isSelected = false;
    // The chip answers to the same identifier before and after it turns into the recorder.
    card.footer = ui::View(DeferredShortcutRecorder{name, c.shortcut}).accessibilityIdentifier("shortcut." + name);
    card.accessibilityIdentifier = "actions.card." + name;
    // Other cards get no tap handler and do not lift, yet still carry the shortcut chip.
    if (!unavailable && isEditable(item)) {
      card.liftsOnHover = true;
      const Action action = item.registeredAction.action;
      const ActionID id = item.id();
      // Holds the action and the id by value, since a tap comes long after this call has returned.
      card.onTap = [openLayout, openCycle, action, id] {
        // Cycles are settled by id first; whatever passes this point goes to the layout editor and
        // needs a placement.
        if (isCycle(id)) {
          if (openCycle) openCycle(id, BuiltinCycle::isBuiltinCycleID(id.rawValue()));
          return;
        }
        const PlacementSpec* placement = action.placement();
        if (!placement) return;
        auto session = LayoutEditorSession::customPlacement(*placement, nowSeconds());
        // No session, or no callback, means that no editor opens.
        if (session && openLayout) openLayout(*session);
      };
    }
    if (!unavailable) return card;
    return liteUnavailable(ui::View(card), true).help(LiteUnavailableBadge::text(FeatureUnavailableReason::notIncluded));
  };

  ui::GridItem column = ui::GridItem::adaptive(160, 220);
  column.spacing = 12;
  constexpr double estimatedCardHeight = 150;
  return ui::View(LazyCardSectionGrid<GridCell>{std::move(cardSections), {column}, 0, 12, ui::EdgeInsets(0, 24, 24, 24),
                                                std::nullopt, cell, estimatedCardHeight, std::nullopt})
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity));
}

}  // namespace quillmere
