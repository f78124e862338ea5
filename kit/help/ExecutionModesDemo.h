// The execution-mode demos: the same placement on the left half shown side by side in each way an action
// can be presented when it runs (instant, animated, preview first), each in a small desktop of its own.
// executionModes triggers it with a two-finger swipe on a trackpad below three columns;
// paletteExecutionModes drags the window onto the left-half card of a small palette in two columns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/help/HelpDemoPalette.h"
#include "kit/help/HelpDemoScene.h"

namespace quillmere {

enum class HelpDemoExecutionMode { direct, animated, preview };
enum class HelpDemoExecutionTrigger { swipe, drag };

// The column label: the presentation choice's own title.
std::string helpDemoExecutionModeTitle(HelpDemoExecutionMode mode);

struct HelpDemoExecutionModeColumns {
  double time{0};
  std::vector<HelpDemoExecutionMode> modes;
  HelpDemoExecutionTrigger trigger{HelpDemoExecutionTrigger::swipe};

  // W = (384 - 32) / 3, the desktop D = W x 10 / 16 below a label row of 18.
  static double columnWidth();
  static double desktopHeight();
  // In a column's desktop: where the window starts, and the left half it ends on.
  static platform::Rect startRect();
  static platform::Rect targetRect();
  // The top-left corner of column i on the canvas.
  static platform::Point columnOrigin(int index, HelpDemoExecutionTrigger trigger);
  // Where the trackpad's slab sits below n columns (swipe only).
  static platform::Point trackpadOrigin(int columnCount);
  // The palette's plate origin in a column's desktop (drag only), and the card the window is dropped on.
  static platform::Point paletteOrigin();
  static const HelpDemoPaletteLayout& paletteLayout();
  static platform::Rect highlightedCard();
  static std::vector<HelpDemoRange> motionRanges(const std::vector<HelpDemoExecutionMode>& modes,
                                                 HelpDemoExecutionTrigger trigger);

  // One column's picture at the phase, in its desktop's coordinates.
  struct Column {
    HelpDemoExecutionMode mode{HelpDemoExecutionMode::direct};
    platform::Rect window;
    double outlineOpacity{0};  // preview first only
    platform::Point pointer;
    HelpDemoPointer::Kind pointerKind{HelpDemoPointer::Kind::arrow};
    double pointerOpacity{0};
    double cursorPreviewOpacity{0};  // swipe only
    double paletteOpacity{0};        // drag only
    std::optional<int> hoveredCard;  // drag only
  };
  struct State {
    double scenePresence{0};
    double touchPresence{0};
    double swipeProgress{0};
    std::vector<Column> columns;
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct ExecutionModesDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static platform::Size canvasSize() { return HelpDemoStage::wideCanvasSize(); }
  static constexpr double cycleDuration = 4;
  static constexpr double stillTime = 0.45;
  static const std::vector<HelpDemoRange>& motionRanges();
  static const std::vector<HelpDemoExecutionMode>& modes();

  HelpDemoExecutionModeColumns columns() const { return {time, modes(), HelpDemoExecutionTrigger::swipe}; }
  HelpDemoExecutionModeColumns::State state() const { return columns().state(); }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct PaletteExecutionModesDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static platform::Size canvasSize();
  static constexpr double cycleDuration = 4;
  static constexpr double stillTime = 0.45;
  static const std::vector<HelpDemoRange>& motionRanges();
  static const std::vector<HelpDemoExecutionMode>& modes();

  HelpDemoExecutionModeColumns columns() const { return {time, modes(), HelpDemoExecutionTrigger::drag}; }
  HelpDemoExecutionModeColumns::State state() const { return columns().state(); }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
