// GraphicsContext's kept layers composed with their shadow: one picture of a reused layer over the shadow
// it cast before, kept with it and copied where the target holds nothing; drawings kept as they lie on a
// target that held nothing under them, copied back in the same way.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace quillmere::platform::ui {

namespace {

// Whether the clip (under an identity transform) is one rectangle on whole device pixels that holds the
// device rectangle, where it lies on the target: a fill of the rectangle then covers each of its pixels fully
// (clipHoldsWhole, beside it, reads the clip through any upright transform and does not clip to the target).
bool clipHoldsWholeOnTarget(cairo_t* cr, int x, int y, int width, int height) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return false;
  const int left = std::max(0, x), top = std::max(0, y);
  const int right = std::min(cairo_image_surface_get_width(target), x + width);
  const int bottom = std::min(cairo_image_surface_get_height(target), y + height);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool holds = false;
  if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1) {
    const cairo_rectangle_t& c = list->rectangles[0];
    auto whole = [](double v) { return v == std::round(v); };
    holds = whole(c.x) && whole(c.y) && whole(c.width) && whole(c.height) && c.x <= left && c.y <= top &&
            c.x + c.width >= right && c.y + c.height >= bottom;
  }
  cairo_rectangle_list_destroy(list);
  return holds;
}

#if defined(__x86_64__)
// Thirty-two words a step in four 32-byte moves, where the processor has them: half the moves of the
// narrower steps over a panel's 18 MB.
__attribute__((target("avx2"))) void copyWordsWide(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
  std::size_t done = 0;
  for (; done + 32 <= count; done += 32) {
    const auto* in = reinterpret_cast<const __m256i*>(from + done);
    auto* out = reinterpret_cast<__m256i*>(to + done);
    const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1), c = _mm256_loadu_si256(in + 2), d = _mm256_loadu_si256(in + 3);
    _mm256_storeu_si256(out, a);
    _mm256_storeu_si256(out + 1, b);
    _mm256_storeu_si256(out + 2, c);
    _mm256_storeu_si256(out + 3, d);
  }
  for (; done < count; ++done) to[done] = from[done];
}

#endif

// Copies `count` words, sixteen a step in four 16-byte moves: a row of a panel's pixels.
void copyWords(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
#if defined(__x86_64__)
  if (PixelMemoryPool::hasWideSteps()) {
    copyWordsWide(to, from, count);
    return;
  }
#endif
  std::size_t done = 0;
  for (; done + 16 <= count; done += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(from + done);
    auto* out = reinterpret_cast<__m128i*>(to + done);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
    _mm_storeu_si128(out, a);
    _mm_storeu_si128(out + 1, b);
    _mm_storeu_si128(out + 2, c);
    _mm_storeu_si128(out + 3, d);
  }
  for (; done < count; ++done) to[done] = from[done];
}

// The target's pixels in the box (left, top, width, height) copied into `pixels` (of that size), or, with
// `back`, copied from it into the target.
void copyBox(cairo_surface_t* target, cairo_surface_t* pixels, int x, int y, int width, int height, bool back) {
  cairo_surface_flush(target);
  cairo_surface_flush(pixels);
  unsigned char* t = cairo_image_surface_get_data(target);
  unsigned char* p = cairo_image_surface_get_data(pixels);
  const int ts = cairo_image_surface_get_stride(target), ps = cairo_image_surface_get_stride(pixels);
  for (int row = 0; row < height; ++row) {
    auto* onTarget = reinterpret_cast<std::uint32_t*>(t + static_cast<std::ptrdiff_t>(y + row) * ts) + x;
    auto* kept = reinterpret_cast<std::uint32_t*>(p + static_cast<std::ptrdiff_t>(row) * ps);
    if (back)
      copyWords(onTarget, kept, static_cast<std::size_t>(width));
    else
      copyWords(kept, onTarget, static_cast<std::size_t>(width));
  }
  cairo_surface_mark_dirty(back ? target : pixels);
}

}  // namespace

std::optional<std::array<int, 4>> GraphicsContext::composedBox(const Rect& extent) const {
  const ShadowFrame frame = shadowFrame(extent);
  if (!frame.valid) return std::nullopt;
  double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
  cairo_user_to_device_distance(cr_, &dx, &dy);
  // The same numbers the plain road draws with: the mask on whole device pixels, offset from the layer's.
  const int maskX = static_cast<int>(frame.x0 + std::round(dx)), maskY = static_cast<int>(frame.y0 + std::round(dy));
  return std::array<int, 4>{std::min(static_cast<int>(frame.x0), maskX), std::min(static_cast<int>(frame.y0), maskY),
                            std::max(static_cast<int>(frame.x0), maskX) + frame.fullWidth,
                            std::max(static_cast<int>(frame.y0), maskY) + frame.fullHeight};
}

bool GraphicsContext::composeWithShadow(const KeptSource& kept, const Rect& extent, const ComposedShadowKey& key) {
  clearGroup_ = nullptr;
  const ShadowFrame frame = shadowFrame(extent);
  const std::optional<std::array<int, 4>> box = composedBox(extent);
  if (!box) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  const CastShadowGeometry geometry = castGeometry(ctm, kept.pattern, frame.x0, frame.y0, frame.width, frame.height,
                                                   frame.fullWidth, frame.fullHeight, frame.factor, frame.sigma);
  const std::shared_ptr<cairo_surface_t> mask = kept.layer->shadow(geometry);
  if (!mask) return false;
  double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
  cairo_user_to_device_distance(cr_, &dx, &dy);
  // The same numbers the plain road draws with: the mask on whole device pixels, the layer through its
  // pattern under the drawing's transform.
  const int maskX = static_cast<int>(frame.x0 + std::round(dx)), maskY = static_cast<int>(frame.y0 + std::round(dy));
  const auto [x, y, right, bottom] = *box;
  if (!targetClearUnder(x, y, right - x, bottom - y)) return false;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - x, bottom - y);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return false;
  }
  PixelMemoryPool::bringInFresh(picture);
  cairo_t* c = cairo_create(picture);
  cairo_translate(c, -x, -y);
  const RGBA color = key.color;
  cairo_set_source_rgba(c, color.red, color.green, color.blue, color.alpha);
  // Composed whole: its middle too.
  writeUniformMiddle(mask.get());
  cairo_mask_surface(c, mask.get(), maskX, maskY);
  cairo_transform(c, &ctm);
  cairo_set_source(c, kept.pattern);
  cairo_paint(c);
  cairo_destroy(c);
  ComposedShadow composed{key, std::shared_ptr<cairo_surface_t>(picture, cairo_surface_destroy), x, y, {}, {}};
  paintComposed(composed);
  KeptLayerCache::current().rememberComposed(kept.layer, std::move(composed));
  return true;
}

std::optional<ComposedShadow> GraphicsContext::composedOverBackground(const Rect& extent, const ComposedShadowKey& key) const {
  if (key.under == 0 || key.under != unsetPixel_) return std::nullopt;
  const std::optional<std::array<int, 4>> box = composedBox(extent);
  if (!box) return std::nullopt;
  const auto [x, y, right, bottom] = *box;
  // Wholly on the frame, under a clip that cuts none of it: the frame's pixels there are the picture's.
  cairo_surface_t* target = cairo_get_target(cr_);
  if (target != cairo_get_group_target(cr_) || x < 0 || y < 0 || right > cairo_image_surface_get_width(target) ||
      bottom > cairo_image_surface_get_height(target) || right <= x || bottom <= y)
    return std::nullopt;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  cairo_identity_matrix(cr_);
  const bool whole = clipHoldsWholeOnTarget(cr_, x, y, right - x, bottom - y);
  cairo_set_matrix(cr_, &ctm);
  if (!whole) return std::nullopt;
  std::optional<std::vector<std::array<int, 4>>> set = setBoxesIn(*box);
  if (!set) return std::nullopt;
  // Its pixels are copied in once the layer and its shadow are drawn.
  cairo_surface_t* picture = PixelMemoryPool::shared().makeUnsetARGBSurface(right - x, bottom - y);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return std::nullopt;
  }
  ComposedShadow composed{key, std::shared_ptr<cairo_surface_t>(picture, cairo_surface_destroy), x, y, std::move(*set), {}};
  composed.setPixels = pixelsOfTarget(composed.setBoxes);
  return composed;
}

std::vector<std::uint32_t> GraphicsContext::pixelsOfTarget(const std::vector<std::array<int, 4>>& boxes) const {
  cairo_surface_t* target = cairo_get_target(cr_);
  cairo_surface_flush(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  // Row by row onto memory reserved once: grown as it is filled, the copy would be copied again.
  std::size_t count = 0;
  for (const auto& b : boxes) count += static_cast<std::size_t>(b[2] - b[0]) * static_cast<std::size_t>(b[3] - b[1]);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(count);
  for (const auto& b : boxes)
    for (int row = b[1]; row < b[3]; ++row) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride) + b[0];
      pixels.insert(pixels.end(), from, from + (b[2] - b[0]));
    }
  return pixels;
}

void GraphicsContext::keepComposedFromTarget(const KeptSource& kept, ComposedShadow composed) {
  // What the layer and its shadow left on the frame over those pixels is the picture. Pixels of its box
  // the drawing left unset hold the colour they start as: they are set first, as a copy of the picture
  // sets them.
  const int width = cairo_image_surface_get_width(composed.picture.get()), height = cairo_image_surface_get_height(composed.picture.get());
  settleUnder({composed.x, composed.y, composed.x + width, composed.y + height});
  copyBox(cairo_get_target(cr_), composed.picture.get(), composed.x, composed.y, width, height, false);
  KeptLayerCache::current().rememberComposed(kept.layer, std::move(composed));
}

bool GraphicsContext::composeOverUnset(const KeptSource& kept, cairo_pattern_t* group, const LayerPixelBoxes* boxes) {
  clearGroup_ = nullptr;
  if (!unset_ || cairo_get_group_target(cr_) != unset_ || !kept.layer) return false;
  const std::optional<GroupPixels> at = groupPixels(group);
  if (!at) return false;
  cairo_surface_t* pixels = at->surface;
  // The layer's box: that of its picture kept before, else that of its pixels not transparent (where
  // measured), else the whole layer.
  const KeptLayer::OverUnset* earlier = kept.layer->overUnset(unsetPixel_);
  const std::array<int, 4> box = earlier ? earlier->box
                                 : boxes ? boxes->content
                                         : std::array<int, 4>{0, 0, cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels)};
  const int width = box[2] - box[0], height = box[3] - box[1];
  if (width <= 0 || height <= 0) return false;
  const int x = box[0] - at->shift[0], y = box[1] - at->shift[1];
  // Every pixel under the box starts as one colour, and the copy replaces each wholly.
  if (!unsetHolds({x, y, x + width, y + height})) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  cairo_identity_matrix(cr_);
  const bool whole = clipHoldsWholeOnTarget(cr_, x, y, width, height);
  cairo_set_matrix(cr_, &ctm);
  if (!whole) return false;
  std::shared_ptr<cairo_surface_t> picture = earlier ? earlier->picture : nullptr;
  // A picture made here is copied onto the target as each of its rows is made.
  bool copied = false;
  if (!picture) {
    // On pooled memory. Where the layer's pixels and the picture's are one to one, each row is filled with
    // the colour and the layer composed over it while it is at hand; else the picture is filled with the
    // colour as it is taken and the layer composed over it.
    PixelMemoryPool& pool = PixelMemoryPool::shared();
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(pixels, &sx, &sy);
    const bool rows = composesOnPixels() && sx == 1 && sy == 1;
    cairo_surface_t* made = rows ? pool.makeUnsetARGBSurface(width, height) : pool.makeARGBSurface(width, height, unsetPixel_);
    if (!made || cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
      if (made) cairo_surface_destroy(made);
      return false;
    }
    picture.reset(made, cairo_surface_destroy);
    // The clip holds the whole box, on a target with no device offset or scale.
    copied = rows && composeOverPixel(pixels, box[0], box[1], width, height, unsetPixel_, made, cairo_get_group_target(cr_), x, y);
    if (!copied && (!rows || !composeOverPixel(pixels, box[0], box[1], width, height, unsetPixel_, made))) {
      if (rows) PixelMemoryPool::fillWords(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(made)),
                                           static_cast<std::size_t>(cairo_image_surface_get_stride(made) / 4) * height, unsetPixel_);
      // The layer over that colour as it is composed over the target: the pattern's space is the surface's
      // before its device offset.
      double ox = 0, oy = 0;
      cairo_surface_get_device_offset(pixels, &ox, &oy);
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pixels);
      cairo_matrix_t m;
      cairo_matrix_init_translate(&m, box[0] - ox, box[1] - oy);
      cairo_pattern_set_matrix(pattern, &m);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
      cairo_t* c = cairo_create(made);
      cairo_set_source(c, pattern);
      cairo_rectangle(c, 0, 0, width, height);
      cairo_fill(c);
      cairo_destroy(c);
      cairo_pattern_destroy(pattern);
    }
    KeptLayerCache::current().rememberOverUnset(kept.layer, {unsetPixel_, box, picture});
  }
  coverUnset({x, y, x + width, y + height});
  if (copied) return true;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, picture.get(), x, y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_fill(cr_);
  cairo_restore(cr_);
  return true;
}

bool GraphicsContext::targetClearUnder(int x, int y, int width, int height) const {
  const std::array<int, 4> box{x, y, x + width, y + height};
  // Pixels still unset hold nothing yet; a group cairo cleared and nothing has been drawn into holds
  // nothing, and is not read (fresh memory read is faulted in twice: read, then written).
  if (unsetHolds(box)) return unsetPixel_ == 0;
  if (clearGroup_ && clearGroup_ == cairo_get_group_target(cr_) && !unclearedGroup_) return true;
  settleUnder(box);
  return targetTransparentIn(cr_, box);
}

bool GraphicsContext::composedFits(const ComposedShadow& composed, std::optional<std::vector<std::array<int, 4>>>* setElsewhere) const {
  const int width = cairo_image_surface_get_width(composed.picture.get()), height = cairo_image_surface_get_height(composed.picture.get());
  if (composed.key.under == 0) return targetClearUnder(composed.x, composed.y, width, height);
  if (composed.key.under != unsetPixel_) return false;
  // The same pixels set under it as when it was composed, and the rest still unset.
  const auto boxes = setBoxesIn({composed.x, composed.y, composed.x + width, composed.y + height});
  if (!boxes) return false;
  if (*boxes != composed.setBoxes) {
    if (!readsAsComposedOver(composed, *boxes)) return false;
    if (setElsewhere) *setElsewhere = std::move(*boxes);
    return true;
  }
  if (boxes->empty()) return true;
  cairo_surface_flush(unset_);
  const unsigned char* data = cairo_image_surface_get_data(unset_);
  const int stride = cairo_image_surface_get_stride(unset_);
  const std::uint32_t* kept = composed.setPixels.data();
  for (const auto& b : *boxes)
    for (int row = b[1]; row < b[3]; ++row) {
      const std::size_t count = static_cast<std::size_t>(b[2] - b[0]);
      if (std::memcmp(data + static_cast<std::ptrdiff_t>(row) * stride + static_cast<std::ptrdiff_t>(b[0]) * 4, kept, count * 4) != 0)
        return false;
      kept += count;
    }
  return true;
}

bool GraphicsContext::readsAsComposedOver(const ComposedShadow& composed, const std::vector<std::array<int, 4>>& setNow) const {
  // Set elsewhere than when it was composed, the target may still hold what the picture lay over: a pixel
  // unset reads as the colour it starts as, on either side. Each row is cut where a box of either begins
  // or ends, and each piece compared whole.
  cairo_surface_flush(unset_);
  const unsigned char* data = cairo_image_surface_get_data(unset_);
  const int stride = cairo_image_surface_get_stride(unset_);
  const std::uint32_t pixel = unsetPixel_;
  // Where each kept box's pixels begin among those kept.
  std::vector<std::size_t> startOf;
  startOf.reserve(composed.setBoxes.size());
  std::size_t at = 0;
  for (const auto& b : composed.setBoxes) {
    startOf.push_back(at);
    at += static_cast<std::size_t>(b[2] - b[0]) * static_cast<std::size_t>(b[3] - b[1]);
  }
  if (at != composed.setPixels.size()) return false;
  const int right = composed.x + cairo_image_surface_get_width(composed.picture.get());
  const int bottom = composed.y + cairo_image_surface_get_height(composed.picture.get());
  // A row's runs, each of pixels set (then read from `from`) or not: [begin, end) and where they lie.
  struct Run {
    int begin, end;
    const std::uint32_t* from;
  };
  std::vector<Run> now, then;
  std::vector<int> cuts;
  for (int row = std::max(composed.y, 0); row < bottom; ++row) {
    now.clear();
    then.clear();
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    for (const auto& b : setNow)
      if (b[1] <= row && row < b[3]) now.push_back({b[0], b[2], line + b[0]});
    for (std::size_t i = 0; i < composed.setBoxes.size(); ++i) {
      const auto& b = composed.setBoxes[i];
      if (b[1] <= row && row < b[3])
        then.push_back({b[0], b[2], composed.setPixels.data() + startOf[i] + static_cast<std::size_t>(row - b[1]) * static_cast<std::size_t>(b[2] - b[0])});
    }
    if (now.empty() && then.empty()) continue;
    cuts.clear();
    for (const Run& r : now) cuts.push_back(r.begin), cuts.push_back(r.end);
    for (const Run& r : then) cuts.push_back(r.begin), cuts.push_back(r.end);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The pixels of the piece [from, to) on one side: those set, or none where all read as the colour.
    const auto piece = [](const std::vector<Run>& runs, int from) -> const std::uint32_t* {
      for (const Run& r : runs)
        if (r.begin <= from && from < r.end) return r.from + (from - r.begin);
      return nullptr;
    };
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      const int from = std::max(cuts[i], composed.x), to = std::min(cuts[i + 1], right);
      if (to <= from) continue;
      const std::uint32_t *a = piece(now, from), *b = piece(then, from);
      const std::size_t count = static_cast<std::size_t>(to - from);
      if (a && b ? std::memcmp(a, b, count * 4) != 0
          : a    ? !PixelMemoryPool::wordsAre(a, count, pixel)
          : b    ? !PixelMemoryPool::wordsAre(b, count, pixel)
                 : false)
        return false;
    }
  }
  return true;
}

bool GraphicsContext::layerWouldBePlainOverNothing(const Rect& bounds) const {
  if (layerKey_ || gs_.alpha < 1 || gs_.shadowColor || gs_.compositing != CompositingOperation::sourceOver) return false;
  if (bounds.isEmpty() || !std::isfinite(bounds.minX()) || !std::isfinite(bounds.minY()) || !std::isfinite(bounds.maxX()) ||
      !std::isfinite(bounds.maxY()))
    return false;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
  bool held = false;
  if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1) {
    const cairo_rectangle_t& c = list->rectangles[0];
    held = c.x <= bounds.minX() && c.y <= bounds.minY() && c.x + c.width >= bounds.maxX() && c.y + c.height >= bounds.maxY();
  }
  cairo_rectangle_list_destroy(list);
  if (!held) return false;
  // The device pixels the bounds touch.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (double x : {bounds.minX(), bounds.maxX()})
    for (double y : {bounds.minY(), bounds.maxY()}) {
      double dx = x, dy = y;
      cairo_user_to_device(cr_, &dx, &dy);
      x0 = std::min(x0, dx), y0 = std::min(y0, dy), x1 = std::max(x1, dx), y1 = std::max(y1, dy);
    }
  constexpr double kLimit = 1 << 28;
  if (!(x0 > -kLimit && y0 > -kLimit && x1 < kLimit && y1 < kLimit)) return false;
  const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
  return targetClearUnder(left, top, static_cast<int>(std::ceil(x1)) - left, static_cast<int>(std::ceil(y1)) - top);
}

void GraphicsContext::paintComposed(const ComposedShadow& composed) {
  clearGroup_ = nullptr;
  // Over a target that holds what the picture was composed over, the picture is copied: the same bytes
  // as composing it over, without reading what it covers.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  const int width = cairo_image_surface_get_width(composed.picture.get());
  const int height = cairo_image_surface_get_height(composed.picture.get());
  if (unset_) {
    // Over a target still unset, the copy's pixels are left out of those to set, where it replaces every
    // pixel it covers: a clip of one rectangle on whole pixels around it.
    const std::array<int, 4> box{composed.x, composed.y, composed.x + width, composed.y + height};
    if (cairo_get_group_target(cr_) == unset_ && clipHoldsWholeOnTarget(cr_, composed.x, composed.y, width, height))
      coverUnset(box);
    else
      settleUnder(box);
  }
  cairo_set_source_surface(cr_, composed.picture.get(), composed.x, composed.y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr_, composed.x, composed.y, width, height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

std::shared_ptr<LayerPlacement> GraphicsContext::openKeptDrawing(const Rect& bounds) {
  std::optional<LayerKey> key;
  std::swap(key, layerKey_);
  keptDrawings_.push_back({});
  if (!key || !key->equal || !layers_.empty() || gs_.alpha < 1 || gs_.shadowColor ||
      gs_.compositing != CompositingOperation::sourceOver)
    return nullptr;
  cairo_surface_t* target = cairo_get_group_target(cr_);
  if (target != cairo_get_target(cr_) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return nullptr;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return nullptr;
  auto placement = std::make_shared<LayerPlacement>();
  placement->key = std::move(*key);
  placement->key.owner = nullptr;
  placement->appearance = appearance_;
  placement->bounds = bounds;
  placement->origin[0] = m.x0, placement->origin[1] = m.y0;
  placement->axes[0] = m.xx, placement->axes[1] = m.yx, placement->axes[2] = m.xy, placement->axes[3] = m.yy;
  return placement;
}

namespace {

// The device pixels a placement's bounds reach into, not clamped to the target: left, top, right, bottom.
std::array<int, 4> pixelBoxOf(const LayerPlacement& p) {
  return {static_cast<int>(std::floor(p.origin[0] + p.bounds.minX() * p.axes[0])),
          static_cast<int>(std::floor(p.origin[1] + p.bounds.minY() * p.axes[3])),
          static_cast<int>(std::ceil(p.origin[0] + p.bounds.maxX() * p.axes[0])),
          static_cast<int>(std::ceil(p.origin[1] + p.bounds.maxY() * p.axes[3]))};
}

}  // namespace

bool GraphicsContext::beginKeptDrawing(const Rect& bounds, std::vector<std::shared_ptr<KeptLayer>>& kept) {
  beforeWritingTarget();
  std::shared_ptr<LayerPlacement> placement = openKeptDrawing(bounds);
  if (!placement) return true;
  cairo_surface_t* target = cairo_get_target(cr_);
  const auto box = pixelBoxOf(*placement);
  const int left = std::max(0, box[0]), top = std::max(0, box[1]);
  const int right = std::min(cairo_image_surface_get_width(target), box[2]);
  const int bottom = std::min(cairo_image_surface_get_height(target), box[3]);
  if (right <= left || bottom <= top) return true;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  const bool held = clipHoldsWholeOnTarget(cr_, left, top, right - left, bottom - top);
  cairo_restore(cr_);
  // Over pixels that hold something, what is drawn there is not the drawing's alone.
  if (!held || !targetClearUnder(left, top, right - left, bottom - top)) return true;
  placement->width = right - left, placement->height = bottom - top;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (!(*it)->pixels() || !(*it)->placement().matches(*placement)) continue;
    std::shared_ptr<KeptLayer> found = *it;
    kept.erase(it);
    kept.push_back(found);
    cairo_surface_t* pixels = found->pixels();
    paintComposed(ComposedShadow{{}, std::shared_ptr<cairo_surface_t>(cairo_surface_reference(pixels), cairo_surface_destroy), left, top, {}, {}});
    return false;
  }
  keptDrawings_.back() = KeptDrawing{std::move(placement), &kept, left, top, right - left, bottom - top};
  return true;
}

void GraphicsContext::endKeptDrawing() {
  clearGroup_ = nullptr;
  if (keptDrawings_.empty()) return;
  const KeptDrawing drawing = std::move(keptDrawings_.back());
  keptDrawings_.pop_back();
  if (!drawing.keep) return;
  std::vector<std::shared_ptr<KeptLayer>>& kept = *drawing.kept;
  cairo_surface_t* target = cairo_get_target(cr_);
  if (owned_ && drawing.x == 0 && drawing.y == 0 && drawing.width == cairo_image_surface_get_width(target) &&
      drawing.height == cairo_image_surface_get_height(target)) {
    keepWholeTarget(drawing, kept);
    return;
  }
  // The drawing kept longest gives way; its pixels take the new ones where they are as large and held
  // by nothing else, as a moving drawing's frames are.
  auto takesPixels = [&](const std::shared_ptr<KeptLayer>& layer) {
    return layer.use_count() == 1 && layer->pixels() && cairo_surface_get_reference_count(layer->pixels()) == 1 &&
           cairo_image_surface_get_width(layer->pixels()) == drawing.width &&
           cairo_image_surface_get_height(layer->pixels()) == drawing.height;
  };
  cairo_surface_t* pixels = nullptr;
  if (kept.size() >= kKeptDrawings) {
    if (takesPixels(kept.front())) pixels = cairo_surface_reference(kept.front()->pixels());
    kept.erase(kept.begin());
  } else if (!kept.empty() && takesPixels(kept.front()) &&
             !PixelMemoryPool::shared().holdsMemoryFor(drawing.width, drawing.height)) {
    // Where no memory already in would hold a second drawing (a panel's of 18 MB, shown again after what
    // it shows changed), the one kept gives way too: faulting that much in costs more than drawing the
    // earlier one again should it come back.
    pixels = cairo_surface_reference(kept.front()->pixels());
    kept.erase(kept.begin());
  }
  if (!pixels) {
    // Every pixel is copied in. A panel's first one takes a buffer kept fresh from the start, whose pages
    // are already in.
    pixels = PixelMemoryPool::shared().makeUnsetARGBSurface(drawing.width, drawing.height);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixels);
      return;
    }
  }
  // What the drawing left on the target that held nothing is its pixels alone.
  settle();
  copyBox(cairo_get_target(cr_), pixels, drawing.x, drawing.y, drawing.width, drawing.height, false);
  kept.push_back(std::make_shared<KeptLayer>(*drawing.keep, pixels));
  KeptLayerCache::current().noteTile(kept.back());
  cairo_surface_destroy(pixels);
}

void GraphicsContext::keepWholeTarget(const KeptDrawing& drawing, std::vector<std::shared_ptr<KeptLayer>>& kept) {
  clearGroup_ = nullptr;
  // A drawing that is the whole of the context's own bitmap (a panel's content in its clear window) is
  // kept as the bitmap's pixels themselves, not a copy of them: a finished frame is only read, and
  // whatever would write it (more drawing here, or on the frame later) first gives the kept drawing a
  // copy. The one kept longest gives way as above: where no memory already in would hold the next frame,
  // its pixels make room for it.
  if (kept.size() >= kKeptDrawings || (!kept.empty() && !PixelMemoryPool::shared().holdsMemoryFor(drawing.width, drawing.height)))
    kept.erase(kept.begin());
  cairo_surface_t* target = cairo_get_target(cr_);
  settle();
  auto layer = std::make_shared<KeptLayer>(*drawing.keep, target);
  kept.push_back(layer);
  KeptLayerCache::current().noteTile(layer);
  Bitmap::shareUntilWritten(target, [weak = std::weak_ptr<KeptLayer>(layer), target] {
    const std::shared_ptr<KeptLayer> held = weak.lock();
    if (!held || held->pixels() != target) return;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    cairo_surface_t* copy = PixelMemoryPool::shared().makeUnsetARGBSurface(width, height);
    if (cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS) {
      copyBox(target, copy, 0, 0, width, height, false);
      held->replacePixels(copy);
    } else {
      // Without a copy the drawing is not found again: it is drawn anew.
      held->replacePixels(nullptr);
    }
    cairo_surface_destroy(copy);
  });
  sharedTarget_ = target;
}

}  // namespace quillmere::platform::ui
