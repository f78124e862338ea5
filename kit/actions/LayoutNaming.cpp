/*
 * Turns a grid rectangle into a default layout name. Each axis is first reduced to a band from its
 * two margins, the two bands pick a position from a table, and the position picks a localized
 * word. A size text is built separately from reduced fractions, and the two are joined and then
 * tried against the names in use. The enumerator orders double as array indexes here, so the enums
 * and tables must change together.
 */
#include "kit/actions/LayoutNaming.h"

#include <cstdlib>
#include <numeric>
#include <unordered_set>

#include "kit/vocabulary/Localized.h"

namespace quillmere {

namespace {

// The values index the rows and columns of the table in classifyGridPosition, so their order must
// match its layout.
enum class Band { full, start, end, centred };

// Margins at or below zero on both sides count as full, so a rectangle reaching past both edges
// still fills the axis. With 0 before and 6 after, the result is start.
Band band(std::int64_t before, std::int64_t after) {
  if (before <= 0 && after <= 0) return Band::full;
  if (before == after) return Band::centred;
  return before < after ? Band::start : Band::end;
}

}  // namespace

LayoutNamePosition classifyGridPosition(const GridRect& r) {
  using P = LayoutNamePosition;
  // For x 6, y 0, width 6 and height 6 the horizontal margins are 6 and 0 (end) and the vertical
  // ones 0 and 6 (start), so row 2, column 1 gives topRight.
  const Band h = band(r.x, GridRect::columnCount - r.x - r.width);
  const Band v = band(r.y, GridRect::rowCount - r.y - r.height);
  // Rows: horizontal band; columns: vertical band (full, start, end, centred).
  static constexpr P table[4][4] = {
      {P::fill, P::top, P::bottom, P::center},
      {P::left, P::topLeft, P::bottomLeft, P::left},
      {P::right, P::topRight, P::bottomRight, P::right},
      {P::center, P::top, P::bottom, P::center},
  };
  return table[static_cast<int>(h)][static_cast<int>(v)];
}

std::string layoutNamePositionWord(LayoutNamePosition position) {
  struct Word {
    const char* key;
    const char* english;
  };
  // Entries stand in the declaration order of LayoutNamePosition, because the position's number is
  // the index.
  static constexpr Word words[] = {
      {"editor.name.position.left", "Left"},           {"editor.name.position.right", "Right"},
      {"editor.name.position.top", "Top"},             {"editor.name.position.bottom", "Bottom"},
      {"editor.name.position.topLeft", "Top Left"},     {"editor.name.position.topRight", "Top Right"},
      {"editor.name.position.bottomLeft", "Bottom Left"}, {"editor.name.position.bottomRight", "Bottom Right"},
      {"editor.name.position.center", "Center"},       {"layout.fill", "Fill"},
  };
  const Word& w = words[static_cast<int>(position)];
  return appshell::localized(w.key, w.english);
}

std::string gridFractionText(std::int64_t count, std::int64_t total) {
  if (total < 1) return {};
  // A count of 6 in 12 has the divisor 6 and gives "1/2"; a count of 0 has the divisor 12, leaving
  // 0 over 1, which prints as "0".
  const std::int64_t divisor = std::max<std::int64_t>(1, std::gcd(std::llabs(count), std::llabs(total)));
  const std::int64_t n = count / divisor, d = total / divisor;
  if (d == 1) return std::to_string(n);
  return std::to_string(n) + "/" + std::to_string(d);
}

std::string layoutSizeText(const std::optional<GridRect>& rect) {
  if (!rect) return {};
  const bool narrow = rect->width < GridRect::columnCount;
  const bool short_ = rect->height < GridRect::rowCount;
  const std::string w = gridFractionText(rect->width, GridRect::columnCount);
  const std::string h = gridFractionText(rect->height, GridRect::rowCount);
  if (narrow && short_) return w + " \u00d7 " + h;
  if (narrow) return w;
  if (short_) return h;
  return {};
}

std::string defaultLayoutName(const std::optional<GridRect>& rect, const std::optional<ActionID>& excluding,
                              const std::vector<CatalogAction>& among) {
  std::unordered_set<std::string> taken;
  // The excluded layout's own name stays free, so naming it again does not push it to a number.
  for (const auto& a : among)
    if (!excluding || a.id != *excluding) taken.insert(a.name);

  std::string base;
  if (!rect) {
    base = appshell::localized("editor.name.untitled", "Untitled");
  } else {
    const LayoutNamePosition position = classifyGridPosition(*rect);
    const std::string word = layoutNamePositionWord(position);
    const std::string size = layoutSizeText(rect);
    // The size can be empty for a position other than fill: a rectangle of full width and height
    // shifted off the origin has unequal margins but no fraction to show.
    if (position == LayoutNamePosition::fill || size.empty()) base = word;
    else base = appshell::localizedFormat("editor.name.default", "%1$@ %2$@", {}, {word, size});
  }
  if (!taken.count(base)) return base;
  // Numbering starts at 2, since the plain name counts as the first. If "Left 1/2" is taken, "Left
  // 1/2 2" is tried next.
  for (std::int64_t n = 2;; ++n) {
    std::string numbered = appshell::localizedFormat("editor.name.numbered", "%1$@ %2$d", {}, {base, n});
    if (!taken.count(numbered)) return numbered;
  }
}

}  // namespace quillmere
