// What several controls share: the bordered button's body, which the button-style toggle draws too.
#pragma once

#include "platform/ui/Controls.h"

namespace quillmere::platform::ui::internal {

// A bordered button's look for a configuration; `prominent` fills it with the accent colour.
View borderedBody(const ButtonStyleConfiguration& c, bool prominent);

}  // namespace quillmere::platform::ui::internal
