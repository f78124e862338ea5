/*
 * Computes where the fingers rest on a 42 x 31.5 slab and draws them as circles over it.
 * touchPoints() reads either the pinch or the swipe part of the gesture, and body() places a touch
 * at each point it returns. fingerPresence fades the touches while the slab stays visible.
 */
#include "kit/help/HelpDemoTrackpad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;

namespace {

// Takes 0 for the slab's fill, 1 for its border, 2 for a touch's fill and 3 for its border; other
// values are out of range.
const ui::Color& pair(int which) {
  static const std::array<ui::Color, 4> colors{
      ui::Color::dynamic(ui::Color::rgb8(242, 242, 242), ui::Color::rgb8(44, 44, 46)),
      ui::Color::dynamic(ui::Color::rgb8(181, 181, 181), ui::Color::rgb8(106, 106, 110)),
      ui::Color::dynamic(ui::Color::rgb8(196, 196, 200), ui::Color::rgb8(138, 138, 142)),
      ui::Color::dynamic(ui::Color::rgb8(110, 139, 191), ui::Color::rgb8(124, 159, 224)),
  };
  return colors[static_cast<std::size_t>(which)];
}

}  // namespace

std::vector<Point> HelpDemoTrackpad::touchPoints() const {
  const Point centre{21, 15.75};
  if (gesture.isPinch) {
    const double p = std::clamp(gesture.pinch.progress, 0.0, 1.0);
    // Half the distance between two fingers on a slanted line through the centre: they close from
    // 23 apart to 10.5, whatever fingerCount says.
    const double d = (23 - 12.5 * p) / 2;
    return {{centre.x - 0.8 * d, centre.y + 0.6 * d}, {centre.x + 0.8 * d, centre.y - 0.6 * d}};
  }
  const int n = std::max(fingerCount, 1);
  const double rowWidth = 8.0 * n + 2.5 * (n - 1);
  const double length = std::hypot(gesture.swipe.direction.x, gesture.swipe.direction.y);
  const double ux = length > 0 ? gesture.swipe.direction.x / length : 0;
  const double uy = length > 0 ? gesture.swipe.direction.y / length : 0;
  double travel = std::numeric_limits<double>::infinity();
  // The row may cover 35 of the width, so more fingers travel less: two get 16.5, three get 6,
  // four none.
  if (ux != 0) travel = std::min(travel, std::max(35 - rowWidth, 0.0) / std::abs(ux));
  if (uy != 0) travel = std::min(travel, 16.5 / std::abs(uy));
  // A zero direction sets neither limit, and infinity times zero below would give NaN points.
  if (std::isinf(travel)) travel = 0;
  // Progress 0.5 is the slab's centre. Two fingers swiping right start with s at -8.25, which puts
  // them at x 7.5 and 18.
  const double s = (std::clamp(gesture.swipe.progress, 0.0, 1.0) - 0.5) * travel;
  const Point row{centre.x + ux * s, centre.y + uy * s};
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) points.push_back({row.x + (i - (n - 1) / 2.0) * 10.5, row.y});
  return points;
}

ui::View HelpDemoTrackpad::body(ui::BodyContext&) const {
  const ui::Shape slab = ui::Shape::roundedRectangle(5, ui::RoundedCornerStyle::continuous);
  std::vector<ui::View> touches;
  for (const Point& p : touchPoints()) {
    touches.push_back(ui::Fill(ui::Shape::circle(), pair(2))
                          .overlay(ui::StrokeBorder(ui::Shape::circle(), pair(3), ui::StrokeStyle(1)))
                          .frame(8, 8)
                          .position(p.x, p.y));
  }
  return ui::ZStack({ui::Fill(slab, pair(0)).overlay(ui::StrokeBorder(slab, pair(1), ui::StrokeStyle(1.5))),
                     ui::ZStack(std::move(touches), ui::Alignment::topLeading()).opacity(fingerPresence)},
                    ui::Alignment::topLeading())
      .frame(size.width, size.height);
}

}  // namespace quillmere
