// The help demos' stage: the miniature desktop, application window, Dock, pointer, key capsule and
// target outline every demo scene draws with, and the constants they share (canvas sizes, traffic-light
// colours, the stock application icons). The pieces are stateless: a scene computes every changing value
// from its loop phase and passes it in. Main thread.
//
//   ZStack({HelpDemoDesktop{4}, placed(HelpDemoWindow{tint, true, 48}, rect)}, Alignment::topLeading())
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace HelpDemoStage {
platform::Size canvasSize();      // 240 x 150, the standard canvas
platform::Size wideCanvasSize();  // 384 x 136, the execution-mode demos' canvas
const std::array<platform::ui::Color, 3>& trafficLightColors();
const platform::ui::Color& windowBackground();
// The bundle identifiers of the five stock icons, and the icon behind each: the application's own when it
// is installed, the generic application icon otherwise (looked up once).
const std::array<std::string, 5>& appIconIdentifiers();
const std::array<platform::ui::View, 5>& appIcons();
// Any index, wrapped in both directions (-1 is the last icon).
platform::ui::View appIcon(int index);
int wrappedIconIndex(int index);
}  // namespace HelpDemoStage

// The colours the stage takes from the Dock previews and the design tokens.
namespace HelpDemoColors {
const platform::ui::Color& desktopTop();
const platform::ui::Color& desktopBottom();
const platform::ui::Color& windowShadow();
}  // namespace HelpDemoColors

struct HelpDemoDesktop {
  double cornerRadius{4};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoWindow {
  platform::ui::Color tint;
  bool isActive{true};
  double sidebarMinWidth{48};

  // What the window draws for an offered size: the title bar's height, whether the sidebar shows.
  static double titleBarHeight(double height) { return height < 10 ? height : 10; }
  bool showsSidebar(double width) const { return width > sidebarMinWidth; }
  friend bool operator==(const HelpDemoWindow&, const HelpDemoWindow&) = default;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoDock {
  struct Highlight {
    int index{0};
    double amount{0};
  };
  int iconCount{5};
  std::optional<Highlight> highlight;
  double iconSize{16};

  // The scale of icon `i` (1.2 for the fully magnified icon).
  double iconScale(int i) const;
  platform::Size size() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoPointer {
  enum class Kind { arrow, closedHand, resizeLeftRight };
  Kind kind{Kind::arrow};
  double scale{0.75};

  // The cursor image's size and hot spot (from its top-left corner), in image points.
  struct Image {
    platform::Size size;
    platform::Point hotSpot;
  };
  static Image image(Kind kind);
  // Where the image's top-left lands when the view's centre is placed at the origin.
  platform::Point imageOrigin() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoShortcutHUD {
  struct Key {
    std::string glyph;
    bool isDown{false};
  };
  std::vector<Key> keys;

  static std::optional<std::string> modifierName(const std::string& glyph);
  // The capsule's size for these glyphs, measured as the capsule lays them out.
  static platform::Size size(const std::vector<std::string>& glyphs);
  static const platform::ui::Font& glyphFont();
  static const platform::ui::Font& captionFont();
  static const platform::ui::Color& fill();
  // The caption a key list shows: the modifier name of a lone modifier key.
  static std::optional<std::string> caption(const std::vector<Key>& keys);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoOutline {
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// Places a piece in `rect`: framed to its size (a negative side taken as 0), centred, offset to its origin.
platform::ui::View placed(platform::ui::View piece, const platform::Rect& rect);
// Places a piece with its centre on `point`.
platform::ui::View centred(platform::ui::View piece, platform::Point point);
// The rect with negative sides taken as 0.
platform::Rect nonNegative(const platform::Rect& rect);

}  // namespace quillmere
