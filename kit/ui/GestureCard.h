// GestureCard: the card of one gesture mapping: the gesture's glyph, its name (the full name on hover when
// cut) and, for gestures that need a warning, a caution help badge; below, the bound action's picture,
// which grows and casts the accent shadow while the pointer is over the card. Optionally a mouse badge
// with its tooltip, the selected background, and a button when the caller gives a tap. The card tracks
// only the pointer. Main thread.
//
//   GestureCard card(descriptor, gesture.localizedName(), GestureGlyphView{gesture, 20}, false,
//                    ActionViewConfiguration::standard(), std::nullopt, GestureCautions::forGesture(gesture),
//                    [=] { openSelector(gesture); }, GestureCard::identifier(gesture));
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "kit/ui/GestureGlyphView.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

enum class GestureCaution { rotation, forceClick, secondStage };

struct GestureCautions {
  static std::string_view key(GestureCaution caution);
  // The caution text, from the string table.
  static std::string text(GestureCaution caution);
  // The two rotations, force click and the two second stages carry one; the rest none.
  static std::optional<GestureCaution> forGesture(GestureType gesture);
};

struct GestureCard {
  GestureCard(std::optional<ActionViewDescriptor> descriptor, std::string name, GestureGlyphView glyph,
              bool isSelected = false, ActionViewConfiguration cardConfiguration = ActionViewConfiguration::standard(),
              std::optional<std::string> mouseTooltip = std::nullopt, std::optional<GestureCaution> caution = std::nullopt,
              std::function<void()> onTap = nullptr, std::optional<std::string> accessibilityID = std::nullopt)
      : descriptor(std::move(descriptor)),
        name(std::move(name)),
        glyph(glyph),
        isSelected(isSelected),
        cardConfiguration(std::move(cardConfiguration)),
        mouseTooltip(std::move(mouseTooltip)),
        caution(caution),
        onTap(std::move(onTap)),
        accessibilityID(std::move(accessibilityID)) {}

  // None: nothing bound (the empty descriptor, drawn as the add tile).
  std::optional<ActionViewDescriptor> descriptor;
  std::string name;
  GestureGlyphView glyph;
  bool isSelected{false};
  ActionViewConfiguration cardConfiguration = ActionViewConfiguration::standard();
  // Its presence also shows the mouse badge.
  std::optional<std::string> mouseTooltip;
  std::optional<GestureCaution> caution;
  // None: the card is no button.
  std::function<void()> onTap;
  std::optional<std::string> accessibilityID;

  static constexpr double cornerRadius = 14;

  // "gesture.card." and the gesture's stored name ("pendingMinimize" for magnifyInSecondStage).
  static std::string identifier(GestureType gesture);
  // The action's scale: the hover scale while hovered, unless motion is reduced.
  static double actionScale(bool isHovered, bool reduceMotion);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
