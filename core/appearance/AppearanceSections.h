// The six sections of AppearanceSettings: motion, the layout preview, the palette, runtime toasts, the Dock
// gesture bubble and the Dock previews. Plain values with one standard value each, which is the product's
// tuning and the only value the program applies. Units: seconds, points, opacities and scales 0 ... 1.
// JSON: one object per section, member names equal to the field names, every member required.
// A default-constructed section holds the standard values; brace initialisation takes every field in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/appearance/AppearanceValues.h"

namespace quillmere {

struct MotionAppearance {
  // The window-animation curves, in the order of their animation-curve values 0 ... 3.
  enum class WindowTransformCurve { easeInOut, easeIn, easeOut, linear };

  double snapDuration{0.25};  // 0 or less: the frame is set at once
  AppearanceTimingCurve snapCurve{0.22, 1.0, 0.47, 1.0};
  WindowTransformCurve windowTransformCurve{WindowTransformCurve::easeInOut};
  double previewCloseDelay{0.08};
  AppearanceSpring paletteReorderSpring{0.15, 0.86, 0.25};

  static const MotionAppearance& standard();

  // The view layer's animation with the snap timing: snapCurve over snapDuration.
  platform::ui::Animation snapAnimation() const { return snapCurve.animation(snapDuration); }

  static MotionAppearance decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const MotionAppearance&, const MotionAppearance&) = default;
};

std::string_view rawValue(MotionAppearance::WindowTransformCurve curve);
std::optional<MotionAppearance::WindowTransformCurve> windowTransformCurveFromRawValue(std::string_view raw);
// The platform animation-curve number of the case (ease in-out 0, ease in 1, ease out 2, linear 3).
int animationCurve(MotionAppearance::WindowTransformCurve curve);

struct PreviewAppearance {
  AppearanceColor outlineColor{AppearanceColor::rgba(AppearanceColor::RGBA::bytes(10, 132, 255))};
  double baseBorderWidth{1.0};  // multiplied by the size scale
  double padding{0.0};
  double cornerRadius{10.0};  // when the preview names no radius of its own
  double borderWidth{4.0};
  bool backgroundBlur{false};
  double backgroundAccentOpacity{0.0};
  double cursorCardFadeDuration{0.15};
  AppearanceTimingCurve cursorCardFadeCurve{0.23, 1.0, 0.32, 1.0};

  static const PreviewAppearance& standard();

  static PreviewAppearance decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const PreviewAppearance&, const PreviewAppearance&) = default;
};

struct PaletteAppearance {
  AppearanceStroke containerBorder{AppearanceColor::system(AppearanceColor::SystemColor::separator, 1.0), 0.5};
  AppearanceShadow containerShadow{AppearanceColor::system(AppearanceColor::SystemColor::black, 0.3), 8.0, 3.0, 5.0};
  double visibilityDuration{0.18};
  AppearanceTimingCurve visibilityCurve{0.23, 1.0, 0.32, 1.0};
  double hoverDuration{0.15};

  static const PaletteAppearance& standard();

  static PaletteAppearance decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const PaletteAppearance&, const PaletteAppearance&) = default;
};

struct ToastAppearance {
  AppearanceStroke border{AppearanceColor::system(AppearanceColor::SystemColor::separator, 0.6), 0.5};
  AppearanceShadow shadow{AppearanceShadow::panel()};
  AppearanceColor partialTint{AppearanceColor::adaptive(AppearanceColor::RGBA::bytes(255, 141, 40),
                                                        AppearanceColor::RGBA::bytes(255, 146, 48))};
  AppearanceColor failedTint{AppearanceColor::system(AppearanceColor::SystemColor::red, 1.0)};
  AppearanceColor doneTint{AppearanceColor::system(AppearanceColor::SystemColor::green, 1.0)};
  double oneLineDismissDelay{2.0};
  double twoLineDismissDelay{2.5};
  double clickableDismissDelay{3.0};
  double hoverExitDismissDelay{1.0};
  double undoCountdownDuration{5.0};
  double transitionDuration{0.3};
  double panelFadeDuration{0.15};

  // Made once, on first use (its shadow takes its alpha from a design-token colour).
  static const ToastAppearance& standard();

  // How long a toast stays up by itself: clickable wins over a second line.
  double dismissDelay(bool hasSecondLine, bool isClickable) const;
  // None while the pointer is over the toast (nothing dismisses it); hoverExitDismissDelay once it left.
  std::optional<double> hoverDismissDelay(bool isHovering) const;

  static ToastAppearance decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const ToastAppearance&, const ToastAppearance&) = default;
};

struct DockBubbleAppearance {
  AppearanceStroke border{AppearanceColor::system(AppearanceColor::SystemColor::separator, 0.6), 0.5};
  AppearanceShadow shadow{AppearanceShadow::panel()};
  double appearDuration{0.16};
  double appearScale{0.92};
  double contentChangeDuration{0.12};
  double dismissDuration{0.16};
  double dismissScale{0.96};

  // Made once, on first use.
  static const DockBubbleAppearance& standard();

  static DockBubbleAppearance decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const DockBubbleAppearance&, const DockBubbleAppearance&) = default;
};

struct DockPreviewAppearance {
  AppearanceStroke border{AppearanceColor::system(AppearanceColor::SystemColor::separator, 1.0), 0.5};
  AppearanceShadow shadow{AppearanceColor::system(AppearanceColor::SystemColor::black, 0.18), 12.0, 0.0, 8.0};
  double appearDuration{0.16};
  double appearScale{0.97};
  double dismissDuration{0.12};
  AppearanceTimingCurve fadeCurve{0.23, 1.0, 0.32, 1.0};
  double hoverDuration{0.15};
  double inactiveThumbnailOpacity{0.5};  // minimized windows and windows of hidden applications

  static const DockPreviewAppearance& standard();

  // The opacity a thumbnail is drawn at (highlighted or not).
  double thumbnailOpacity(bool isInactive) const { return isInactive ? inactiveThumbnailOpacity : 1.0; }

  static DockPreviewAppearance decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const DockPreviewAppearance&, const DockPreviewAppearance&) = default;
};

void to_json(nlohmann::json& json, const MotionAppearance& value);
void from_json(const nlohmann::json& json, MotionAppearance& value);
void to_json(nlohmann::json& json, const PreviewAppearance& value);
void from_json(const nlohmann::json& json, PreviewAppearance& value);
void to_json(nlohmann::json& json, const PaletteAppearance& value);
void from_json(const nlohmann::json& json, PaletteAppearance& value);
void to_json(nlohmann::json& json, const ToastAppearance& value);
void from_json(const nlohmann::json& json, ToastAppearance& value);
void to_json(nlohmann::json& json, const DockBubbleAppearance& value);
void from_json(const nlohmann::json& json, DockBubbleAppearance& value);
void to_json(nlohmann::json& json, const DockPreviewAppearance& value);
void from_json(const nlohmann::json& json, DockPreviewAppearance& value);

}  // namespace quillmere
