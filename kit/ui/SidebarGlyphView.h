// The views that draw sidebar glyphs: DesignSpaceShape (path art given in a square design space, scaled
// into any rectangle), SidebarGlyphView (a glyph's layers coloured by the environment's glyph style) and
// SidebarIconView (a glyph, caller art or a system symbol at a size). The glyph style travels in the
// environment value `sidebarGlyphStyle` (default duotone).
//
//   SidebarIconView(SidebarIcon::glyph(SidebarGlyph::dock), tint, 18)
#pragma once

#include <string>
#include <vector>

#include "kit/ui/SidebarGlyph.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

inline const platform::ui::EnvironmentKey<SidebarGlyphStyle> sidebarGlyphStyle{"sidebarGlyphStyle",
                                                                               SidebarGlyphStyle::duotone};

// A shape whose path is given in a `designSize` × `designSize` space: `transform` first (design units),
// then scaled by width / designSize and height / designSize, then moved to the rectangle's origin.
struct DesignSpaceShape {
  platform::ui::Path path;
  double designSize{24};
  platform::ui::AffineTransform transform{};

  platform::ui::Path pathIn(const platform::ui::Rect& rect) const;
  platform::ui::Shape shape() const;
  friend bool operator==(const DesignSpaceShape&, const DesignSpaceShape&) = default;
};

struct SidebarGlyphView {
  SidebarGlyphArt art;
  platform::ui::Color tint;
  double size{18};

  SidebarGlyphView(SidebarGlyphArt art, platform::ui::Color tint, double size)
      : art(std::move(art)), tint(std::move(tint)), size(size) {}

  // How one layer is drawn for a style.
  struct ResolvedLayer {
    platform::ui::ShapeStyle colour;
    double opacity{1};  // the layer's drawing opacity (fill opacity × accent factor)
    bool isFill{false};
    friend bool operator==(const ResolvedLayer&, const ResolvedLayer&) = default;
  };
  // Line width w × size / 24 (w 1.75 for duotone, else 1.5), round caps and joins, miter limit 10.
  static platform::ui::StrokeStyle strokeStyle(SidebarGlyphStyle style, double size);
  // Scales by the art's optical scale about the design centre (12, 12).
  static platform::ui::AffineTransform designTransform(double opticalScale);
  static std::vector<ResolvedLayer> resolve(const SidebarGlyphArt& art, SidebarGlyphStyle style,
                                            const platform::ui::ShapeStyle& tint,
                                            const platform::ui::ShapeStyle& foreground);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SidebarGlyphView&, const SidebarGlyphView&) = default;
};

struct SidebarIconView {
  SidebarIcon icon;
  platform::ui::Color tint;
  double size{18};

  SidebarIconView(SidebarIcon icon, platform::ui::Color tint, double size)
      : icon(std::move(icon)), tint(std::move(tint)), size(size) {}

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SidebarIconView&, const SidebarIconView&) = default;
};

}  // namespace quillmere
