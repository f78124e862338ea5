// How a layout thumbnail is drawn: card style, zone fill, colours, outlines, shadow and the glass
// material's opacity and tint; the two shared border configurations; and the thumbnail shadow that
// owners of thumbnails apply to their cards.
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

namespace quillmere {

enum class LayoutViewStyle { standard, glass };  // standard: background and border drawn; glass: a material
enum class LayoutFillStyle { gradient, solid };  // the zone: a radial gradient, or one colour

struct LayoutShadowConfiguration {
  platform::ui::Color color;
  double radius{0};
  double x{0};
  double y{0};
  friend bool operator==(const LayoutShadowConfiguration&, const LayoutShadowConfiguration&) = default;
};

// The hover variants apply while the thumbnail is hovered.
struct LayoutBorderConfiguration {
  platform::ui::Color color;
  platform::ui::Color hoverColor;
  double width{0};
  double hoverWidth{0};

  // The separator colour at a hairline; every renderer falls back to it.
  static const LayoutBorderConfiguration& standard();
  // The strong accent tint at a hairline.
  static const LayoutBorderConfiguration& accent();

  friend bool operator==(const LayoutBorderConfiguration&, const LayoutBorderConfiguration&) = default;
};

struct LayoutViewConfiguration {
  bool showName{false};  // carried for the owners; the thumbnails do not read it
  bool allowHoverScale{false};
  std::optional<platform::ui::Color> accentColor;      // none: the selection tokens
  std::optional<platform::ui::Color> backgroundColor;  // none: DesignTokens::Color::canvasElevated
  LayoutViewStyle style{LayoutViewStyle::standard};
  LayoutFillStyle fillStyle{LayoutFillStyle::solid};
  std::optional<LayoutShadowConfiguration> shadow;  // none: the two-layer card shadow
  std::optional<LayoutBorderConfiguration> border;  // none: LayoutBorderConfiguration::standard()
  bool showBorder{true};
  bool showShadow{true};
  std::optional<double> solidFillOpacity;       // none: 0.7
  std::optional<double> solidFillHoverOpacity;  // none: 0.85
  std::optional<double> glassOpacity;           // none: 0.92 (glass), 0.85 (legacy material)
  std::optional<platform::ui::Color> glassTint;

  // The look of a workspace canvas tile and its placed windows: the standard action card's thumbnail
  // configuration, solid, with no name or hover scale, the accent colour, a white band colour, a hairline
  // separator border and a faint accent fill.
  static const LayoutViewConfiguration& workspaceCanvas();

  const LayoutBorderConfiguration& resolvedBorder() const {
    return border ? *border : LayoutBorderConfiguration::standard();
  }

  friend bool operator==(const LayoutViewConfiguration&, const LayoutViewConfiguration&) = default;
};

// The shadows layoutShadow applies, in drawing order: none when showShadow is off, the custom one when
// set, else the card shadow and the tight edge shadow.
std::vector<platform::ui::Shadow> layoutShadows(const LayoutViewConfiguration& configuration);
platform::ui::View layoutShadow(platform::ui::View content, const LayoutViewConfiguration& configuration);

}  // namespace quillmere
