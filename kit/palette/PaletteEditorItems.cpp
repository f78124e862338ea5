/*
 * Supplies the rules and data behind the palette grid's cards: what a card's menu holds, how a
 * list of layouts is rearranged, how card frames are gathered and how a dragged item is written as
 * JSON. The drag code uses reorderLayouts, which takes one card out and puts it in at another
 * place, while the step-by-step moves use movingLayout, which exchanges two ids. The list
 * functions check their input before changing anything and report failure through their result.
 * The grid's cells write their frames under the preference key defined here, and the grid reads
 * them back under the same key.
 */
#include "kit/palette/PaletteEditorItems.h"

#include "platform/ui/Node.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "core/services/Logger.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/palette/PaletteGridState.h"
#include "kit/actions/LayoutEditorSession.h"

namespace quillmere {

std::string title(PaletteItemMenuItem item) {
  switch (item) {
    case PaletteItemMenuItem::replace: return localizedString("settings.palette.menu.replace", "Replace");
    case PaletteItemMenuItem::edit: return localizedString("settings.palette.menu.edit", "Edit Layout");
    case PaletteItemMenuItem::remove: return localizedString("settings.palette.menu.remove", "Remove from Palette");
  }
  return {};
}

// Replace and remove have a symbol; for edit the empty result makes the card's menu use a plain
// text label.
std::optional<std::string> systemImage(PaletteItemMenuItem item) {
  switch (item) {
    case PaletteItemMenuItem::replace: return "arrow.2.squarepath";
    case PaletteItemMenuItem::edit: return std::nullopt;
    case PaletteItemMenuItem::remove: return "trash";
  }
  return std::nullopt;
}

std::vector<PaletteItemMenuItem> paletteMenuItems(const Action& action) {
  const PlacementSpec* placement = action.placement();
  // An action without a placement skips the editor test and gets the short menu.
  if (placement && LayoutEditorSession::customPlacement(*placement, 0)) {
    return {PaletteItemMenuItem::replace, PaletteItemMenuItem::edit, PaletteItemMenuItem::remove};
  }
  return {PaletteItemMenuItem::replace, PaletteItemMenuItem::remove};
}

namespace {

std::optional<std::size_t> firstIndex(const std::vector<Action>& layouts, const ActionID& id) {
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].actionID() == id) return i;
  }
  return std::nullopt;
}

}  // namespace

// Dragging A onto C in [A, B, C, D] has from 0, to 2 and offset 3, which becomes 2 after the
// removal: [B, C, A, D]. Dragging D onto B has offset 1, which stays 1: [A, D, B, C]. Either way
// the card ends at the target's old index.
bool reorderLayouts(const ActionID& dragged, const ActionID& target, std::vector<Action>& layouts) {
  if (dragged == target) return false;
  const auto from = firstIndex(layouts, dragged);
  if (!from) return false;
  const auto to = firstIndex(layouts, target);
  if (!to) return false;
  if (*from == *to) return false;
  const std::size_t offset = *from < *to ? *to + 1 : *to;
  Logger::debug([&] {
    return "[PaletteDragFlow] draggedID=" + dragged.rawValue() + " fromIndex=" + std::to_string(*from) +
           " targetID=" + target.rawValue() + " targetIndex=" + std::to_string(*to) +
           " destinationOffset=" + std::to_string(offset);
  });
  std::vector<Action> copy = layouts;
  Action moved = copy[*from];
  copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(*from));
  // The destination offset counts positions before the removal.
  const std::size_t insertAt = offset > *from ? offset - 1 : offset;
  copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(moved));
  if (copy == layouts) return false;
  Logger::debug([&] { return "[PaletteDragFlow] resultOrder=" + joinedActionIDs(copy); });
  // The caller's list is written here and nowhere earlier, so each false return leaves it intact.
  layouts = std::move(copy);
  return true;
}

bool canMoveLayout(const ActionID& id, int offset, const std::vector<ActionID>& ids) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return false;
  // Signed arithmetic, so index 0 with offset -1 gives -1 and is refused instead of wrapping to a
  // huge index. In a list of three, index 2 with offset 1 gives 3 and is refused too.
  const long target = static_cast<long>(it - ids.begin()) + offset;
  return target >= 0 && target < static_cast<long>(ids.size());
}

std::optional<std::vector<ActionID>> movingLayout(const ActionID& id, int offset, const std::vector<ActionID>& ids) {
  if (!canMoveLayout(id, offset, ids)) return std::nullopt;
  std::vector<ActionID> moved = ids;
  const auto i = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
  // A swap, not a shift: A with offset 2 in [A, B, C] gives [C, B, A]. For an offset of 1 or -1
  // the two are the same. The range was checked above, so both indices are valid.
  std::swap(moved[i], moved[static_cast<std::size_t>(static_cast<long>(i) + offset)]);
  return moved;
}

std::string deleteBadgeAccessibilityLabel(const Action& action) {
  return localizedFormat("settings.palette.removeLayout", "Remove %@ from Palette", {},
                         {platform::LocalizedArgument(action.localizedTitle())});
}

const platform::ui::PreferenceKey<PaletteItemFrames>& paletteItemFramePreferenceKey() {
  // One static key for all callers, so the cells that report frames and the grid that listens
  // share it. The merge adds to the map, which lets each cell report just its own entry.
  static const platform::ui::PreferenceKey<PaletteItemFrames> key(
      PaletteItemFrames{}, [](PaletteItemFrames& value, const PaletteItemFrames& next) {
        for (const auto& [id, frame] : next) value[id] = frame;
      });
  return key;
}

platform::ui::Shape TopLeadingExpandedRect::shape() const {
  // Copied into the closure, because the shape can outlive this value. The amount is also part of
  // the shape's name, so shapes with different insets have different names: 10 ends in
  // "10.000000".
  const double amount = inset;
  return platform::ui::Shape::custom([amount](const platform::Rect& r) {
    return platform::ui::Path(TopLeadingExpandedRect{amount}.rect(r));
  }, "topLeadingExpandedRect:" + std::to_string(amount));
}

std::string PaletteDragPayload::encode() const {
  // The ordered type keeps the keys in the order they are added here.
  nlohmann::ordered_json json;
  json["actionID"] = actionID.rawValue();
  json["sourceIndex"] = sourceIndex;
  json["timestamp"] = timestamp;
  // The remove operation is written as "delete", and decode maps that word back.
  json["operation"] = operation == DragOperation::reorder ? "reorder" : "delete";
  return json.dump();
}

std::optional<PaletteDragPayload> PaletteDragPayload::decode(const std::string& data) {
  // Exceptions are turned off, so malformed text gives a discarded value, which is not an object
  // and returns none below.
  const nlohmann::json json = nlohmann::json::parse(data, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("actionID");
  const auto index = json.find("sourceIndex");
  const auto time = json.find("timestamp");
  const auto op = json.find("operation");
  // The types are checked before the values are read, because get would throw on a wrong type. A
  // sourceIndex of 2.0 is refused, while a timestamp may be a whole number.
  if (id == json.end() || !id->is_string() || index == json.end() || !index->is_number_integer() ||
      time == json.end() || !time->is_number() || op == json.end() || !op->is_string()) {
    return std::nullopt;
  }
  PaletteDragPayload payload;
  payload.actionID = ActionID(id->get<std::string>());
  payload.sourceIndex = index->get<int>();
  payload.timestamp = time->get<double>();
  const std::string operation = op->get<std::string>();
  // An unknown operation rejects the whole payload instead of falling back to the default,
  // reorder.
  if (operation == "reorder") payload.operation = DragOperation::reorder;
  else if (operation == "delete") payload.operation = DragOperation::remove;
  else return std::nullopt;
  return payload;
}

}  // namespace quillmere
