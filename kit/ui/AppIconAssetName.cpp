/*
 * Maps one flag to one of two fixed image names.
 */
#include "kit/ui/AppIconAssetName.h"

namespace quillmere {

std::string appIconAssetName(bool isFullEdition) { return isFullEdition ? "QuillmereIcon" : "QuillmereIconLite"; }

}  // namespace quillmere
