// PixelGrid: snaps lengths, points, strokes and rectangles to the device pixels of a backing scale, so
// that the program's own outlines and grids stay crisp on standard and Retina screens. Rounding to the
// nearest pixel is half away from zero. The arithmetic is pure; the scale reads run on the main thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/appkit/OwnWindow.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform::ui {
class PlatformView;
class Window;
}  // namespace quillmere::platform::ui

namespace quillmere {

// Something that aligns rectangles to its backing store (a window or a view), with the system's
// alignment option bits.
class BackingAligning {
 public:
  virtual ~BackingAligning() = default;
  virtual platform::Rect backingAlignedRect(const platform::Rect& rect, std::uint64_t options) const = 0;
};

// Backing alignment on a fixed scale, as a window on a screen of that scale does it.
class ScaleBackingAligner final : public BackingAligning {
 public:
  explicit ScaleBackingAligner(double scale) : scale_(scale < 1 ? 1 : scale) {}
  platform::Rect backingAlignedRect(const platform::Rect& rect, std::uint64_t options) const override;

 private:
  double scale_;
};

// The system's alignment option bits.
struct AlignmentOptions {
  static constexpr std::uint64_t minXInward = 1ull << 0, minYInward = 1ull << 1, maxXInward = 1ull << 2,
                                 maxYInward = 1ull << 3, widthInward = 1ull << 4, heightInward = 1ull << 5;
  static constexpr std::uint64_t minXOutward = 1ull << 8, minYOutward = 1ull << 9, maxXOutward = 1ull << 10,
                                 maxYOutward = 1ull << 11, widthOutward = 1ull << 12, heightOutward = 1ull << 13;
  static constexpr std::uint64_t minXNearest = 1ull << 16, minYNearest = 1ull << 17, maxXNearest = 1ull << 18,
                                 maxYNearest = 1ull << 19, widthNearest = 1ull << 20, heightNearest = 1ull << 21;
  // Point alignment: min x, min y, width and height to the nearest pixel.
  static constexpr std::uint64_t pointNearest = 0x330000;
  // Size and rectangle alignment: min edges inward, max edges outward.
  static constexpr std::uint64_t rectOutward = 0xC03;
};

struct PixelGrid {
  enum class ValueRoundingRule { nearest, down, up };

  double scale{1};  // device pixels per point, never below 1

  explicit PixelGrid(double scale) : scale(scale < 1 ? 1 : scale) {}

  // The backing scale of the screen a window is on (the screen holding its frame), else the main
  // screen's, else 1; raised to 1 when below it.
  static double backingScale(const std::optional<platform::OwnWindow>& window);
  // A screen's own backing scale; without one (nullptr), the main screen's, else 1; raised to 1 when
  // below it.
  static double backingScale(const platform::Screen* screen);
  // The main screen's backing scale, else 1.
  static double mainScreenBackingScale();
  // A view's: its window's screen's, else its window's own; a view outside any window reports the scale
  // it would draw at (the main screen's, or its host's); nullptr goes to the main screen. At least 1.
  static double backingScale(const platform::ui::PlatformView* view);
  // A window's: its screen's (the screen holding most of it), else its own; without a window (nullptr), the
  // main screen's, else 1. At least 1.
  static double backingScale(const platform::ui::Window* window);

  double hairline() const { return 1 / scale; }
  // Rounded to the nearest pixel; 0 when that is negative.
  double roundedLength(double length) const;
  double round(double value, ValueRoundingRule rule = ValueRoundingRule::nearest) const;
  platform::Point roundPoint(platform::Point point, ValueRoundingRule rule = ValueRoundingRule::nearest) const;
  platform::Size roundPoint(platform::Size size, ValueRoundingRule rule = ValueRoundingRule::nearest) const;
  // 0 for 0 or less; otherwise rounded to the nearest pixel but never below one pixel.
  double lineWidth(double width) const;
  // The coordinate on which to centre a line of `lineWidth` so that both edges fall on pixel boundaries.
  double alignedStroke(double coordinate, double lineWidth) const;
  // The rectangle to stroke so that a border of `lineWidth` lies on whole pixels.
  platform::Rect strokeRect(const platform::Rect& rect, double lineWidth) const;
  // The smallest pixel-aligned rectangle containing `rect`.
  platform::Rect outwardAlignedRect(const platform::Rect& rect) const;

  // Through an aligner when given; otherwise by rounding on this grid.
  platform::Point alignedPoint(platform::Point point, const BackingAligning* aligner) const;
  platform::Size alignedSize(platform::Size size, const BackingAligning* aligner) const;
  platform::Rect alignedRect(const platform::Rect& rect, const BackingAligning* aligner) const;
};

// Half away from zero (2.5 gives 3, -2.5 gives -3).
double roundHalfAwayFromZero(double value);

}  // namespace quillmere
