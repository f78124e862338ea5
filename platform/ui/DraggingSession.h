// DraggingSession: a drag that leaves the program (NSDraggingSession): one or more dragging items, each
// offering its payload in typed pasteboard entries, carried under the pointer until the button goes up
// over a window of another application, which may take it. The source is told when the session begins and
// ends, with the operation (none when nothing took the drop or the drag was cancelled).
//
//   DraggingSession::begin({item}, globalPoint, source);     // from mouseDragged:
//   DraggingSession::current()->dropAt(globalPoint);         // the user lets go
//
// The receiving side is process-wide: the simulated desktop installs the handler that hands a drop to the
// application under the point. One session at a time. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere::platform::ui {

enum class DragOperation : unsigned { none = 0, copy = 1, link = 2, generic = 4, move = 16 };

// One typed entry: a text, or a list of texts (the old file-names type).
using PasteboardValue = std::variant<std::string, std::vector<std::string>>;

struct PasteboardEntry {
  std::string type;
  PasteboardValue value;
  friend bool operator==(const PasteboardEntry&, const PasteboardEntry&) = default;
};

struct DraggingItem {
  std::vector<PasteboardEntry> entries;  // in the writer's order of preference
  Rect draggingFrame;                    // window coordinates of the source view
  std::string imageName;                 // what is drawn under the pointer (an icon's name)
  // The value of a type; none when the item does not offer it.
  const PasteboardValue* value(const std::string& type) const;
};

class DraggingSource {
 public:
  virtual ~DraggingSource() = default;
  virtual void draggingSessionWillBegin(Point /*screenPoint*/) {}
  virtual void draggingSessionEnded(Point /*screenPoint*/, DragOperation /*operation*/) {}
  virtual DragOperation sourceOperationMask() const { return DragOperation::copy; }
  virtual bool ignoresModifierKeys() const { return false; }
};

class DraggingSession {
 public:
  // Answers the operation the receiver performed for a drop at a global point (y down).
  using DropHandler = std::function<DragOperation(const std::vector<DraggingItem>&, Point globalPoint, DragOperation mask)>;

  // Begins a session (ending an earlier one as cancelled). The source must outlive the session or end it.
  static DraggingSession& begin(std::vector<DraggingItem> items, Point globalPoint, DraggingSource& source);
  static DraggingSession* current();
  static void setDropHandler(DropHandler handler);

  const std::vector<DraggingItem>& items() const { return items_; }
  void setAnimatesToStartingPositionsOnCancelOrFail(bool on) { animatesBack_ = on; }
  Point location() const { return location_; }
  void moveTo(Point globalPoint) { location_ = globalPoint; }
  // The user lets go over `globalPoint`: the handler decides, the source hears the end, the session goes.
  DragOperation dropAt(Point globalPoint);
  // Escape, or the source going away.
  void cancel();
  // The session of this source ends without telling it (the source is being destroyed).
  static void forget(const DraggingSource& source);

 private:
  DraggingSession(std::vector<DraggingItem> items, Point location, DraggingSource& source)
      : items_(std::move(items)), location_(location), source_(&source) {}
  void finish(Point point, DragOperation operation);

  std::vector<DraggingItem> items_;
  Point location_;
  DraggingSource* source_;
  bool animatesBack_{true};
};

}  // namespace quillmere::platform::ui
