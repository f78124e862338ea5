// PixelMemoryPool: the pixel memory of released bitmaps, kept for the next bitmap of a like size, so that
// drawing one frame after another (a panel shown again, a window redrawn) does not fault fresh pages in
// each time. Only large bitmaps (and layers' groups and shadow masks) take part; a few buffers are kept
// within a byte bound. Buffers of a huge page or more lie on memory mapped on whole huge pages, which the
// kernel may back with them: a first drawing faults one page in per 2 MB instead of per 4 KB.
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
  // A small A8 surface for a mask used and let go at once (a cover mask of a card's band or corner), on
  // memory this thread keeps from one such mask to the next instead of a fresh, cleared allocation each.
  // A mask asked for while another is held, or one larger than kLargestScratchMask, is made as above.
  // Cleared when `clear`, else its bytes are left for the caller to set.
  cairo_surface_t* makeScratchA8Surface(int width, int height, bool clear);
  static constexpr std::size_t kLargestScratchMask = 256u << 10;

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
  // is first drawn into, when it is not in memory yet: asks the kernel to back its whole huge pages with
  // huge pages, and brings the whole of it in with one call, instead of a fault per 4 KB page (two where
  // a page is read before it is written) as it is drawn. Nothing held changes; where the kernel gives
  // neither, nothing happens.
  static void bringInOnHugePages(void* data, std::size_t bytes);
  // The same for an image surface's pixels.
  static void bringInOnHugePages(cairo_surface_t* surface);

  // Once, as the program starts: memory of 2 MB and more (a large layer's group) is mapped of its own,
  // where huge pages may back it, and unmapped when freed; smaller memory freed while drawing stays with
  // the allocator (up to 16 MB free at the top of its heap) for the next drawing, instead of going back
  // to the kernel to be faulted in again.
  static void tuneAllocator();
  // Once in a process, at the end of the program's start (after `tuneAllocator`): the allocator's heap
  // grown by `bytes` and those pages brought in, on huge pages where the kernel gives them, then left free
  // at the heap's top, and kept there when the heap shrinks. A first drawing (a panel's node tree, its
  // small bitmaps and masks) then takes memory that is already in, instead of faulting a fresh page in
  // per 4 KB as it goes. `bytes` stays under the allocator's trim threshold; false where nothing was
  // reserved. Asked again after drawing that keeps what it made (a panel drawn ahead of its first show),
  // it makes the reserve whole again.
  static bool reserveHeap(std::size_t bytes = kHeapReserve);
  // Once, at the end of the program's start, on the thread that draws: kStackReserve of its stack below
  // the caller's frame brought in, so that a first surface's layout and drawing, which reach deeper than
  // the start did, fault in no fresh page of it as they go (a page each 4 KB deeper, the first time).
  static void reserveStack();

  // At the program's start: memory of `bytes` (at least a huge page) mapped, brought in and kept, so
  // that the first large bitmap (from a quarter of that size up, a panel's or a window's, and each one
  // after it that takes the buffer again) takes memory already in, and clear, instead of faulting its
  // pages in as it is drawn.
  void keepFreshBuffer(std::size_t bytes = kFirstBitmapBuffer);


 private:
  struct State;

 public:
  // While one lives, drawing done ahead of a first show (a panel drawn while hidden) leaves the fresh
  // buffers kept from the start to the first surface a user opens: it neither takes nor pushes them out.
  class FreshBuffersSpared {
   public:
    explicit FreshBuffersSpared(PixelMemoryPool& pool = shared());
    ~FreshBuffersSpared();
    FreshBuffersSpared(const FreshBuffersSpared&) = delete;
    FreshBuffersSpared& operator=(const FreshBuffersSpared&) = delete;

   private:
    std::shared_ptr<State> state_;
  };

  std::size_t count() const;
  std::size_t bytes() const;
  void removeAll();

  // Enough for the buffers kept fresh at the start (a panel's bitmap at scale 2, a switcher of 200
  // windows taking 18.6 MB, the copy of it kept for the next open, its layer's group, its shadow's mask
  // and a first kept picture).
  static constexpr std::size_t kDefaultByteLimit = 72u << 20;
  // Smaller bitmaps come from the allocator as they always did: their memory is reused there.
  static constexpr std::size_t kSmallestPooled = 128u << 10;
  static constexpr std::size_t kMaximumBuffers = 5;
  // Memory of at least this many bytes is mapped on whole huge pages.
  static constexpr std::size_t kHugePage = 2u << 20;
  // What the largest first drawing takes from the heap (a switcher of 200 windows, about 10 MB) beside
  // what a desktop's windows take before it.
  static constexpr std::size_t kHeapReserve = 14u << 20;
  // What a first surface's layout and drawing reach below the start's depth (a workspace window's, about
  // 70 KB), with room to spare.
  static constexpr std::size_t kStackReserve = 256u << 10;
  // Enough for a panel's bitmap at scale 2 (a switcher of 200 windows, 18.6 MB), and taken by one from
  // 5 MB up (a settings window's).
  static constexpr std::size_t kFirstBitmapBuffer = 20u << 20;
  // Beside it, for the first large layer's group (a switcher of 200 windows, 17.9 MB; taken from 4.5 MB
  // up, as by a dock preview's) and the first large shadow mask (the switcher's, 4.8 MB, mapped on 6 MB
  // and taken from 1.5 MB up).
  static constexpr std::size_t kFirstLayerBuffer = 18u << 20;
  static constexpr std::size_t kFirstMaskBuffer = 5u << 20;
  // And for a first surface's picture kept of a large layer, and what it draws before it (a Workspaces
  // pane's layer picture of 4.1 MB, the 3.5 MB image of its wash before it), taken from 1.5 MB up: a
  // window drawn whole is not left to map and fault in memory of its own for them.
  static constexpr std::size_t kFirstPictureBuffer = 6u << 20;

 private:
  struct PooledMemory;
  // `pixel` null: the pixels are left unset.
  cairo_surface_t* make(int width, int height, const std::uint32_t* pixel, bool alphaOnly = false);
  std::shared_ptr<State> state_;
};

}  // namespace quillmere::platform::ui
