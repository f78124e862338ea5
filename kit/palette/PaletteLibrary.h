// PaletteLibrary: how the palette's views read the palette of the current library (the stored ids and the
// actions they resolve to) and write its ids. The live one reads the published snapshot, resolves through
// the action lookup that the registry installs, and writes through the library's domain operations.
// Main thread.
#pragma once

#include <functional>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct PaletteLibrary {
  std::function<std::vector<ActionID>()> storedActionIDs;
  std::function<std::vector<Action>()> resolvedActions;
  // Throws when the write fails.
  std::function<void(const std::vector<ActionID>&)> updatePaletteActions;

  static PaletteLibrary live();
};

}  // namespace quillmere
