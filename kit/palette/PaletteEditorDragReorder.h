// PaletteEditorDragReorder: the drag-to-reorder machine of the palette editor grid, and the view state it
// works on. A drag begins on the first change of a card's gesture, shows a floating copy that keeps the
// pointer where it took the card, swaps the card live with the target it has passed (nearest card, with
// hysteresis, an activation margin, a direction test and a distance throttle), tells the host when the
// pointer leaves or re-enters the grid, and at the end persists a changed order once through onReorder,
// or puts the starting order back when released outside. One drag at a time; the click a drag leaves
// behind is swallowed until the turn after its end.
//
// A drag whose card disappears from the grid (a reload) or whose grid goes away gets no end from the
// gesture: cardsChanged() and reset() then clear the drag, the floating copy and the click gate.
// Coordinates: the grid's drag space, origin its top left, y down. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/palette/PaletteEditorItems.h"
#include "kit/palette/PaletteGeometry.h"
#include "kit/palette/PaletteGridState.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Input.h"

namespace quillmere {

struct PaletteItemClickGate {
  bool isSuppressingClick{false};
};

class PaletteEditorDragReorder {
 public:
  struct Animations {
    std::optional<platform::ui::Animation> reorder;  // live swaps
    std::optional<platform::ui::Animation> snappy;   // the revert
  };

  PaletteEditorDragReorder(std::shared_ptr<PaletteGridState> state, PaletteGridMetrics metrics);

  // What changes between renders.
  void setMetrics(const PaletteGridMetrics& metrics) { metrics_ = metrics; }
  void setAnimations(Animations animations) { animations_ = std::move(animations); }
  std::function<void(bool)> onDragOutside;
  // Defers the click gate's release (the main loop's next turn by default).
  std::function<void(std::function<void()>)> deferToNextTurn;

  // ---- Gesture entry points
  void handleDragChanged(const ActionID& actionID, const platform::ui::DragValue& value);
  void handleDragEnded(const ActionID& actionID);
  // The frames the cards reported; replaced only when different. True when replaced.
  bool updateItemFrames(const PaletteItemFrames& frames);
  // The grid's cards changed: a drag whose card is gone is dropped.
  void cardsChanged();
  // The grid went away: any drag is dropped and the gate released.
  void reset();
  // A card's click: false (and the gate released) when the click is the one a drag left behind.
  bool consumeClick();

  // ---- Steps (public for tests)
  void beginDrag(const ActionID& actionID, const platform::ui::DragValue& value);
  platform::Point overlayCenter(const platform::ui::DragValue& value) const;
  void updateOutsideState(platform::Point dragLocation);
  std::optional<ActionID> reorderTarget(const ActionID& draggedActionID, platform::Point dragLocation) const;
  void commitReorder();
  void revertReorder();
  void resetDragState();

  // ---- State
  bool isDragging() const { return draggedActionID_.has_value(); }
  const std::optional<ActionID>& draggedActionID() const { return draggedActionID_; }
  const std::optional<ActionID>& lastReorderTargetID() const { return lastReorderTargetID_; }
  const std::optional<platform::Point>& draggedOverlayCenter() const { return draggedOverlayCenter_; }
  const std::optional<Action>& draggedActionSnapshot() const { return draggedActionSnapshot_; }
  const PaletteItemFrames& itemFramesByLayoutID() const { return itemFramesByLayoutID_; }
  const PaletteItemClickGate& clickGate() const { return *clickGate_; }
  // The status of the last step ("reordered", "threshold-not-reached", ...), for tests.
  const std::string& lastStatus() const { return lastStatus_; }

 private:
  double minSide() const { return std::min(metrics_.itemWidth, metrics_.itemHeight); }
  platform::Rect containerRect() const;
  platform::Point dragLocation(const platform::ui::DragValue& value) const;
  void logDragStep(const ActionID& draggedActionID, platform::Point dragLocation, const std::string& status,
                   const std::optional<ActionID>& targetLayoutID, bool didReorder);
  void releaseClickGateLater();

  std::shared_ptr<PaletteGridState> state_;
  PaletteGridMetrics metrics_;
  Animations animations_;
  std::optional<ActionID> draggedActionID_;
  std::optional<ActionID> lastReorderTargetID_;
  std::vector<Action> originalLayoutsBeforeDrag_;
  platform::Size dragPointerOffsetFromItemCenter_{};
  std::optional<platform::Point> draggedOverlayCenter_;
  std::optional<Action> draggedActionSnapshot_;
  PaletteItemFrames itemFramesByLayoutID_;
  std::optional<platform::Point> lastReorderDragLocation_;
  std::optional<platform::Point> dragOriginPointerLocation_;
  std::optional<platform::Point> dragOriginOverlayCenter_;
  bool isDraggingOutsideContainer_{false};
  int dragStepIndex_{0};
  // Shared with the deferred release, which finds it gone when the grid is.
  std::shared_ptr<PaletteItemClickGate> clickGate_{std::make_shared<PaletteItemClickGate>()};
  std::string lastStatus_;
};

}  // namespace quillmere
