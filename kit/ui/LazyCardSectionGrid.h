// LazyCardSectionGrid: cards in titled sections inside the settings scroll view; each section a picker
// header (none for an empty title) over a lazy grid of cells, one per item, the selected item marked.
// Each cell is an equatable view of its item and selection, so a change of selection evaluates only the
// two cells whose selection changed, and a new cell function alone refreshes nothing. Main thread.
//
//   LazyCardSectionGrid<Option> grid{sections, columns, 0, 12, padding, selectedID,
//                                    [](const Option& o, bool selected) { return card(o, selected); }};
#pragma once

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

  bool isSelected(const Item& item) const { return selectedID && item.id == *selectedID; }

  platform::ui::View body(platform::ui::BodyContext&) const {
    namespace ui = platform::ui;
    std::vector<ui::View> entries;
    const std::string firstID = sections.empty() ? std::string() : sections.front().id;
    for (const CardGridSection<Item>& section : sections) {
      std::vector<ui::View> cells;
      cells.reserve(section.items.size());
      for (const Item& item : section.items) {
        cells.push_back(ui::View(EquatableItemCell<Item>{item, isSelected(item), cell}).id(ui::makeIdentity(item.id)));
      }
      std::vector<ui::View> parts;
      if (!section.title.empty()) parts.push_back(ActionPickerSectionHeader{section.title, section.id == firstID, std::nullopt});
      parts.push_back(ui::LazyVGrid(columns, std::move(cells), ui::HorizontalAlignment::center(), itemSpacing));
      entries.push_back(ui::VStack(std::move(parts), ui::HorizontalAlignment::leading(), 0).id(ui::makeIdentity(section.id)));
    }
    return SettingsScrollView{ui::LazyVStack(std::move(entries), ui::HorizontalAlignment::leading(), sectionSpacing)
                                  .padding(contentPadding)};
  }
};

}  // namespace quillmere
