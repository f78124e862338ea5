// The cycle demo: one keyboard shortcut pressed again and again steps the front window through the
// layouts of a cycle and wraps round to the first. A miniature display shows the window jumping from
// layout to layout, a two-by-two grid of tiles the cycle's members with the current one lit, and the key
// capsule the shortcut's keys going down. Unlike the other scenes it also stores its script and timing.
//
// CycleDemoDisplay is the miniature display with one window on it, which the cycle editor draws too:
//   CycleDemoDisplay{{128, 80}, {0, 0, 0.5, 1}}   // the window on the left half
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/help/HelpDemoScene.h"
#include "kit/ui/ActionViewDescriptor.h"

namespace quillmere {

struct CycleDemoScript {
  std::vector<LayoutPreviewContent> steps;  // the members in cycle order, at most four (one per tile)
  std::vector<std::string> keys;            // modifiers first, the key pressed again and again last
  friend bool operator==(const CycleDemoScript&, const CycleDemoScript&) = default;
  std::size_t hash() const;
  // The script the catalogue plays: left half, left third, left half, left two thirds; Control Option Left.
  static const CycleDemoScript& standard();
};

struct CycleDemoTiming {
  int stepCount{4};  // the loop holds stepCount + 1 presses: the last one wraps round to the first member
  friend bool operator==(const CycleDemoTiming&, const CycleDemoTiming&) = default;
  // The loop's length in seconds, 0.8 n + 1.8, and moments as fractions of it.
  double loopSeconds() const { return 0.8 * stepCount + 1.8; }
  double pressStart(int k) const { return (0.6 + 0.8 * k) / loopSeconds(); }
  double keyUp(int k) const { return (0.6 + 0.8 * k + 0.25) / loopSeconds(); }
  double moveEnd(int k) const { return (0.6 + 0.8 * k + 0.45) / loopSeconds(); }
  double modifiersDown() const { return 0.45 / loopSeconds(); }
  double modifiersUp() const { return (0.8 * stepCount + 1.0) / loopSeconds(); }
  double returnStart() const { return 1 - 0.6 / loopSeconds(); }
};

// A member's window rectangle in fractions of the display (the centre preset a centred half, a preset
// without a fixed rectangle the whole area).
NormalizedRect cycleDemoMemberRect(const LayoutPreviewContent& member);

struct CycleDemoDisplay {
  platform::Size size;
  platform::Rect window;  // fractions of the inner area (the bounds inset by 3), origin top left, y down
  // Off where the screen is drawn with what lies behind the display (see screen()), as one still picture.
  bool drawsScreen{true};

  // The window's frame in the display's points.
  platform::Rect windowFrame() const;
  // The display's screen, which fills the display's bounds and stands still while the window moves.
  static platform::ui::View screen();
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const CycleDemoDisplay&, const CycleDemoDisplay&) = default;
};

struct CycleDemo {
  CycleDemoScript script;
  double time{0};
  CycleDemoTiming timing;

  explicit CycleDemo(double t) : script(CycleDemoScript::standard()), time(t), timing{4} {}
  CycleDemo(CycleDemoScript script, double t, CycleDemoTiming timing) : script(std::move(script)), time(t), timing(timing) {}

  static platform::Size canvasSize() { return HelpDemoStage::canvasSize(); }
  static constexpr double cycleDuration = 5;
  static constexpr double stillTime = 0.72;
  static const std::vector<HelpDemoRange>& motionRanges();
  static std::vector<HelpDemoRange> motionRanges(const CycleDemoTiming& timing);

  static platform::Rect displayRect() { return {8, 8, 124, 78}; }
  static platform::Size tileSize() { return {41, 27}; }
  static platform::Point tileOrigin(int index);
  static platform::Point keyCapsuleCentre() { return {70, 132}; }
  static platform::Rect windowStart() { return {0.25, 0.15, 0.5, 0.7}; }

  struct State {
    platform::Rect window;           // fractions of the display's inner area
    std::vector<double> tileLight;   // one per step, 0 to 1
    std::vector<bool> keysDown;      // one per key of the script
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
