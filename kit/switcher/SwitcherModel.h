// SwitcherModel: the one observable object between the switcher service and the switcher's view: the open
// session, its geometry, the applications' icons and names, the thumbnails and window places, the appear
// scale, the scroll offset and what a card gesture in progress shows; the view reports hovers and choices
// back through two callbacks. SwitcherIconCellGestureFeedback lets the gesture feedback presenter show a
// gesture's action on an icon cell. Writes of an equal value notify nobody. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kit/dock/DockCardGesturePreview.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockPreviewModel.h"
#include "kit/switcher/SwitcherGeometry.h"
#include "kit/switcher/SwitcherSession.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

// The action a gesture in progress on one icon cell would run.
struct SwitcherIconCellGesture {
  SwitcherItem::ID item;
  ActionID action;
  friend bool operator==(const SwitcherIconCellGesture&, const SwitcherIconCellGesture&) = default;
};

class SwitcherModel {
 public:
  using ItemCallback = std::function<void(const SwitcherItem::ID&)>;

  SwitcherModel();
  SwitcherModel(const SwitcherModel&) = delete;
  SwitcherModel& operator=(const SwitcherModel&) = delete;

  platform::Observable<std::optional<SwitcherSession>> session;
  platform::Observable<SwitcherGeometry> geometry;
  platform::Observable<std::map<std::int32_t, DockPreviewImage>> icons;      // by process id
  platform::Observable<std::map<std::int32_t, std::string>> appNames;        // by process id
  platform::Observable<std::map<std::uint32_t, DockPreviewImage>> images;    // thumbnails by window number
  platform::Observable<std::map<std::uint32_t, DockCardWindowPlace>> places; // by window number
  platform::Observable<double> scale{1.0};         // a NaN on either side counts as a change
  platform::Observable<double> scrollOffset{0.0};  // how far the content is scrolled up, in points
  platform::Observable<DockCardGesturePreviews<SwitcherItem::ID>> gesturePreviews;
  platform::Observable<std::optional<SwitcherIconCellGesture>> iconCellGesture;
  // Not observed: the view calls them when the pointer enters an item and when an item is chosen.
  ItemCallback onHoverItem{[](const SwitcherItem::ID&) {}};
  ItemCallback onChooseItem{[](const SwitcherItem::ID&) {}};

  // The item at the session's selected index; none without a session or outside the list.
  std::optional<SwitcherItem::ID> selectedItemID() const;
  // The thumbnail of the item's window; none without a window number or an image.
  std::optional<DockPreviewImage> image(const SwitcherItem& item) const;
  // The icon cell gesture's action when it belongs to `id`.
  std::optional<ActionID> iconCellGestureAction(const SwitcherItem::ID& id) const;
  // With an action, the cell's gesture (always notified); without, clears it only when it is `id`'s.
  void setIconCellGesture(const std::optional<ActionID>& action, const SwitcherItem::ID& id);
  // Marks `id` as the covered card, or clears the mark when it is `id`'s.
  void setCovered(bool covered, const SwitcherItem::ID& id);
  // Shows `preview` on `id`'s card, or clears `id`'s preview and cover for none.
  void setGesturePreview(const std::optional<DockCardGesturePreview>& preview, const SwitcherItem::ID& id);
  // Clears every card gesture preview, cover and icon cell gesture: the start of every session.
  void clearGestureFeedback();
  // The closed state: no session, no thumbnails or places, scrolled to the top, no gesture feedback.
  // The geometry, icons, names, scale and callbacks stay.
  void reset();
};

// One icon cell's feedback during a card gesture: an action the registry knows is handed to `update` and
// shown on the cell (the presenter then hides its bubble); anything else clears the cell.
class SwitcherIconCellGestureFeedback final : public DockGestureCardFeedback {
 public:
  using Update = std::function<void(const std::optional<ActionID>&)>;
  explicit SwitcherIconCellGestureFeedback(Update update) : update(std::move(update)) {}
  bool showAction(const std::optional<ActionID>& actionID) override;

  Update update;
};

}  // namespace quillmere
