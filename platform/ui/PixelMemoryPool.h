// PixelMemoryPool: the pixel memory of released bitmaps, kept for the next bitmap of a like size, so that
// drawing one frame after another (a panel shown again, a grow-in's frames, a window redrawn) does not
// fault fresh pages in each time. Only large bitmaps (and layers' groups and shadow masks) take part; a few
// buffers are kept within a bound on the memory they hold. Memory comes when a surface first draws: a
// buffer is mapped of its own with room for a larger frame than its first (only the pages a bitmap uses are
// brought in, a large one by several threads at once), so the frames of a grow-in take the buffer of the
// frame before. What the pool keeps goes back to the kernel while the
// program rests (MemoryAtRest), with the allocator's free memory.
// Thread-safe: a bitmap may be released on another thread than the one that made it.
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
  // A new, fully transparent A8 surface (a shadow's mask), on kept memory when a buffer fits.
  cairo_surface_t* makeA8Surface(int width, int height);
  // The same with the pixels left as the memory held them, for a mask whose every pixel is then written.
  cairo_surface_t* makeUnsetA8Surface(int width, int height);
  // The same, its fresh pages brought in only as they are first written: a mask most of whose rows are
  // left unwritten until something reads them.
  cairo_surface_t* makeSparseA8Surface(int width, int height);
  // A small A8 surface for a mask used and let go at once (a cover mask of a card's band or corner), on
  // memory this thread keeps from one such mask to the next instead of a fresh, cleared allocation each.
  // A mask asked for while another is held, or one larger than kLargestScratchMask, is made as above.
  // Cleared when `clear`, else its bytes are left for the caller to set.
  cairo_surface_t* makeScratchA8Surface(int width, int height, bool clear);
  static constexpr std::size_t kLargestScratchMask = 256u << 10;

  // Memory for an ARGB32 bitmap of `width` x `height` pixels about to be drawn (a window's backing store,
  // made as the window server takes the window or its size): unless the pool keeps a buffer that would
  // serve it, one is mapped and its pages start coming in on threads of their own at once, while the
  // program builds what it will draw; the bitmap that takes it waits only for what has not come in yet.
  // Kept like a released buffer (let go at rest) until then. Nothing for bitmaps under kOwnMappingBytes.
  // The bytes mapped for it, 0 when none was (a kept buffer serves it, or it is too small).
  std::size_t prepare(int width, int height);

  // Whether an ARGB32 surface of `width` x `height` pixels made now would take memory the pool keeps
  // (already in), not memory of its own.
  bool holdsMemoryFor(int width, int height) const;

  // Whether the processor has the 32-byte vector steps (AVX2) that the pixel loops here and in the
  // drawing code take where they can.
  static bool hasWideSteps();
  // Sets `count` words from `words` on to `pixel`, many words a store.
  static void fillWords(std::uint32_t* words, std::size_t count, std::uint32_t pixel);
  // The same, for a run among many that set a bitmap larger than the caches hold: its whole cache lines
  // go to memory without being read in first. Once the runs are set, finishStreaming() orders them
  // before any later store.
  static void streamWords(std::uint32_t* words, std::size_t count, std::uint32_t pixel);
  static void finishStreaming();
  // Bitmaps of this many bytes and more are set through streamWords.
  static constexpr std::size_t kStreamedBytes = 8u << 20;
  // Sets `count` bytes from `bytes` on to `value`, many a store.
  static void fillBytes(std::uint8_t* bytes, std::size_t count, std::uint8_t value);
  // Whether each of the `count` words from `words` is `pixel`, many words a load: a row's run of one
  // colour is told from a single stream, where comparing it with another row reads two.
  static bool wordsAre(const std::uint32_t* words, std::size_t count, std::uint32_t pixel);
  // Whether each of the `count` words from `words` is an opaque pixel (its top byte all set), many a load.
  static bool wordsOpaque(const std::uint32_t* words, std::size_t count);

  // For large pixel memory made elsewhere (cairo's groups and masks, fresh from the allocator), before it
  // is first drawn into, when it is not in memory yet: brings the whole of it in at once, instead of a
  // fault per 4 KB page (two where a page is read before it is written) as it is drawn. Nothing held
  // changes.
  static void bringInFresh(void* data, std::size_t bytes);
  // The same for an image surface's pixels.
  static void bringInFresh(cairo_surface_t* surface);

  // Once, as the program starts: memory of 2 MB and more (a large layer's group) is mapped of its own and
  // unmapped when freed, instead of the allocator's thresholds growing with the largest block freed.
  static void tuneAllocator();
  // Free memory at the heap's top beyond this goes back to the kernel at once; the rest, at rest.
  static constexpr std::size_t kTrimThreshold = 16u << 20;

  std::size_t count() const;
  std::size_t bytes() const;
  void removeAll();

  // A panel's bitmap at scale 2 (a switcher of 200 windows, 18.6 MB), the copy of it kept for its next
  // opening, its layer's group and its shadow's mask, between the frames of a grow-in and from one opening
  // to the next; or the on-screen editor's overlays of two displays (31 and 59 MB) with the settings
  // window it hides (11 MB). Counted by the pages brought in, not the room beyond them.
  static constexpr std::size_t kDefaultByteLimit = 128u << 20;
  // Smaller bitmaps come from the allocator as they always did: their memory is reused there.
  static constexpr std::size_t kSmallestPooled = 128u << 10;
  static constexpr std::size_t kMaximumBuffers = 5;
  // Memory of at least this many bytes is mapped of its own.
  static constexpr std::size_t kOwnMappingBytes = 2u << 20;
  // A mapped buffer's room beyond its first bitmap, in quarters of it: a grow-in's later, larger frames fit.
  static constexpr std::size_t kRoomQuarters = 1;

 private:
  struct State;
  struct PooledMemory;
  // `pixel` null: the pixels are left unset.
  // Not `populated`: fresh pages come in as they are first written.
  cairo_surface_t* make(int width, int height, const std::uint32_t* pixel, bool alphaOnly = false, bool populated = true);
  std::shared_ptr<State> state_;
};

}  // namespace quillmere::platform::ui
