// The largest workspace an import or a sync accepts: generous for any real desk, and small enough that
// one hostile file cannot make an apply run for minutes or hold a gigabyte.
#pragma once

#include <cstddef>

namespace quillmere {

struct WorkspaceBounds {
  WorkspaceBounds() = delete;
  static constexpr std::size_t maximumSlots = 1000;
  static constexpr std::size_t maximumDisplays = 64;
};

}  // namespace quillmere
