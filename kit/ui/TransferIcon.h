// The upload and download icon of the export and import rows: an arrow over a tray, drawn from path data
// in a 24 x 24 design square scaled into the rectangle it is given (centred, the shorter side).
#pragma once

#include <array>
#include <string_view>

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace quillmere {

struct TransferGlyph {
  enum class Direction { upload, download };
  Direction direction{Direction::download};

  // The glyph in `rect`; a path-data string that fails to parse is left out.
  platform::ui::Path path(const platform::Rect& rect) const;
  // The path-data strings the glyph of a direction is drawn from, in a 24-point design square.
  static const std::array<std::string_view, 3>& pathData(Direction direction);
  platform::ui::Shape shape() const;
  friend bool operator==(const TransferGlyph&, const TransferGlyph&) = default;
};

// The glyph stroked at size x 2 / 24 with round caps and joins in a size x size frame, in the inherited
// foreground style.
struct TransferIcon {
  TransferGlyph::Direction direction{TransferGlyph::Direction::download};
  double size{24};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const TransferIcon&, const TransferIcon&) = default;
};

}  // namespace quillmere
