// The pieces every toast capsule shares: its metrics, the layout that places a leading glyph, a text
// block and an optional trailing glyph or action and sizes the capsule (52 points high, 236 to 440 wide),
// the centred one- or two-line text block, and the chrome (surface and border) behind it.
//
//   CustomLayout(std::make_shared<const ToastCapsuleLayout>(236, ToastCapsuleLayout::Trailing::glyph),
//                {icon, ToastTextBlock{"Saved", std::nullopt, 0, true, false}, chevron})
//       | toastChrome()
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Views.h"

namespace quillmere {

namespace ToastCapsuleMetrics {
inline constexpr double glyphSize = 16;        // frame of a leading or trailing glyph
inline constexpr double glyphSymbolSize = 13;  // point size of a glyph's symbol
inline constexpr double glyphInset = (52 - glyphSize) / 2;  // 18: capsule edge to glyph
inline constexpr double actionInset = (52 - 28.0) / 2;      // 12: right edge to a 28-point action button
// Room on each side of the text for a glyph (inset, glyph and the same again).
inline constexpr double sideRoom = 47;
inline constexpr double actionGap = 20;
}  // namespace ToastCapsuleMetrics

class ToastCapsuleLayout final : public platform::ui::Layout {
 public:
  enum class Trailing { glyph, action };

  ToastCapsuleLayout(double sessionWidth, Trailing trailing) : sessionWidth_(sessionWidth), trailing_(trailing) {}
  static platform::ui::View make(double sessionWidth, Trailing trailing, std::vector<platform::ui::View> children);

  // Ignores the proposal: zero for fewer than two children, else 52 high and as wide as the text needs
  // (with its side room), widened to the session width and 236, capped at 440.
  platform::ui::Size sizeThatFits(const platform::ui::ProposedSize& proposal,
                                  const platform::ui::LayoutSubviews& subviews) const override;
  void placeSubviews(const platform::ui::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;

  // The capsule width for a text of ideal width `textWidth` and, with an action, its ideal width.
  double capsuleWidth(double textWidth, std::optional<double> actionWidth) const;

 private:
  std::optional<double> actionWidth(const platform::ui::LayoutSubviews& subviews) const;
  double sessionWidth_;
  Trailing trailing_;
};

// The centred title (toast title style) over an optional subtitle (callout style), each one line,
// truncated in the middle; the subtitle always, the title when asked, carries its full text as tooltip.
struct ToastTextBlock {
  std::string title;
  std::optional<std::string> subtitle;
  double spacing{0};
  bool helpsTitle{false};
  bool monospacesSubtitleDigits{false};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const ToastTextBlock&, const ToastTextBlock&) = default;
};

enum class ToastSurfaceFill { opaque, glass, material };

// The fill of a toast capsule: the opaque toast colour, glass (by system version), or `tint` over the
// regular material.
platform::ui::View toastSurface(platform::ui::View content, ToastSurfaceFill fill, platform::ui::Color tint);
// Which fill the chrome uses on a system with the given reduce-transparency setting.
ToastSurfaceFill toastSurfaceFill(bool reduceTransparency, const platform::ui::OperatingSystemVersion& system);
// The surface chosen from the appearance and the accessibility settings, with the toast border stroked
// inside the capsule's edge.
platform::ui::View toastChrome(platform::ui::View content);

// The opaque capsule fill: light sRGB (248, 248, 250), dark (48, 48, 50).
platform::ui::Color toastOpaqueFill();

}  // namespace quillmere
