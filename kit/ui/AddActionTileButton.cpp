/*
 * Keeps the hover flag in the body's own state: the button's hover callback writes it and the tile
 * is built from it. The tile is sized first, then stacked with any caption, and that stack becomes
 * the button's label.
 */
#include "kit/ui/AddActionTileButton.h"

#include "platform/ui/Node.h"

#include "kit/ui/AddActionTile.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;

View AddActionTileButton::body(BodyContext& ctx) const {
  auto hovered = ctx.state(false);
  View tile = View(AddActionTile{hovered.get()});
  if (tileSize) tile = tile.frame(tileSize->width, tileSize->height);
  tile = tile.contentShape(AddActionTileShape{}.shape());
  View labelView = caption ? VStack({tile, *caption}, HorizontalAlignment::center(), 4).contentShape(Shape::rectangle())
                           : VStack({tile}, HorizontalAlignment::center(), 4).contentShape(AddActionTileShape{}.shape());
  // An empty action is replaced by one that does nothing, so a press never calls an empty
  // function.
  View button = Button(labelView, action ? action : std::function<void()>([] {}))
                    .buttonStyle(plainButtonStyle())
                    .onHover([hovered](bool inside) { hovered.set(inside); });
  if (label) button = button.help(*label).accessibilityLabel(*label);
  return button;
}

}  // namespace quillmere
