// What a gesture made on a window card (a Dock preview card or a switcher cell) shows and does: where the
// card's window lies and on which display (DockCardWindowPlace), that place drawn small inside the card's
// thumbnail slot (DockCardMiniature), where a bound action would move the window (DockCardGestureFramePlan),
// the preview values a card view draws (DockCardGesturePreview, DockCardGesturePreviews), the per-gesture
// card feedback the bubble presenter drives (DockCardGestureFeedback), the action a gesture on a card
// triggers (cardActionID) and the bridge that ends the gesture engine's tracking session.
//
// Rectangles are global top-left, except slot coordinates, whose origin is the slot's top-left corner.
// The value types are pure; places(), plan() and the feedback run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockPreviewWindow.h"
#include "kit/gestures/ExplicitGestureTarget.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/windows/Window.h"
#include "platform/cg/WindowList.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

class ActionRegistry;

struct DockCardWindowPlace {
  struct Display {
    platform::Rect bounds;  // the whole display
    platform::Rect area;    // where windows are placed (the safe frame)
    friend bool operator==(const Display&, const Display&) = default;
  };
  Display display;
  platform::Rect frame;  // as the window server reports it

  // None for a minimised window, a window of a hidden application, one without a window number (or 0),
  // and one the dictionary does not hold.
  static std::optional<DockCardWindowPlace> find(const DockPreviewWindow& window,
                                                 const std::map<std::uint32_t, DockCardWindowPlace>& places);
  // The places of the given windows from one window-server request and the screen list; windows whose
  // frame is unusable, empty, or centred on no display get none.
  static std::map<std::uint32_t, DockCardWindowPlace> places(const std::vector<std::uint32_t>& windowIDs);
  // The same over given descriptions and displays (pure).
  static std::map<std::uint32_t, DockCardWindowPlace> places(const std::vector<platform::WindowDict>& descriptions,
                                                             const std::vector<Display>& displays);

  friend bool operator==(const DockCardWindowPlace&, const DockCardWindowPlace&) = default;
};

struct DockCardMiniature {
  platform::Rect display;  // the display's area fitted and centred in the slot
  platform::Rect window;   // the window's frame mapped into `display`; not clipped

  // None for an empty slot or an empty area.
  static std::optional<DockCardMiniature> make(const DockCardWindowPlace& place, platform::Size slot);
  // `rect` taken from the space of `from` into `to`; the axes scale independently. `from` must have a
  // positive size.
  static platform::Rect mapRect(const platform::Rect& rect, const platform::Rect& from, const platform::Rect& to);

  friend bool operator==(const DockCardMiniature&, const DockCardMiniature&) = default;
};

struct DockCardGestureFramePlan {
  DockCardWindowPlace place;
  platform::Rect target;  // clipped to place.display.area

  // Where `actionID` would put the window on its own display; none for actions that are not frame changes
  // (window control, focus, quick, workspace), unknown or unavailable actions, a move to another display
  // and a target outside the area. The registry is the current library's.
  static std::optional<DockCardGestureFramePlan> plan(const ActionID& actionID, const WindowRef& window,
                                                      const DockCardWindowPlace& place);
  static std::optional<DockCardGestureFramePlan> plan(const ActionID& actionID, const WindowRef& window,
                                                      const DockCardWindowPlace& place, const ActionRegistry* registry);

  friend bool operator==(const DockCardGestureFramePlan&, const DockCardGestureFramePlan&) = default;
};

struct DockCardGesturePreview {
  DockCardMiniature resting;  // the display and the window where it is now
  platform::Rect target;      // where the window would go, in the same miniature display
  friend bool operator==(const DockCardGesturePreview&, const DockCardGesturePreview&) = default;
};

// Which card shows a gesture preview, that preview, and which card is covered (its gesture's action cannot
// be previewed on it). All absent: no gesture preview.
template <class ID>
struct DockCardGesturePreviews {
  std::optional<ID> cardID;
  std::optional<DockCardGesturePreview> preview;
  std::optional<ID> coveredID;

  // A preview moves to `id`; none clears `id`'s preview (when it has it) and then its cover.
  void setPreview(const std::optional<DockCardGesturePreview>& newPreview, const ID& id) {
    if (newPreview) {
      cardID = id;
      preview = newPreview;
      return;
    }
    if (cardID == id) {
      cardID.reset();
      preview.reset();
    }
    if (coveredID == id) coveredID.reset();
  }

  friend bool operator==(const DockCardGesturePreviews&, const DockCardGesturePreviews&) = default;
};

// The action a gesture on a card triggers: the one bound at the first level, or its default, none when
// its feature is unavailable; none for the middle click and the force click.
std::optional<ActionID> cardActionID(const ExplicitGesture& gesture, const GestureBindingTable& bindings,
                                     const ActionRegistry* registry);

// One gesture on one card: offered each selected action by the bubble presenter, it shows a frame change
// on the card's display as a preview, and covers the card for any other action.
class DockCardGestureFeedback final : public DockGestureCardFeedback {
 public:
  using PlaceReader = std::function<std::optional<DockCardWindowPlace>()>;
  using Planner = std::function<std::optional<DockCardGestureFramePlan>(const ActionID&, const WindowRef&,
                                                                        const DockCardWindowPlace&)>;
  using SlotReader = std::function<std::optional<platform::Size>()>;
  using Update = std::function<void(const std::optional<DockCardGesturePreview>&)>;
  using SetCovered = std::function<void(bool)>;

  DockCardGestureFeedback(WindowRef window, PlaceReader place, Planner planner, SlotReader thumbnailSlot,
                          Update update, SetCovered setCovered);

  // True when the card now shows a preview.
  bool showAction(const std::optional<ActionID>& actionID) override;
  // The preview of `actionID` without publishing it.
  std::optional<DockCardGesturePreview> previewFor(const ActionID& actionID) const;

  const WindowRef& window() const { return window_; }

 private:
  WindowRef window_;
  PlaceReader place_;
  Planner planner_;
  SlotReader thumbnailSlot_;
  Update update_;
  SetCovered setCovered_;
};

// The bridge to the gesture engine's sessions.
class DockPreviewGestureSessions {
 public:
  virtual ~DockPreviewGestureSessions() = default;
  virtual void cancelActiveSession() = 0;
};

// Resets the program's gesture state machine's tracking session and, when it tracked an explicit target,
// tells the (weakly held) provider that the gesture on it ended.
class LiveDockPreviewGestureSessions final : public DockPreviewGestureSessions {
 public:
  explicit LiveDockPreviewGestureSessions(std::function<GestureStateMachine*()> stateMachine);
  void cancelActiveSession() override;

 private:
  std::function<GestureStateMachine*()> stateMachine_;
};

}  // namespace quillmere
