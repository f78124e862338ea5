// AddActionTileButton: a plain button around the add-action tile, with an optional caption below it and
// an optional label (help text and accessibility label). It tracks the pointer itself to grow the tile.
// Without a caption only the rounded tile takes clicks; with one the whole tile-and-caption rectangle does.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace quillmere {

struct AddActionTileButton {
  std::function<void()> action;
  std::optional<platform::Size> tileSize;  // none: the tile takes what its container offers
  std::optional<platform::ui::View> caption;
  std::optional<std::string> label;        // already localised

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
