// Pieces several help demos share: the preview card with its title row and thumbnail, the panel of
// cards with its sliding highlight, the stack of overlapping windows whose front window cross-fades, the
// scale-and-fade presence of a panel, and the palette in miniature (its plate, a card, the add tile: the
// real palette card and add tile drawn at their native 88 x 55 and scaled down by the width alone, so they
// keep their proportions). Stateless: the scene passes every changing value. Main thread.
#pragma once

#include <variant>
#include <vector>

#include "kit/help/HelpDemoStage.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/View.h"

namespace quillmere {

struct HelpDemoPreviewCard {
  struct TrafficLights {
    bool isLit{false};
    friend bool operator==(const TrafficLights&, const TrafficLights&) = default;
  };
  struct AppIcon {
    int index{0};
    friend bool operator==(const AppIcon&, const AppIcon&) = default;
  };
  using Leading = std::variant<TrafficLights, AppIcon>;

  platform::Size slot;
  Leading leading{TrafficLights{}};
  int placeholderIcon{0};
  platform::ui::Color tint;
  double contents{1};
  platform::Rect windowFrame{0, 0, 1, 1};
  double sidebarMinWidth{48};
  double windowScale{1};
  bool showsDesktop{false};

  // The size a card takes: the slot plus its padding and title row.
  platform::Size cellSize() const { return {slot.width + 6, slot.height + 16}; }
  // The miniature window's layout size (before it is scaled by windowScale) and its frame in the slot.
  platform::Size windowLayoutSize() const;
  platform::Rect windowRect() const;

  friend bool operator==(const HelpDemoPreviewCard&, const HelpDemoPreviewCard&) = default;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoPreviewPanel {
  platform::Size slot;
  std::vector<HelpDemoPreviewCard> cards;
  double highlightIndex{0};
  double highlightOpacity{0};

  platform::Size size() const;
  // The highlight's top-left corner in the panel.
  platform::Point highlightOrigin() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoWindowStack {
  std::vector<platform::Rect> frames;
  std::vector<platform::ui::Color> tints;
  int raised{0};
  double amount{0};

  // The drawing order of a layer with front window `front` (the last is in front).
  std::vector<int> order(int front) const;
  bool drawsRaisedLayer() const { return amount > 0; }

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// A panel's appearance: scaled from `scaleFrom` and faded in by `amount`; no effect at all from 1.
struct HelpDemoPanelPresence {
  double amount{1};
  double scaleFrom{0.92};
  platform::ui::UnitPoint anchor{platform::ui::UnitPoint::center()};

  // The scale drawn, or none when the content is returned unchanged.
  std::optional<double> scale() const;
  platform::ui::View apply(platform::ui::View content) const;
};

struct HelpDemoPalettePlate {
  platform::Size size;
  double cornerRadius{0};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoPaletteCell {
  ActionViewContent content;
  bool isHovered{false};
  platform::Size size;

  static constexpr platform::Size nativeSize{88, 55};
  // The factor the native card is drawn at: the width alone sets it.
  double scale() const { return size.width / nativeSize.width; }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoPaletteAddTile {
  bool isHovered{false};
  platform::Size size;

  double scale() const { return size.width / HelpDemoPaletteCell::nativeSize.width; }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
