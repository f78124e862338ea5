// Path: a vector path value (move, line, quadratic and cubic curves, close), built like Core Graphics'
// mutable paths, with the queries views need: bounds, containment under the non-zero or even-odd rule,
// transforms, trimming by length and flattening. Arcs and rounded corners are stored as cubic curves.
// Also the stroke parameters (StrokeStyle) and corner styles shared by shapes and the drawing context.
//
// Angles run from +x towards +y. View coordinates are y-down, so increasing angles turn clockwise on
// screen; `clockwise` in addArc keeps Core Graphics' meaning (true: decreasing angle), as the callers
// written against it expect.
#pragma once

#include <array>
#include <ostream>
#include <vector>

#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

enum class FillRule : uint8_t { nonZero, evenOdd };
enum class LineCap : uint8_t { butt, round, square };
enum class LineJoin : uint8_t { miter, round, bevel };

struct StrokeStyle {
  double lineWidth{1};
  LineCap lineCap{LineCap::butt};
  LineJoin lineJoin{LineJoin::miter};
  double miterLimit{10};
  std::vector<double> dash;
  double dashPhase{0};

  StrokeStyle() = default;
  StrokeStyle(double width, LineCap cap = LineCap::butt, LineJoin join = LineJoin::miter, double miter = 10,
              std::vector<double> dashes = {}, double phase = 0)
      : lineWidth(width), lineCap(cap), lineJoin(join), miterLimit(miter), dash(std::move(dashes)), dashPhase(phase) {}
  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

// circular: quarter-circle corners; continuous: the smoother corner whose curvature starts further along
// the edges (about 1.53 × the radius), as the system draws its continuous corners.
enum class RoundedCornerStyle : uint8_t { circular, continuous };

struct RectangleCornerRadii {
  double topLeading{0};
  double bottomLeading{0};
  double bottomTrailing{0};
  double topTrailing{0};
  friend bool operator==(const RectangleCornerRadii&, const RectangleCornerRadii&) = default;
};

class Path {
 public:
  struct Element {
    enum class Kind : uint8_t { move, line, quad, cubic, close };
    Kind kind{Kind::move};
    // move/line: points[0]; quad: control points[0], end points[1]; cubic: c1, c2, end.
    std::array<Point, 3> points{};
    friend bool operator==(const Element&, const Element&) = default;
  };
  // One flattened subpath.
  struct Polyline {
    std::vector<Point> points;
    bool closed{false};
  };

  Path() = default;
  explicit Path(const Rect& rect) { addRect(rect); }
  static Path ellipse(const Rect& rect);
  static Path roundedRect(const Rect& rect, double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous);

  // Core Graphics-style construction.
  void move(Point to);
  void addLine(Point to);
  void addQuadCurve(Point to, Point control);
  void addCurve(Point to, Point control1, Point control2);
  void closeSubpath();
  void addRect(const Rect& rect);
  void addLines(const std::vector<Point>& points);
  void addEllipse(const Rect& rect);
  void addRoundedRect(const Rect& rect, Size cornerSize, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  void addRoundedRect(const Rect& rect, const RectangleCornerRadii& radii,
                      RoundedCornerStyle style = RoundedCornerStyle::continuous);
  // An arc of the circle at `center`; a line joins the current point to the arc's start (the arc starts a
  // subpath when there is none).
  void addArc(Point center, double radius, Angle startAngle, Angle endAngle, bool clockwise);
  void addRelativeArc(Point center, double radius, Angle startAngle, Angle delta);
  // The arc tangent to the lines current point -> tangent1End and tangent1End -> tangent2End.
  void addArc(Point tangent1End, Point tangent2End, double radius);
  void addPath(const Path& other, const AffineTransform& transform = {});

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  // The current point (the last end point, or the subpath's start after a close).
  Point currentPoint() const { return current_; }
  // The tight bounds of the flattened path (an empty rect for an empty path).
  Rect boundingRect() const;
  // The bounds of every point and control point: never smaller than the path, and found without
  // flattening (for culling, where a little more room costs nothing).
  Rect controlPointBounds() const;
  bool contains(Point p, FillRule rule = FillRule::nonZero) const;
  // Whether `p` lies within half the line width of the path's outline (the stroke's hit area).
  bool strokeContains(Point p, double lineWidth) const;

  Path applying(const AffineTransform& t) const;
  Path offsetBy(double dx, double dy) const { return applying(AffineTransform::translation(dx, dy)); }
  // The part of the path between the fractions `from` and `to` of its length (0...1).
  Path trimmedPath(double from, double to) const;
  // The path as polylines, curves split until they deviate less than `tolerance` from the chords.
  std::vector<Polyline> flattened(double tolerance = 0.05) const;
  double length() const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  void ensureStarted(Point p);
  std::vector<Element> elements_;
  Point current_{};
  Point subpathStart_{};
  bool hasCurrent_{false};
};
std::ostream& operator<<(std::ostream& os, const Path& p);

}  // namespace quillmere::platform::ui
