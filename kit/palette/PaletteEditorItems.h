// The pieces of the palette editor grid: the context-menu items of a card and which a card offers, the
// two list operations behind reordering (a drag moves a card to its target's place, a keyboard or
// accessibility move swaps it with a neighbour), the preference through which cards report their frames,
// the card's enlarged hit shape, and PaletteDragPayload, the transferable record of a dragged palette item
// under the content type "com.brindlow.quillmere.palette-drag-content". Values; main thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"

namespace quillmere {

enum class PaletteItemMenuItem { replace, edit, remove };

// "Replace", "Edit Layout", "Remove from Palette" (localised).
std::string title(PaletteItemMenuItem item);
// "arrow.2.squarepath", none, "trash".
std::optional<std::string> systemImage(PaletteItemMenuItem item);
// [replace, edit, remove] when the layout editor can open the action's placement, else [replace, remove].
std::vector<PaletteItemMenuItem> paletteMenuItems(const Action& action);

// Moves the dragged action (first occurrence) to the target's place; false, with the list untouched,
// when either is missing, they are the same, or the order would not change.
bool reorderLayouts(const ActionID& draggedActionID, const ActionID& targetLayoutID, std::vector<Action>& layouts);
bool canMoveLayout(const ActionID& id, int offset, const std::vector<ActionID>& ids);
std::optional<std::vector<ActionID>> movingLayout(const ActionID& id, int offset, const std::vector<ActionID>& ids);

// The delete badge's accessibility label: "settings.palette.removeLayout" with the action's title.
std::string deleteBadgeAccessibilityLabel(const Action& action);

// Each card's frame in the grid's drag space, merged; a later frame for the same id wins.
using PaletteItemFrames = std::map<ActionID, platform::Rect>;
const platform::ui::PreferenceKey<PaletteItemFrames>& paletteItemFramePreferenceKey();

// R grown by `inset` to the left and to the top only.
struct TopLeadingExpandedRect {
  double inset{0};
  platform::Rect rect(const platform::Rect& r) const {
    return {r.minX() - inset, r.minY() - inset, r.width() + inset, r.height() + inset};
  }
  platform::ui::Shape shape() const;
};

struct PaletteDragPayload {
  enum class DragOperation { reorder, remove };

  static constexpr const char* contentType = "com.brindlow.quillmere.palette-drag-content";

  ActionID actionID;
  int sourceIndex{0};
  double timestamp{0};  // seconds since 2001-01-01T00:00:00Z
  DragOperation operation{DragOperation::reorder};

  // {"actionID", "sourceIndex", "timestamp", "operation": "reorder" | "delete"}.
  std::string encode() const;
  // All four keys required, others ignored; none for anything else.
  static std::optional<PaletteDragPayload> decode(const std::string& data);
  friend bool operator==(const PaletteDragPayload&, const PaletteDragPayload&) = default;
};

}  // namespace quillmere
