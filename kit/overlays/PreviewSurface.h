// The preview surface: the rounded, outlined rectangle a layout preview shows where a window would go
// (a coloured outline over a faint inner border, optionally over a blurred or tinted fill), drawn to fill
// whatever frame the preview controller gives it, with every length snapped to device pixels. Its look
// comes from the appearance's preview values; PreviewViewModel holds a per-preview corner radius.
// PreviewSurfacePanel is the screen-sized, transparent, click-through panel that carries it, with a flipped
// container as its content view. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "core/appearance/AppearanceSettings.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere {

class PreviewViewModel {
 public:
  // Writes notify observers only when the value really changes.
  void setOverrideCornerRadius(std::optional<double> radius) { overrideCornerRadius_.set(radius); }
  const std::optional<double>& overrideCornerRadius() const { return overrideCornerRadius_.get(); }
  const platform::Observable<std::optional<double>>& observable() const { return overrideCornerRadius_; }

 private:
  platform::Observable<std::optional<double>> overrideCornerRadius_{std::nullopt};
};

// The lengths the surface draws with, for an appearance, an override and a display scale.
struct PreviewSurfaceMetrics {
  double cornerRadius{0};
  double innerBorderWidth{0};
  double outlineWidth{0};
  double padding{0};  // the appearance's padding plus half the outline
  static PreviewSurfaceMetrics make(const AppearanceSettings& appearance, std::optional<double> overrideCornerRadius,
                                    double displayScale);
};

struct PreviewSurfaceView {
  std::shared_ptr<PreviewViewModel> viewModel;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The panel's content view: flipped, so the surface's frame is measured from the screen's top-left.
class PreviewSurfaceContainer final : public platform::ui::PlatformView {
 public:
  explicit PreviewSurfaceContainer(platform::Rect frame) : PlatformView(frame) {}
  bool isFlipped() const override { return true; }
};

// The hosting view of the surface, with the alpha the controller's spring drives.
class PreviewSurfaceHostingView final : public platform::ui::HostingView {
 public:
  explicit PreviewSurfaceHostingView(platform::ui::View root) : HostingView(std::move(root)) {}
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;

 private:
  double alpha_{1};
};

// The panel: a window whose content draws as key although it never becomes key.
class PreviewSurfacePanel {
 public:
  static constexpr int kLevel = 999;
  explicit PreviewSurfacePanel(const platform::Rect& contentRect);
  platform::ui::Window& window() { return window_; }

 private:
  class KeyLookingWindow final : public platform::ui::Window {
   public:
    using platform::ui::Window::Window;
    bool hasKeyAppearance() const override { return true; }
  };
  KeyLookingWindow window_;
};

}  // namespace quillmere
