// The undo capsule of an undo toast: a countdown ring, the title and an Undo button, laid out by the
// toast capsule layout. The ring redraws every frame while the countdown runs (at most every 0.1 s under
// reduce motion, stepping in whole seconds) and stands still while it is paused; hovering the capsule,
// or VoiceOver focus on its title or button, pauses the countdown.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/overlays/RuntimeUndoCountdown.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

namespace quillmere {

// The ring: a faint track and, on top, the part of the countdown left, from twelve o'clock.
struct UndoCountdownRing {
  double fraction{1};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const UndoCountdownRing&, const UndoCountdownRing&) = default;
};

// The accent capsule of the Undo button: medium control type, white, 16 points each side, 28 high,
// darkened while hovered, faded while pressed.
std::shared_ptr<const platform::ui::ButtonStyle> runtimeToastUndoButtonStyle();

struct RuntimeUndoToastCapsuleContent {
  enum class FocusedElement { title, undo };

  std::string title;
  std::shared_ptr<RuntimeUndoCountdown> countdown;
  double sessionWidth{236};
  std::function<void()> onUndo;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// "%lld seconds left" for the whole seconds left, rounded up.
std::string undoSecondsLeftText(double remaining);

}  // namespace quillmere
