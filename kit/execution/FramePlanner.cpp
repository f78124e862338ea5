/*
 * Works out where a window should go and writes to no window itself. The overloads that take a
 * window or screen gather live input (frames, safe frames, the window list, the placement in
 * effect) and pass it to functions that work on plain rectangles. Moves between displays first
 * choose a display by geometry, then place the window again in that display's safe frame. The
 * preview resolves cycles and then runs the same calculations, so a change to a formula shows in
 * both. Coordinates grow downward: minY is the top edge.
 */
#include "kit/execution/FramePlanner.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <limits>

#include "core/appearance/AppearanceSettings.h"
#include "core/services/Geometry.h"
#include "core/services/ScreenUtility.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/CycleResolution.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WindowScreen.h"
#include "kit/windows/WindowUtil.h"

namespace quillmere {

using platform::Rect;

namespace {

// The overlap of two rectangles, none when they share no area (touching edges do not overlap).
std::optional<Rect> overlap(const Rect& a, const Rect& b) {
  if (!a.intersects(b)) return std::nullopt;
  return a.intersection(b);
}

// Placements and resizes are cropped to the safe frame; a target wholly outside it stays as it is.
Rect cropped(const Rect& target, const Rect& safe) {
  // Cropping shortens a frame and does not shift it: with a safe frame from 0 to 1000, a target at
  // 800 that is 400 wide keeps its x and becomes 200 wide.
  auto i = overlap(target, safe);
  if (!i) return target;
  return isUsable(*i) ? *i : target;
}

Rect centredHalf(const Rect& s) {
  // Half of each side, so a quarter of the area: a 1600 x 1000 frame at the origin gives 800 x 500
  // at (400, 250).
  const double w = s.width() * 0.5, h = s.height() * 0.5;
  return Rect{s.midX() - w * 0.5, s.midY() - h * 0.5, w, h};
}

// Each cell count is divided by 12 first and then multiplied, as the grid's own conversion does.
Rect gridFrame(const GridRect& g, const Rect& s) { return g.frame(s); }

}  // namespace

// ---- Placements, resizes and moves ----------------------------------------------------------------------

double FramePlanner::previewPadding() { return Appearance::current().preview.padding; }

FramePlanner::FramePlan FramePlanner::plan(const LayoutAction& action, const WindowRef& window,
                                           const platform::Screen& screen, std::optional<Rect> startFrame) const {
  // A start frame takes precedence over the window's own, and it also becomes the plan's original
  // frame. Without either the plan starts from an empty rectangle.
  const Rect current = startFrame ? *startFrame : (window ? window->frame() : Rect{});
  const Rect safe = safeFrame(screen);
  double padding = 0;
  // The padding serves only as a lower bound in scaledDown, so the other actions pass zero.
  if (const ResizeAction* r = action.resize(); r && (*r == ResizeAction::scaleUp || *r == ResizeAction::scaleDown)) {
    padding = previewPadding();
  }
  // The search is handed over as a callable, so the window list is read only for the action that
  // fills the available space. It holds references to this call's arguments and is used up before
  // the call returns.
  return plan(action, current, safe, padding,
              [&](const Rect& f, const Rect& s) { return fillAvailableSpace(window, f, s); });
}

FramePlanner::FramePlan FramePlanner::plan(const LayoutAction& action, const Rect& F, const Rect& S, double padding,
                                           const FillSearch& fill) {
  // Starting from F means that an action no branch handles leaves the window where it is, apart
  // from the final crop.
  Rect T = F;
  bool isMove = false;
  if (const PlacementSpec* p = action.place()) {
    if (const PresetLayout* preset = p->preset()) {
      if (auto unit = preset->unitRect()) {
        // The unit rectangle holds fractions of the safe frame. A right half (0.5, 0, 0.5, 1) in a
        // 1600 x 1000 frame at (0, 25) gives (800, 25, 800, 1000).
        T = Rect{S.minX() + S.width() * unit->x, S.minY() + S.height() * unit->y, S.width() * unit->width,
                 S.height() * unit->height};
      } else if (*preset == PresetLayout::center) {
        T = centredHalf(S);
      } else if (*preset == PresetLayout::maximizeHeight) {
        // The horizontal position and width are the window's own, so any part beyond the sides of
        // the safe frame is cut off by the crop at the end.
        T = Rect{F.minX(), S.minY(), F.width(), S.height()};
      } else if (*preset == PresetLayout::maximizeWidth) {
        T = Rect{S.minX(), F.minY(), S.width(), F.height()};
      } else if (*preset == PresetLayout::fillAvailableSpace) {
        T = fill ? fill(F, S) : F;
      }
    } else {
      // A placement that is not a preset must carry a grid rectangle, which is read here without a
      // test.
      T = gridFrame(*p->gridRect(), S);
    }
  } else if (const ResizeAction* r = action.resize()) {
    const double d = stepSize;
    switch (*r) {
      // Each edge moves out by d, so the centre stays and the size grows by twice the step.
      case ResizeAction::larger: T = Rect{F.x() - d, F.y() - d, F.width() + 2 * d, F.height() + 2 * d}; break;
      case ResizeAction::smaller: T = inset(F, d, d); break;
      case ResizeAction::largerWidth: T = Rect{F.x() - d, F.y(), F.width() + 2 * d, F.height()}; break;
      case ResizeAction::smallerWidth: T = inset(F, d, 0); break;
      case ResizeAction::largerHeight: T = Rect{F.x(), F.y() - d, F.width(), F.height() + 2 * d}; break;
      case ResizeAction::smallerHeight: T = inset(F, 0, d); break;
      // Scaling up is scaling down by a negative step. With a step of 10, 1000 x 500 allows
      // factors of 1.02 and 1.04; the smaller gives 1020 x 510. A frame that cannot be scaled
      // stays as it is.
      case ResizeAction::scaleUp: T = scaledDown(F, -d, padding).value_or(F); break;
      case ResizeAction::scaleDown: T = scaledDown(F, d, padding).value_or(F); break;
    }
  } else if (const MoveAction* m = action.move()) {
    isMove = true;
    if (const MovePosition* position = m->movePosition()) {
      T = Rect{position->origin(F.size, S, F.origin), F.size};
    } else if (const NudgeDirection* n = m->nudge()) {
      const double d = stepSize;
      switch (*n) {
        // Up subtracts because y grows downward.
        case NudgeDirection::up: T = F.offsetBy(0, -d); break;
        case NudgeDirection::down: T = F.offsetBy(0, d); break;
        case NudgeDirection::left: T = F.offsetBy(-d, 0); break;
        case NudgeDirection::right: T = F.offsetBy(d, 0); break;
      }
    } else {
      // A quarter of the free height above the window, three quarters below.
      T = Rect{S.midX() - F.width() * 0.5, S.minY() + (S.height() - F.height()) / 4, F.width(), F.height()};
    }
  }
  // Cropping would shrink a window moved partly past an edge, and a move should not resize, so
  // moves go through clamped instead.
  const Rect target = isMove ? clamped(T, S) : cropped(T, S);
  return FramePlan{target, F, S};
}

Rect FramePlanner::inset(const Rect& R, double dx, double dy) {
  // A window already below the floor gets its own size as the floor, so shrinking never enlarges
  // it. If the floor were 100, a width of 150 inset by 40 would stop at 100 instead of 70, and a
  // width of 80 would stay 80.
  const double floorW = std::min(R.width(), shrinkFloor);
  const double floorH = std::min(R.height(), shrinkFloor);
  double w = R.width() - 2 * dx;
  double h = R.height() - 2 * dy;
  // Written as a negated comparison so that a NaN also ends at the floor.
  if (!(w > floorW)) w = floorW;
  if (!(h > floorH)) h = floorH;
  return Rect{R.midX() - w * 0.5, R.midY() - h * 0.5, w, h};
}

std::optional<Rect> FramePlanner::scaledDown(const Rect& R, double step, double minimum) {
  // Rejects empty sides before they are divided by; the negated form catches NaN too.
  if (!(R.width() > 0) || !(R.height() > 0)) return std::nullopt;
  // One factor for both sides keeps the proportions. For 1000 x 500 and a step of 10 the choices
  // are 0.96 and 0.98, and the smaller gives 960 x 480.
  const double factor = std::min((R.height() - 2 * step) / R.height(), (R.width() - 2 * step) / R.width());
  // A step of half a side or more leaves no positive factor, and the caller then keeps the frame.
  if (!std::isfinite(factor) || !(factor > 0)) return std::nullopt;
  // The larger ratio is taken so that both sides reach the bound. If minimum and shrinkFloor added
  // up to 150, 400 x 200 would give 0.375 and 0.75, and 0.75 yields 300 x 150.
  const double floor = std::max((minimum + shrinkFloor) / R.width(), (minimum + shrinkFloor) / R.height());
  const double f = std::max(factor, floor);
  const double w = R.width() * f, h = R.height() * f;
  return Rect{R.midX() - w * 0.5, R.midY() - h * 0.5, w, h};
}

// ---- Fill available space -------------------------------------------------------------------------------

Rect FramePlanner::fillAvailableSpace(const WindowRef& window, const Rect& current, const Rect& safe) const {
  const std::optional<std::uint32_t> own = window ? window->windowId() : std::nullopt;
  WindowUtil::WindowInfoList list = WindowUtil::onScreenWindowInfos();
  // Without a list there are no obstacles, so a window inside the safe frame is given all of it.
  if (!list) return fillAvailableSpace(own, current, safe, {});
  return fillAvailableSpace(own, current, safe, std::span<const WindowInfo>(*list));
}

Rect FramePlanner::fillAvailableSpace(std::optional<std::uint32_t> ownID, const Rect& F, const Rect& S,
                                      std::span<const WindowInfo> windows) {
  // Obstacles: other windows that do not overlap the window, clipped to the safe frame, kept as edges.
  struct Edges {
    double minX, minY, maxX, maxY;
  };
  std::vector<Edges> obstacles;
  obstacles.reserve(windows.size());
  for (const WindowInfo& info : windows) {
    // Without its own id the window is still left out by the overlap test below, as long as its
    // listed frame overlaps F.
    if (ownID && info.id == *ownID) continue;
    // A window that already overlaps F is ignored; as an obstacle it could rule out the very
    // candidates that surround F.
    if (!isUsable(info.frame) || info.frame.intersects(F)) continue;
    auto clip = overlap(info.frame, S);
    if (clip && isUsable(*clip)) obstacles.push_back(Edges{clip->minX(), clip->minY(), clip->maxX(), clip->maxY()});
  }

  // The limits start at the safe frame and move inward to the nearest obstacle on each side. With
  // F from 600 to 900 and obstacles at 0 to 400 and 1200 to 1600, left becomes 400 and right 1200.
  // An obstacle counts even if it lies in rows or columns that F does not touch, so these limits
  // can be tighter than necessary.
  double left = S.minX(), top = S.minY(), right = S.maxX(), bottom = S.maxY();
  for (const Edges& o : obstacles) {
    if (F.minX() >= o.maxX) left = std::max(left, o.maxX);
    if (F.minY() >= o.maxY) top = std::max(top, o.maxY);
    if (o.minX >= F.maxX()) right = std::min(right, o.minX);
    if (o.minY >= F.maxY()) bottom = std::min(bottom, o.minY);
  }

  // The boundary sets in the order they are listed, duplicates dropped.
  struct Boundaries {
    // Holds six because six ranges are offered per axis below; a further add of a new range would
    // need more room.
    Boundary items[6];
    int count = 0;
    void add(Boundary b) {
      for (int i = 0; i < count; ++i) {
        if (items[i] == b) return;
      }
      items[count++] = b;
    }
  };
  Boundaries horizontal, vertical;
  // Besides the tight range, wider ones are offered that reach the edge of the safe frame or stop
  // at an edge of F. They recover space that an obstacle elsewhere took from the tight limits, and
  // the overlap test below decides which of them are free.
  for (Boundary b : {Boundary{left, right}, Boundary{F.minX(), right}, Boundary{left, F.maxX()},
                     Boundary{F.minX(), S.maxX()}, Boundary{S.minX(), F.maxX()}, Boundary{S.minX(), S.maxX()}}) {
    horizontal.add(b);
  }
  for (Boundary b : {Boundary{top, bottom}, Boundary{F.minY(), bottom}, Boundary{top, F.maxY()},
                     Boundary{F.minY(), S.maxY()}, Boundary{S.minY(), F.maxY()}, Boundary{S.minY(), S.maxY()}}) {
    vertical.add(b);
  }

  std::optional<Rect> best;
  double bestArea = -1;
  for (int i = 0; i < horizontal.count; ++i) {
    const Boundary& h = horizontal.items[i];
    // Skips empty and reversed ranges, which arise for instance when F lies outside the safe
    // frame.
    if (!(h.maximum > h.minimum)) continue;
    for (int j = 0; j < vertical.count; ++j) {
      const Boundary& v = vertical.items[j];
      if (!(v.maximum > v.minimum)) continue;
      const double area = (h.maximum - h.minimum) * (v.maximum - v.minimum);
      // Only a strictly larger area replaces the best so far, so a candidate that cannot win is not tested.
      if (best && !(area > bestArea)) continue;
      bool blocked = false;
      for (const Edges& o : obstacles) {
        // Strict comparisons let a candidate share an edge with an obstacle, so the window can end
        // exactly where its neighbour begins.
        if (h.minimum < o.maxX && o.minX < h.maximum && v.minimum < o.maxY && o.minY < v.maximum) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      best = Rect{h.minimum, v.minimum, h.maximum - h.minimum, v.maximum - v.minimum};
      bestArea = area;
    }
  }
  // When each candidate is blocked or has no area, the window keeps its frame.
  return best.value_or(F);
}

// ---- Display targeting ----------------------------------------------------------------------------------

namespace {

double dist(platform::Point a, platform::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Keeps the order of the screens, so an index found among the frames also selects the screen.
std::vector<Rect> globalFrames(const std::vector<platform::Screen>& screens) {
  std::vector<Rect> frames;
  frames.reserve(screens.size());
  for (const auto& s : screens) frames.push_back(ScreenGeometry::globalFrame(s));
  return frames;
}

}  // namespace

// Finds the nearest display that truly adjoins C on the given side. For a straight direction its
// centre must lie beyond that edge of C and the two must overlap on the other axis. With C at 0 to
// 1600 across and 0 to 1000 down, a display at 1600 to 3200 across and 200 to 1200 down is a right
// neighbour.
std::optional<std::size_t> FramePlanner::neighborIndex(ScreenAction direction, const Rect& C,
                                                       std::span<const Rect> candidates) {
  const platform::Point c = C.center();
  std::optional<std::size_t> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Rect& D = candidates[i];
    const platform::Point d = D.center();
    const bool verticalOverlap = D.maxY() > C.minY() && C.maxY() > D.minY();
    const bool horizontalOverlap = D.maxX() > C.minX() && C.maxX() > D.minX();
    bool passes = false;
    switch (direction) {
      case ScreenAction::left: passes = d.x < C.minX() && verticalOverlap; break;
      case ScreenAction::right: passes = d.x > C.maxX() && verticalOverlap; break;
      case ScreenAction::top: passes = d.y < C.minY() && horizontalOverlap; break;
      case ScreenAction::bottom: passes = d.y > C.maxY() && horizontalOverlap; break;
      // A diagonal neighbour must lie past both edges, so overlap plays no part. One point of
      // slack admits displays whose edges miss each other slightly: with C starting at 0, one that
      // ends at 0.5 still passes.
      case ScreenAction::topLeft: passes = D.maxX() <= C.minX() + 1 && D.maxY() <= C.minY() + 1; break;
      case ScreenAction::topRight: passes = D.minX() >= C.maxX() - 1 && D.maxY() <= C.minY() + 1; break;
      case ScreenAction::bottomLeft: passes = D.maxX() <= C.minX() + 1 && D.minY() >= C.maxY() - 1; break;
      case ScreenAction::bottomRight: passes = D.minX() >= C.maxX() - 1 && D.minY() >= C.maxY() - 1; break;
    }
    if (!passes) continue;
    const double measure = dist(d, c);
    // The strict comparison lets the earlier candidate win a tie, so the order of the candidates
    // matters.
    if (!best || measure < bestDistance) {
      best = i;
      bestDistance = measure;
    }
  }
  return best;
}

// The looser second attempt compares centres only. It accepts displays that overlap on neither
// axis or whose centre has not passed the edge of C.
std::optional<std::size_t> FramePlanner::fallbackIndex(ScreenAction direction, const Rect& C,
                                                       std::span<const Rect> candidates) {
  const platform::Point c = C.center();
  std::optional<std::size_t> best;
  double bestMeasure = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const platform::Point d = candidates[i].center();
    const double dx = d.x - c.x, dy = d.y - c.y;
    bool passes = false;
    double measure = dist(d, c);
    switch (direction) {
      case ScreenAction::left: passes = d.x < c.x; break;
      case ScreenAction::right: passes = d.x > c.x; break;
      case ScreenAction::top: passes = d.y < c.y; break;
      case ScreenAction::bottom: passes = d.y > c.y; break;
      // Diagonals rank by closeness to 45 degrees instead of by distance. An offset of (-1600,
      // -900) measures 700 and (-1000, -1000) measures 0, so the second wins however far away it
      // is.
      case ScreenAction::topLeft: passes = d.x < c.x && d.y < c.y; measure = std::abs(dx - dy); break;
      case ScreenAction::bottomRight: passes = d.x > c.x && d.y > c.y; measure = std::abs(dx - dy); break;
      // Here dx and dy have opposite signs, so their sum is what vanishes on the diagonal: (1600,
      // -900) measures 700.
      case ScreenAction::topRight: passes = d.x > c.x && d.y < c.y; measure = std::abs(dx + dy); break;
      case ScreenAction::bottomLeft: passes = d.x < c.x && d.y > c.y; measure = std::abs(dx + dy); break;
    }
    if (!passes) continue;
    if (!best || measure < bestMeasure) {
      best = i;
      bestMeasure = measure;
    }
  }
  return best;
}

std::optional<platform::Screen> FramePlanner::neighborScreen(ScreenAction direction, const platform::Screen& current,
                                                             const std::vector<platform::Screen>& candidates) {
  const std::vector<Rect> frames = globalFrames(candidates);
  if (auto i = neighborIndex(direction, ScreenGeometry::globalFrame(current), frames)) return candidates[*i];
  return std::nullopt;
}

std::optional<platform::Screen> FramePlanner::fallbackScreen(ScreenAction direction, const platform::Screen& current,
                                                             const std::vector<platform::Screen>& candidates) {
  const std::vector<Rect> frames = globalFrames(candidates);
  if (auto i = fallbackIndex(direction, ScreenGeometry::globalFrame(current), frames)) return candidates[*i];
  return std::nullopt;
}

std::optional<platform::Screen> FramePlanner::targetScreen(ScreenAction direction, const platform::Screen& current,
                                                           const std::vector<platform::Screen>& screens) {
  std::vector<platform::Screen> candidates;
  for (const auto& s : screens) {
    if (!(s == current)) candidates.push_back(s);
  }
  // A strict neighbour is preferred, and the fallback runs only without one. With no other display
  // both find nothing and the result is absent.
  if (auto neighbor = neighborScreen(direction, current, candidates)) return neighbor;
  return fallbackScreen(direction, current, candidates);
}

Rect FramePlanner::frameOnDisplay(const std::optional<PlacementSpec>& placement, const Rect& F, const Rect& Cs,
                                  const Rect& Ts) {
  // A placement in effect is planned anew for the target display, so a half stays a half at any
  // display size. A preset with neither a unit rectangle nor the centre rule leaves replanned
  // empty and goes on to the proportional move.
  if (placement) {
    std::optional<Rect> replanned;
    if (const PresetLayout* preset = placement->preset()) {
      if (auto unit = preset->unitRect()) {
        replanned = unit->frame(Ts);
      } else if (*preset == PresetLayout::center) {
        replanned = centredHalf(Ts);
      }
    } else {
      replanned = gridFrame(*placement->gridRect(), Ts);
    }
    if (replanned) return cropped(*replanned, Ts);
  }
  // Stands only when the current safe frame has no area, since the ratios below divide by its
  // sides.
  Rect moved{Ts.minX(), Ts.minY(), F.width(), F.height()};
  if (Cs.width() > 0 && Cs.height() > 0) {
    const double w = std::min(F.width(), Ts.width()), h = std::min(F.height(), Ts.height());
    // The centre keeps its relative position. A centre at (400, 500) in a 1600 x 1000 frame at the
    // origin gives 0.25 and 0.5, which in a 1200 x 800 frame at (1600, 0) becomes (1900, 400).
    const double rx = (F.midX() - Cs.minX()) / Cs.width(), ry = (F.midY() - Cs.minY()) / Cs.height();
    const double cx = Ts.minX() + rx * Ts.width(), cy = Ts.minY() + ry * Ts.height();
    moved = Rect{cx - w * 0.5, cy - h * 0.5, w, h};
  }
  // Keeping the centre can push an edge out: an 800 wide window centred at 1900 would start at
  // 1500, left of a frame that begins at 1600.
  return clamped(moved, Ts);
}

FramePlanner::DisplayMove FramePlanner::planMoveToAdjacentDisplay(ScreenAction direction, const WindowRef& window,
                                                                  const platform::Screen& screen,
                                                                  std::optional<Rect> startFrame) const {
  auto target = targetScreen(direction, screen, WindowScreen::screens());
  // The empty move has no screen, which is how callers recognise that no display lies that way.
  if (!target) return DisplayMove{};
  const Rect F = startFrame ? *startFrame : (window ? window->frame() : Rect{});
  const Rect Ts = safeFrame(*target);
  const Rect Cs = safeFrame(screen);
  std::optional<PlacementSpec> placement;
  if (window) {
    // Without a window or an id no placement is known, and the window is moved proportionally.
    if (auto id = window->windowId()) placement = WindowHistory::shared().placementInEffect(*id, F);
  }
  // The plan carries the target display's safe frame, so later corrections are made against the
  // display the window goes to.
  return DisplayMove{target, FramePlan{frameOnDisplay(placement, F, Cs, Ts), F, Ts}};
}

// ---- Preview planning ------------------------------------------------------------------------------------

std::optional<PreviewPlan> FramePlanner::previewPlan(const Action& requested, const WindowRef& window,
                                                     const platform::Screen& screen,
                                                     std::optional<Rect> startFrame) const {
  // A frame that is not finite (a drag start, or the window's own) has nothing to preview.
  if (startFrame && !isUsable(*startFrame)) return std::nullopt;
  // Resolved first, so the preview shows the frame of the cycle step and not of the cycle as a
  // whole.
  auto action = CycleResolution::resolveAction(requested, window, startFrame);
  if (!action) return std::nullopt;
  switch (action->kind()) {
    case Action::Kind::layout: {
      const Rect target = plan(*action->layout(), window, screen, startFrame).targetFrame;
      if (!isUsable(target)) return std::nullopt;
      return PreviewPlan{target, screen};
    }
    case Action::Kind::screen: {
      // The starting display comes from the window or the start frame, then from the main screen;
      // the screen argument is not used for this kind.
      auto current = WindowScreen::screen(window, startFrame);
      if (!current) current = WindowScreen::mainScreen();
      if (!current) return std::nullopt;
      DisplayMove move = planMoveToAdjacentDisplay(*action->screen(), window, *current, startFrame);
      if (!move.screen || !isUsable(move.plan.targetFrame)) return std::nullopt;
      return PreviewPlan{move.plan.targetFrame, *move.screen};
    }
    case Action::Kind::restore: {
      if (!window) return std::nullopt;
      auto id = window->windowId();
      if (!id) return std::nullopt;
      const Rect F = startFrame ? *startFrame : window->frame();
      // Found from the same frame that restoreTarget receives, so the safe frame passed along
      // belongs to the display the window is on.
      platform::Screen previewScreen = WindowScreen::screen(window, F).value_or(screen);
      std::optional<Rect> target;
      if (*action->restore() == RestoreAction::initialFrame) {
        target = WindowHistory::shared().restoreFrame(*id);
      } else {
        target = WindowHistory::shared().restoreTarget(F, *id, safeFrame(previewScreen));
      }
      if (!target || !isUsable(*target)) return std::nullopt;
      // The frame to restore may lie on another display, and the preview has to appear there. If
      // no screen holds it, the window's display is kept.
      if (auto holder = ScreenUtility::screen(*target)) previewScreen = *holder;
      return PreviewPlan{*target, previewScreen};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quillmere
