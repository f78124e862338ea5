#include "platform/ui/PixelMemoryPool.h"

#include "platform/ui/BoundedCache.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/PagesComingIn.h"

#include <cairo.h>
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quillmere::platform::ui {

namespace {

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t pageSize() { return PagesComingIn::pageSize(); }

// Brings the pages of a range in, leaving what they hold: a large range on up to three threads beside this
// one, in parts of 2 MB. The kernel clears and maps fresh memory on the processor that asks for it, so the
// memory of a full-screen bitmap (30 to 60 MB at scale 2) comes in about twice as fast on four as on one;
// a window's bitmap of 10 to 11 MB (the workspace window's, the settings') came in on two threads about
// 0.4 ms slower than on four.
void bringIn(void* pages, std::size_t bytes) {
  constexpr std::size_t kShared = 8u << 20, kPart = 2u << 20;
  PagesComingIn(pages, bytes, PagesComingIn::Way::populateOrRewrite, bytes < kShared ? 0 : PagesComingIn::helpersUpTo(3), kPart).finish();
}

// The bytes of a bitmap of `width` x `height` pixels in `format`, 0 for none.
std::size_t bitmapBytes(cairo_format_t format, int width, int height) {
  const int stride = cairo_format_stride_for_width(format, width);
  return stride > 0 && height > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) : 0;
}

// The part in which a buffer's pages come in while the program goes on (Buffer::comingIn), and how many
// threads bring them.
constexpr std::size_t kComingPart = 256u << 10, kComingHelpers = 4;

// Brings all the whole pages of a range in.
void bringInWhole(void* data, std::size_t bytes) {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = roundUp(at, pageSize()), last = (at + bytes) / pageSize() * pageSize();
  if (last > first) bringIn(reinterpret_cast<void*>(first), last - first);
}

// Pixel memory of its own: from the allocator below 2 MB; from there up, mapped of its own (zero when
// fresh), with room for a larger bitmap than its first; its pages brought in as far as a bitmap uses them,
// and given back to the kernel when let go. Plain pages: where the kernel hands its free blocks of 2 MB
// back to a hypervisor (a virtual machine's free page reporting), a fresh huge page is faulted in there a
// 4 KB page at a time, some 4 ms, five times what its 4 KB pages cost fresh.
class Buffer {
 public:
  Buffer() = default;
  // At least `bytes` of memory, its pixels unset; an empty buffer when there is none to be had.
  static Buffer make(std::size_t bytes) {
    Buffer b;
    constexpr std::size_t own = PixelMemoryPool::kOwnMappingBytes;
    if (bytes < own) {
      b.data_ = static_cast<unsigned char*>(std::malloc(bytes));
      b.size_ = b.data_ ? bytes : 0;
      b.in_ = b.size_;
      return b;
    }
    // Only the pages a bitmap touches are in: the room beyond costs address space alone.
    const std::size_t size = roundUp(bytes + bytes / 4 * PixelMemoryPool::kRoomQuarters, own);
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return b;
    b.data_ = static_cast<unsigned char*>(mapped);
    b.size_ = size;
    b.mapped_ = true;
    b.untouched_ = true;
    return b;
  }
  // The same, its first `bytes` coming in from now on other threads.
  static Buffer comingIn(std::size_t bytes) {
    Buffer b = make(bytes);
    if (!b.mapped_) return b;
    b.in_ = std::min(roundUp(bytes, pageSize()), b.size_);
    // Written, not populated: the main thread's own mappings would wait behind the kernel's calls for the
    // whole bring-in, and the openings came out slower than without it.
    b.coming_ = std::make_unique<PagesComingIn>(b.data_, b.in_, PagesComingIn::Way::writeZero,
                                                PagesComingIn::helpersUpTo(kComingHelpers), kComingPart);
    return b;
  }
  Buffer(Buffer&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        in_(std::exchange(o.in_, 0)),
        mapped_(std::exchange(o.mapped_, false)),
        untouched_(std::exchange(o.untouched_, false)),
        coming_(std::move(o.coming_)) {}
  Buffer& operator=(Buffer&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      in_ = std::exchange(o.in_, 0);
      mapped_ = std::exchange(o.mapped_, false);
      untouched_ = std::exchange(o.untouched_, false);
      coming_ = std::move(o.coming_);
    }
    return *this;
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { release(); }

  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The memory it holds: the pages brought in, not the room beyond them.
  std::size_t held() const { return mapped_ ? in_ : size_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Mapped memory not yet handed to a bitmap reads as zero (fresh from the kernel).
  bool untouched() const { return untouched_; }
  // Handed to a bitmap of `bytes`: the pages it uses beyond those already in are brought in at once, or,
  // not `populated`, each as it is first written (and counted in from now on all the same).
  void handOut(std::size_t bytes, bool populated = true) {
    coming_.reset();  // once every page is in
    untouched_ = false;
    if (!mapped_ || bytes <= in_) return;
    const std::size_t to = std::min(roundUp(bytes, pageSize()), size_);
    if (populated) bringIn(data_ + in_, to - in_);
    in_ = to;
  }

 private:
  void release() {
    coming_.reset();
    if (!data_) return;
    if (mapped_)
      munmap(data_, size_);
    else
      std::free(data_);
    data_ = nullptr;
  }
  unsigned char* data_{nullptr};
  std::size_t size_{0};
  std::size_t in_{0};  // the bytes from the start brought in
  bool mapped_{false};
  bool untouched_{false};
  std::unique_ptr<PagesComingIn> coming_;  // while the pages counted in are still coming
};

const cairo_user_data_key_t kPooledMemory{};

}  // namespace

struct PixelMemoryPool::State {
  explicit State(std::size_t limit) : kept("pixel memory", limit, kMaximumBuffers) { kept.emptyAtNextUseAfterReset(); }

  // The kept buffer of at least `bytes` and not much more that serves them, or null. Under the lock.
  Buffer* fitting(std::size_t bytes) {
    Buffer* best = nullptr;
    kept.forEach([&](Buffer& b) {
      if (b.size() >= bytes && b.size() <= 2 * bytes && (!best || b.size() < best->size())) best = &b;
    });
    return best;
  }

  // A kept buffer of at least `bytes` and not much more, or none.
  Buffer take(std::size_t bytes) {
    const std::lock_guard lock(mutex);
    Buffer* best = fitting(bytes);
    return best ? kept.take(best) : Buffer{};
  }

  // A buffer for `bytes` coming in now, unless one kept would serve them.
  bool prepare(std::size_t bytes) {
    {
      std::vector<Buffer> dropped;
      const std::lock_guard lock(mutex);
      if (fitting(bytes)) return false;
      Buffer buffer = Buffer::comingIn(bytes);
      if (!buffer) return false;
      const std::size_t held = buffer.held();
      kept.keep(0, std::move(buffer), held, &dropped);
    }
    // Memory no bitmap holds yet: should none take it (a window never drawn), the rest gives it back.
    MemoryAtRest::memoryLetGo();
    return true;
  }

  void giveBack(Buffer buffer) {
    {
      // Memory let go goes back to the kernel after the lock is left; the least recently released first.
      std::vector<Buffer> dropped;
      const std::lock_guard lock(mutex);
      // Counted by the pages it holds, not its size: the room a buffer is given comes in only as drawn.
      const std::size_t held = buffer.held();
      kept.keep(0, std::move(buffer), held, &dropped);
    }
    MemoryAtRest::memoryLetGo();
  }

  std::mutex mutex;
  // Released buffers, found by their size alone.
  BoundedCache<Buffer> kept;
};

// What a pooled surface holds in its user data: its memory and the pool it goes back to.
struct PixelMemoryPool::PooledMemory {
  std::shared_ptr<State> pool;
  Buffer buffer;
};

PixelMemoryPool::PixelMemoryPool(std::size_t byteLimit) : state_(std::make_shared<State>(byteLimit)) {}

PixelMemoryPool::~PixelMemoryPool() = default;

PixelMemoryPool& PixelMemoryPool::shared() {
  // Emptied at rest by the rest itself, after the caches have given their bitmaps back to it.
  static PixelMemoryPool pool;
  return pool;
}

cairo_surface_t* PixelMemoryPool::makeARGBSurface(int width, int height) { return makeARGBSurface(width, height, 0); }

cairo_surface_t* PixelMemoryPool::makeARGBSurface(int width, int height, std::uint32_t pixel) {
  return make(width, height, &pixel);
}

cairo_surface_t* PixelMemoryPool::makeUnsetARGBSurface(int width, int height) { return make(width, height, nullptr); }

cairo_surface_t* PixelMemoryPool::makeA8Surface(int width, int height) {
  const std::uint32_t clear = 0;
  return make(width, height, &clear, true);
}

cairo_surface_t* PixelMemoryPool::makeUnsetA8Surface(int width, int height) { return make(width, height, nullptr, true); }

cairo_surface_t* PixelMemoryPool::makeSparseA8Surface(int width, int height) { return make(width, height, nullptr, true, false); }

cairo_surface_t* PixelMemoryPool::makeScratchA8Surface(int width, int height, bool clear) {
  thread_local std::unique_ptr<unsigned char[]> buffer;
  thread_local std::size_t capacity = 0;
  thread_local bool busy = false;
  static const cairo_user_data_key_t heldKey{};
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  const std::size_t bytes = stride > 0 && height > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) : 0;
  if (busy || bytes == 0 || bytes > kLargestScratchMask) return clear ? makeA8Surface(width, height) : makeUnsetA8Surface(width, height);
  if (capacity < bytes) {
    buffer = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    capacity = bytes;
  }
  if (clear) fillBytes(buffer.get(), bytes, 0);
  cairo_surface_t* mask = cairo_image_surface_create_for_data(buffer.get(), CAIRO_FORMAT_A8, width, height, stride);
  // The memory is free again once the surface is let go (by whoever holds it last).
  if (cairo_surface_set_user_data(mask, &heldKey, &busy, [](void* held) { *static_cast<bool*>(held) = false; }) == CAIRO_STATUS_SUCCESS)
    busy = true;
  return mask;
}

cairo_surface_t* PixelMemoryPool::make(int width, int height, const std::uint32_t* wanted, bool alphaOnly, bool populated) {
  const cairo_format_t format = alphaOnly ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
  // An alpha-only surface is only ever made transparent.
  const std::uint32_t pixel = wanted && !alphaOnly ? *wanted : 0;
  const int stride = cairo_format_stride_for_width(format, width);
  const std::size_t bytes = bitmapBytes(format, width, height);
  // ARGB32 rows hold no padding, so the pixels are one run of words (filled only with a pixel not 0).
  const auto fill = [bytes, pixel](unsigned char* data) {
    fillWords(reinterpret_cast<std::uint32_t*>(data), bytes / sizeof(std::uint32_t), pixel);
  };
  Buffer buffer;
  if (bytes >= kSmallestPooled) {
    buffer = state_->take(bytes);
    // A bitmap beyond the pool's bound gets memory of its own too, freed with it.
    if (!buffer) buffer = Buffer::make(bytes);
  }
  if (!buffer) {
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    if (pixel != 0 && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(surface);
      fill(cairo_image_surface_get_data(surface));
      cairo_surface_mark_dirty(surface);
    }
    return surface;
  }
  // Pixels left unset keep what the memory held (what the last bitmap drew); transparent ones need no
  // clearing on memory fresh from the kernel.
  const bool zero = buffer.untouched();
  buffer.handOut(bytes, populated);
  if (wanted && pixel != 0)
    fill(buffer.data());
  else if (wanted && !zero)
    std::memset(buffer.data(), 0, bytes);
  unsigned char* data = buffer.data();
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data, format, width, height, stride);
  auto memory = std::make_unique<PooledMemory>(PooledMemory{state_, std::move(buffer)});
  const auto release = [](void* p) {
    std::unique_ptr<PooledMemory> back(static_cast<PooledMemory*>(p));
    back->pool->giveBack(std::move(back->buffer));
  };
  if (cairo_surface_set_user_data(surface, &kPooledMemory, memory.get(), release) == CAIRO_STATUS_SUCCESS) {
    memory.release();  // cairo holds it now and hands it to `release` with the surface's end
    return surface;
  }
  // No room for the user data (out of memory): a surface of cairo's own instead.
  cairo_surface_destroy(surface);
  return cairo_image_surface_create(format, width, height);
}

std::size_t PixelMemoryPool::prepare(int width, int height) {
  const std::size_t bytes = bitmapBytes(CAIRO_FORMAT_ARGB32, width, height);
  return bytes >= kOwnMappingBytes && state_->prepare(bytes) ? bytes : 0;
}

bool PixelMemoryPool::holdsMemoryFor(int width, int height) const {
  const std::size_t bytes = bitmapBytes(CAIRO_FORMAT_ARGB32, width, height);
  const std::lock_guard lock(state_->mutex);
  return bytes >= kSmallestPooled && state_->fitting(bytes);
}

namespace {

// Runs of a pattern four bytes long, from its first byte at `at`: a word's bytes where `at` starts a word,
// a byte's where all four are one. Vector stores take whole vectors of it, unaligned ones at the two ends
// (they may overlap the aligned ones between), so the pattern's phase holds at each.
#if defined(__x86_64__)
// Thirty-two bytes a store, 128 a step: half the stores of the narrower steps, for the large runs a panel's
// repeats and clears set.
__attribute__((target("avx2"))) void fillRunWide(std::uint8_t* at, std::size_t bytes, std::uint32_t pattern) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(pattern));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
  std::size_t done = 32 - (reinterpret_cast<std::uintptr_t>(at) & 31);
  for (; done + 128 <= bytes; done += 128) {
    auto* to = reinterpret_cast<__m256i*>(at + done);
    _mm256_store_si256(to, v);
    _mm256_store_si256(to + 1, v);
    _mm256_store_si256(to + 2, v);
    _mm256_store_si256(to + 3, v);
  }
  for (; done + 32 <= bytes; done += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(at + done), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + bytes - 32), v);
}
#endif

void fillRun(std::uint8_t* at, std::size_t bytes, std::uint32_t pattern) {
#if defined(__x86_64__)
  // Runs too short for the wide steps to start are done below.
  if (bytes >= 64 && PixelMemoryPool::hasWideSteps()) return fillRunWide(at, bytes, pattern);
#endif
  if (bytes < 16) {
    std::uint8_t four[4];
    std::memcpy(four, &pattern, 4);
    for (std::size_t i = 0; i < bytes; ++i) at[i] = four[i & 3];
    return;
  }
  // Sixteen bytes a store, 64 a step.
  const __m128i v = _mm_set1_epi32(static_cast<int>(pattern));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
  std::size_t done = 16 - (reinterpret_cast<std::uintptr_t>(at) & 15);
  for (; done + 64 <= bytes; done += 64) {
    auto* to = reinterpret_cast<__m128i*>(at + done);
    _mm_store_si128(to, v);
    _mm_store_si128(to + 1, v);
    _mm_store_si128(to + 2, v);
    _mm_store_si128(to + 3, v);
  }
  for (; done + 16 <= bytes; done += 16) _mm_store_si128(reinterpret_cast<__m128i*>(at + done), v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + bytes - 16), v);
}

}  // namespace

bool PixelMemoryPool::hasWideSteps() {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
#else
  return false;
#endif
}

void PixelMemoryPool::fillWords(std::uint32_t* words, std::size_t count, std::uint32_t pixel) {
  fillRun(reinterpret_cast<std::uint8_t*>(words), count * 4, pixel);
}

#if defined(__x86_64__)
namespace {

// Whole 64-byte lines stored past the caches, two aligned vectors each; the bytes before the first and
// after the last set as any run, so that no line is both streamed and cached.
__attribute__((target("avx2"))) void streamRunWide(std::uint8_t* at, std::size_t bytes, std::uint32_t pattern) {
  const std::size_t head = (64 - (reinterpret_cast<std::uintptr_t>(at) & 63)) & 63;
  const std::size_t lines = (bytes - head) / 64;
  if (head) fillRun(at, head, pattern);
  const __m256i v = _mm256_set1_epi32(static_cast<int>(pattern));
  std::uint8_t* line = at + head;
  // Two lines a step, as the cached runs take 128 bytes a step.
  std::uint8_t* const end = line + lines * 64;
  for (; line + 128 <= end; line += 128) {
    auto* to = reinterpret_cast<__m256i*>(line);
    _mm256_stream_si256(to, v);
    _mm256_stream_si256(to + 1, v);
    _mm256_stream_si256(to + 2, v);
    _mm256_stream_si256(to + 3, v);
  }
  if (line < end) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(line), v);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(line + 32), v);
    line += 64;
  }
  if (const std::size_t tail = bytes - head - lines * 64) fillRun(line, tail, pattern);
}

}  // namespace
#endif

void PixelMemoryPool::streamWords(std::uint32_t* words, std::size_t count, std::uint32_t pixel) {
#if defined(__x86_64__)
  if (count >= 64 && hasWideSteps()) return streamRunWide(reinterpret_cast<std::uint8_t*>(words), count * 4, pixel);
#endif
  fillWords(words, count, pixel);
}

void PixelMemoryPool::finishStreaming() {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

void PixelMemoryPool::fillBytes(std::uint8_t* bytes, std::size_t count, std::uint8_t value) {
  fillRun(bytes, count, 0x01010101u * value);
}

namespace {

#if defined(__x86_64__)
// Opaque: the words and-ed together keep the top byte set; else their differences from the pixel or-ed
// together stay zero.
template <bool kOpaque>
__attribute__((target("avx2"))) inline __m256i loadTold(const __m256i* at, __m256i want) {
  const __m256i v = _mm256_loadu_si256(at);
  return kOpaque ? v : _mm256_xor_si256(v, want);
}
template <bool kOpaque>
__attribute__((target("avx2"))) inline __m256i mergeTold(__m256i a, __m256i v) {
  return kOpaque ? _mm256_and_si256(a, v) : _mm256_or_si256(a, v);
}
template <bool kOpaque>
__attribute__((target("avx2"))) inline bool holds(__m256i v, __m256i want) {
  return kOpaque ? _mm256_testc_si256(v, want) != 0 : _mm256_testz_si256(v, v) != 0;
}

// Whether every word is `pixel` (or, kOpaque, has all of its top byte set), sixteen vectors a step told
// together: a load and a merge a vector and one test a step, as few instructions a byte as the comparison
// takes.
template <bool kOpaque>
__attribute__((target("avx2"))) bool everyWordWide(const std::uint32_t* words, std::size_t count, std::uint32_t pixel) {
  const __m256i want = _mm256_set1_epi32(static_cast<int>(kOpaque ? 0xff000000u : pixel));
  const auto* at = reinterpret_cast<const __m256i*>(words);
  const auto* const steps = at + (count / 128) * 16;
  for (; at != steps; at += 16) {
    __m256i all = loadTold<kOpaque>(at, want);
    for (int i = 1; i < 16; ++i) all = mergeTold<kOpaque>(all, loadTold<kOpaque>(at + i, want));
    if (!holds<kOpaque>(all, want)) return false;
  }
  // The rest a vector at a time, the last one ending with the words (over some already told).
  const auto* const last = reinterpret_cast<const __m256i*>(words + count - 8);
  for (; at < last; ++at)
    if (!holds<kOpaque>(loadTold<kOpaque>(at, want), want)) return false;
  return holds<kOpaque>(loadTold<kOpaque>(last, want), want);
}
#endif

}  // namespace

bool PixelMemoryPool::wordsOpaque(const std::uint32_t* words, std::size_t count) {
#if defined(__x86_64__)
  if (count >= 8 && hasWideSteps()) return everyWordWide<true>(words, count, 0);
#endif
  std::uint32_t all = 0xffffffffu;
  for (std::size_t i = 0; i < count; ++i) all &= words[i];
  return (all >> 24) == 0xff;
}

bool PixelMemoryPool::wordsAre(const std::uint32_t* words, std::size_t count, std::uint32_t pixel) {
#if defined(__x86_64__)
  if (count >= 8 && hasWideSteps()) return everyWordWide<false>(words, count, pixel);
#endif
  // Every word equal to the next and the first the pixel.
  return count == 0 || (words[0] == pixel && std::memcmp(words, words + 1, (count - 1) * sizeof(std::uint32_t)) == 0);
}

void PixelMemoryPool::bringInFresh(void* data, std::size_t bytes) {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = roundUp(at, pageSize());
  if (!data || first >= at + bytes) return;
  // Memory already in (free memory the allocator handed out again) is left as it is.
  unsigned char resident = 0;
  if (mincore(reinterpret_cast<void*>(first), pageSize(), &resident) != 0 || (resident & 1) != 0) return;
  bringInWhole(data, bytes);
}

void PixelMemoryPool::bringInFresh(cairo_surface_t* surface) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
  const int stride = cairo_image_surface_get_stride(surface), height = cairo_image_surface_get_height(surface);
  if (stride <= 0 || height <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  if (bytes >= kOwnMappingBytes) bringInFresh(cairo_image_surface_get_data(surface), bytes);
}

void PixelMemoryPool::tuneAllocator() {
#ifdef __GLIBC__
  // The allocator's own thresholds grow with the largest mapped block freed (up to 32 MB, and twice that
  // kept free at the heap's top); fixed ones keep large blocks mapped apart and bound the freed memory kept
  // while the program draws. At rest, MemoryAtRest gives the free memory back.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
#endif
}

std::size_t PixelMemoryPool::count() const {
  const std::lock_guard lock(state_->mutex);
  return state_->kept.count();
}

std::size_t PixelMemoryPool::bytes() const {
  const std::lock_guard lock(state_->mutex);
  return state_->kept.bytes();
}

void PixelMemoryPool::removeAll() {
  // Let go of after the lock is left.
  std::vector<Buffer> dropped;
  const std::lock_guard lock(state_->mutex);
  state_->kept.forEach([&](Buffer& b) { dropped.push_back(std::move(b)); });
  state_->kept.clear();
}

}  // namespace quillmere::platform::ui
