/*
 * Converts between whole grid cells, fractions of a container and screen rectangles, and codes,
 * prints and hashes these values. GridRect::frame goes from cell to fraction to container, and
 * gridRectFromFrame goes back by rounding to cells. Decoding does no clamping, so later methods
 * can meet any int64_t, which is why sums go through the saturating helpers. Decoding errors are
 * thrown by the coding readers, and fromJSONText turns them into a returned value.
 */
#include "core/appearance/GridRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "core/appearance/JSONReading.h"

namespace quillmere {

namespace {

// Cell indexes start at 0, so the last valid one is 11.
constexpr int64_t kLastColumn = GridRect::columnCount - 1;
constexpr int64_t kLastRow = GridRect::rowCount - 1;

// a + b, pinned to the int64_t range. Only compared against grid bounds, so a pinned sum gives the same
// answer as the true one would.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // end was passed.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// a - b for a >= b (never negative), pinned at the top.
int64_t saturatingDistance(int64_t a, int64_t b) {
  int64_t diff = 0;
  if (!__builtin_sub_overflow(a, b, &diff)) return diff;
  return std::numeric_limits<int64_t>::max();
}

// Widths and heights as magnitudes, as minX/maxX read them.
double extentX(const platform::Rect& r) { return std::fabs(r.size.width); }
double extentY(const platform::Rect& r) { return std::fabs(r.size.height); }

// A cell count rounded to the nearest whole cell, halves upwards (2.5 gives 3, 2.49 gives 2).
double roundedCells(double cells) { return std::floor(cells + 0.5); }

// Clamped in floating point first, so that no NaN, infinity or huge value is ever converted.
int64_t cellIndex(double rounded, int64_t last) {
  // NaN has to be caught before std::clamp, which would hand it back unchanged, and converting NaN
  // to an integer is undefined.
  if (std::isnan(rounded)) return 0;
  return static_cast<int64_t>(std::clamp(rounded, 0.0, static_cast<double>(last)));
}

// `available` must be at least 1, since std::clamp needs its low bound not above its high one.
// Callers pass 12 minus an index already limited to 0 ... 11, which gives 1 ... 12.
int64_t cellSpan(double rounded, int64_t available) {
  if (std::isnan(rounded)) return 1;
  return static_cast<int64_t>(std::clamp(rounded, 1.0, static_cast<double>(available)));
}

// Mixing in the shifted seed makes the result depend on the order of the values, so a rectangle
// and its copy with x and y swapped do not hash alike by design.
inline void hashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

// GridPoint

GridPoint GridPoint::clamping(int64_t column, int64_t row) {
  return GridPoint(std::clamp<int64_t>(column, 0, kLastColumn), std::clamp<int64_t>(row, 0, kLastRow));
}

// NormalizedRect

platform::Rect NormalizedRect::frame(const platform::Rect& container) const {
  // Using the magnitude of the size with minX keeps fraction 0 on the left edge even for a
  // container of negative width. With minX 100 and width 800, x = 0.5 lands on 500.
  return platform::Rect(container.minX() + extentX(container) * x, container.minY() + y * extentY(container),
                        width * extentX(container), height * extentY(container));
}

NormalizedRect NormalizedRect::decode(const nlohmann::json& json, const std::string& path) {
  coding::requireObject(json, path, "NormalizedRect");
  // If several members are bad, which one is reported is not fixed, because C++ leaves the order
  // of evaluating these arguments open.
  return NormalizedRect(coding::readDouble(json, path, "x"), coding::readDouble(json, path, "y"),
                        coding::readDouble(json, path, "width"), coding::readDouble(json, path, "height"));
}

nlohmann::json NormalizedRect::encode() const {
  return nlohmann::json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// GridRect

GridRect GridRect::clamping(int64_t x, int64_t y, int64_t width, int64_t height) {
  GridRect r;
  r.x = std::clamp<int64_t>(x, 0, kLastColumn);
  r.y = std::clamp<int64_t>(y, 0, kLastRow);
  // The position is clamped first because the room left depends on it, and that room is never
  // below 1. So raising a size to 1 last cannot push it off the grid: (10, 0, 5, 0) becomes (10,
  // 0, 2, 1).
  r.width = std::max<int64_t>(std::min(width, columnCount - r.x), 1);
  r.height = std::max<int64_t>(std::min(height, rowCount - r.y), 1);
  return r;
}

GridRect GridRect::spanning(GridPoint a, GridPoint b) {
  int64_t minColumn = std::min(a.column, b.column), maxColumn = std::max(a.column, b.column);
  int64_t minRow = std::min(a.row, b.row), maxRow = std::max(a.row, b.row);
  // The 1 is added because both end cells are covered. Cells (5, 2) and (3, 7) give columns 3 ...
  // 5 and rows 2 ... 7, so the result is (3, 2, 3, 6).
  return clamping(minColumn, minRow, saturatingAdd(saturatingDistance(maxColumn, minColumn), 1),
                  saturatingAdd(saturatingDistance(maxRow, minRow), 1));
}

bool GridRect::isWithinGrid() const {
  // With x and y already in 0 ... 11, `12 - x` cannot overflow where `x + width` could.
  return x >= 0 && x <= kLastColumn && y >= 0 && y <= kLastRow && width >= 1 && height >= 1 &&
         width <= columnCount - x && height <= rowCount - y;
}

NormalizedRect GridRect::normalized() const {
  return NormalizedRect(normalizedX(), normalizedY(), normalizedWidth(), normalizedHeight());
}

platform::Rect GridRect::frame(const platform::Rect& container) const {
  return platform::Rect(container.minX() + normalizedX() * extentX(container),
                        container.minY() + normalizedY() * extentY(container), normalizedWidth() * extentX(container),
                        normalizedHeight() * extentY(container));
}

GridCornerRadii GridRect::cornerRadii() const {
  const bool left = x == 0;
  const bool top = y == 0;
  const bool right = saturatingAdd(x, width) >= columnCount;
  const bool bottom = saturatingAdd(y, height) >= rowCount;
  // Each corner is judged by the two borders that meet there. For (0, 0, 6, 12) the left, top and
  // bottom borders are touched, so both left corners get 16 and both right corners 0.
  auto radius = [](bool first, bool second) { return first && second ? 16.0 : (first || second ? 0.0 : 8.0); };
  return GridCornerRadii{radius(top, left), radius(top, right), radius(bottom, left), radius(bottom, right)};
}

GridRect GridRect::decode(const nlohmann::json& json, const std::string& path) {
  coding::requireObject(json, path, "GridRect");
  return GridRect(coding::readInt64(json, path, "x"), coding::readInt64(json, path, "y"),
                  coding::readInt64(json, path, "width"), coding::readInt64(json, path, "height"));
}

nlohmann::json GridRect::encode() const {
  return nlohmann::json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

std::string GridRect::jsonText() const {
  // ordered_json keeps insertion order, while plain nlohmann::json sorts its keys and would write
  // "height" first.
  nlohmann::ordered_json ordered;
  ordered["x"] = x;
  ordered["y"] = y;
  ordered["width"] = width;
  ordered["height"] = height;
  return ordered.dump();
}

platform::Expected<GridRect, DecodingError> GridRect::fromJSONText(std::string_view text) {
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded())
    return platform::unexpected(DecodingError::dataCorrupted("", "The given data was not valid JSON."));
  // Only DecodingError is turned into a result here; any other exception passes through to the
  // caller.
  try {
    return decode(json);
  } catch (const DecodingError& error) {
    return platform::unexpected(error);
  }
}

GridRect gridRectFromFrame(const platform::Rect& frame, const platform::Rect& container) {
  const double containerWidth = extentX(container), containerHeight = extentY(container);
  // Written as a negated comparison so that a NaN size also takes this exit, along with zero,
  // before anything is divided by it.
  if (!(containerWidth > 0) || !(containerHeight > 0)) return GridRect(0, 0, 1, 1);
  const double cellWidth = containerWidth / GridRect::columnCount;
  const double cellHeight = containerHeight / GridRect::rowCount;

  const double column = roundedCells((frame.minX() - container.minX()) / cellWidth);
  const double row = roundedCells((frame.minY() - container.minY()) / cellHeight);
  // The size is rounded by itself, not taken from the rounded right edge. A frame from 2.4 to 8.6
  // cells is 6.2 wide, so it becomes column 2 with 6 columns and ends at 8, not 9.
  const double columns = roundedCells(extentX(frame) / cellWidth);
  const double rows = roundedCells(extentY(frame) / cellHeight);

  GridRect r;
  // x and y must be set before the spans, whose upper limits are computed from them.
  r.x = cellIndex(column, kLastColumn);
  r.y = cellIndex(row, kLastRow);
  r.width = cellSpan(columns, GridRect::columnCount - r.x);
  r.height = cellSpan(rows, GridRect::rowCount - r.y);
  return r;
}

void to_json(nlohmann::json& json, const GridRect& rect) { json = rect.encode(); }
// The path starts empty here, so an error names its place from this value, not from the enclosing
// document. A throw leaves `rect` as it was, since the assignment comes after decoding.
void from_json(const nlohmann::json& json, GridRect& rect) { rect = GridRect::decode(json); }
void to_json(nlohmann::json& json, const NormalizedRect& rect) { json = rect.encode(); }
void from_json(const nlohmann::json& json, NormalizedRect& rect) { rect = NormalizedRect::decode(json); }

std::ostream& operator<<(std::ostream& os, const GridRect& r) {
  return os << "GridRect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
}
std::ostream& operator<<(std::ostream& os, const GridPoint& p) {
  return os << "GridPoint(" << p.column << ", " << p.row << ')';
}
std::ostream& operator<<(std::ostream& os, const NormalizedRect& r) {
  return os << "NormalizedRect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
}
std::ostream& operator<<(std::ostream& os, const GridCornerRadii& c) {
  return os << "CornerRadii(" << c.topLeft << ", " << c.topRight << ", " << c.bottomLeft << ", " << c.bottomRight
            << ')';
}

}  // namespace quillmere

std::size_t std::hash<quillmere::GridRect>::operator()(const quillmere::GridRect& r) const noexcept {
  std::size_t seed = 0;
  // Equal rectangles must hash equally, so just the four fields that operator== compares go in.
  for (int64_t v : {r.x, r.y, r.width, r.height}) quillmere::hashCombine(seed, std::hash<int64_t>{}(v));
  return seed;
}

std::size_t std::hash<quillmere::GridPoint>::operator()(const quillmere::GridPoint& p) const noexcept {
  std::size_t seed = 0;
  quillmere::hashCombine(seed, std::hash<int64_t>{}(p.column));
  quillmere::hashCombine(seed, std::hash<int64_t>{}(p.row));
  return seed;
}

std::size_t std::hash<quillmere::NormalizedRect>::operator()(const quillmere::NormalizedRect& r) const noexcept {
  std::size_t seed = 0;
  // + 0.0 turns -0.0 into 0.0, which std::hash<double> would otherwise tell apart.
  for (double v : {r.x, r.y, r.width, r.height}) quillmere::hashCombine(seed, std::hash<double>{}(v + 0.0));
  return seed;
}
