/*
 * Supplies the starting palette as a fixed list of action ids, varied by flavour.
 */
#include "kit/vocabulary/DefaultPaletteActions.h"

namespace quillmere {

std::vector<ActionID> DefaultPaletteActions::defaultPaletteActionIDs(bool isLite) {
  // The flavour changes only the second and eleventh entries, by substitution, so both lists have
  // the same length and the other cards keep their positions.
  return {ActionID("layout.place.preset.fill"),
          ActionID(isLite ? "layout.place.preset.center" : "layout.place.preset.centerSixtyPercent"),
          ActionID("layout.place.preset.leftHalf"),
          ActionID("layout.place.preset.rightHalf"),
          ActionID("layout.place.preset.topLeftQuarter"),
          ActionID("layout.place.preset.bottomRightQuarter"),
          ActionID("layout.place.preset.topRightQuarter"),
          ActionID("layout.place.preset.bottomLeftQuarter"),
          ActionID("layout.move.position.center"),
          ActionID("core.quick.quitApp"),
          ActionID(isLite ? "core.fullscreen.entireScreen" : "layout.resize.step.larger"),
          ActionID("core.screen.top")};
}

}  // namespace quillmere
