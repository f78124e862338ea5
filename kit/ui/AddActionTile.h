// The add-action tile: a dashed, rounded outline with a plus in the middle, transparent inside, marking a
// place where an action can be added. Its corners scale like those of the standard cards; it grows
// slightly while its owner reports the pointer over it.
#pragma once

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace quillmere {

struct AddActionTileShape {
  double insetAmount{0};

  AddActionTileShape inset(double amount) const { return AddActionTileShape{insetAmount + amount}; }
  // The rounded rectangle inside `rect` inset by insetAmount, its radius reduced by the inset so that an
  // inset outline stays concentric.
  platform::ui::Path path(const platform::Rect& rect) const;
  platform::ui::Shape shape() const;
  friend bool operator==(const AddActionTileShape&, const AddActionTileShape&) = default;
};

struct AddActionTile {
  bool isHovered{false};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const AddActionTile&, const AddActionTile&) = default;
};

}  // namespace quillmere
