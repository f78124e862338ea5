/*
 * Moves the selection of a window list and repairs it when the list changes. Steps to a neighbour
 * share one wrapping rule, and removals and replacements shift or clamp the index so that it
 * follows the selected item where that remains. selectedIndex can be set from outside, so
 * selectedItem checks it rather than relying on the range. An empty list clamps to 0, where
 * selectedItem still gives null.
 */
#include "kit/switcher/SwitcherSession.h"

#include <algorithm>
#include <optional>

namespace quillmere {

const SwitcherItem* SwitcherSession::selectedItem() const {
  if (selectedIndex < 0 || selectedIndex >= count()) return nullptr;
  return &items[static_cast<std::size_t>(selectedIndex)];
}

void SwitcherSession::clamp() {
  if (selectedIndex < 0) selectedIndex = 0;
  if (selectedIndex > count() - 1) selectedIndex = std::max<std::int64_t>(count() - 1, 0);
}

void SwitcherSession::replaceItems(std::vector<SwitcherItem> newItems) {
  std::optional<SwitcherItem::ID> remembered;
  if (const SwitcherItem* selected = selectedItem()) remembered = selected->id();
  items = std::move(newItems);
  if (remembered) {
    auto found = std::find_if(items.begin(), items.end(), [&](const SwitcherItem& i) { return i.id() == *remembered; });
    if (found != items.end()) {
      selectedIndex = found - items.begin();
      return;
    }
  }
  clamp();
}

void SwitcherSession::step(std::int64_t target, bool isRepeat) {
  if (items.empty()) {
    selectedIndex = 0;
    return;
  }
  if (target >= 0 && target < count()) {
    selectedIndex = target;
  } else if (isRepeat) {
    selectedIndex = target;
    clamp();
  } else {
    // The count is added because % keeps the sign: with 4 items, -1 becomes 3, and 4 becomes 0.
    selectedIndex = ((target % count()) + count()) % count();
  }
}

void SwitcherSession::selectNext(bool isRepeat) { step(selectedIndex + 1, isRepeat); }

void SwitcherSession::selectPrevious(bool isRepeat) { step(selectedIndex - 1, isRepeat); }

void SwitcherSession::moveSelection(std::int64_t rows, std::int64_t columns) {
  if (items.empty()) return;
  const std::int64_t c = std::max<std::int64_t>(columns, 1);
  // A selection outside the list moves from where clamping puts it.
  std::int64_t index = selectedIndex;
  if (index < 0) index = 0;
  if (index > count() - 1) index = count() - 1;
  const std::int64_t targetRow = index / c + rows;
  const std::int64_t lastRow = (count() - 1) / c;
  if (targetRow < 0 || targetRow > lastRow) return;
  // With 7 items in 3 columns, one row down from 5 aims at 8 and lands on 6.
  selectedIndex = std::min(index + rows * c, count() - 1);
}

void SwitcherSession::removeItem(const SwitcherItem::ID& id) {
  auto found = std::find_if(items.begin(), items.end(), [&](const SwitcherItem& i) { return i.id() == id; });
  if (found == items.end()) return;
  const std::int64_t position = found - items.begin();
  items.erase(found);
  // Removing the selected item itself leaves the index, so the one after it becomes selected, or
  // the new last.
  if (position < selectedIndex) --selectedIndex;
  clamp();
}

void SwitcherSession::updateItem(const SwitcherItem& item) {
  auto found = std::find_if(items.begin(), items.end(), [&](const SwitcherItem& i) { return i.id() == item.id(); });
  if (found != items.end()) *found = item;
}

void SwitcherSession::removeItems(std::int32_t pid) {
  // Counted before the erase: in A, B, A, C with C selected, removing A takes 3 back to 1, still
  // C.
  const std::int64_t before = std::clamp<std::int64_t>(selectedIndex, 0, count());
  const auto k = std::count_if(items.begin(), items.begin() + before, [&](const SwitcherItem& i) { return i.pid == pid; });
  std::erase_if(items, [&](const SwitcherItem& i) { return i.pid == pid; });
  selectedIndex -= k;
  clamp();
}

}  // namespace quillmere
