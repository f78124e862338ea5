// The mouse gestures group of the Gestures pane: the switch that turns mouse gestures on and, while it is
// on, three rows showing how each family of trackpad gestures is made with the mouse (gesture key + move,
// + scroll, + middle-click). Drawn from its three inputs; dimmed to 0.4 and inert while no gesture key is
// set. MouseGestureSection also says which gestures have a mouse equivalent and their tooltips, which the
// pane's gesture cards show; modifierKeyCap draws the key cap of a modifier glyph. Main thread.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct MouseGestureSection {
  enum class Row { toggle, swipe, pinch, forceClick };

  // toggle alone while off; toggle, swipe, pinch, forceClick while on.
  static std::vector<Row> rows(bool isOn);
  // Every gesture but the two rotations.
  static const std::unordered_set<GestureType::Value>& mouseGestures();
  // The localised format of the gesture's mouse tooltip, "%@" standing for the key glyph; none for the
  // rotations.
  static std::optional<std::string> tooltip(GestureType gesture);
  // The tooltip with the key's glyph filled in.
  static std::optional<std::string> tooltip(GestureType gesture, GestureTriggerModifier key);
};

// The glyph on a 22 x 22 key cap: 13-point medium text on a rounded fill with a faint shadow and a
// hairline border.
platform::ui::View modifierKeyCap(const std::string& glyph);

struct MouseGesturesGroup {
  static constexpr double dimmedOpacity = 0.4;

  platform::ui::Binding<bool> isOn;
  GestureTriggerModifier gestureKey{GestureTriggerModifier::option};
  bool gestureKeyEnabled{true};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
