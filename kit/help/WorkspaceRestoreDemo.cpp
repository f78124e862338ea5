/*
 * Computes three windows' paths from the time and draws them over outlines of their saved places.
 * Index k means the same window in apps(), savedPlaces(), scatteredPlaces() and the arrays of
 * State, so these lists must keep one order. state() blends each window between its two places,
 * and body() turns the result into layers. leaves(), returns(), pressTimes() and releaseTime feed
 * both state() and motionRanges(), but the outline and capsule fades are written out in each and
 * must be changed in both.
 */
#include "kit/help/WorkspaceRestoreDemo.h"

#include <algorithm>

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;
using platform::Rect;

namespace {

// Start of window k's departure: 0.12, 0.17 and 0.22. With a move of 0.14 the last one is away at
// 0.36.
double leaves(int k) { return 0.12 + 0.05 * k; }
// Runs in the opposite order, so the last window to leave returns first: 0.60, 0.55 and 0.50 for k
// = 0, 1, 2. The first return begins after the last key press at 0.47, and the last ends at 0.74.
double returns(int k) { return 0.50 + 0.05 * (WorkspaceRestoreDemo::appCount - 1 - k); }

ui::View iconInBody(int icon, double opacity) {
  return ui::GeometryReader([icon, opacity](const ui::GeometryProxy& proxy) {
    const double s = HelpDemoAppWindow::iconSide(proxy.size());
    // The icon is centred in the area below the top 10 points, the same strip that iconSide()
    // leaves out. Reading the size from the proxy lets the icon follow a window that changes size
    // on its way.
    return HelpDemoStage::appIcon(icon)
        .frame(s, s)
        .opacity(opacity)
        .position(proxy.size().width / 2, (proxy.size().height - 10) / 2 + 10);
  });
}

}  // namespace

double HelpDemoAppWindow::iconSide(platform::Size size) {
  // A 64 by 44 window gives 0.45 * 34 = 15.3; a 112 by 108 one gives 44.1, cut to 20. A height
  // under 10 makes the product negative, and the lower bound still yields 8.
  return std::min(std::max(0.45 * std::min(size.width, size.height - 10), 8.0), 20.0);
}

ui::View HelpDemoAppWindow::body(ui::BodyContext&) const {
  // The index is not checked, so app must be 0 to 2.
  const auto& entry = WorkspaceRestoreDemo::apps()[static_cast<std::size_t>(app)];
  return ui::View(HelpDemoWindow{entry.tint, isActive, 48}).overlay(iconInBody(entry.icon, 1));
}

ui::View HelpDemoSavedOutline::body(ui::BodyContext&) const {
  const auto& entry = WorkspaceRestoreDemo::apps()[static_cast<std::size_t>(app)];
  const ui::Shape shape = ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous);
  return ui::Fill(shape, entry.tint.opacity(0.14))
      .overlay(ui::StrokeBorder(shape, entry.tint.opacity(0.9),
                                ui::StrokeStyle(1.5, ui::LineCap::butt, ui::LineJoin::miter, 10, {4, 3}, 0)))
      .overlay(iconInBody(entry.icon, 0.45));
}

const std::array<WorkspaceRestoreDemo::App, 3>& WorkspaceRestoreDemo::apps() {
  static const std::array<App, 3> list{App{1, ui::Color::accent()}, App{2, ui::Color::system(ui::SystemColor::orange)},
                                       App{4, ui::Color::system(ui::SystemColor::red)}};
  return list;
}

const std::array<Rect, 3>& WorkspaceRestoreDemo::savedPlaces() {
  // Laid out in a 240 by 120 space with margins of 6 and gaps of 4: one tall window on the left
  // and two stacked on the right, whose bottom edge, 62 + 52 = 114, meets the tall one's.
  static const std::array<Rect, 3> places{Rect{6, 6, 112, 108}, Rect{122, 6, 112, 52}, Rect{122, 62, 112, 52}};
  return places;
}

const std::array<Rect, 3>& WorkspaceRestoreDemo::scatteredPlaces() {
  static const std::array<Rect, 3> places{Rect{76, 48, 90, 64}, Rect{8, 8, 84, 46}, Rect{100, 10, 64, 44}};
  return places;
}

Rect WorkspaceRestoreDemo::screenArea() { return {0, 0, canvasSize().width, 120}; }

Rect WorkspaceRestoreDemo::mapped(const Rect& p) {
  const Rect s = screenArea();
  // Scales each axis separately from the 240 by 120 space to the screen area. That area is 120
  // high, so only the canvas's width can change the horizontal values; the vertical ones stay as
  // they are.
  return {s.origin.x + p.origin.x * s.size.width / 240, s.origin.y + p.origin.y * s.size.height / 120,
          p.size.width * s.size.width / 240, p.size.height * s.size.height / 120};
}

const std::array<std::string, 4>& WorkspaceRestoreDemo::keyGlyphs() {
  static const std::array<std::string, 4> glyphs{"\u2303", "\u2325", "\u2318", "1"};
  return glyphs;
}

const std::array<double, 4>& WorkspaceRestoreDemo::pressTimes() {
  static const std::array<double, 4> times{0.41, 0.43, 0.45, 0.47};
  return times;
}

const std::vector<HelpDemoRange>& WorkspaceRestoreDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges = [] {
    std::vector<HelpDemoRange> r;
    for (int k = 0; k < appCount; ++k) {
      r.push_back({leaves(k), leaves(k) + 0.14});
      r.push_back({returns(k), returns(k) + 0.14});
    }
    for (int k = 0; k < appCount; ++k) r.push_back({leaves(k), leaves(k) + 0.06});
    // The outlines' shared fade-out, followed by the capsule's fade-in and fade-out. The entries
    // are not in order of time.
    r.push_back({0.74, 0.78});
    r.push_back({0.38, 0.41});
    r.push_back({0.75, 0.78});
    // A key changes at once rather than over an interval, so its range has no length.
    for (double press : pressTimes()) r.push_back({press, press});
    r.push_back({releaseTime, releaseTime});
    return r;
  }();
  return ranges;
}

WorkspaceRestoreDemo::State WorkspaceRestoreDemo::state() const {
  const double t = time;
  State s;
  for (int k = 0; k < appCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // The product is 0 before the departure, 1 between the two moves and 0 again after the return.
    // For k = 0 the moves are 0.12 to 0.26 and 0.60 to 0.74.
    s.scatter[i] = easeInOut((t - leaves(k)) / 0.14) * (1 - easeInOut((t - returns(k)) / 0.14));
    s.windows[i] = mapped(lerpRect(savedPlaces()[i], scatteredPlaces()[i], s.scatter[i]));
    // The smaller of a fade-in of the window's own and a fade-out common to all three. The latter
    // starts at 0.74, when the last window is home. For k = 0 at 0.15 it is min(0.03 / 0.06, 1) =
    // 0.5.
    s.outlineOpacity[i] = std::min(linear((t - leaves(k)) / 0.06), 1 - linear((t - 0.74) / 0.04));
  }
  // Keys go down one by one and come up together: at 0.44 the first two are down, and at 0.72 none
  // is.
  for (std::size_t i = 0; i < 4; ++i) s.keysDown[i] = pressTimes()[i] < t && t < releaseTime;
  s.capsuleOpacity = presenceWindow(t, 0.38, 0.78, 0.03);
  return s;
}

ui::View WorkspaceRestoreDemo::body(ui::BodyContext&) const {
  const State s = state();
  std::vector<ui::View> layers{ui::View(HelpDemoDesktop{4})};
  for (int k = 0; k < appCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    layers.push_back(placed(ui::View(HelpDemoSavedOutline{k}), mapped(savedPlaces()[i])).opacity(s.outlineOpacity[i]));
  }
  for (int k = 0; k < appCount; ++k) {
    // The windows are added after all the outlines, so that no outline covers a window. The last
    // one is drawn in front and is therefore the one marked active.
    layers.push_back(placed(ui::View(HelpDemoAppWindow{k, k == appCount - 1}), s.windows[static_cast<std::size_t>(k)]));
  }
  std::vector<HelpDemoShortcutHUD::Key> keys;
  for (std::size_t i = 0; i < 4; ++i) keys.push_back({keyGlyphs()[i], s.keysDown[i]});
  layers.push_back(centred(ui::View(HelpDemoShortcutHUD{keys}), {120, 133}).opacity(s.capsuleOpacity));
  return ui::ZStack(std::move(layers), ui::Alignment::topLeading());
}

}  // namespace quillmere
