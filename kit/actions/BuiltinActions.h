// The 68 built-in catalogue entries in display order: 59 grid placements, then 9 moves to a position.
// Built afresh on each call, all stamped with one reading of the clock. Any thread.
#pragma once

#include <vector>

#include "kit/actions/CatalogAction.h"

namespace quillmere {

struct BuiltinActions {
  BuiltinActions() = delete;
  static std::vector<CatalogAction> builtinActions(double now);
  static constexpr std::size_t count = 68;
};

}  // namespace quillmere
