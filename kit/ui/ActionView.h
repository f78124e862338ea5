// ActionView: the one picture of an action. From a descriptor and a configuration it draws, in a frame of
// the configuration's card size, whatever suits the content: a layout thumbnail, a move-to-position
// diagram, a cycle picture, a symbol medallion or a window-control button, a workspace card or the add
// tile; over it, optionally, the title block; around it, optionally, a tooltip and one accessibility
// element. Hover and selection come from the caller; the view keeps no state.
//
//   ActionView(descriptor, hovered, selected, ActionViewConfiguration::standard())
//   ActionView::cursorOverlay(action, centered, {120, 75})   // the preview overlay's cursor card
#pragma once

#include <optional>
#include <string>

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "platform/ui/View.h"

namespace quillmere {

// The card frame of medallion and workspace cards: backdrop, padding, the state's shadow and scale.
struct ActionCardContainer {
  bool isHovered{false};
  bool isSelected{false};
  ActionViewConfiguration configuration = ActionViewConfiguration::standard();
  double metadataReservedHeight{0};
  platform::ui::View content;

  // The shadow of the current state: selected, else hovered with emphasis, else at rest.
  const ActionShadowConfiguration& shadow() const;
  // The scale of the current state; 1 with reduced motion.
  double scale(bool reduceMotion) const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

class ActionView {
 public:
  ActionViewDescriptor descriptor;
  bool isHovered{false};
  bool isSelected{false};
  ActionViewConfiguration configuration = ActionViewConfiguration::standard();
  bool exposesAccessibility{false};

  ActionView(ActionViewDescriptor descriptor, bool isHovered, bool isSelected,
             ActionViewConfiguration configuration = ActionViewConfiguration::standard(),
             bool exposesAccessibility = false)
      : descriptor(std::move(descriptor)),
        isHovered(isHovered),
        isSelected(isSelected),
        configuration(std::move(configuration)),
        exposesAccessibility(exposesAccessibility) {}

  // The picture of an action, or none when it has no picture (an inline grid placement).
  static std::optional<ActionView> make(const Action& action,
                                        ActionViewConfiguration configuration = ActionViewConfiguration::standard());
  // The label that follows the pointer (or sits centred) while a gesture or shortcut runs, of `size`.
  static std::optional<ActionView> cursorOverlay(const Action& action, bool centered, platform::Size size);

  // Whether the title block is shown, and the height it keeps free.
  bool showsMetadata() const;
  double reservedHeight() const { return showsMetadata() ? configuration.metadataReservedHeight : 0; }
  // The tooltip: the accessibility label when asked for, else the full title and subtitle when shown.
  std::optional<std::string> tooltip() const;

  // Which view draws a content kind.
  enum class Picture { layout, movePosition, cycle, symbol, windowControl, workspace, addTile };
  static Picture pictureFor(const ActionViewContent& content);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // Equal views skip their body while nothing they read changed.
  friend bool operator==(const ActionView&, const ActionView&) = default;
};

}  // namespace quillmere
