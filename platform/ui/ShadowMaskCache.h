// ShadowMaskCache: finished shadow masks (blurred and at device size) of the drawings that cast them, so
// that a shape drawn again with the same shadow, such as a grid of like cards or the next show of a panel,
// skips the blur. A mask is found by its unblurred pixels, compared whole, and the blur's parameters.
// Per thread; a bounded cache (BoundedCache) of bytes, the least recently used mask leaving first.
#pragma once

#include "platform/ui/BoundedCache.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace quillmere::platform::ui {

class ShadowMaskCache {
 public:
  // The unblurred A8 mask and how it becomes the finished one.
  struct Source {
    cairo_surface_t* mask{nullptr};
    double sigma{0};   // in the mask's pixels
    int factor{1};     // the finished mask is `factor` times the size of the source
    int width{0};      // size of the finished mask
    int height{0};
    // The columns (at, how many) and rows (at, how many) left out of `mask`, in its unreduced pixels, which
    // the finished mask has back as copies; none when 0.
    std::array<int, 4> leftOut{};
  };

  explicit ShadowMaskCache(std::size_t byteLimit = kDefaultByteLimit) : entries_("shadow masks", byteLimit) {}

  // The calling thread's cache.
  static ShadowMaskCache& current();

  // The finished mask of `source` (kept alive by the answer): from the cache, or made by `finish`, which
  // receives the source mask (it may change it) and answers the finished surface it hands over.
  template <class Finish>
  std::shared_ptr<cairo_surface_t> mask(const Source& source, Finish&& finish) {
    return mask(
        source, std::forward<Finish>(finish), [](cairo_surface_t*, cairo_surface_t*, const std::array<int, 4>&) { return false; }, false);
  }
  // The same where the finished mask kept for the mask last kept with the same parameters, held by nothing
  // else, may be made the new one in its place: refinish(mask, that finished mask, box) makes it so, told
  // the box (left, top, right, bottom) outside which the two masks' pixels are the same, or answers false,
  // changing nothing, for `finish` to make a mask of its own (as it does where `mayRefinish` is false). A
  // drawing that changes a little from one frame to the next has only that little worked out again.
  template <class Finish, class Refinish>
  std::shared_ptr<cairo_surface_t> mask(const Source& source, Finish&& finish, Refinish&& refinish, bool mayRefinish = true) {
    // The mask is hashed and compared where it lies; it is copied out only when it is kept.
    const std::uint64_t hash = hashOf(source.mask);
    if (auto found = find(source, hash)) return found;
    std::vector<std::uint8_t> pixels = packedPixels(source.mask);
    if (Entry* like = mayRefinish ? lastLike(source) : nullptr)
      if (const auto box = changedBox(like->pixels, pixels, like->sourceWidth); box && refinish(source.mask, like->finished.get(), *box)) {
        like->pixels = std::move(pixels);
        entries_.rekeep(like, hash, like->bytes());
        return like->finished;
      }
    return insert(source, hash, std::move(pixels), finish(source.mask));
  }

  std::size_t count() const { return entries_.count(); }
  std::size_t bytes() const { return entries_.bytes(); }
  void removeAll() { entries_.clear(); }

  static constexpr std::size_t kDefaultByteLimit = 16u << 20;

 private:
  struct Entry {
    int sourceWidth{0}, sourceHeight{0};
    double sigma{0};
    int factor{1};
    int width{0}, height{0};
    std::array<int, 4> leftOut{};
    std::vector<std::uint8_t> pixels;
    std::shared_ptr<cairo_surface_t> finished;
    std::size_t bytes() const;
  };

  static std::vector<std::uint8_t> packedPixels(cairo_surface_t* mask);
  static std::uint64_t hashOf(cairo_surface_t* mask);
  static bool samePixels(cairo_surface_t* mask, const std::vector<std::uint8_t>& pixels);
  // The entry last used of the same size and parameters as `source`, whose finished mask nothing else
  // holds; or null.
  Entry* lastLike(const Source& source);
  // The box of the pixels where two packed masks of `width` columns differ; none where they are equal.
  static std::optional<std::array<int, 4>> changedBox(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width);
  std::shared_ptr<cairo_surface_t> find(const Source& source, std::uint64_t hash);
  std::shared_ptr<cairo_surface_t> insert(const Source& source, std::uint64_t hash, std::vector<std::uint8_t> pixels,
                                          cairo_surface_t* finished);

  BoundedCache<Entry> entries_;
};

}  // namespace quillmere::platform::ui
