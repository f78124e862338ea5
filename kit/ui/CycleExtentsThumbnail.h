// The picture of a cycle: one card on which all its layout steps are drawn at once: one step picked out
// when a step is selected; otherwise graded bands along the direction the cycle moves when its steps
// together cover the card; otherwise overlapping light blocks. Also the selection ring drawn around a
// selected thumbnail, wholly outside its edge and concentric with its corners.
#pragma once

#include <optional>
#include <vector>

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct CycleExtentsCanvas {
  std::vector<LayoutPreviewContent> members;
  std::optional<int> selectedIndex;
  LayoutViewConfiguration configuration;  // only accentColor is read

  struct BandLayout {
    bool vertical{false};
    bool reversed{false};
    std::vector<double> dividers;
    friend bool operator==(const BandLayout&, const BandLayout&) = default;
  };
  static std::optional<BandLayout> bandLayout(const std::vector<NormalizedRect>& rects);
  static bool coversLayoutGrid(const std::vector<NormalizedRect>& rects);
  static std::vector<double> bandDividers(const std::vector<NormalizedRect>& rects, bool vertical);
  static std::vector<double> bandOpacities(int count, bool reversed);

  enum class Mode { selected, bands, plain };
  Mode mode() const;

  void draw(platform::ui::GraphicsContext& ctx, platform::Size size, double displayScale) const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const CycleExtentsCanvas&, const CycleExtentsCanvas&) = default;
};

struct CycleExtentsThumbnail {
  std::vector<LayoutPreviewContent> members;
  bool isHovered{false};
  bool isSelected{false};
  ActionViewConfiguration configuration;
  std::optional<int> selectedIndex;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const CycleExtentsThumbnail&, const CycleExtentsThumbnail&) = default;
};

struct StandaloneSelectionOutline {
  ActionBorderConfiguration borderConfiguration;

  // The ring's corner radius and line width around a W x H thumbnail at `pixelLength`; none when the
  // border is too thin to draw.
  struct Ring {
    double cornerRadius{0};
    double lineWidth{0};
  };
  std::optional<Ring> ring(platform::Size size, double pixelLength) const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const StandaloneSelectionOutline&, const StandaloneSelectionOutline&) = default;
};

}  // namespace quillmere
