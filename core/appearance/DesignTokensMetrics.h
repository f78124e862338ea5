// The numeric design tokens: scale, corners, spacing, motion constants, hover, shadows, toasts, settings
// forms and controls, sheets, prompt windows, grid editor, borders, opacities, icon and control sizes, and
// the settings window's metrics. Views take their measures from here instead of writing numbers inline.
// Lengths are points, durations seconds, offsets (width = horizontal, height = vertical).
#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "core/appearance/AppearanceValues.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Animation.h"

namespace quillmere::DesignTokens {

namespace Scale {
inline constexpr double space2 = 2, space4 = 4, space6 = 6, space8 = 8, space10 = 10, space12 = 12, space16 = 16,
                        space20 = 20, space24 = 24, space28 = 28, space32 = 32;
inline constexpr double radius6 = 6, radius12 = 12, radius14 = 14, radius22 = 22;
inline constexpr double text11 = 11, text12 = 12, text13 = 13, text14 = 14, text18 = 18, text22 = 22;
inline constexpr double size14 = 14, size16 = 16, size18 = 18, size24 = 24, size28 = 28, size32 = 32, size36 = 36,
                        size48 = 48, size52 = 52, size56 = 56, size60 = 60, size64 = 64, size80 = 80;
inline constexpr double width224 = 224, width236 = 236, width280 = 280, width380 = 380, width440 = 440;
}  // namespace Scale

namespace Corner {
inline constexpr double large = 16;
inline constexpr double container = 14;
inline constexpr double medium = 12;
inline constexpr double small = 8;
inline constexpr double extraSmall = 6;
// Larger than any control: the rounded shape clamps it to half the shorter side, giving a capsule.
inline constexpr double capsule = 999;
// The radius of a shape inset by `inset` inside a 14-point container, never below 6.
constexpr double nested(double inset) { return std::max(container - inset, extraSmall); }
}  // namespace Corner

namespace Spacing {
inline constexpr double gap2 = 2, gap4 = 4, gap4b = 4, gap12 = 12;
}  // namespace Spacing

namespace Animation {
inline constexpr double fastDuration = 0.15;
inline constexpr double standardDuration = 0.3;
inline constexpr double slowDuration = 0.4;
inline constexpr double briefDuration = 0.18;
// Used in place of a longer animation while the system's reduce-motion setting is on.
inline constexpr double reducedMotionDuration = 0.12;
inline constexpr double pressDuration = 0.12;
inline constexpr double pressScale = 0.96;
inline constexpr double snappyResponse = 0.3;
inline constexpr double snappyDamping = 0.6;
inline constexpr double smoothResponse = 0.3;
inline constexpr double smoothDamping = 1.0;
inline constexpr double panelInDuration = 0.2;
inline constexpr double panelOutDuration = 0.15;
inline constexpr AppearanceSpring snappySpringParameters{snappyResponse, snappyDamping, 0};
inline constexpr AppearanceSpring smoothSpringParameters{smoothResponse, smoothDamping, 0};
inline constexpr AppearanceTimingCurve panelCurve{0.23, 1, 0.32, 1};

// Callers pass the user's reduce-motion preference (MotionPreference::reduceMotion()).
// No animation with reduced motion (the change applies at once), else the snappy spring.
inline std::optional<platform::ui::Animation> snappySpring(bool reduceMotion) {
  if (reduceMotion) return std::nullopt;
  return platform::ui::Animation::spring(snappyResponse, snappyDamping, 0);
}
// An ease-out of 0.12 s with reduced motion, else the snappy spring.
inline platform::ui::Animation press(bool reduceMotion) {
  if (reduceMotion) return platform::ui::Animation::easeOut(pressDuration);
  return platform::ui::Animation::spring(snappyResponse, snappyDamping, 0);
}
inline std::optional<platform::ui::Animation> smoothSpring(bool reduceMotion) {
  if (reduceMotion) return std::nullopt;
  return platform::ui::Animation::spring(smoothResponse, smoothDamping, 0);
}
// How long the smooth spring takes to settle, by the view layer's spring model; a runtime overlay waits
// this long for it.
inline double smoothSpringSettlingDuration() {
  return platform::ui::Animation::spring(smoothResponse, smoothDamping, 0).settlingDuration();
}
inline platform::ui::Animation panelIn() { return panelCurve.animation(panelInDuration); }
inline platform::ui::Animation panelOut() { return panelCurve.animation(panelOutDuration); }
inline platform::ui::Animation fade() { return platform::ui::Animation::easeOut(fastDuration); }
inline platform::ui::Animation standard() { return platform::ui::Animation::easeInOut(standardDuration); }
}  // namespace Animation

namespace Hover {
inline constexpr double glowOpacity = 0.25;
inline constexpr double glowRadius = 8;
inline constexpr double scale = 1.04;
}  // namespace Hover

namespace Shadow {
inline constexpr double subtleRadius = 8;
inline constexpr platform::Size subtleOffset{0, 2};
inline constexpr double cardRadius = 12;
inline constexpr platform::Size cardOffset{0, 4};
inline constexpr double edgeRadius = 1;
inline constexpr platform::Size edgeOffset{0, 0};
inline constexpr double panelRadius = 9;
inline constexpr platform::Size panelOffset{0, 6};
// cardColor (black at 0.18) and edgeColor (black at 0.08) are colour tokens (DesignTokensColor.h).
namespace Medallion {
inline constexpr double keyOpacity = 0.18;
inline constexpr double keyRadius = 3;
inline constexpr double keyOffsetY = 4;
inline constexpr double ambientOpacity = 0.08;
inline constexpr double ambientRadius = 0.25;
}  // namespace Medallion
}  // namespace Shadow

namespace Toast {
inline constexpr double height = 52;
inline constexpr double minimumWidth = 236;
inline constexpr double maximumWidth = 440;
inline constexpr double size16 = 16;
inline constexpr double hairlineWidth = 1;
}  // namespace Toast

namespace SettingsForm {
inline constexpr double size48 = 48;
inline constexpr double rowHeight = 48;
inline constexpr double tallRowHeight = 56;
inline constexpr double rowVerticalPadding = 10;
inline constexpr double rowHorizontalPadding = 10;
}  // namespace SettingsForm

namespace EmptyState {
inline constexpr double iconFrame = 18, size6 = 6, size24 = 24, size12 = 12, size28 = 28;
}  // namespace EmptyState

namespace Sheet {
inline constexpr double contentSpacing = 8;
inline constexpr double size32 = 32, size16 = 16, size80 = 80, size22 = 22, size48 = 48, size6 = 6, size280 = 280,
                        size8 = 8, size20 = 20, size16b = 16, size20b = 20, size16c = 16, size64 = 64, size80b = 80;
inline constexpr double ratio130to121 = 130.0 / 121.0;
inline constexpr double size27 = 27;
}  // namespace Sheet

namespace PromptWindow {
struct Size {
  double width{0};
  double height{0};
  double icon{0};  // icon size
  double gap{0};   // spacing
  double buttonWidth{0};

  constexpr platform::Size windowSize() const { return platform::Size{width, height}; }
  friend constexpr bool operator==(const Size&, const Size&) = default;
};
inline constexpr Size compact{320, 298, 64, 8, 272};
inline constexpr Size regular{360, 335, 80, 10, 312};
}  // namespace PromptWindow

namespace SettingsControl {
inline constexpr double height = 24;
inline constexpr double padding = 12;
inline constexpr double labelSize = 13;
inline constexpr double iconFrame = 20;
inline constexpr double iconSize = 10;
inline constexpr double spacing = 13;
inline constexpr double keyCapHeight = 33;
inline constexpr double keyCapMinWidth = 38;
inline constexpr double strokeWidth = 1;
inline constexpr double glyphHeight = 17;
inline constexpr double glyphSize = 16;
inline constexpr double symbolSize = 13;
inline constexpr double chevronSize = 11;
inline constexpr double menuWidth = 130;
inline constexpr double menuOffset = 4;  // vertical offset of pop-up menus
inline constexpr double closeButtonSize = 14;
inline constexpr double closeGlyphSize = 8;
inline constexpr double borderWidth = 1;
// A row of `count` key caps of the least width, 1 point apart; 0 for no caps.
constexpr double keyCapsWidth(int count) {
  return count <= 0 ? 0.0 : count * keyCapMinWidth + (count - 1);
}
}  // namespace SettingsControl

namespace Size {
inline constexpr double paletteCardWidth = 88;
inline constexpr double paletteCardHeight = 55;
}  // namespace Size

namespace Layout {
inline constexpr double previewAspectRatio = 1.6;
// A thumbnail zone's corner radius is its shorter side times this, drawn only when at least 2.
inline constexpr double cornerRadiusFraction = 0.12;
}  // namespace Layout

namespace Grid {
inline constexpr double cellInset = 0.5;
inline constexpr double shadowOffsetY = 1;
inline constexpr double selectionShadowOffsetY = 2;
inline constexpr double selectionShadowBlur = 5;
inline constexpr double selectionInset = 2;
inline constexpr double lineWidth = 1;
inline constexpr double selectionLineWidth = 1.5;
inline constexpr double handleInset = 8;
inline constexpr double handleLength = 22;
inline constexpr double handleThickness = 8;
inline constexpr double handleCornerRadius = 2;
inline constexpr double handleStrokeWidth = 1;
inline constexpr double handleShadowRadius = 1;
inline constexpr double handleShadowOffsetY = 2;
inline constexpr double handleHitSize = 20;
inline constexpr double handleOpacity = 0.29;
inline constexpr double editorPadding = 32;  // inset of the grid in the custom layout editor
}  // namespace Grid

namespace Border {
inline constexpr double hairlineWidth = 0.5;
inline constexpr double dashWidth = 2;
inline constexpr std::array<double, 2> dash{4, 3};  // 4 on, 3 off
}  // namespace Border

namespace Opacity {
inline constexpr double level32 = 0.32, level48 = 0.48, level42 = 0.42, level92 = 0.92, level85 = 0.85,
                        level90 = 0.9, level30 = 0.3, level100 = 1.0, level40 = 0.4, level70 = 0.7, level85b = 0.85,
                        level10 = 0.1, level30b = 0.3, level40b = 0.4;
}  // namespace Opacity

namespace IconSize {
inline constexpr double large = 15, medium = 14, small = 13, mini = 12;
}  // namespace IconSize

namespace Control {
inline constexpr double size14 = 14;
inline constexpr double iconFrame = 20;
inline constexpr double symbolSize = 13;  // font size of system symbols in controls
inline constexpr double compactSpacing = 10;
inline constexpr double addSymbolSize = 24;
}  // namespace Control

namespace ControlHeight {
inline constexpr double mini = 12, row = 16, sheetRow = 24, compact = 16, small = 14;
}  // namespace ControlHeight

namespace SettingsSpacing {
inline constexpr double size18 = 18;
inline constexpr double formWidth = 260;  // help popovers and narrow settings content
inline constexpr double demoWidth = 240;
inline constexpr double demoHeight = 150;
inline constexpr double wideDemoWidth = 384;
inline constexpr double wideDemoHeight = 136;
inline constexpr double size24 = 24, size28 = 28, size36 = 36, size6 = 6, size8 = 8, size10 = 10, size12 = 12,
                        size20 = 20;
}  // namespace SettingsSpacing

namespace SidebarMetrics {
inline constexpr double width = 224;
inline constexpr double topInset = 64;
inline constexpr double itemInset = 12;
}  // namespace SidebarMetrics

namespace PaneMetrics {
inline constexpr double headerHeight = 32;
inline constexpr double spacing = 4;
inline constexpr double contentPadding = 16;
inline constexpr double itemSpacing = 8;
inline constexpr double sectionSpacing = 12;
inline constexpr double rowSpacing = 10;
inline constexpr double cornerRadius = 12;
inline constexpr double iconSize = 18;
inline constexpr double iconSpacing = 6;
inline constexpr double size720 = 720;
inline constexpr double windowWidth = 1040;
inline constexpr double windowHeight = 640;
inline constexpr platform::Size libraryWindowSize{880, 560};
}  // namespace PaneMetrics

}  // namespace quillmere::DesignTokens
