// LazyCardSectionGrid: cards in titled sections inside the settings scroll view; each section a picker
// header (none for an empty title) over a lazy grid of cells, one per item, the selected item marked.
// Each cell is an equatable view of its item and selection, so a change of selection evaluates only the
// two cells whose selection changed, and a new cell function alone refreshes nothing. Given an estimated
// row height, cells are made as they scroll near: rows beyond what has been shown stand as space of their
// estimated height until the scroll position comes within reach, and rows once made stay made (so the
// built part is always a prefix and nothing above the visible part changes size). Main thread.
//
//   LazyCardSectionGrid<Option> grid{sections, columns, 0, 12, padding, selectedID,
//                                    [](const Option& o, bool selected) { return card(o, selected); }};
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ActionPickerSectionHeader.h"
#include "kit/ui/SettingsScrollView.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Views.h"

namespace quillmere {

template <class Item>
struct CardGridSection {
  std::string id;
  // A key of the main string table; empty: no heading.
  std::string title;
  std::vector<Item> items;
  friend bool operator==(const CardGridSection&, const CardGridSection&) = default;
};

// A cell is re-evaluated only when its item or its selection changes; the cell function is not compared.
template <class Item>
struct EquatableItemCell {
  Item item;
  bool isSelected{false};
  std::function<platform::ui::View(const Item&, bool)> content;

  platform::ui::View body(platform::ui::BodyContext&) const { return content(item, isSelected); }
  friend bool operator==(const EquatableItemCell& a, const EquatableItemCell& b) {
    return a.isSelected == b.isSelected && a.item == b.item;
  }
};

// Items are equatable and have an `id` (text).
template <class Item>
struct LazyCardSectionGrid {
  std::vector<CardGridSection<Item>> sections;
  std::vector<platform::ui::GridItem> columns;
  double sectionSpacing{0};
  double itemSpacing{12};
  platform::ui::EdgeInsets contentPadding{};
  std::optional<std::string> selectedID;
  std::function<platform::ui::View(const Item&, bool)> cell;
  // None: every cell is made at once.
  std::optional<double> estimatedRowHeight;
  // The columns the grid will show, when its owner knows its width; none: estimatedColumns.
  std::optional<int> estimatedColumnCount;

  // How far below the top rows are made at first, and how far beyond the visible part later.
  static constexpr double initialReach = 600;
  static constexpr double reachAhead = 900;
  // Rows are counted for this many columns at most while estimating (more columns, fewer rows: the
  // estimate errs towards making rows early).
  static constexpr int estimatedColumns = 6;
  static constexpr double estimatedHeaderHeight = 52;

  bool isSelected(const Item& item) const { return selectedID && item.id == *selectedID; }
  // The reach after the content's top moved to `contentTop` (y down, in the viewport): it only grows.
  static double nextReach(double reach, double contentTop) { return std::max(reach, -contentTop + reachAhead); }

  platform::ui::View body(platform::ui::BodyContext& ctx) const {
    namespace ui = platform::ui;
    auto reach = ctx.state(initialReach);
    const double limit = estimatedRowHeight ? reach.get() : ui::kInfinity;
    std::vector<ui::View> entries;
    const std::string firstID = sections.empty() ? std::string() : sections.front().id;
    double y = contentPadding.top;
    const std::size_t perRow = static_cast<std::size_t>(std::max(1, estimatedColumnCount.value_or(estimatedColumns)));
    for (const CardGridSection<Item>& section : sections) {
      std::vector<ui::View> parts;
      if (!section.title.empty()) {
        parts.push_back(ActionPickerSectionHeader{section.title, section.id == firstID, std::nullopt});
        y += estimatedHeaderHeight;
      }
      std::vector<ui::View> cells;
      std::size_t made = section.items.size();
      if (estimatedRowHeight) {
        const double row = *estimatedRowHeight + itemSpacing;
        const std::size_t rowsInReach = y >= limit ? 0 : static_cast<std::size_t>((limit - y) / row) + 1;
        made = std::min(section.items.size(), rowsInReach * perRow);
      }
      cells.reserve(made);
      for (std::size_t i = 0; i < made; ++i) {
        const Item& item = section.items[i];
        cells.push_back(ui::View(EquatableItemCell<Item>{item, isSelected(item), cell}).id(ui::makeIdentity(item.id)));
      }
      if (!cells.empty()) parts.push_back(ui::LazyVGrid(columns, std::move(cells), ui::HorizontalAlignment::center(), itemSpacing));
      if (made < section.items.size()) {
        const std::size_t rest = section.items.size() - made;
        const std::size_t rows = (rest + perRow - 1) / perRow;
        parts.push_back(ui::Spacer(static_cast<double>(rows) * (*estimatedRowHeight + itemSpacing)).frame(std::nullopt,
                            static_cast<double>(rows) * (*estimatedRowHeight + itemSpacing)));
      }
      if (estimatedRowHeight) {
        const std::size_t rows = (section.items.size() + perRow - 1) / perRow;
        y += static_cast<double>(rows) * (*estimatedRowHeight + itemSpacing) + sectionSpacing;
      }
      entries.push_back(ui::VStack(std::move(parts), ui::HorizontalAlignment::leading(), 0).id(ui::makeIdentity(section.id)));
    }
    ui::View content = ui::LazyVStack(std::move(entries), ui::HorizontalAlignment::leading(), sectionSpacing).padding(contentPadding);
    if (estimatedRowHeight) {
      // Follows the scroll position: more rows are made as it comes near them.
      ui::View tracker = ui::GeometryReader([reach](const ui::GeometryProxy& proxy) {
        const double top = proxy.frame(ui::CoordinateSpace::named(settingsScrollViewportSpace)).minY();
        return ui::ColorView(ui::Color::clear()).onChange<double>(top, [reach](const double&, const double& now) {
          reach.set(nextReach(reach.peek(), now));
        });
      });
      content = content.background(tracker);
    }
    return SettingsScrollView{content};
  }
};

}  // namespace quillmere
