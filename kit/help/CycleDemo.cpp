/*
 * Works out and draws one frame of a looping animation from a time given as a fraction of the
 * loop. state() turns time, script and timing into a window rectangle, a light level per step and
 * a down flag per key, and body() lays these out, with nothing carried over from the frame before.
 * motionRanges() lists the same moments that state() tests, so the two must change together.
 */
#include "kit/help/CycleDemo.h"

#include <algorithm>
#include <functional>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/ui/CycleExtentsThumbnail.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

// Steps and keys are mixed in order. A step that is neither a preset nor a custom layout adds
// nothing, which can make two hashes equal and leaves the decision to operator==.
std::size_t CycleDemoScript::hash() const {
  std::size_t h = 0;
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (const LayoutPreviewContent& step : steps) {
    if (const PresetLayout* preset = step.preset()) {
      mix(std::hash<std::string_view>{}(preset->rawValue()));
    } else if (const LayoutPreviewContent::Custom* custom = step.customLayout()) {
      mix(std::hash<std::string>{}(custom->id));
    }
  }
  mix(keys.size());
  for (const std::string& key : keys) mix(std::hash<std::string>{}(key));
  return h;
}

const CycleDemoScript& CycleDemoScript::standard() {
  static const CycleDemoScript script{
      {LayoutPreviewContent(PresetLayout::leftHalf), LayoutPreviewContent(PresetLayout::leftThird),
       LayoutPreviewContent(PresetLayout::leftHalf), LayoutPreviewContent(PresetLayout::leftTwoThirds)},
      {"\u2303", "\u2325", "\u2190"}};
  return script;
}

NormalizedRect cycleDemoMemberRect(const LayoutPreviewContent& member) { return member.unitRect(); }

// Scales the fractions into the bounds less 3 points on each side: in a 128 by 80 display the
// inner area is 122 by 74, so the window {0, 0, 0.5, 1} becomes {3, 3, 61, 74}.
Rect CycleDemoDisplay::windowFrame() const {
  const Rect inner{3, 3, size.width - 6, size.height - 6};
  return {inner.origin.x + inner.size.width * window.origin.x, inner.origin.y + inner.size.height * window.origin.y,
          inner.size.width * window.size.width, inner.size.height * window.size.height};
}

namespace {

// The display's screen, which stands still while the window glides over it: drawn again at the same place
// it composes its kept layer.
struct CycleDemoScreen {
  friend bool operator==(const CycleDemoScreen&, const CycleDemoScreen&) = default;
  ui::View body(ui::BodyContext&) const {
    const ui::Shape shape = ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous);
    return ui::Fill(shape, ui::Color::system(ui::SystemColor::underPageBackground).opacity(0.55))
        .overlay(ui::StrokeBorder(shape, DesignTokens::Color::thumbnailStroke(), ui::StrokeStyle(DesignTokens::Border::hairlineWidth)))
        .compositingGroup();
  }
};

}  // namespace

ui::View CycleDemoDisplay::screen() { return ui::View(CycleDemoScreen{}).reusingDrawing(); }

ui::View CycleDemoDisplay::body(ui::BodyContext&) const {
  // The window is placed by its frame and offset, so a change of `window` under an animation glides.
  ui::View window = placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), windowFrame());
  std::vector<ui::View> layers;
  // The screen goes in first to lie under the window; without it the frame below still keeps the
  // full size, so the window's place is unchanged.
  if (drawsScreen) layers.push_back(screen());
  layers.push_back(std::move(window));
  return ui::ZStack(std::move(layers), ui::Alignment::topLeading()).frame(size.width, size.height, ui::Alignment::topLeading());
}

std::vector<HelpDemoRange> CycleDemo::motionRanges(const CycleDemoTiming& timing) {
  const int n = timing.stepCount;
  std::vector<HelpDemoRange> r;
  // One move more than stepCount, for the wrap to the first member. With n = 4 the loop lasts 5
  // seconds and move 0 covers 0.12 to 0.21.
  for (int k = 0; k <= n; ++k) r.push_back({timing.pressStart(k), timing.moveEnd(k)});
  r.push_back({timing.returnStart(), 1});
  r.push_back({timing.modifiersDown(), timing.modifiersDown()});
  // The same moment as modifiersUp(), 4.2 / 5 = 0.84 for four steps. Equal ends mark an instant,
  // since state() flips keys at once.
  const double up = (0.6 + 0.8 * n + 0.4) / timing.loopSeconds();
  r.push_back({up, up});
  for (int k = 0; k <= n; ++k) {
    r.push_back({timing.pressStart(k), timing.pressStart(k)});
    r.push_back({timing.keyUp(k), timing.keyUp(k)});
  }
  return r;
}

const std::vector<HelpDemoRange>& CycleDemo::motionRanges() {
  static const std::vector<HelpDemoRange> r = motionRanges(CycleDemoTiming{4});
  return r;
}

// Two columns and rows of 41 by 27 tiles with gaps of 6 make a grid of 88 by 60, hence the steps
// of 47 and 33. It ends 8 points from the canvas's right edge and is centred on the display's
// height: y = 8 + 39 - 30 = 17.
Point CycleDemo::tileOrigin(int index) {
  static const Point base = [] {
    const Rect display = displayRect();
    const double x0 = HelpDemoStage::canvasSize().width - 8 - 88;
    const double y0 = std::max(display.origin.y + display.size.height / 2 - 30, 8.0);
    return Point{x0, y0};
  }();
  return {base.x + 47 * (index % 2), base.y + 33 * (index / 2)};
}

CycleDemo::State CycleDemo::state() const {
  const double t = time;
  const int n = timing.stepCount;
  const int m = static_cast<int>(script.steps.size());
  const double duration = timing.loopSeconds();
  // A move takes 0.45 seconds, as in moveEnd(), and presses are 0.8 seconds apart, so one move is
  // over before the next begins.
  auto progress = [&](int k) { return easeInOut((t - timing.pressStart(k)) / (0.45 / duration)); };
  const double c = timing.returnStart();
  State s;
  Rect r = windowStart();
  // An empty script leaves the window at its start, and the test keeps k % m from dividing by
  // zero.
  if (m > 0) {
    for (int k = 0; k <= n; ++k) {
      if (timing.pressStart(k) > t) break;
      const NormalizedRect target = cycleDemoMemberRect(script.steps[static_cast<std::size_t>(k % m)]);
      // Each move starts where the earlier ones left the window. At t = 0.30 with four steps, move
      // 0 is over and move 1 is (0.30 - 0.28) / 0.09, or about 0.22, of its way before easing.
      r = lerpRect(r, {target.x, target.y, target.width, target.height}, progress(k));
    }
  }
  // The window goes home between returnStart() and 1, so the loop's end meets its beginning
  // without a jump.
  r = lerpRect(r, windowStart(), easeInOut((t - c) / (1 - c)));
  s.window = r;

  s.tileLight.assign(static_cast<std::size_t>(m), 0);
  const double fade = 1 - linear((t - c) / (1 - c));
  int last = -1;
  for (int k = n; k >= 0; --k) {
    if (timing.pressStart(k) <= t) {
      last = k;
      break;
    }
  }
  // Light passes from the previous tile to the current one while the window moves. Press 0 has no
  // previous tile, and in a one-step script both are the same tile, which stays lit. Press 4 of a
  // four-step script gives cur = 0 and prev = 3.
  if (last >= 0 && m > 0) {
    const double p = progress(last);
    const int cur = last % m;
    const int prev = ((last - 1) % m + m) % m;
    if (last == 0) {
      s.tileLight[static_cast<std::size_t>(cur)] = p;
    } else if (prev == cur) {
      s.tileLight[static_cast<std::size_t>(cur)] = 1;
    } else {
      s.tileLight[static_cast<std::size_t>(cur)] = p;
      s.tileLight[static_cast<std::size_t>(prev)] = 1 - p;
    }
    for (double& h : s.tileLight) h *= fade;
  }

  bool lastKeyDown = false;
  for (int k = 0; k <= n; ++k) lastKeyDown = lastKeyDown || (timing.pressStart(k) <= t && t < timing.keyUp(k));
  const bool modifiersDown = timing.modifiersDown() <= t && t < timing.modifiersUp();
  // The last key follows the single presses; those before it are held from modifiersDown() to
  // modifiersUp().
  for (std::size_t i = 0; i < script.keys.size(); ++i) s.keysDown.push_back(i + 1 == script.keys.size() ? lastKeyDown : modifiersDown);
  return s;
}

namespace {

const LayoutViewConfiguration& tileConfiguration() {
  static const LayoutViewConfiguration c = [] {
    LayoutViewConfiguration l;
    l.showName = true;
    l.allowHoverScale = true;
    l.style = LayoutViewStyle::standard;
    l.fillStyle = LayoutFillStyle::gradient;
    l.showBorder = true;
    l.showShadow = true;
    return l;
  }();
  return c;
}

// The upper canvas, given index 0 for the only member, fades in by light over a lower one that
// stays opaque, while the two borders cross-fade.
ui::View tile(const LayoutPreviewContent& member, double light) {
  const ui::Shape shape = ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous);
  const std::vector<LayoutPreviewContent> members{member};
  ui::View content = ui::ZStack({ui::View(CycleExtentsCanvas{members, std::nullopt, tileConfiguration()}),
                                 ui::View(CycleExtentsCanvas{members, 0, tileConfiguration()}).opacity(light)});
  return content.background(ui::Fill(shape, ui::Color::system(ui::SystemColor::windowBackground)))
      .clipShape(shape)
      .overlay(ui::StrokeBorder(shape, ui::Color::accent().opacity(0.9 * light), ui::StrokeStyle(1.5)))
      .overlay(ui::StrokeBorder(shape, DesignTokens::Color::thumbnailStroke(), ui::StrokeStyle(DesignTokens::Border::hairlineWidth))
                   .opacity(1 - light))
      .frame(CycleDemo::tileSize().width, CycleDemo::tileSize().height);
}

}  // namespace

ui::View CycleDemo::body(ui::BodyContext&) const {
  const State s = state();
  const Rect display = displayRect();
  std::vector<ui::View> tiles;
  for (std::size_t i = 0; i < script.steps.size() && i < 4; ++i) {
    const Point origin = tileOrigin(static_cast<int>(i));
    // The position serves as id because a layout may occur twice in a cycle, as the left half does
    // in standard().
    tiles.push_back(tile(script.steps[i], s.tileLight[i]).offset(origin.x, origin.y).id(static_cast<int>(i)));
  }
  std::vector<HelpDemoShortcutHUD::Key> keys;
  for (std::size_t i = 0; i < script.keys.size(); ++i) keys.push_back({script.keys[i], s.keysDown[i]});
  return ui::ZStack({ui::View(HelpDemoDesktop{4}),
                     ui::View(CycleDemoDisplay{display.size, s.window}).offset(display.origin.x, display.origin.y),
                     ui::ZStack(std::move(tiles), ui::Alignment::topLeading()),
                     centred(ui::View(HelpDemoShortcutHUD{std::move(keys)}), keyCapsuleCentre())},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
