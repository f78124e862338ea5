/*
 * Checks a workspace against the size limits and words the first excess it finds as a phrase that
 * follows the workspace's name. refusal() covers the whole content and calls displayRefusal() for
 * the topology; cutDisplayTexts() shortens long display texts instead of refusing them.
 */
#include "kit/vocabulary/WorkspaceBounds.h"

#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

std::optional<std::string> WorkspaceBounds::refusal(const WorkspaceContent& content) {
  // Counts are checked before texts, so the loops below run over at most 1,000 slots and 64
  // displays. Exactly 1,000 slots pass; 1,001 are refused.
  if (content.slots.size() > maximumSlots)
    return "has " + LibraryNames::grouped(content.slots.size()) + " windows (at most " + LibraryNames::grouped(maximumSlots) + ")";
  if (content.displayTopology && content.displayTopology->displays.size() > maximumDisplays)
    return "has " + LibraryNames::grouped(content.displayTopology->displays.size()) + " displays (at most " +
           LibraryNames::grouped(maximumDisplays) + ")";
  if (content.displayTopology)
    if (auto refused = displayRefusal(*content.displayTopology)) return refused;
  for (std::size_t i = 0; i < content.slots.size(); ++i) {
    const WorkspaceSlot& slot = content.slots[i];
    const std::optional<std::string> texts[] = {slot.app.bundleID, slot.app.fallbackName, slot.windowSelector.titleSnapshot,
                                                slot.windowSelector.titlePattern};
    // Must stay in the order of `texts`, since the index k picks both the text and its label.
    static constexpr const char* names[] = {"application id", "application name", "title", "title pattern"};
    for (std::size_t k = 0; k < 4; ++k)
      if (texts[k])
        if (auto refused = LibraryNames::slotTextRefusal(*texts[k]))
          return "has window " + std::to_string(i + 1) + " with a " + names[k] + " that " + *refused;
  }
  return std::nullopt;
}

// Absent texts are skipped. Positions are reported from 1, so index 1 reads as "display 2".
std::optional<std::string> WorkspaceBounds::displayRefusal(const DisplayTopology& topology) {
  for (std::size_t i = 0; i < topology.displays.size(); ++i) {
    const auto& display = topology.displays[i];
    for (const auto& [text, what] : {std::pair{&display.name, "a name"}, std::pair{&display.uuid, "an id"}})
      if (*text)
        if (auto refused = LibraryNames::slotTextRefusal(**text))
          return "has display " + std::to_string(i + 1) + " with " + what + " that " + *refused;
  }
  return std::nullopt;
}

// Changes `topology` in place; absent texts and those within the limit stay as they are.
void WorkspaceBounds::cutDisplayTexts(DisplayTopology& topology) {
  for (auto& display : topology.displays)
    for (std::optional<std::string>* text : {&display.name, &display.uuid})
      if (*text && (*text)->size() > LibraryNames::maximumSlotTextCharacters) **text = LibraryNames::cutSlotText(**text);
}

}  // namespace quillmere
