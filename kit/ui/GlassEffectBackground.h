// GlassEffectBackground: the platform's glass effect view (a tinted glass plate whose layer masks to its
// rounded bounds) as a declarative view that fills the space it is offered. On the simulated desktop the
// glass draws as the regular material with the tint over it.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/View.h"

namespace quillmere {

class GlassEffectView final : public platform::ui::PlatformView {
 public:
  // Its layer masks to its bounds: nothing it or its subviews draw shows outside them.
  GlassEffectView(double cornerRadius, platform::ui::Color tint) : cornerRadius_(cornerRadius), tint_(tint) {
    setClipsToBounds(true);
  }
  void setCornerRadius(double radius);
  void setTintColor(platform::ui::Color tint);
  double cornerRadius() const { return cornerRadius_; }
  const platform::ui::Color& tintColor() const { return tint_; }
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;

 private:
  double cornerRadius_;
  platform::ui::Color tint_;
};

struct GlassEffectBackground {
  double cornerRadius{0};
  platform::ui::Color tintColor{platform::ui::Color::clear()};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const GlassEffectBackground&, const GlassEffectBackground&) = default;
};

}  // namespace quillmere
