#include "platform/ui/PixelMemoryPool.h"

#include <cairo.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace quillmere::platform::ui {

namespace {

struct Buffer {
  std::unique_ptr<unsigned char[]> data;
  std::size_t size{0};
};

const cairo_user_data_key_t kPooledMemory{};

}  // namespace

struct PixelMemoryPool::State {
  explicit State(std::size_t limit) : byteLimit(limit) {}

  // A kept buffer of at least `bytes` and not much more, or none.
  Buffer take(std::size_t bytes) {
    const std::lock_guard lock(mutex);
    auto best = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->size >= bytes && it->size <= 2 * bytes && (best == kept.end() || it->size < best->size)) best = it;
    if (best == kept.end()) return {};
    Buffer found = std::move(*best);
    kept.erase(best);
    total -= found.size;
    return found;
  }

  void giveBack(Buffer buffer) {
    const std::lock_guard lock(mutex);
    if (buffer.size > byteLimit) return;
    while (!kept.empty() && (kept.size() >= kMaximumBuffers || total + buffer.size > byteLimit)) {
      total -= kept.front().size;
      kept.erase(kept.begin());
    }
    total += buffer.size;
    kept.push_back(std::move(buffer));
  }

  std::size_t byteLimit;
  std::mutex mutex;
  std::vector<Buffer> kept;  // the most recently released last
  std::size_t total{0};
};

// What a pooled surface holds in its user data: its memory and the pool it goes back to.
struct PixelMemoryPool::PooledMemory {
  std::shared_ptr<State> pool;
  Buffer buffer;
};

PixelMemoryPool::PixelMemoryPool(std::size_t byteLimit) : state_(std::make_shared<State>(byteLimit)) {}

PixelMemoryPool::~PixelMemoryPool() = default;

PixelMemoryPool& PixelMemoryPool::shared() {
  static PixelMemoryPool pool;
  return pool;
}

cairo_surface_t* PixelMemoryPool::makeARGBSurface(int width, int height) { return makeARGBSurface(width, height, 0); }

cairo_surface_t* PixelMemoryPool::makeARGBSurface(int width, int height, std::uint32_t pixel) {
  return make(width, height, &pixel);
}

cairo_surface_t* PixelMemoryPool::makeUnsetARGBSurface(int width, int height) { return make(width, height, nullptr); }

cairo_surface_t* PixelMemoryPool::make(int width, int height, const std::uint32_t* wanted) {
  const std::uint32_t pixel = wanted ? *wanted : 0;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const std::size_t bytes = stride > 0 && height > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) : 0;
  // ARGB32 rows hold no padding, so the pixels are one run of words.
  const auto fill = [bytes, pixel](unsigned char* data) {
    fillWords(reinterpret_cast<std::uint32_t*>(data), bytes / sizeof(std::uint32_t), pixel);
  };
  // Pixels left unset need no clearing whatever their size: a bitmap beyond the pool's bound gets memory
  // of its own, not cleared (calloc clears memory the allocator reuses), and freed with it.
  if (bytes < kSmallestPooled || (bytes > state_->byteLimit && wanted)) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (pixel != 0 && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(surface);
      fill(cairo_image_surface_get_data(surface));
      cairo_surface_mark_dirty(surface);
    }
    return surface;
  }
  Buffer buffer = state_->take(bytes);
  if (buffer.data) {
    if (!wanted) {
      // Left as the last bitmap drew it.
    } else if (pixel == 0) {
      std::memset(buffer.data.get(), 0, bytes);
    } else {
      fill(buffer.data.get());
    }
  } else if (!wanted) {
    buffer.data = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    buffer.size = bytes;
  } else if (pixel == 0) {
    // Value-initialised: zeroed, as a new image surface is.
    buffer.data = std::make_unique<unsigned char[]>(bytes);
    buffer.size = bytes;
  } else {
    buffer.data = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    buffer.size = bytes;
    fill(buffer.data.get());
  }
  unsigned char* data = buffer.data.get();
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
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
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

void PixelMemoryPool::fillWords(std::uint32_t* words, std::size_t count, std::uint32_t pixel) {
  // Sixteen words a step in four 16-byte stores, after the words up to the first 16-byte boundary.
  std::size_t done = 0;
  while (done < count && (reinterpret_cast<std::uintptr_t>(words + done) & 15) != 0) words[done++] = pixel;
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  for (; done + 16 <= count; done += 16) {
    auto* at = reinterpret_cast<__m128i*>(words + done);
    _mm_store_si128(at, four);
    _mm_store_si128(at + 1, four);
    _mm_store_si128(at + 2, four);
    _mm_store_si128(at + 3, four);
  }
  for (; done < count; ++done) words[done] = pixel;
}

std::size_t PixelMemoryPool::count() const {
  const std::lock_guard lock(state_->mutex);
  return state_->kept.size();
}

std::size_t PixelMemoryPool::bytes() const {
  const std::lock_guard lock(state_->mutex);
  return state_->total;
}

void PixelMemoryPool::removeAll() {
  const std::lock_guard lock(state_->mutex);
  state_->kept.clear();
  state_->total = 0;
}

}  // namespace quillmere::platform::ui
