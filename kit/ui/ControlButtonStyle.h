// ControlButtonStyle: the shared button style of the settings user interface: filled or plain, in three
// sizes and four roles, optionally icon-only (square or round), stretched or held to a minimum width.
//
//   ui::Button("Allow", allow).buttonStyle(ControlButtonStyle::make(Size::extraLarge, Role::primary, false,
//                                                                   std::nullopt, true))
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Controls.h"

namespace quillmere {

class ControlButtonStyle final : public platform::ui::ButtonStyle {
 public:
  enum class Size { regular, large, extraLarge };
  enum class Role { primary, secondary, plain, destructive };
  static constexpr Size allSizes[] = {Size::regular, Size::large, Size::extraLarge};

  ControlButtonStyle(Size size, Role role, bool iconOnly, std::optional<double> minWidth, bool fillsWidth)
      : size_(size), role_(role), iconOnly_(iconOnly), minWidth_(minWidth), fillsWidth_(fillsWidth) {}
  static std::shared_ptr<const platform::ui::ButtonStyle> make(Size size, Role role, bool iconOnly,
                                                               std::optional<double> minWidth, bool fillsWidth) {
    return std::make_shared<ControlButtonStyle>(size, role, iconOnly, minWidth, fillsWidth);
  }

  static double height(Size size);
  static double sidePadding(Size size);
  static double symbolSize(Size size);
  // The button's outline: a rounded rectangle (regular), else a capsule, or a circle when icon-only.
  static platform::ui::Shape shape(Size size, bool iconOnly);
  platform::ui::Color labelColor(platform::ui::ButtonRole buttonRole) const;
  platform::ui::Color fill() const;

  platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

 private:
  Size size_;
  Role role_;
  bool iconOnly_;
  std::optional<double> minWidth_;
  bool fillsWidth_;
};

}  // namespace quillmere
