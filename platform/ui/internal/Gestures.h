// The gestures a mouse sequence may start, one recogniser for each along the press's hit chain (taps,
// drags, draggables, sliders, buttons), and the one arbitration that decides which of them takes the
// press, which takes the sequence over once the pointer moves, and which acts on the release; and the
// hover gestures, which all take part at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runloop/Clock.h"
#include "platform/ui/Input.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {
class Node;
class ViewHost;
}  // namespace quillmere::platform::ui

namespace quillmere::platform::ui::internal {

// Where a mouse sequence is, in host coordinates, as its recognisers see it.
struct PointerSample {
  ViewHost& host;
  Point start;       // where the button went down
  Point at;          // where the pointer is
  Duration elapsed;  // since the button went down
  int clickCount;
};

// A host point in a node's coordinate space (local, the window's, or an ancestor's named one).
Point locationIn(Node* node, const CoordinateSpace& space, Point hostPoint);

// One gesture of one view on the hit chain. It names its view by serial: any handler on the way (a
// button's action, a drag's change) may update the tree and remove it. A view that is gone takes no
// part, nor does a disabled one, unless it owns or holds the sequence already.
class Recogniser {
 public:
  // What a recogniser says to the button's going down.
  enum class Claim {
    passes,  // takes no part: the views around it are asked
    stops,   // waits for movement or the release (a tap, a drag with a distance): those around are not asked
    holds,   // held until the release, shown pressed while the pointer is inside, unless a drag takes over
    owns,    // takes the whole sequence from the press (a slider, a drag that needs no distance)
    acts,    // acts at once, and the sequence ends (a pop-up opening its menu)
  };

  explicit Recogniser(uint64_t serial) : serial_(serial) {}
  virtual ~Recogniser() = default;
  Recogniser(const Recogniser&) = delete;
  Recogniser& operator=(const Recogniser&) = delete;
  uint64_t serial() const { return serial_; }

  // Each call is given the recogniser's own view.
  virtual Claim claim(Node&) const { return Claim::passes; }
  // After movement, of those that do not own the sequence: whether it takes it over at this distance
  // from the press.
  virtual bool takesOverAt(Node&, double /*distance*/) const { return false; }
  // It won the sequence: at the press (owns, acts) or on taking it over.
  virtual void began(Node&, const PointerSample&) {}
  // Of the owner: the pointer moved; the button went up.
  virtual void changed(Node&, const PointerSample&) {}
  virtual void ended(Node&, const PointerSample&) {}
  // Of the one held: its pressed look, and the release (which acts where the pointer is still inside).
  virtual void showPressed(Node&, bool /*pressed*/) {}
  virtual void released(Node&, const PointerSample&) {}
  // At a release that nothing owned or held, innermost first: true when it acted (a tap).
  virtual bool tapped(Node&, const PointerSample&) { return false; }

 private:
  uint64_t serial_;
};

// The recognisers of one mouse sequence and the arbitration between them:
// - at the press, innermost first, the first that does not pass decides (a tap, drag or draggable inside
//   a button keeps it from holding; a button inside a tap holds the press);
// - once the pointer moves, unless one owns the sequence, the innermost drag or draggable past its
//   distance takes it over, and the button held lets go; the owner keeps the sequence to the release;
// - at the release, the owner ends, else the button held acts if the pointer is inside it, else the
//   innermost tap for the click count whose view the pointer is still on.
class GestureArena {
 public:
  GestureArena() = default;
  // The recognisers of the hit node and its ancestors, innermost first.
  explicit GestureArena(const std::vector<Node*>& chain);
  GestureArena(GestureArena&& other) noexcept;
  GestureArena& operator=(GestureArena&& other) noexcept;
  ~GestureArena() = default;

  // The button went down; false when the sequence is over already (a recogniser acted).
  bool down(const PointerSample& sample);
  // The pointer moved with the button held.
  void dragged(const PointerSample& sample);
  // The button went up: true when a recogniser took the release.
  bool up(const PointerSample& sample);
  // A view left the host: it owns or holds nothing more.
  void forget(uint64_t serial);

 private:
  std::vector<std::unique_ptr<Recogniser>> recognisers_;  // innermost first
  Recogniser* owner_{nullptr};                             // the one that took the sequence
  Recogniser* held_{nullptr};                              // the button holding the press
  bool heldInside_{false};
};

// A hover gesture (onHover, onContinuousHover), recognised by its node. Those along the chain under the
// pointer take part all at once, none excluding another: as the pointer moves, those it left are told
// first, innermost first, then those it is in, outermost first (ViewHost::updateHover).
class HoverRecogniser {
 public:
  virtual ~HoverRecogniser() = default;
  // The pointer is at `hostPoint` inside the view; `entered`: it was not before.
  virtual void pointerInside(bool entered, Point hostPoint) = 0;
  virtual void pointerLeft() = 0;
};

}  // namespace quillmere::platform::ui::internal
