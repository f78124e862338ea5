/*
 * Turns a window listing into cards and keeps the thumbnails, hover and gesture previews in step
 * with it. update sets the grid and the cards, then drops what belongs to ids no longer listed;
 * the setters that follow find their card by id. Writers read with peek, while cardRows reads with
 * get, so a view that draws the rows follows later changes.
 */
#include "kit/dock/DockPreviewModel.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/services/HapticFeedback.h"

namespace quillmere {

using platform::Size;

namespace {

constexpr double kMinimumThumbnailSide = 24;

}  // namespace

// ---- Card ---------------------------------------------------------------------------------------------

Size DockPreviewCard::fittedSize(Size window, Size slot) {
  // The negated test also catches a NaN side, not only zero and negative ones; such a window takes
  // the whole slot.
  if (!(window.width > 0) || !(window.height > 0)) return slot;
  // The smaller ratio keeps the shape, and it enlarges small windows too. In a 144x90 slot a
  // 1000x200 window gets 0.144 and becomes 144x29; a 2000x100 one gets 0.072, and its height of 7
  // is raised to 24.
  const double f = std::min(slot.width / window.width, slot.height / window.height);
  auto side = [](double length, double limit) {
    return std::min(std::max(std::round(length), kMinimumThumbnailSide), limit);  // the slot wins over the floor
  };
  return Size{side(window.width * f, slot.width), side(window.height * f, slot.height)};
}

DockPreviewCard::DockPreviewCard(DockPreviewWindow w, const std::map<std::uint32_t, DockCardWindowPlace>& places,
                                 Size thumbnailSlot)
    : window(std::move(w)),
      thumbnailSize(fittedSize(window.size, thumbnailSlot)),
      place(DockCardWindowPlace::find(window, places)),
      miniature(place ? DockCardMiniature::make(*place, thumbnailSlot) : std::nullopt) {}

// ---- Model --------------------------------------------------------------------------------------------

void DockPreviewModel::update(const std::vector<DockPreviewWindow>& windows, const DockPreviewGrid& newGrid,
                              const std::map<std::uint32_t, DockCardWindowPlace>& places) {
  grid.set(newGrid);
  std::vector<DockPreviewCard> built;
  built.reserve(windows.size());
  std::set<std::int64_t> ids;
  for (const DockPreviewWindow& window : windows) {
    built.emplace_back(window, places, newGrid.thumbnailSlot);
    ids.insert(window.id);
  }
  cards.set(std::move(built));
  const auto& current = images.peek();
  if (std::any_of(current.begin(), current.end(), [&](const auto& entry) { return !ids.count(entry.first); })) {
    images.update([&](auto& kept) { std::erase_if(kept, [&](const auto& entry) { return !ids.count(entry.first); }); });
  }
  if (const auto& hovered = hoveredCardID.peek(); hovered && !ids.count(*hovered)) hoveredCardID.set(std::nullopt);
  auto previews = gesturePreviews.peek();
  // One missing card clears the whole value, including a part that belongs to a card still listed.
  if (previews.cardID && !ids.count(*previews.cardID)) previews = {};
  if (previews.coveredID && !ids.count(*previews.coveredID)) previews = {};
  gesturePreviews.set(previews);
}

// The pointer refers into the card list, so use it at once: the next update replaces the list.
const DockPreviewCard* DockPreviewModel::card(std::int64_t id) const {
  const auto& all = cards.peek();
  auto it = std::find_if(all.begin(), all.end(), [&](const DockPreviewCard& c) { return c.id() == id; });
  return it == all.end() ? nullptr : &*it;
}

void DockPreviewModel::setImage(const platform::CapturedImage& image, std::int64_t cardID) {
  const DockPreviewCard* found = card(cardID);
  if (!found) return;
  DockPreviewImage stored{image, found->thumbnailSize, {}};
  // update reports false when the same picture at the same size is already stored; observers are
  // then notified by hand.
  if (!images.update([&](auto& all) { all[cardID] = std::move(stored); })) images.notifyObservers();
}

void DockPreviewModel::resetTransientState() {
  images.set({});
  if (hoveredCardID.peek()) hoveredCardID.set(std::nullopt);
  if (!gesturePreviews.set({})) gesturePreviews.notifyObservers();
}

std::vector<std::vector<DockPreviewCard>> DockPreviewModel::cardRows() const {
  // The floor of 1 also keeps the loop below moving, since a step of 0 would never end. Five cards
  // in two columns give rows of 2, 2 and 1.
  const std::size_t columns = static_cast<std::size_t>(std::max(grid.get().columns, 1));
  const auto& all = cards.get();
  std::vector<std::vector<DockPreviewCard>> rows;
  for (std::size_t i = 0; i < all.size(); i += columns) {
    rows.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                      all.begin() + static_cast<std::ptrdiff_t>(std::min(i + columns, all.size())));
  }
  return rows;
}

std::optional<std::int64_t> DockPreviewModel::highlightedCardID(const std::optional<std::int64_t>& hovered,
                                                                const std::vector<DockPreviewCard>& cards) {
  if (hovered && std::any_of(cards.begin(), cards.end(), [&](const DockPreviewCard& c) { return c.id() == *hovered; })) {
    return hovered;
  }
  if (!cards.empty()) return cards.front().id();
  return std::nullopt;
}

void DockPreviewModel::setHovered(bool entered, std::int64_t cardID) {
  if (!entered) {
    // A late exit from card A must not clear the hover that card B has already taken.
    if (hoveredCardID.peek() == cardID) hoveredCardID.set(std::nullopt);
    return;
  }
  // The highlight is compared, not the hover: with nothing hovered the first card is already
  // highlighted, so entering it plays no haptic, while entering the second does.
  const auto before = highlightedCardID(hoveredCardID.peek(), cards.peek());
  hoveredCardID.set(cardID);
  const auto after = highlightedCardID(hoveredCardID.peek(), cards.peek());
  if (before != after) HapticFeedback::performer().perform(HapticPlace::dockPreview);
}

void DockPreviewModel::setCovered(bool covered, std::int64_t cardID) {
  auto previews = gesturePreviews.peek();
  if (covered) {
    previews.coveredID = cardID;
  } else if (previews.coveredID == cardID) {
    previews.coveredID.reset();
  }
  if (!gesturePreviews.set(previews)) gesturePreviews.notifyObservers();
}

void DockPreviewModel::clearGesturePreview(std::int64_t cardID) {
  gesturePreviews.update([&](auto& previews) { previews.setPreview(std::nullopt, cardID); });
}

}  // namespace quillmere
