// The name of the program's own icon image for each build flavour: "QuillmereIcon" in the full flavour,
// "QuillmereIconLite" in the sandboxed one. Callers pass whether the window-control backend is
// Accessibility.
#pragma once

#include <string>

namespace quillmere {

std::string appIconAssetName(bool isFullEdition);

}  // namespace quillmere
