// DockPreviewModel: everything the Dock preview panel draws (the previewed application's icon, one card
// per listed window, the grid, the thumbnails that have arrived, the card under the pointer, a card's
// gesture preview, and the appear scale), with the card, grid, window-button and thumbnail values. The
// preview service owns one model for its life and writes it; the panel controller writes `scale` and
// clears the transient state after a hide; the preview views read it through observation.
//
// Writes of an equal value notify nobody, except setImage, setCovered and resetTransientState, which
// always notify. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/dock/DockCardGesturePreview.h"
#include "kit/dock/DockPreviewCardAction.h"
#include "kit/dock/DockPreviewWindow.h"
#include "kit/windows/DockLayout.h"
#include "platform/capture/CapturedImage.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

// The three window buttons drawn on a card, in drawing order.
enum class DockPreviewTrafficLight : std::uint8_t { close, minimize, fullScreen };
inline constexpr DockPreviewTrafficLight kDockPreviewTrafficLights[] = {
    DockPreviewTrafficLight::close, DockPreviewTrafficLight::minimize, DockPreviewTrafficLight::fullScreen};

struct DockPreviewGrid {
  int columns{1};
  int rows{1};
  platform::Size thumbnailSlot{144, 90};  // the box one thumbnail is fitted into, in points

  // The panel content for the grid: the cells and the 10-point inset on every side.
  platform::Size contentSize() const;
  // The grid for `windowCount` windows on a display whose visible frame has `visibleSize`: the largest of
  // the scale steps whose grid fits 80% of the display, else the smallest step.
  static DockPreviewGrid fitting(int windowCount, DockOrientation orientation, platform::Size visibleSize);
  static constexpr double scaleSteps[] = {1.0, 0.85, 0.7, 0.6, 0.5};

  friend bool operator==(const DockPreviewGrid&, const DockPreviewGrid&) = default;
};

// An application icon, or a thumbnail with the size in points it is drawn at. Equal when the same
// picture (not equal content) at the same size.
struct DockPreviewImage {
  platform::CapturedImage bitmap;
  platform::Size size;
  std::string bundleIdentifier;  // an application icon: whose
  friend bool operator==(const DockPreviewImage&, const DockPreviewImage&) = default;
};

struct DockPreviewCard {
  DockPreviewWindow window;
  platform::Size thumbnailSize;
  std::optional<DockCardWindowPlace> place;
  std::optional<DockCardMiniature> miniature;

  // The card of `window` in a grid slot: the window's size fitted into the slot (whole points, at least
  // 24 and at most the slot a side), its place when known, and that place drawn in the slot.
  DockPreviewCard(DockPreviewWindow window, const std::map<std::uint32_t, DockCardWindowPlace>& places,
                  platform::Size thumbnailSlot);
  // The fitted thumbnail size alone (also the thumbnail requests' point size).
  static platform::Size fittedSize(platform::Size windowSize, platform::Size slot);

  std::int64_t id() const { return window.id; }
  friend bool operator==(const DockPreviewCard&, const DockPreviewCard&) = default;
};

class DockPreviewModel {
 public:
  using OnAction = std::function<void(DockPreviewCardAction, const DockPreviewWindow&)>;

  platform::Observable<std::optional<DockPreviewImage>> appIcon;
  platform::Observable<std::vector<DockPreviewCard>> cards;
  platform::Observable<DockPreviewGrid> grid;
  platform::Observable<std::map<std::int64_t, DockPreviewImage>> images;
  platform::Observable<std::optional<std::int64_t>> hoveredCardID;
  platform::Observable<DockCardGesturePreviews<std::int64_t>> gesturePreviews;
  platform::Observable<double> scale{1.0};
  OnAction onAction{[](DockPreviewCardAction, const DockPreviewWindow&) {}};

  // Rebuilds the cards for a new or changed listing; drops the images, hover and gesture preview of
  // cards that are gone.
  void update(const std::vector<DockPreviewWindow>& windows, const DockPreviewGrid& grid,
              const std::map<std::uint32_t, DockCardWindowPlace>& places);
  // Stores a thumbnail under a card, sized to the card's thumbnail; nothing for an unknown card.
  void setImage(const platform::CapturedImage& image, std::int64_t cardID);
  // Clears thumbnails, hover and gesture previews.
  void resetTransientState();
  // The cards cut into rows of max(columns, 1).
  std::vector<std::vector<DockPreviewCard>> cardRows() const;
  // The pointer entered or left a card; entering a card that changes the highlighted one plays the
  // Dock preview haptic.
  void setHovered(bool entered, std::int64_t cardID);
  void setCovered(bool covered, std::int64_t cardID);
  // Clears the preview and cover of one card in one change.
  void clearGesturePreview(std::int64_t cardID);

  // The hovered card when it is among the cards, else the first card, else none.
  static std::optional<std::int64_t> highlightedCardID(const std::optional<std::int64_t>& hoveredCardID,
                                                       const std::vector<DockPreviewCard>& cards);
  std::optional<std::int64_t> highlightedCardID() const { return highlightedCardID(hoveredCardID.get(), cards.get()); }
  const DockPreviewCard* card(std::int64_t id) const;
};

}  // namespace quillmere
