// The readable names of custom layouts: a position word from the rectangle's free margins on the 12 x 12
// grid, then its size as grid fractions ("Left 1/2", "Top Right 1/2 × 1/2"), numbered past the names
// other custom layouts already have. The size text is also the readout beside a typed name. Pure apart
// from the string table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/GridRect.h"
#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

enum class LayoutNamePosition : std::uint8_t { left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight, center, fill };

LayoutNamePosition classifyGridPosition(const GridRect& rect);
// The localised word of a position ("Top Left", "Fill").
std::string layoutNamePositionWord(LayoutNamePosition position);
// "1/2", "5/12", "1"; empty when the total is below 1.
std::string gridFractionText(std::int64_t count, std::int64_t total);
// "1/2 × 1/3", one fraction for a full-height or full-width rectangle, empty for none or the whole grid.
std::string layoutSizeText(const std::optional<GridRect>& rect);
// The first free name among the custom layouts `among` (the one with id `excluding` not counted).
std::string defaultLayoutName(const std::optional<GridRect>& rect, const std::optional<ActionID>& excluding,
                              const std::vector<CatalogAction>& among);

}  // namespace quillmere
