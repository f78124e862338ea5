/*
 * Connects the palette's views to the current library through three functions that look up the
 * snapshot, the action lookup and the library services each time they are called.
 */
#include "kit/palette/PaletteLibrary.h"

#include "kit/execution/ActionLookup.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/palette/PaletteConfigManager.h"

namespace quillmere {

PaletteLibrary PaletteLibrary::live() {
  PaletteLibrary library;
  library.storedActionIDs = [] {
    auto snapshot = LibraryRuntimeSnapshot::current();
    return snapshot ? snapshot->paletteConfig.orderedActionIDs : std::vector<ActionID>{};
  };
  // Captures a copy of the id reader, so it stays valid when the struct is copied or moved.
  library.resolvedActions = [ids = library.storedActionIDs] {
    return PaletteConfigManager::resolve(ids(), [](const ActionID& id) { return ActionLookup::action(id); });
  };
  library.updatePaletteActions = [](const std::vector<ActionID>& ids) { LibraryServices::updatePaletteActions(ids); };
  return library;
}

}  // namespace quillmere
