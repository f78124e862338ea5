// The window switcher's values: its two modes, one listed entry (SwitcherItem) with the identity that
// follows it across refreshes, and one opening's list with its selection (SwitcherSession), whose
// operations keep the selection inside the list. Values; main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/dock/DockPreviewWindow.h"

namespace quillmere {

enum class SwitcherMode : std::uint8_t {
  allWindows,  // the windows of every application
  appWindows,  // the front application's windows only
};

struct SwitcherItem {
  // What refers to an item across updates: its process and its window's listing key, never a position.
  struct ID {
    std::int32_t pid{0};
    std::int64_t windowKey{0};
    friend bool operator==(const ID&, const ID&) = default;
  };

  std::int32_t pid{0};
  DockPreviewWindow window;
  bool isOnOtherSpace{false};  // on a desktop other than the current one
  bool isAppEntry{false};      // stands for the application rather than one of its windows

  ID id() const { return ID{pid, window.id}; }
  friend bool operator==(const SwitcherItem&, const SwitcherItem&) = default;
};

struct SwitcherSession {
  SwitcherMode mode{SwitcherMode::allWindows};
  std::vector<SwitcherItem> items;
  std::int64_t selectedIndex{0};

  friend bool operator==(const SwitcherSession&, const SwitcherSession&) = default;

  // The selected item, or none when the index is outside the list.
  const SwitcherItem* selectedItem() const;

  // Stores the new list, keeping the same item selected where it is still listed; else the old position,
  // clamped.
  void replaceItems(std::vector<SwitcherItem> newItems);
  // One item on; at the end a fresh press wraps to the first item and a repeat stays on the last.
  void selectNext(bool isRepeat);
  // One item back; at the front a fresh press wraps to the last item and a repeat stays on the first.
  void selectPrevious(bool isRepeat);
  // Whole rows of a grid of `columns` (below 1 counts as 1); no vertical wrapping, and moving down into
  // a shorter last row lands on the last item.
  void moveSelection(std::int64_t rows, std::int64_t columns);
  // Drops the first item of that identity; an earlier item's removal keeps the same item selected.
  void removeItem(const SwitcherItem::ID& id);
  // Overwrites the first item of the same identity whole; the selection is untouched.
  void updateItem(const SwitcherItem& item);
  // Drops every item of the process; the selection moves back by the removed items before it.
  void removeItems(std::int32_t pid);

 private:
  std::int64_t count() const { return static_cast<std::int64_t>(items.size()); }
  void clamp();
  void step(std::int64_t target, bool isRepeat);
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::SwitcherItem::ID> {
  std::size_t operator()(const quillmere::SwitcherItem::ID& id) const noexcept {
    // The process, then the key, fed to one running hash.
    std::size_t seed = std::hash<std::int32_t>{}(id.pid);
    seed ^= std::hash<std::int64_t>{}(id.windowKey) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};
