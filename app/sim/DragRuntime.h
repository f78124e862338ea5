// The palette coordinator of the running script's window drags, for the commands that read what the
// palette shows (its preview among the frame previews). None before the first publish or after the run.
#pragma once

#include <memory>

namespace quillmere {
class PaletteCoordinator;
}

namespace quillmere::simhost {

std::shared_ptr<PaletteCoordinator> currentPaletteCoordinator();
void setCurrentPaletteCoordinator(std::weak_ptr<PaletteCoordinator> coordinator);

}  // namespace quillmere::simhost
