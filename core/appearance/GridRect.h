// The layout grid: GridRect (a rectangle of whole cells of the fixed 12 x 12 grid), GridPoint (one cell)
// and NormalizedRect (a rectangle in fractions of a container), with the conversions between them and
// screen rectangles. Screen convention: x grows rightwards and y downwards, so row 0 is the top row and a
// fraction y of 0 is the container's top edge.
//
// Values are not validated on construction or decoding: they come from files and synced rows, so code
// that accepts outside data checks GridRect::isWithinGrid. Every operation is safe for any field values,
// including those near the limits of int64_t (sums are computed without overflow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// One cell of the grid. Not coded to JSON.
struct GridPoint {
  int64_t column{0};
  int64_t row{0};

  constexpr GridPoint() = default;
  constexpr GridPoint(int64_t column, int64_t row) : column(column), row(row) {}
  // Column and row each clamped to 0 ... 11 (the cell under a pointer that may be off the grid).
  static GridPoint clamping(int64_t column, int64_t row);

  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// A rectangle in fractions of a container: x and width of its width, y and height of its height.
struct NormalizedRect {
  double x{0};
  double y{0};
  double width{0};
  double height{0};

  // How close a fraction edge must be to 0 or 1 to count as touching the container's edge.
  static constexpr double tolerance = 0.001;

  constexpr NormalizedRect() = default;
  constexpr NormalizedRect(double x, double y, double width, double height)
      : x(x), y(y), width(width), height(height) {}

  // The rectangle in `container`, with no rounding and no clamping.
  platform::Rect frame(const platform::Rect& container) const;

  // Strict: an object with the four numbers "x", "y", "width", "height"; other members ignored.
  static NormalizedRect decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;

  friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

// Corner radii of a layout card drawn at a grid rectangle: 16 at a corner of the grid, 0 on one grid
// border, 8 inside.
struct GridCornerRadii {
  double topLeft{0};
  double topRight{0};
  double bottomLeft{0};
  double bottomRight{0};

  friend bool operator==(const GridCornerRadii&, const GridCornerRadii&) = default;
};

struct GridRect {
  int64_t x{0};       // column of the left edge, 0 = leftmost
  int64_t y{0};       // row of the top edge, 0 = top
  int64_t width{0};   // columns covered
  int64_t height{0};  // rows covered

  static constexpr int64_t columnCount = 12;
  static constexpr int64_t rowCount = 12;

  constexpr GridRect() = default;
  constexpr GridRect(int64_t x, int64_t y, int64_t width, int64_t height)
      : x(x), y(y), width(width), height(height) {}

  // Always inside the grid: x, y clamped to 0 ... 11, then width to at most 12 - x and height to at most
  // 12 - y, and a width or height below 1 becomes 1.
  static GridRect clamping(int64_t x, int64_t y, int64_t width, int64_t height);
  // The rectangle covering both cells (a drag's start and current cell, in either order), clamped into
  // the grid as `clamping` does.
  static GridRect spanning(GridPoint a, GridPoint b);

  // 0 <= x <= 11, 0 <= y <= 11, width >= 1, height >= 1, x + width <= 12 and y + height <= 12.
  bool isWithinGrid() const;

  NormalizedRect normalized() const;
  double normalizedX() const { return static_cast<double>(x) / columnCount; }
  double normalizedY() const { return static_cast<double>(y) / rowCount; }
  double normalizedWidth() const { return static_cast<double>(width) / columnCount; }
  double normalizedHeight() const { return static_cast<double>(height) / rowCount; }

  // The rectangle in `container` (a screen's usable area, a card, a canvas), with no rounding and no
  // clamping.
  platform::Rect frame(const platform::Rect& container) const;
  GridCornerRadii cornerRadii() const;

  // Strict: an object with the four integers "x", "y", "width", "height" in any order, other members
  // ignored; 6.5 or 6.0 is not an integer. Does not clamp or check the grid.
  static GridRect decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  // The stored text form, compact and in field order: {"x":0,"y":0,"width":6,"height":12}.
  std::string jsonText() const;
  static platform::Expected<GridRect, DecodingError> fromJSONText(std::string_view text);

  friend bool operator==(const GridRect&, const GridRect&) = default;
};

// The GridRect whose cells best cover `frame` inside `container`: each edge and size rounded to the
// nearest whole cell (halves upwards), then clamped into the grid. A container without positive width and
// height gives (0, 0, 1, 1). Non-finite values never reach an integer conversion: NaN positions become 0,
// NaN sizes 1, and infinities clamp to the grid's edges.
GridRect gridRectFromFrame(const platform::Rect& frame, const platform::Rect& container);

// nlohmann-json hooks, so the types nest in other records' JSON (`json.get<GridRect>()`).
void to_json(nlohmann::json& json, const GridRect& rect);
void from_json(const nlohmann::json& json, GridRect& rect);
void to_json(nlohmann::json& json, const NormalizedRect& rect);
void from_json(const nlohmann::json& json, NormalizedRect& rect);

std::ostream& operator<<(std::ostream& os, const GridRect& rect);
std::ostream& operator<<(std::ostream& os, const GridPoint& point);
std::ostream& operator<<(std::ostream& os, const NormalizedRect& rect);
std::ostream& operator<<(std::ostream& os, const GridCornerRadii& radii);

}  // namespace quillmere

template <>
struct std::hash<quillmere::GridRect> {
  std::size_t operator()(const quillmere::GridRect& r) const noexcept;
};
template <>
struct std::hash<quillmere::GridPoint> {
  std::size_t operator()(const quillmere::GridPoint& p) const noexcept;
};
// A negative zero hashes as zero, matching equality.
template <>
struct std::hash<quillmere::NormalizedRect> {
  std::size_t operator()(const quillmere::NormalizedRect& r) const noexcept;
};
