#include "kit/dock/DockPreviewCardAction.h"

namespace quillmere {

}  // namespace quillmere
