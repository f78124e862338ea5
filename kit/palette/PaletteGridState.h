// PaletteGridState: the observable model behind every grid of palette cards (the drag-time panel, the
// settings editor grid, the position editor's preview): the cards in order, the hovered card, the editing
// flag, the maximum number of cards, and the callbacks through which the grid reports to its owner.
//
// Invariants: maxLayoutCount >= 1; layouts never holds more than maxLayoutCount cards nor an ActionID
// twice (later repeats are dropped as the cards are taken); an observed write of an equal value notifies
// nobody. Cards are identified by ActionID. Callbacks run synchronously, after the write they report.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "kit/execution/Action.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class PaletteGridState {
 public:
  PaletteGridState(std::vector<Action> layouts, int maxLayoutCount, bool isEditing);
  PaletteGridState(const PaletteGridState&) = delete;
  PaletteGridState& operator=(const PaletteGridState&) = delete;

  const std::vector<Action>& layouts() const { return layouts_.get(); }
  const std::optional<Action>& hoveredAction() const { return hoveredAction_.get(); }
  bool isEditing() const { return isEditing_.get(); }
  int maxLayoutCount() const { return maxLayoutCount_; }
  // The cards plus the add tile while editing below the maximum.
  int displayedItemCount() const;

  // Cut to maxLayoutCount (repeats dropped), stored only when different.
  void setLayouts(std::vector<Action> layouts);
  // Stores and then reports through onHover, only when different.
  void setHoveredAction(std::optional<Action> action);
  void setEditing(bool editing) { isEditing_.set(editing); }
  // The same cards in a new order: stored and reported through onReorder (also when unchanged); any
  // other proposal is ignored.
  void reorder(std::vector<Action> proposal);
  // Drops the first card with the action's id and reports through onDelete; nothing when absent.
  void remove(const Action& action);

  // The observables, for tests and views that track them.
  const platform::Observable<std::vector<Action>>& observedLayouts() const { return layouts_; }

  std::function<void(const Action&)> onSelect;
  std::function<void(const std::optional<Action>&)> onHover;
  std::function<void(const std::vector<Action>&)> onReorder;
  std::function<void()> onAdd;
  std::function<void(const Action&)> onDelete;
  std::function<void(bool)> onDragOutside;

 private:
  std::vector<Action> cut(std::vector<Action> layouts) const;

  const int maxLayoutCount_;
  platform::Observable<std::vector<Action>> layouts_;
  platform::Observable<std::optional<Action>> hoveredAction_{std::nullopt};
  platform::Observable<bool> isEditing_{false};
};

// The ActionID strings joined by "," (the debug lines' form).
std::string joinedActionIDs(const std::vector<Action>& actions);
std::string joinedActionIDs(const std::vector<ActionID>& ids);

}  // namespace quillmere
