// WorkspaceLinkPointerStyle: the link (pointing hand) pointer over a view while enabled; disabled, the view
// is left as it is. Main thread.
//
//   WorkspaceLinkPointerStyle{true}.apply(card)
#pragma once

#include "platform/ui/View.h"

namespace quillmere {

struct WorkspaceLinkPointerStyle {
  bool isEnabled{false};

  platform::ui::View apply(platform::ui::View content) const;
  friend bool operator==(const WorkspaceLinkPointerStyle&, const WorkspaceLinkPointerStyle&) = default;
};

}  // namespace quillmere
