// The look of the shortcut chip: the eight states its flags resolve to, the capsule that draws each
// state, the button style that turns the recorder's flags into that capsule, the chip's one-line label,
// and the small clear button. Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

enum class ShortcutChipState { unbound, bound, hovered, pressed, focused, recording, disabled, conflict };

// The first rule that holds: disabled, recording, conflict, pressed, focused, hovered, bound, unbound.
ShortcutChipState shortcutChipState(bool isEnabled, bool isRecording, bool hasConflict, bool isPressed, bool isFocused,
                                    bool isHovered, bool hasShortcut);

// The capsule of one state: fill, stroke drawn inside it, stroke width and the whole's opacity.
struct ShortcutChipSurface {
  platform::ui::Color fill;
  platform::ui::Color stroke;
  double strokeWidth{1};
  double opacity{1};

  static ShortcutChipSurface of(ShortcutChipState state, bool hasShortcut);
  // `content` over the capsule, which is also its hit shape.
  platform::ui::View apply(platform::ui::View content) const;
};

// The chip's label: the text centred on one line in the chip's fixed 140 by 24 frame.
enum class ShortcutChipLabelStyle { recording, shortcut, placeholder };
platform::ui::View shortcutChipLabel(const std::string& text, ShortcutChipLabelStyle style);
inline constexpr double kShortcutChipWidth = 140;
inline constexpr double kShortcutChipHeight = 24;

struct ShortcutChipBody {
  platform::ui::ButtonStyleConfiguration configuration;
  bool hasShortcut{false};
  bool isRecording{false};
  bool hasConflict{false};
  bool isHovered{false};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const ShortcutChipBody&, const ShortcutChipBody&) { return false; }
};

struct ShortcutChipButtonStyle {
  static std::shared_ptr<const platform::ui::ButtonStyle> make(bool hasShortcut, bool isRecording, bool hasConflict,
                                                               bool isHovered);
};

// The cross in a 14-point circle, inside a 20-point hit area; primary while hovered.
struct ShortcutChipClearButton {
  std::function<void()> action;
  explicit ShortcutChipClearButton(std::function<void()> action) : action(std::move(action)) {}
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const ShortcutChipClearButton&, const ShortcutChipClearButton&) { return true; }
  // Trailing padding in the chip so the circle ends 12 points from its edge, as the label's text does.
  static double trailingPadding();
};

}  // namespace quillmere
