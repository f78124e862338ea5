// The application icons the system holds ready, as its icon cache does: each application's tile is drawn
// from its shapes (a blurred shadow and a laid-out initial) once per side and scale and copied from there
// wherever it shows, a grid of cells drawing the same few many times.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/BoundedCache.h"
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/Font.h"

namespace quillmere::platform::ui {

class GraphicsContext;

// One icon as drawn over transparency with a margin wide enough for its shadow.
struct KeptApplicationIcon {
  std::string name;
  double side{0};
  double scale{0};
  // Only the pixels the drawing reached: the margin's outer part, which the shadow does not reach, is
  // left off, so that every drawing composes fewer pixels (they would leave what is under them as it is).
  Bitmap pixels;
  // Its rows' runs: most of an icon is its opaque tile or clear margin, copied or left out as it is drawn;
  // and its last composition, copied where it is drawn again on the same backdrop.
  PictureRows rows;
  double margin{0};
  // Where `pixels` lie in the drawing with its margin, in device pixels.
  int left{0}, top{0};
};

struct ApplicationIconStatistics {
  std::size_t icons{0};
  std::size_t bytes{0};
  std::size_t byteLimit{0};
  // Icons drawn from their shapes since the store began.
  std::uint64_t drawn{0};
};

class ApplicationIconStore {
 public:
  // Past this many device pixels a side an icon is drawn from its shapes where it shows.
  static constexpr double kLargestPixels = 1024;
  static constexpr std::size_t kByteLimit = 8u << 20;

  // Per thread: the icons are drawn with the thread's text engine.
  static ApplicationIconStore& shared();

  // The icon of the application `name` at `side` points and `scale` device pixels a point, drawn now when
  // the store does not hold it; the least recently used leave first past kByteLimit.
  KeptApplicationIcon& icon(const std::string& name, double side, double scale);
  ApplicationIconStatistics statistics() const;

  // The font of the initial on an icon of `side`.
  static Font initialFont(double side);
  // A rounded tile in a colour of the identifier, with the name's initial as a white mark, drawn as vectors.
  static void drawShapes(GraphicsContext& ctx, const std::string& name, const Rect& rect);

 private:
  // What every icon of one side and scale holds but its colour and its initial: the tile's shadow and
  // how much of each pixel the tile covers, drawn once as a white tile. An opaque tile's colour over a
  // pixel goes in proportion to its cover (the cover in each channel of the white tile's pixels), the
  // rest of the pixel is the shadow's black, so each icon's tile is worked out from these pixels without
  // casting the shadow or filling the outline again.
  struct Shading {
    double side{0}, scale{0};
    Bitmap pixels;
    // Per row: the tile's reach [begin, end) and the run [opaqueBegin, opaqueEnd) it covers whole.
    struct Row {
      int begin{0}, end{0}, opaqueBegin{0}, opaqueEnd{0};
    };
    std::vector<Row> rows;
    // The box of the pixels set (left, top, right, bottom): every pixel outside it is transparent.
    int box[4]{};
    // An icon's drawing of the whole size, transparent outside `box`, that each icon takes in turn.
    Bitmap drawing;
    // The rows of the pixels in `box` (made at their first use): those of every icon whose pixels keep
    // the shading's alpha.
    std::vector<std::array<int, 4>> boxRows;
    // Drawn (and measured) yet: a shading is drawn for the second icon of its side and scale.
    bool made{false};
  };
  // A scale animation uses one shading a step, and each of its openings goes through the same steps: the
  // shadings of a grow-in's steps (and of the sides the program shows at rest) are kept for the next, within
  // a byte bound (some 170 KB each for a 56-point icon at scale 2).
  static constexpr std::size_t kShadingLimit = 48;
  static constexpr std::size_t kShadingByteLimit = 6u << 20;
  static constexpr int kLargestShadedPixels = 256;

  KeptApplicationIcon* find(const std::string& name, double side, double scale);
  KeptApplicationIcon draw(const std::string& name, double side, double scale);
  // The shading of icons of this side and scale (with their margin and pixels a side), made now when the
  // store does not hold it and an icon of them was drawn before; none for the first, and none where the
  // white tile's pixels are not its cover over black.
  Shading* shading(double side, double scale, double margin, int pixels);
  // The shading's pixels with its tile in `colour` (an opaque pixel) written inside its box of `drawing`,
  // whose pixel (0, 0) is the shading's (left, top).
  static void tint(const Shading& shading, std::uint32_t colour, Bitmap& drawing, int left, int top);
  // Whether a drawing that lays pixels within `reach` (points) lays them over the tile's opaque pixels
  // alone: over them it leaves every pixel's alpha as the shading has it.
  static bool overOpaqueTile(const Shading& shading, const std::optional<Rect>& reach);
  static const std::vector<std::array<int, 4>>& boxRows(Shading& shading);
  KeptApplicationIcon& keep(KeptApplicationIcon icon);

  BoundedCache<KeptApplicationIcon> icons_{"application icons", kByteLimit};
  BoundedCache<Shading> shadings_{"icon shadings", kShadingByteLimit, kShadingLimit};
  KeptApplicationIcon uncached_;
  std::uint64_t drawn_{0};
};

}  // namespace quillmere::platform::ui
