// DeferredShortcutRecorder: a placeholder for long grids that draws the same chip without any recorder
// machinery (no observers, no focus, no alerts) and turns into a real ShortcutRecorder, for good, once
// the pointer reaches it (idle) or it is clicked (recording at once). Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/appkit/HotKeys.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct DeferredShortcutRecorder {
  enum class Activation { none, hovered, clicked };

  std::string shortcutName;
  std::optional<platform::HotKeyShortcut> shortcut;  // what the placeholder shows

  // Activation only moves forward: none to hovered or clicked, hovered to clicked.
  static Activation next(Activation now, bool clicked);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const DeferredShortcutRecorder&, const DeferredShortcutRecorder&) = default;
};

}  // namespace quillmere
