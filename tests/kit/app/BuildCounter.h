// A view that counts the times its content is built, reading the undo manager as a text field does: what
// a window gives its content is there at the first build when opening the window builds it once.
#pragma once

#include <memory>

#include "platform/ui/BodyContext.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/Views.h"

namespace quillmere {

struct BuildCounter {
  std::shared_ptr<int> bodies;
  std::shared_ptr<std::shared_ptr<platform::ui::UndoManager>> undo;
  platform::ui::View body(platform::ui::BodyContext& ctx) const {
    ++*bodies;
    *undo = ctx.environment(platform::ui::env::undoManager);
    return platform::ui::Text("Content");
  }
};

}  // namespace quillmere
