// The twelve action ids of a new palette, in card order. The sandboxed flavour's list trades the
// centred sixty-percent placement and the step resize for placements it can perform.
#pragma once

#include <vector>

#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct DefaultPaletteActions {
  DefaultPaletteActions() = delete;
  // Pure; any thread.
  static std::vector<ActionID> defaultPaletteActionIDs(bool isLite);
};

}  // namespace quillmere
