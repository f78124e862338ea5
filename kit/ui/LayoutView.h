// LayoutView: one action as a small layout thumbnail: a rounded card that stands for the screen, with the
// zone the action gives the window filled in (presets and custom layouts), or the highlighted edges of a
// move to a screen position; any other action shows the bare card. The owner tracks the pointer and
// passes the hover flag in. Also the card backdrop every thumbnail sits on, in the standard style (a
// drawn background and border) or the glass style (a glass material, or the heads-up material on
// systems before glass).
//
//   LayoutView(Action(PresetLayout::leftHalf), hovered, configuration)
#pragma once

#include <optional>

#include "core/appearance/GridRect.h"
#include "kit/execution/Action.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/ui/View.h"

namespace quillmere {

class LayoutView {
 public:
  Action layout;
  bool isHovered{false};
  LayoutViewConfiguration configuration;

  explicit LayoutView(Action layout, bool isHovered = false, LayoutViewConfiguration configuration = {})
      : layout(std::move(layout)), isHovered(isHovered), configuration(std::move(configuration)) {}

  // The zone a preset is drawn with; a preset without a fixed rectangle covers the whole card.
  static NormalizedRect presetRect(PresetLayout preset);
  // The zone of a preset or custom placement; none for every other action.
  static std::optional<NormalizedRect> zone(const Action& action);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LayoutView&, const LayoutView&) = default;
};

class LayoutChromeBackdrop {
 public:
  LayoutViewConfiguration configuration;
  bool isHovered{false};
  std::optional<double> containerCornerRadius;  // none: computed from the size

  explicit LayoutChromeBackdrop(LayoutViewConfiguration configuration, bool isHovered = false,
                                std::optional<double> containerCornerRadius = std::nullopt)
      : configuration(std::move(configuration)), isHovered(isHovered), containerCornerRadius(containerCornerRadius) {}

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LayoutChromeBackdrop&, const LayoutChromeBackdrop&) = default;
};

// The glass material behind a glass-style card.
struct GlassBackground {
  double cornerRadius{0};
  std::optional<platform::ui::Color> tintColor;
  double opacity{1};
  bool isInteractive{false};
  bool isHovered{false};

  // Brighter while an interactive glass is hovered; white at 0.08 by default.
  platform::ui::Color resolvedTint() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const GlassBackground&, const GlassBackground&) = default;
};

// The heads-up window material of systems without glass.
struct LegacyGlassBackground {
  double opacity{1};
  platform::ui::Material material{platform::ui::Material::hudWindow};
  std::optional<platform::ui::Color> tintColor;  // none: white at 0.03

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LegacyGlassBackground&, const LegacyGlassBackground&) = default;
};

}  // namespace quillmere
