// PixelMemoryPool: the pixel memory of released bitmaps, kept for the next bitmap of a like size, so that
// drawing one frame after another (a panel shown again, a window redrawn) does not fault fresh pages in
// each time. Only large bitmaps take part; a few buffers are kept within a byte bound. Thread-safe: a
// bitmap may be released on another thread than the one that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace quillmere::platform::ui {

class PixelMemoryPool {
 public:
  explicit PixelMemoryPool(std::size_t byteLimit = kDefaultByteLimit);
  ~PixelMemoryPool();
  PixelMemoryPool(const PixelMemoryPool&) = delete;
  PixelMemoryPool& operator=(const PixelMemoryPool&) = delete;

  // The process's pool.
  static PixelMemoryPool& shared();

  // A new, fully transparent ARGB32 image surface of `width` x `height` pixels (the caller owns the
  // reference), on kept memory when a buffer fits. Its memory comes back to the pool when cairo releases
  // the surface, even after the pool itself is gone.
  cairo_surface_t* makeARGBSurface(int width, int height);
  // The same with every pixel set to `pixel` (premultiplied ARGB) in the one pass that clears it.
  cairo_surface_t* makeARGBSurface(int width, int height, std::uint32_t pixel);
  // The same with the pixels left as the memory held them, for a drawing that sets every one itself.
  cairo_surface_t* makeUnsetARGBSurface(int width, int height);

  // Sets `count` words from `words` on to `pixel`, many words a store.
  static void fillWords(std::uint32_t* words, std::size_t count, std::uint32_t pixel);

  std::size_t count() const;
  std::size_t bytes() const;
  void removeAll();

  static constexpr std::size_t kDefaultByteLimit = 16u << 20;
  // Smaller bitmaps come from the allocator as they always did: their memory is reused there.
  static constexpr std::size_t kSmallestPooled = 128u << 10;
  static constexpr std::size_t kMaximumBuffers = 4;

 private:
  struct State;
  struct PooledMemory;
  // `pixel` null: the pixels are left unset.
  cairo_surface_t* make(int width, int height, const std::uint32_t* pixel);
  std::shared_ptr<State> state_;
};

}  // namespace quillmere::platform::ui
