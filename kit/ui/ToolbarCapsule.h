// ToolbarCapsule: the row of icon buttons the settings and workspaces windows put in their title bar, a
// capsule of equal segments (38 x 33 points) divided by hairlines. A segment runs its action or, with
// menu items, opens their menu; it shows its help as tooltip and accessibility label, may answer a
// keyboard shortcut, and lights a 28-point circle when hovered (0.08) or pressed (0.15, at once; the
// other changes ease out over 0.15 s). A disabled segment draws at half opacity, lights nothing and
// ignores clicks and its shortcut. Glass from macOS 26, the regular material before. Main thread.
//
//   ToolbarCapsule{{ToolbarCapsule::Item::make("add", IconGlyph::symbol("plus"), "Add", add)}}
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/IconButtonStyle.h"
#include "kit/ui/IconControls.h"
#include "platform/ui/Controls.h"

namespace quillmere {

struct ToolbarCapsule {
  struct MenuItem {
    std::string id;
    std::string title;
    std::string systemImage;
    std::optional<platform::ui::ButtonRole> role;
    // A separator line comes before the entry (a destructive one always has it).
    bool startsGroup{false};
    std::optional<std::string> accessibilityIdentifier;
    std::function<void()> action;
  };

  struct Item {
    std::string id;
    IconGlyph glyph;
    std::string help;
    bool isEnabled{true};
    std::optional<platform::ui::KeyboardShortcut> keyboardShortcut;
    std::optional<std::string> accessibilityIdentifier;
    std::vector<MenuItem> menuItems;
    std::function<void()> action;

    static Item make(std::string id, IconGlyph glyph, std::string help, std::function<void()> action) {
      Item item;
      item.id = std::move(id);
      item.glyph = std::move(glyph);
      item.help = std::move(help);
      item.action = std::move(action);
      return item;
    }
  };

  static constexpr double segmentWidth = 38;
  static constexpr double height = 33;
  static constexpr double highlightDiameter = 28;
  // The symbol's size and weight in a segment: "ellipsis" 14 medium, every other 16 regular.
  static double symbolSize(const std::string& name) { return name == "ellipsis" ? 14 : 16; }
  // The highlight's opacity of the label colour in a phase: hovered 0.08, pressed 0.15, else 0.
  static double highlightOpacity(IconButtonStyle::Phase phase) { return IconButtonStyle::circleOpacity(phase); }

  std::vector<Item> items;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The button style of a segment: the circle behind the label, for the segment's hover flag.
class ToolbarSegmentButtonStyle final : public platform::ui::ButtonStyle {
 public:
  explicit ToolbarSegmentButtonStyle(bool isHovered) : isHovered_(isHovered) {}
  platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

 private:
  bool isHovered_;
};

}  // namespace quillmere
