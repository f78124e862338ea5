// CapturedImage: an immutable picture handed out by the screen-capture layer, as the system's image
// objects are: pixels in rows, four bytes each (premultiplied ARGB in native byte order, the layout of a
// cairo ARGB32 surface). Copies share the pixels. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere::platform {

class CapturedImage {
 public:
  CapturedImage() = default;
  // `pixels` holds width × height values, row by row; a mismatch makes an empty image.
  CapturedImage(int width, int height, std::vector<std::uint32_t> pixels);

  bool isEmpty() const { return !pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Premultiplied ARGB; 0 (transparent) outside the image.
  std::uint32_t pixel(int x, int y) const;
  const std::vector<std::uint32_t>& pixels() const;

  // Same pixels object (copies of one image), not equal content.
  friend bool operator==(const CapturedImage& a, const CapturedImage& b) { return a.pixels_ == b.pixels_; }

 private:
  int width_{0};
  int height_{0};
  std::shared_ptr<const std::vector<std::uint32_t>> pixels_;
};

}  // namespace quillmere::platform
