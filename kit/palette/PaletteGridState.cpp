/*
 * Holds the cards of a palette grid and guards how they change. Every card list passes through cut
 * before it is stored, except in remove, which can only shorten a valid list. Changes are stored
 * first and reported to the owner's callback afterwards.
 */
#include "kit/palette/PaletteGridState.h"

#include <set>
#include <string>

namespace quillmere {

PaletteGridState::PaletteGridState(std::vector<Action> layouts, int maxLayoutCount, bool isEditing)
    : maxLayoutCount_(maxLayoutCount >= 2 ? maxLayoutCount : 1), layouts_(std::vector<Action>{}) {
  // The list starts empty and is filled here, once maxLayoutCount_ is set, because cut reads it.
  layouts_.set(cut(std::move(layouts)));
  isEditing_.set(isEditing);
}

std::vector<Action> PaletteGridState::cut(std::vector<Action> layouts) const {
  std::vector<Action> kept;
  std::set<ActionID> seen;
  for (auto& action : layouts) {
    // The limit counts kept cards, so a repeat uses up no place: with a maximum of 3, A B A C D
    // becomes A B C.
    if (static_cast<int>(kept.size()) >= maxLayoutCount_) break;
    if (!seen.insert(action.actionID()).second) continue;
    kept.push_back(std::move(action));
  }
  return kept;
}

int PaletteGridState::displayedItemCount() const {
  const int count = static_cast<int>(layouts_.get().size());
  return count + (isEditing_.get() && count < maxLayoutCount_ ? 1 : 0);
}

void PaletteGridState::setLayouts(std::vector<Action> layouts) { layouts_.set(cut(std::move(layouts))); }

void PaletteGridState::setHoveredAction(std::optional<Action> action) {
  if (!hoveredAction_.set(std::move(action))) return;
  // The argument has been moved from by now, so the stored value is reported.
  if (onHover) onHover(hoveredAction_.peek());
}

void PaletteGridState::reorder(std::vector<Action> proposal) {
  if (static_cast<int>(proposal.size()) > maxLayoutCount_) proposal.erase(proposal.begin() + maxLayoutCount_, proposal.end());
  const auto& current = layouts_.peek();
  // Equal length and equal id sets together prove a permutation, since the current cards hold no
  // repeats: A A against A B passes the length test but fails the set test.
  if (proposal.size() != current.size()) return;
  std::set<ActionID> proposed, existing;
  for (const auto& a : proposal) proposed.insert(a.actionID());
  for (const auto& a : current) existing.insert(a.actionID());
  if (proposed != existing) return;
  setLayouts(proposal);
  if (onReorder) onReorder(proposal);
}

void PaletteGridState::remove(const Action& action) {
  const ActionID id = action.actionID();
  std::vector<Action> layouts = layouts_.peek();
  for (auto it = layouts.begin(); it != layouts.end(); ++it) {
    if (it->actionID() != id) continue;
    layouts.erase(it);
    // The edit is made on a copy and stored whole, so the observable can compare it with the old
    // list.
    layouts_.set(std::move(layouts));
    if (onDelete) onDelete(action);
    return;
  }
}

std::string joinedActionIDs(const std::vector<ActionID>& ids) {
  std::string text;
  for (const auto& id : ids) {
    if (!text.empty()) text += ',';
    text += id.rawValue();
  }
  return text;
}

std::string joinedActionIDs(const std::vector<Action>& actions) {
  std::vector<ActionID> ids;
  ids.reserve(actions.size());
  for (const auto& a : actions) ids.push_back(a.actionID());
  return joinedActionIDs(ids);
}

}  // namespace quillmere
