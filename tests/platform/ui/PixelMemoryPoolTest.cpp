// The pixel memory of released bitmaps: a new bitmap on kept memory starts fully transparent whatever the
// last one held, memory comes back from any thread (and after its pool is gone), and the pool keeps its
// bound, for bitmaps left unset too; a panel's bitmap is kept for the next; a shadow's mask on kept
// memory starts clear, and a scratch mask reuses the last one's memory but never a held one's; bringing
// memory in leaves what it holds; a run of words is filled exactly; a grow-in's frames share a buffer,
// whose pages are in when it is made, or before for a bitmap about to be drawn; and the bound counts the
// pages held, not the room.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/PixelMemoryPool.h"

namespace quillmere::platform::ui {
namespace {

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

bool allTransparent(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s);
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < w * 4; ++x)
      if (data[y * stride + x] != 0) return false;
  return true;
}

TEST(PixelMemoryPool, ABitmapOnKeptMemoryStartsClear) {
  // A 400 x 300 bitmap (480 KB) is pooled; paint it, let it go, and the next like one takes its memory.
  PixelMemoryPool::shared().removeAll();
  Bitmap first(Size{200, 150}, 2);
  first.fill(RGBA{1, 0, 0, 1});
  const unsigned char* memory = cairo_image_surface_get_data(first.surface());
  first = Bitmap();
  Bitmap second(Size{190, 150}, 2);
  EXPECT_EQ(cairo_image_surface_get_data(second.surface()), memory) << "a slightly smaller bitmap reuses the memory";
  EXPECT_TRUE(allTransparent(second.surface()));
  EXPECT_EQ(second.pixelWidth(), 380);
  EXPECT_EQ(second.pixel(10, 10).alpha, 0);
}

TEST(PixelMemoryPool, KeepsItsBoundAndTakesMemoryBackFromAnyThread) {
  struct Case {
    const char* name;
    int width, height;
    bool pooled;
    bool unset{false};
  };
  const Case cases[] = {
      {"small bitmaps stay with the allocator", 100, 100, false},  // 40 KB
      {"a large bitmap is pooled", 400, 400, true},                // 640 KB
      {"one beyond the whole bound is not", 1200, 1200, false},    // 5.76 MB, bound 4 MB
      {"nor is one left unset beyond it", 1200, 1200, false, true},
      {"one left unset within it is", 400, 400, true, true},
  };
  PixelMemoryPool pool(4u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pool.removeAll();
    Surface s(c.unset ? pool.makeUnsetARGBSurface(c.width, c.height) : pool.makeARGBSurface(c.width, c.height));
    ASSERT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s.get()), c.width);
    if (!c.unset) {
      EXPECT_TRUE(allTransparent(s.get()));
    }
    s.reset();
    EXPECT_EQ(pool.count(), c.pooled ? 1u : 0u);
  }

  // At most a few buffers, the most recently released kept; released on another thread.
  pool.removeAll();
  std::vector<Surface> surfaces;
  for (int i = 0; i < 6; ++i) surfaces.emplace_back(pool.makeARGBSurface(300 + i, 300));
  std::thread([&] { surfaces.clear(); }).join();
  EXPECT_EQ(pool.count(), PixelMemoryPool::kMaximumBuffers);
  EXPECT_LE(pool.bytes(), 4u << 20);

  // A surface that outlives its pool still gives its memory back safely.
  Surface late;
  {
    PixelMemoryPool shortLived;
    late.reset(shortLived.makeARGBSurface(400, 400));
  }
  late.reset();
}

TEST(PixelMemoryPool, APanelsBitmapIsKeptForTheNext) {
  // The switcher's panel at scale 2 (18.6 MB): within the shared pool's bound.
  const int width = 2676, height = 1742;
  PixelMemoryPool pool(PixelMemoryPool::kDefaultByteLimit);
  struct Case {
    const char* name;
    std::uint32_t pixel;
    bool unset;
  };
  const Case cases[] = {{"transparent", 0, false}, {"filled", 0xff204060u, false}, {"left unset", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pool.removeAll();
    Surface first(c.unset ? pool.makeUnsetARGBSurface(width, height) : pool.makeARGBSurface(width, height, c.pixel));
    ASSERT_EQ(cairo_surface_status(first.get()), CAIRO_STATUS_SUCCESS);
    unsigned char* memory = cairo_image_surface_get_data(first.get());
    if (!c.unset) {
      const auto* words = reinterpret_cast<const std::uint32_t*>(memory);
      const std::size_t count = static_cast<std::size_t>(width) * height;
      EXPECT_EQ(words[0], c.pixel);
      EXPECT_EQ(words[count / 2], c.pixel);
      EXPECT_EQ(words[count - 1], c.pixel);
    }
    // Drawn over, let go, and taken again by a like bitmap: cleared (or left as drawn when unset).
    std::memset(memory, 0x5a, static_cast<std::size_t>(width) * height * 4);
    cairo_surface_mark_dirty(first.get());
    first.reset();
    EXPECT_EQ(pool.count(), 1u);
    Surface second(c.unset ? pool.makeUnsetARGBSurface(width, height) : pool.makeARGBSurface(width, height, c.pixel));
    EXPECT_EQ(cairo_image_surface_get_data(second.get()), memory);
    const auto* words = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(second.get()));
    EXPECT_EQ(words[width * 7 + 3], c.unset ? 0x5a5a5a5au : c.pixel);
  }
  pool.removeAll();
  EXPECT_EQ(pool.bytes(), 0u);
}

TEST(PixelMemoryPool, AShadowMaskOnKeptMemoryStartsClear) {
  // A panel's shadow mask (A8, 4.8 MB, rows padded to four bytes) takes the memory of a bitmap let go.
  PixelMemoryPool pool(PixelMemoryPool::kDefaultByteLimit);
  Surface bitmap(pool.makeUnsetARGBSurface(1100, 1100));
  unsigned char* memory = cairo_image_surface_get_data(bitmap.get());
  std::memset(memory, 0x5a, 1100u * 1100u * 4u);
  bitmap.reset();
  Surface mask(pool.makeA8Surface(2711, 1778));
  ASSERT_EQ(cairo_surface_status(mask.get()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_format(mask.get()), CAIRO_FORMAT_A8);
  EXPECT_EQ(cairo_image_surface_get_data(mask.get()), memory);
  const int stride = cairo_image_surface_get_stride(mask.get());
  const std::vector<unsigned char> zero(static_cast<std::size_t>(stride) * 1778, 0);
  EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(mask.get()), zero.data(), zero.size()), 0) << "padding included";
}

// A scratch mask takes the memory the last one let go, starting clear when asked; one asked for while
// another is held gets memory of its own, so that drawing one never writes the other.
TEST(PixelMemoryPool, AScratchMaskReusesTheLastOnesMemoryButNeverAHeldOnes) {
  PixelMemoryPool& pool = PixelMemoryPool::shared();
  Surface first(pool.makeScratchA8Surface(120, 40, true));
  unsigned char* memory = cairo_image_surface_get_data(first.get());
  const int stride = cairo_image_surface_get_stride(first.get());
  std::memset(memory, 0x5a, static_cast<std::size_t>(stride) * 40);
  Surface held(pool.makeScratchA8Surface(120, 40, true));
  EXPECT_NE(cairo_image_surface_get_data(held.get()), memory) << "while the first is held";
  held.reset();
  first.reset();
  Surface again(pool.makeScratchA8Surface(100, 30, true));
  EXPECT_EQ(cairo_image_surface_get_data(again.get()), memory);
  const std::vector<unsigned char> zero(static_cast<std::size_t>(cairo_image_surface_get_stride(again.get())) * 30, 0);
  EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(again.get()), zero.data(), zero.size()), 0) << "cleared";
  Surface large(pool.makeScratchA8Surface(1024, 512, false));
  EXPECT_NE(cairo_image_surface_get_data(large.get()), memory) << "larger than a scratch mask";
}

TEST(PixelMemoryPool, BringingMemoryInLeavesThePixelsAsTheyAre) {
  // cairo's own surfaces: fresh (never written) and drawn into, on and off page boundaries.
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "drawn" : "fresh");
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1500, 1000));
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(s.get())) * 1000;
    if (drawn)
      for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    const std::vector<unsigned char> before(data, data + bytes);
    PixelMemoryPool::bringInFresh(s.get());
    PixelMemoryPool::bringInFresh(data + 4097, bytes - 4097);
    EXPECT_EQ(std::memcmp(data, before.data(), bytes), 0);
  }
  PixelMemoryPool::bringInFresh(static_cast<cairo_surface_t*>(nullptr));
}

TEST(PixelMemoryPool, FillAndStreamWordsSetEveryWordOfTheRunAndNoOther) {
  // Runs that start anywhere in a 64-byte line, shorter and longer than one step of stores or one line,
  // narrow or wide; streamed ones as set ones.
  const struct {
    const char* name;
    void (*fill)(std::uint32_t*, std::size_t, std::uint32_t);
  } ways[] = {{"set", PixelMemoryPool::fillWords}, {"streamed", PixelMemoryPool::streamWords}};
  for (const auto& way : ways)
    for (std::size_t start = 0; start < 17; ++start)
      for (std::size_t count : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 71, 79, 80, 81, 100, 127, 128, 129, 1027}) {
        SCOPED_TRACE(testing::Message() << way.name << " from " << start << ", " << count << " words");
        std::vector<std::uint32_t> words(start + count + 24, 0x11223344u);
        way.fill(words.data() + start, count, 0xff80402au);
        PixelMemoryPool::finishStreaming();
        for (std::size_t i = 0; i < words.size(); ++i)
          ASSERT_EQ(words[i], i >= start && i < start + count ? 0xff80402au : 0x11223344u) << "word " << i;
      }
}

// A run of one byte (a widened mask's copies of a column, a mask's clearing), from any start and of any
// length about the steps of its stores: every byte of the run set, none around it.
TEST(PixelMemoryPool, FillBytesSetsEveryByteOfTheRunAndNoOther) {
  for (std::size_t start = 0; start < 40; start += 3)
    for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 95, 127, 128, 129, 160, 2601}) {
      SCOPED_TRACE(testing::Message() << "from " << start << ", " << count << " bytes");
      std::vector<std::uint8_t> bytes(start + count + 40, 0x5a);
      PixelMemoryPool::fillBytes(bytes.data() + start, count, 0xc3);
      for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i >= start && i < start + count ? 0xc3 : 0x5a) << "byte " << i;
    }
}

// A run of one pixel is told from one that differs in any single word (first, last, about the steps of
// its loads), from any start and of any length; the words around it are not read into the answer.
TEST(PixelMemoryPool, WordsAreTellsARunOfOnePixelFromOneWithAnyWordOff) {
  for (std::size_t start = 0; start < 9; start += 3)
    for (std::size_t count : {0, 1, 7, 8, 9, 63, 64, 127, 128, 129, 255, 256, 300, 2426}) {
      SCOPED_TRACE(testing::Message() << "from " << start << ", " << count << " words");
      std::vector<std::uint32_t> words(start + count + 8, 0x11223344u);
      std::fill(words.begin() + static_cast<std::ptrdiff_t>(start), words.begin() + static_cast<std::ptrdiff_t>(start + count), 0xff80402au);
      EXPECT_TRUE(PixelMemoryPool::wordsAre(words.data() + start, count, 0xff80402au));
      for (std::size_t off : {std::size_t{0}, count / 2, count > 0 ? count - 1 : 0, std::size_t{127}, std::size_t{128}}) {
        if (off >= count) continue;
        SCOPED_TRACE(testing::Message() << "word " << off << " off");
        words[start + off] ^= 0x00010000u;
        EXPECT_FALSE(PixelMemoryPool::wordsAre(words.data() + start, count, 0xff80402au));
        words[start + off] ^= 0x00010000u;
      }
    }
}

// A run of opaque pixels of any colours is told from one with a single pixel not opaque (first, last,
// about the steps of its loads), from any start and of any length; the words around it are not read.
TEST(PixelMemoryPool, WordsOpaqueTellsARunOfOpaquePixelsFromOneWithAnyPixelNot) {
  for (std::size_t start = 0; start < 9; start += 3)
    for (std::size_t count : {0, 1, 7, 8, 9, 63, 64, 127, 128, 129, 255, 256, 300, 2426}) {
      SCOPED_TRACE(testing::Message() << "from " << start << ", " << count << " words");
      std::vector<std::uint32_t> words(start + count + 8, 0x11223344u);
      for (std::size_t i = 0; i < count; ++i) words[start + i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
      EXPECT_TRUE(PixelMemoryPool::wordsOpaque(words.data() + start, count));
      for (std::size_t off : {std::size_t{0}, count / 2, count > 0 ? count - 1 : 0, std::size_t{127}, std::size_t{128}}) {
        if (off >= count) continue;
        SCOPED_TRACE(testing::Message() << "word " << off << " off");
        words[start + off] ^= 0x01000000u;
        EXPECT_FALSE(PixelMemoryPool::wordsOpaque(words.data() + start, count));
        words[start + off] ^= 0x01000000u;
      }
    }
}

long pageFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

// A grow-in draws each frame a little larger than the one before, letting the last go as it draws the
// next: every frame takes the memory of the frame before, as far as the room a buffer is made with holds.
TEST(PixelMemoryPool, AGrowInsFramesTakeTheBufferOfTheFrameBefore) {
  PixelMemoryPool pool(PixelMemoryPool::kDefaultByteLimit);
  // The switcher's panel at scale 2 growing from 92 % of its width and height to the whole.
  const int width = 2676, height = 1742;
  Surface frame(pool.makeARGBSurface(width * 92 / 100, height * 92 / 100));
  const unsigned char* memory = cairo_image_surface_get_data(frame.get());
  for (int percent = 93; percent <= 100; ++percent) {
    SCOPED_TRACE(percent);
    const int w = width * percent / 100, h = height * percent / 100;
    frame.reset();
    frame.reset(pool.makeARGBSurface(w, h));
    EXPECT_EQ(cairo_image_surface_get_data(frame.get()), memory);
    EXPECT_TRUE(allTransparent(frame.get()));
  }
  frame.reset();
  EXPECT_EQ(pool.count(), 1u);
}

// Mapped memory comes as a bitmap first draws: making one brings in the pages it uses (a large one's by
// several threads), not the room beyond.
TEST(PixelMemoryPool, AFirstBitmapsPagesAreInWhenItIsMade) {
  PixelMemoryPool pool(PixelMemoryPool::kDefaultByteLimit);
  for (const int height : {1024, 3900}) {  // 8 MB; a full screen's 30.5 MB
    SCOPED_TRACE(height);
    const int width = 2048;
    Surface s(pool.makeARGBSurface(width, height, 0xff102030u));
    const long before = pageFaults();
    auto* words = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.get()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; i += 1024) {
      ASSERT_EQ(words[i], 0xff102030u);
      words[i] = 0;
    }
    EXPECT_LT(pageFaults() - before, 8) << "its pages are in";
  }
}

// A bitmap about to be drawn (a window's backing store) has its memory coming in before it is made: the
// next bitmap of its size takes that buffer, reading clear, its pages in; a second word for a size the
// pool already serves maps nothing more, a small bitmap gets nothing ahead, and memory still coming in
// can be let go at once.
TEST(PixelMemoryPool, ABitmapAboutToBeDrawnFindsItsMemoryIn) {
  PixelMemoryPool pool(PixelMemoryPool::kDefaultByteLimit);
  const int width = 2080, height = 1280;  // a window of 1040 x 640 at scale 2: 10.2 MB
  pool.prepare(width, height);
  pool.prepare(width, height);
  pool.prepare(width - 8, height - 8);
  EXPECT_EQ(pool.count(), 1u) << "one buffer serves the three";
  EXPECT_EQ(pool.bytes(), static_cast<std::size_t>(width) * height * 4);
  pool.prepare(400, 300);
  EXPECT_EQ(pool.count(), 1u) << "a bitmap under 2 MB comes from the allocator as it is made";

  Surface s(pool.makeARGBSurface(width, height));
  EXPECT_EQ(pool.count(), 0u) << "the bitmap took the buffer";
  const long before = pageFaults();
  EXPECT_TRUE(allTransparent(s.get()));
  auto* words = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.get()));
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; i += 1024) words[i] = 0xff000000u;
  EXPECT_LT(pageFaults() - before, 8) << "its pages are in";

  pool.prepare(3456, 2234);  // a full screen's overlay, let go while it still comes in
  pool.removeAll();
  EXPECT_EQ(pool.count(), 0u);
}

// The bound is on the memory the buffers hold: the room a buffer is mapped with beyond its pages is not
// counted, so two bitmaps of 4 MB stay within 10 MB though each is mapped with 6.
TEST(PixelMemoryPool, ItsBoundCountsThePagesBuffersHoldNotTheirRoom) {
  PixelMemoryPool pool(10u << 20);
  Surface first(pool.makeARGBSurface(1024, 1024)), second(pool.makeARGBSurface(1024, 1024));
  first.reset();
  second.reset();
  EXPECT_EQ(pool.count(), 2u);
  EXPECT_EQ(pool.bytes(), 8u << 20);
}

}  // namespace
}  // namespace quillmere::platform::ui
