/*
 * Checks the dimensions once, at construction, so a non-null pixel buffer implies positive sizes
 * and a matching element count, which pixel() relies on.
 */
#include "platform/capture/CapturedImage.h"

namespace quillmere::platform {

CapturedImage::CapturedImage(int width, int height, std::vector<std::uint32_t> pixels) {
  if (width <= 0 || height <= 0) return;
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
  width_ = width;
  height_ = height;
  pixels_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(pixels));
}

std::uint32_t CapturedImage::pixel(int x, int y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Widening before the multiplication avoids int overflow; at width 4, pixel (1, 2) is element 9.
  return (*pixels_)[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

const std::vector<std::uint32_t>& CapturedImage::pixels() const {
  static const std::vector<std::uint32_t> none;
  return pixels_ ? *pixels_ : none;
}

}  // namespace quillmere::platform
