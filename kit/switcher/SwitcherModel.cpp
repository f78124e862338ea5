/*
 * Holds what the view shows and resolves it per item, by item id or window number. The icon cell
 * gesture and the covered mark each have one owner at a time, so a clear takes effect only when it
 * comes from that owner. Closing goes through reset, which ends with the same gesture clearing
 * that a session starts with.
 */
#include "kit/switcher/SwitcherModel.h"

#include "kit/dock/DockGestureBubbleView.h"

namespace quillmere {

namespace {

// The resting geometry: window cards, nothing placed, one 144 x 90 card and one empty icon cell.
SwitcherGeometry initialGeometry() {
  SwitcherGeometry g;
  g.presentation = SwitcherPresentation::windowCards;
  g.grid = DockPreviewGrid{1, 1, platform::Size{144, 90}};
  g.cells = SwitcherCellGrid{1, 1, platform::Size{0, 0}, 0};
  return g;
}

}  // namespace

SwitcherModel::SwitcherModel() : geometry(initialGeometry()) {}

std::optional<SwitcherItem::ID> SwitcherModel::selectedItemID() const {
  const auto& s = session.get();
  if (!s) return std::nullopt;
  const SwitcherItem* item = s->selectedItem();
  if (!item) return std::nullopt;
  return item->id();
}

std::optional<DockPreviewImage> SwitcherModel::image(const SwitcherItem& item) const {
  if (!item.window.windowID) return std::nullopt;
  const auto& all = images.get();
  auto it = all.find(*item.window.windowID);
  if (it == all.end()) return std::nullopt;
  return it->second;
}

std::optional<ActionID> SwitcherModel::iconCellGestureAction(const SwitcherItem::ID& id) const {
  const auto& gesture = iconCellGesture.get();
  if (!gesture || !(gesture->item == id)) return std::nullopt;
  return gesture->action;
}

void SwitcherModel::setIconCellGesture(const std::optional<ActionID>& action, const SwitcherItem::ID& id) {
  if (action) {
    iconCellGesture.edit([&](auto& gesture) { gesture = SwitcherIconCellGesture{id, *action}; });
    return;
  }
  // A late clear is ignored: with the gesture on B, clearing A leaves B's action in place.
  if (iconCellGesture.peek() && iconCellGesture.peek()->item == id) iconCellGesture.set(std::nullopt);
}

void SwitcherModel::setCovered(bool covered, const SwitcherItem::ID& id) {
  // If B is covered before A's uncover arrives, that uncover finds B's mark and leaves it.
  gesturePreviews.update([&](auto& previews) {
    if (covered) {
      previews.coveredID = id;
    } else if (previews.coveredID == id) {
      previews.coveredID.reset();
    }
  });
}

void SwitcherModel::setGesturePreview(const std::optional<DockCardGesturePreview>& preview, const SwitcherItem::ID& id) {
  gesturePreviews.update([&](auto& previews) { previews.setPreview(preview, id); });
}

void SwitcherModel::clearGestureFeedback() {
  gesturePreviews.set(DockCardGesturePreviews<SwitcherItem::ID>{});
  iconCellGesture.set(std::nullopt);
}

void SwitcherModel::reset() {
  // The session goes first, so selectedItemID already gives none while the thumbnails and places
  // are emptied.
  session.set(std::nullopt);
  images.set({});
  places.set({});
  scrollOffset.set(0);
  clearGestureFeedback();
}

bool SwitcherIconCellGestureFeedback::showAction(const std::optional<ActionID>& actionID) {
  std::optional<ActionID> shown;
  // An action without a descriptor becomes none: update then clears the cell, and the result is
  // false.
  if (actionID && actionViewDescriptor(*actionID)) shown = actionID;
  if (update) update(shown);
  return shown.has_value();
}

}  // namespace quillmere
