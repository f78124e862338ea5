#include "kit/ui/WorkspaceLinkPointerStyle.h"

#include "platform/ui/Input.h"
#include "platform/ui/Node.h"

namespace quillmere {

platform::ui::View WorkspaceLinkPointerStyle::apply(platform::ui::View content) const {
  // The view's own pointer style: the host shows it while the pointer is over the view.
  if (!isEnabled) return content;
  return content.cursor(platform::ui::Cursor::pointingHand);
}

}  // namespace quillmere
