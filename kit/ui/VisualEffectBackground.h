// VisualEffectBackground: a platform visual-effect view (material and blending mode, always active) as a
// declarative view that fills the space it is offered. On the simulated desktop the material draws as
// its defined translucent fill.
#pragma once

#include "platform/ui/PlatformView.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

namespace quillmere {

enum class VisualEffectBlendingMode { behindWindow = 0, withinWindow = 1 };

// The platform view: material and blending mode, updated in place.
class VisualEffectView final : public platform::ui::PlatformView {
 public:
  VisualEffectView(platform::ui::Material material, VisualEffectBlendingMode blending)
      : material_(material), blending_(blending) {}
  void setMaterial(platform::ui::Material material);
  void setBlendingMode(VisualEffectBlendingMode blending) { blending_ = blending; }
  platform::ui::Material material() const { return material_; }
  VisualEffectBlendingMode blendingMode() const { return blending_; }
  bool isActive() const { return true; }
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;

 private:
  platform::ui::Material material_;
  VisualEffectBlendingMode blending_;
};

struct VisualEffectBackground {
  platform::ui::Material material{platform::ui::Material::menu};
  VisualEffectBlendingMode blendingMode{VisualEffectBlendingMode::behindWindow};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const VisualEffectBackground&, const VisualEffectBackground&) = default;
};

}  // namespace quillmere
