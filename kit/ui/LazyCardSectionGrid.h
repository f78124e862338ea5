// LazyCardSectionGrid: cards in titled sections inside the settings scroll view; each section a picker
// header (none for an empty title) over a lazy grid of cells, one per item, the selected item marked.
// Each cell is an equatable view of its item and selection, so a change of selection evaluates only the
// two cells whose selection changed, and a new cell function alone refreshes nothing. Given an estimated
// row height, cells are made as they scroll near: rows beyond what has been shown stand as space until the
// scroll position comes within reach, and rows once made stay made (so the built part is always a prefix
// and nothing above the visible part changes size). The space and the reach follow the rows made (their
// measured height a cell), not the estimate, which only serves until a section has been laid out, so the
// last rows are made however far the estimate is off. Main thread.
//
//   LazyCardSectionGrid<Option> grid{sections, columns, 0, 12, padding, selectedID,
//                                    [](const Option& o, bool selected) { return card(o, selected); }};
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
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

  // Where a section's made cells lie in the content (y down from its top) and how many there are.
  struct Extent {
    double top{0};
    double height{0};
    std::size_t cells{0};
    friend bool operator==(const Extent&, const Extent&) = default;
  };
  using Extents = std::map<std::string, Extent>;
  static constexpr const char* contentSpace = "lazyCardSectionGridContent";

  // The height a cell takes in the made rows (its share of its row and the spacing below); none until a
  // section has been laid out.
  static std::optional<double> measuredPitch(const Extents& extents) {
    double height = 0;
    std::size_t cells = 0;
    for (const auto& [id, e] : extents) {
      if (e.cells == 0 || e.height <= 0) continue;
      height += e.height;
      cells += e.cells;
    }
    if (cells == 0) return std::nullopt;
    return height / static_cast<double>(cells);
  }

  platform::ui::View body(platform::ui::BodyContext& ctx) const {
    namespace ui = platform::ui;
    auto reach = ctx.state(initialReach);
    auto extents = ctx.state(Extents{});
    const double limit = estimatedRowHeight ? reach.get() : ui::kInfinity;
    std::vector<ui::View> entries;
    const std::string firstID = sections.empty() ? std::string() : sections.front().id;
    double y = contentPadding.top;
    const std::size_t perRow = static_cast<std::size_t>(std::max(1, estimatedColumnCount.value_or(estimatedColumns)));
    // The reserve for rows not made yet follows the rows that were: a cell's measured share of height,
    // else the estimate's. Made sections stand where they were laid out, so estimates do not add up.
    const Extents measured = estimatedRowHeight ? extents.get() : Extents{};
    const double pitch = estimatedRowHeight
                             ? measuredPitch(measured).value_or((*estimatedRowHeight + itemSpacing) / static_cast<double>(perRow))
                             : 0;
    for (const CardGridSection<Item>& section : sections) {
      std::vector<ui::View> parts;
      if (!section.title.empty()) {
        parts.push_back(ActionPickerSectionHeader{section.title, section.id == firstID, std::nullopt});
        y += estimatedHeaderHeight;
      }
      const auto known = measured.find(section.id);
      if (known != measured.end() && known->second.cells > 0) y = known->second.top;
      std::vector<ui::View> cells;
      std::size_t made = section.items.size();
      if (estimatedRowHeight) {
        // The cells above the reach, rounded up to a whole row.
        const double inReach = y >= limit ? 0 : std::floor((limit - y) / pitch) + 1;
        const std::size_t count = static_cast<std::size_t>(std::min(inReach, static_cast<double>(section.items.size())));
        made = std::min(section.items.size(), (count + perRow - 1) / perRow * perRow);
        if (known != measured.end()) made = std::max(made, std::min(known->second.cells, section.items.size()));
      }
      cells.reserve(made);
      for (std::size_t i = 0; i < made; ++i) {
        const Item& item = section.items[i];
        cells.push_back(ui::View(EquatableItemCell<Item>{item, isSelected(item), cell}).id(ui::makeIdentity(item.id)));
      }
      if (!cells.empty()) {
        ui::View grid = ui::LazyVGrid(columns, std::move(cells), ui::HorizontalAlignment::center(), itemSpacing);
        if (estimatedRowHeight) {
          const std::string id = section.id;
          const double spacing = itemSpacing;
          grid = grid.background(ui::GeometryReader([extents, id, made, spacing](const ui::GeometryProxy& proxy) {
            const ui::Rect f = proxy.frame(ui::CoordinateSpace::named(contentSpace));
            // A grid not laid out yet has no height to learn from.
            const Extent now = f.height() > 0 ? Extent{f.minY(), f.height() + spacing, made} : Extent{};
            return ui::ColorView(ui::Color::clear()).onChange<Extent>(now, [extents, id](const Extent&, const Extent& e) {
              if (e.cells == 0) return;
              Extents next = extents.peek();
              if (next[id] == e) return;
              next[id] = e;
              extents.set(std::move(next));
            }, true);
          }));
        }
        parts.push_back(std::move(grid));
      }
      if (made < section.items.size()) {
        const double rest = std::ceil(static_cast<double>(section.items.size() - made) * pitch);
        parts.push_back(ui::Spacer(rest).frame(std::nullopt, rest));
      }
      if (estimatedRowHeight) y += static_cast<double>(section.items.size()) * pitch + sectionSpacing;
      entries.push_back(ui::VStack(std::move(parts), ui::HorizontalAlignment::leading(), 0).id(ui::makeIdentity(section.id)));
    }
    ui::View content = ui::LazyVStack(std::move(entries), ui::HorizontalAlignment::leading(), sectionSpacing)
                           .padding(contentPadding)
                           .coordinateSpace(contentSpace);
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
