// ActionViewConfiguration: the visual parameters with which ActionView draws a descriptor: where it is
// shown, its card size, which texts it shows, its background, border and shadow in the base, hovered and
// selected states, its scales, the title limits, and the configuration of the layout thumbnails inside
// it. standard() is the 88 x 55 card of grids and lists, which callers copy and adjust; cursorOverlay()
// is the label shown next to the pointer or centred on the screen while a gesture or shortcut runs.
#pragma once

#include <variant>

#include "kit/ui/ActionViewDescriptor.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"

namespace quillmere {

enum class ActionViewDisplayContext { standard, cursorOverlayFollowMouse, cursorOverlayCentered };
enum class ActionViewStyle { plain, card };

class ActionBackgroundStyle {
 public:
  struct Solid {
    platform::ui::Color color;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct PlatformControlBackground {
    friend bool operator==(const PlatformControlBackground&, const PlatformControlBackground&) = default;
  };
  struct Clear {
    friend bool operator==(const Clear&, const Clear&) = default;
  };
  static ActionBackgroundStyle solid(platform::ui::Color color) { return ActionBackgroundStyle(Solid{color}); }
  static ActionBackgroundStyle platformControlBackground() { return ActionBackgroundStyle(PlatformControlBackground{}); }
  static ActionBackgroundStyle clear() { return ActionBackgroundStyle(Clear{}); }
  const std::variant<Solid, PlatformControlBackground, Clear>& value() const { return value_; }
  friend bool operator==(const ActionBackgroundStyle&, const ActionBackgroundStyle&) = default;

 private:
  template <class T>
  explicit ActionBackgroundStyle(T v) : value_(std::move(v)) {}
  std::variant<Solid, PlatformControlBackground, Clear> value_;
};

struct ActionBorderConfiguration {
  platform::ui::Color color;
  double width{0};

  static const ActionBorderConfiguration& separator();       // the separator colour, 1 pt
  static const ActionBorderConfiguration& selectedAccent();  // the accent colour at 0.85, 1.5 pt
  static const ActionBorderConfiguration& none();
  friend bool operator==(const ActionBorderConfiguration&, const ActionBorderConfiguration&) = default;
};

// A two-layer shadow: the offset key layer, then the surrounding ambient layer.
struct ActionShadowConfiguration {
  platform::ui::Color keyColor;
  double keyRadius{0}, keyX{0}, keyY{0};
  platform::ui::Color ambientColor;
  double ambientRadius{0}, ambientX{0}, ambientY{0};

  static const ActionShadowConfiguration& card();
  static const ActionShadowConfiguration& none();
  friend bool operator==(const ActionShadowConfiguration&, const ActionShadowConfiguration&) = default;
};

class ActionViewConfiguration {
 public:
  struct MedallionMetrics {
    double diameter{22};
    double scale{1};  // the diameter over 22
    friend bool operator==(const MedallionMetrics&, const MedallionMetrics&) = default;
  };

  platform::Size cardSize{88, 55};
  bool showsNameTooltip{false};
  bool showsTitle{false};
  bool showsSubtitle{false};
  bool isHoverEmphasisEnabled{false};
  ActionViewStyle style{ActionViewStyle::card};
  double contentPadding{9};
  int maximumTitleLength{18};
  double titleMinimumScaleFactor{0.78};
  double metadataReservedHeight{18};
  double metadataHorizontalPadding{8};
  double metadataBottomPadding{7};
  double metadataSpacing{6};
  ActionBackgroundStyle baseBackgroundStyle = ActionBackgroundStyle::platformControlBackground();
  ActionBackgroundStyle hoverBackgroundStyle = ActionBackgroundStyle::platformControlBackground();
  ActionBackgroundStyle selectedBackgroundStyle = ActionBackgroundStyle::platformControlBackground();
  ActionBorderConfiguration baseBorder;
  ActionBorderConfiguration hoverBorder;
  ActionBorderConfiguration selectedBorder;
  ActionShadowConfiguration baseShadow;
  ActionShadowConfiguration hoverShadow;
  ActionShadowConfiguration selectedShadow;
  double hoverScale{1};
  double selectedScale{1};
  LayoutViewConfiguration layoutConfiguration;

  ActionViewDisplayContext displayContext() const { return displayContext_; }

  // The standard card, built once.
  static const ActionViewConfiguration& standard();
  // The label of a gesture or shortcut in progress: a card for layout-like contents (layouts, moves to a
  // position, cycles, the system centring), a free-standing medallion for the others.
  static ActionViewConfiguration cursorOverlay(bool centered, const ActionViewContent& content, double width,
                                               double height);
  static bool isLayoutLike(const ActionViewContent& content);

  // The medallion's size: a card scales the 22-point medallion with the card (never under 10); a plain
  // label takes 0.7 of the shorter available side, within 10 ... 48.
  MedallionMetrics medallionMetrics(platform::Size available) const;

  friend bool operator==(const ActionViewConfiguration&, const ActionViewConfiguration&) = default;

 private:
  explicit ActionViewConfiguration(ActionViewDisplayContext context) : displayContext_(context) {}
  ActionViewDisplayContext displayContext_{ActionViewDisplayContext::standard};
};

// The full-screen glyph of the window-control medallion: two rounded right triangles in a 10 x 10 unit
// square centred in `rect`.
platform::ui::Path zoomTrianglesGlyph(const platform::Rect& rect);

}  // namespace quillmere
