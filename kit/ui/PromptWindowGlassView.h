// PromptWindowGlassView: the frosted background of the program's prompt windows: a visual-effect view
// with the under-window-background material, blending behind the window, always active, and an optional
// rounded mask whose corners stay round at any size.
#pragma once

#include <optional>

#include "kit/ui/VisualEffectBackground.h"

namespace quillmere {

class PromptWindowGlassView final : public platform::ui::PlatformView {
 public:
  explicit PromptWindowGlassView(std::optional<double> cornerRadius = std::nullopt);

  platform::ui::Material material() const { return platform::ui::Material::underWindowBackground; }
  VisualEffectBlendingMode blendingMode() const { return VisualEffectBlendingMode::behindWindow; }
  bool isActive() const { return true; }
  // The mask: (2r + 1) points square with cap insets r, tiled; none without a radius.
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;

 private:
  std::optional<double> cornerRadius_;
};

}  // namespace quillmere
