/*
 * Builds a picker entry from a catalogue action, counting every workspace slot but gathering
 * applications only until three different ones are found.
 */
#include "kit/workspaces/WorkspaceDisplayPickerEntry.h"

#include <algorithm>

namespace quillmere {

WorkspaceDisplayPickerEntry::WorkspaceDisplayPickerEntry(const CatalogAction& action)
    : id(action.id.rawValue()), name(action.name) {
  const WorkspaceContent* content = action.content.workspace();
  if (!content) return;
  windowCount = static_cast<std::int64_t>(content->slots.size());
  for (const WorkspaceSlot& slot : content->slots) {
    // Slots A, A, B, C, D give a windowCount of 5 and the applications A, B, C.
    if (bundleIDs.size() == 3) break;
    if (std::find(bundleIDs.begin(), bundleIDs.end(), slot.app.bundleID) == bundleIDs.end())
      bundleIDs.push_back(slot.app.bundleID);
  }
}

}  // namespace quillmere
