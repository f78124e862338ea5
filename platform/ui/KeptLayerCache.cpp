#include "platform/ui/KeptLayerCache.h"

#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/PixelMemoryPool.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/foundation/SharedStateResets.h"

namespace quillmere::platform::ui {

namespace {

// An ARGB32 image surface's pixels, flushed, read as rows of words.
struct PixelRows {
  explicit PixelRows(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    stride = cairo_image_surface_get_stride(surface);
    data = cairo_image_surface_get_data(surface);
  }
  const std::uint32_t* row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
  }
  // The surface has pixels and (x, y) is one of them.
  bool holds(int x, int y) const { return data && x >= 0 && y >= 0 && x < w && y < h; }
  int w{0}, h{0}, stride{0};
  const unsigned char* data{nullptr};
};

}  // namespace

std::array<int, 4> opaqueBoxAround(cairo_surface_t* surface, int cx, int cy) {
  const PixelRows pixels(surface);
  if (!pixels.holds(cx, cy)) return {};
  const int w = pixels.w, h = pixels.h;
  auto row = [&pixels](int y) { return pixels.row(y); };
  auto opaque = [](std::uint32_t pixel) { return (pixel >> 24) == 0xff; };
  // Along the middle row, then row by row while the whole span stays opaque.
  const std::uint32_t* middle = row(cy);
  if (!opaque(middle[cx])) return {};
  int l = cx, r = cx + 1;
  while (l > 0 && opaque(middle[l - 1])) --l;
  while (r < w && opaque(middle[r])) ++r;
  auto rowOpaque = [&](int y) { return PixelMemoryPool::wordsOpaque(row(y) + l, static_cast<std::size_t>(r - l)); };
  int t = cy, b = cy + 1;
  while (t > 0 && rowOpaque(t - 1)) --t;
  while (b < h && rowOpaque(b)) ++b;
  return {l, t, r, b};
}

std::array<int, 4> opaqueColumnsAcross(cairo_surface_t* surface, const std::array<int, 4>& box) {
  const PixelRows pixels(surface);
  if (box[2] <= box[0] || box[3] <= box[1] || !pixels.holds(box[0], box[1]) || !pixels.holds(box[2] - 1, box[3] - 1)) return {};
  auto opaque = [](std::uint32_t pixel) { return (pixel >> 24) == 0xff; };
  int l = box[0], r = box[2], t = box[1], b = box[3];
  // Row by row away from the box: the columns so far cut at either end to the row's opaque pixels (a
  // rounded corner's curve), the rest told opaque in one wide scan; a row opaque over less than half the
  // box's width, or not over the rest, ends the growth.
  const auto grow = [&](int y) {
    const std::uint32_t* p = pixels.row(y);
    int rl = l, rr = r;
    while (rl < rr && !opaque(p[rl])) ++rl;
    while (rr > rl && !opaque(p[rr - 1])) --rr;
    if (2 * (rr - rl) < box[2] - box[0] || !PixelMemoryPool::wordsOpaque(p + rl, static_cast<std::size_t>(rr - rl))) return false;
    l = rl, r = rr;
    return true;
  };
  while (t > 0 && grow(t - 1)) --t;
  while (b < pixels.h && grow(b)) ++b;
  if (t == box[1] && b == box[3]) return {};
  return {l, t, r, b};
}

namespace {

// The repeats last measured on a surface, kept with it: a finished layer's pixels do not change, and its
// first composing and the first reuse of its kept pixels ask for them alike, about a full-frame panel's
// worth of row comparisons each.
struct MeasuredRepeats {
  const unsigned char* data{nullptr};
  int w{0}, h{0}, stride{0};
  std::array<int, 4> repeats{};  // {c0, c1, r0, r1}
};
const cairo_user_data_key_t kMeasuredRepeats{};

std::array<int, 4> measureRepeats(const PixelRows& pixels, int cx, int cy, const UniformPixels* known) {
  const int w = pixels.w, h = pixels.h;
  auto row = [&pixels](int y) { return pixels.row(y); };
  // The columns around the middle one that hold one pixel in every row: the run of the middle row, cut
  // down in each row where it does not hold.
  const std::uint32_t* middle = row(cy);
  int l = cx, r = cx + 1;
  while (l > 0 && middle[l - 1] == middle[cx]) --l;
  while (r < w && middle[r] == middle[cx]) ++r;
  // The rows alike the middle one, whole: its two ends compared, its run told as one pixel (a panel's
  // rows are mostly that run).
  const int middleL = l, middleR = r;
  // The part of the run known to hold one pixel in the known box's rows, which is not read there.
  const int knownL = known ? std::max(middleL, known->box[0]) : 0, knownR = known ? std::min(middleR, known->box[2]) : 0;
  const auto runHolds = [&](const std::uint32_t* p, int y) {
    if (knownR <= knownL || y < known->box[1] || y >= known->box[3])
      return PixelMemoryPool::wordsAre(p + middleL, static_cast<std::size_t>(middleR - middleL), middle[cx]);
    return known->pixel == middle[cx] && PixelMemoryPool::wordsAre(p + middleL, static_cast<std::size_t>(knownL - middleL), middle[cx]) &&
           PixelMemoryPool::wordsAre(p + knownR, static_cast<std::size_t>(middleR - knownR), middle[cx]);
  };
  const auto alike = [&](int y) {
    const std::uint32_t* p = row(y);
    return std::memcmp(p, middle, static_cast<std::size_t>(middleL) * sizeof(std::uint32_t)) == 0 &&
           std::memcmp(p + middleR, middle + middleR, static_cast<std::size_t>(w - middleR) * sizeof(std::uint32_t)) == 0 &&
           runHolds(p, y);
  };
  int t = cy, b = cy + 1;
  while (t > 0 && alike(t - 1)) --t;
  while (b < h && alike(b)) ++b;
  for (int y = 0; y < h && r - l > 1; ++y) {
    if (y == t) y = b;
    if (y >= h) break;
    const std::uint32_t* p = row(y);
    if (PixelMemoryPool::wordsAre(p + l, static_cast<std::size_t>(r - l), p[l])) continue;
    int left = cx, right = cx + 1;
    while (left > l && p[left - 1] == p[cx]) --left;
    while (right < r && p[right] == p[cx]) ++right;
    l = left, r = right;
  }
  return {l, r, t, b};
}

}  // namespace

std::array<int, 4> repeatsAround(cairo_surface_t* surface, int cx, int cy) { return repeatsAround(surface, cx, cy, UniformPixels{}); }

std::array<int, 4> repeatsAround(cairo_surface_t* surface, int cx, int cy, const UniformPixels& known) {
  const PixelRows pixels(surface);
  if (!pixels.holds(cx, cy)) return {};
  const int w = pixels.w, h = pixels.h;
  const unsigned char* data = pixels.data;
  // Measured from any pixel inside the repeats, they come out the same: the rows alike that pixel's row
  // are those alike the middle one, and each row's run through it is the run through the middle column.
  if (const auto* known = static_cast<const MeasuredRepeats*>(cairo_surface_get_user_data(surface, &kMeasuredRepeats));
      known && known->data == data && known->w == w && known->h == h && known->stride == pixels.stride) {
    const std::array<int, 4>& r = known->repeats;
    if (cx >= r[0] && cx < r[1] && cy >= r[2] && cy < r[3]) return r;
  }
  const bool told = known.box[2] > known.box[0] && known.box[3] > known.box[1];
  std::array<int, 4> found = measureRepeats(pixels, cx, cy, told ? &known : nullptr);
  auto kept = std::make_unique<MeasuredRepeats>(MeasuredRepeats{data, w, h, pixels.stride, found});
  if (cairo_surface_set_user_data(surface, &kMeasuredRepeats, kept.get(),
                                  [](void* p) { std::unique_ptr<MeasuredRepeats>(static_cast<MeasuredRepeats*>(p)); }) ==
      CAIRO_STATUS_SUCCESS)
    (void)kept.release();
  return found;
}

LayerPixelBoxes measureLayerPixels(cairo_surface_t* surface) {
  LayerPixelBoxes boxes;
  const PixelRows pixels(surface);
  const int w = pixels.w, h = pixels.h;
  const unsigned char* data = pixels.data;
  if (!data || w <= 0 || h <= 0) return boxes;
  auto row = [&pixels](int y) { return pixels.row(y); };
  // Transparent pixels are skipped four at a time, as two words of two pixels each.
  const auto clear4 = [](const std::uint32_t* p) {
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 2, 8);
    return (a | b) == 0;
  };
  const auto clear = [](const std::uint32_t* p, int count) {
    return count <= 0 || PixelMemoryPool::wordsAre(p, static_cast<std::size_t>(count), 0);
  };
  int left = w, top = h, right = 0, bottom = 0;
  // The row's pixels set span [first, last) within [from, to) (none: first == to), found from the ends.
  const auto span = [&](const std::uint32_t* p, int from, int to, int& first, int& last) {
    first = from;
    while (first + 4 <= to && clear4(p + first)) first += 4;
    while (first < to && p[first] == 0) ++first;
    last = to;
    if (first == to) return;
    while (last - 4 > first && clear4(p + last - 4)) last -= 4;
    while (p[last - 1] == 0) --last;
  };
  // The first and the last rows that hold a pixel set, each told clear or not in one wide scan: they give
  // the top and bottom. The rows between widen the columns only where they hold a pixel beyond them, which
  // two wide scans of their ends tell.
  for (int y = 0; y < h && top == h; ++y) {
    const std::uint32_t* p = row(y);
    if (clear(p, w)) continue;
    int first = 0, last = 0;
    span(p, 0, w, first, last);
    left = first, right = last, top = y, bottom = y + 1;
  }
  if (top == h) return boxes;
  for (int y = h - 1; y > top && bottom == top + 1; --y) {
    const std::uint32_t* p = row(y);
    if (clear(p, w)) continue;
    int first = 0, last = 0;
    span(p, 0, w, first, last);
    left = std::min(left, first), right = std::max(right, last), bottom = y + 1;
  }
  for (int y = top + 1; y + 1 < bottom; ++y) {
    const std::uint32_t* p = row(y);
    int first = 0, last = 0;
    if (!clear(p, left)) {
      span(p, 0, left, first, last);
      left = first;
    }
    if (!clear(p + right, w - right)) {
      span(p, right, w, first, last);
      right = last;
    }
  }
  if (right <= left) return boxes;
  boxes.content = {left, top, right, bottom};
  boxes.opaque = opaqueBoxAround(surface, (left + right) / 2, (top + bottom) / 2);
  return boxes;
}

std::vector<int> firstEqualRows(cairo_surface_t* surface) {
  const PixelRows pixels(surface);
  const int w = pixels.w, h = pixels.h;
  std::vector<int> first;
  if (!pixels.data || w <= 0 || h <= 1) return first;
  const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
  first.resize(static_cast<std::size_t>(h));
  // Most rows that repeat repeat the one just above; the others are found by a few of their words, the
  // first row with those words compared whole.
  std::unordered_map<std::uint64_t, int> byWords;
  bool repeats = false;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* p = pixels.row(y);
    int equal = y;
    if (y > 0 && std::memcmp(p, pixels.row(y - 1), bytes) == 0) {
      equal = first[static_cast<std::size_t>(y - 1)];
    } else {
      std::uint64_t words = 0xcbf29ce484222325ull;
      for (const int x : {0, w / 4, w / 2, w - 1 - w / 4, w - 1}) words = (words ^ p[x]) * 0x100000001b3ull;
      const auto [it, added] = byWords.try_emplace(words, y);
      if (!added && std::memcmp(p, pixels.row(it->second), bytes) == 0) equal = it->second;
    }
    repeats = repeats || equal != y;
    first[static_cast<std::size_t>(y)] = equal;
  }
  if (!repeats) first.clear();
  return first;
}

bool LayerPlacement::matches(const LayerPlacement& o) const {
  // A key that is the same object (a node's, kept while its drawing stays alike) is equal without a look
  // at its value.
  return appearance == o.appearance && bounds == o.bounds && origin[0] == o.origin[0] && origin[1] == o.origin[1] &&
         std::equal(axes, axes + 4, o.axes) && width == o.width && height == o.height && key.equal == o.key.equal &&
         (key.value == o.key.value || key.equal(key.value.get(), o.key.value.get()));
}

KeptLayer::KeptLayer(LayerPlacement placement, cairo_surface_t* pixels)
    : placement_(std::move(placement)), pixels_(cairo_surface_reference(pixels)) {
  pixelBytes_ = static_cast<std::size_t>(cairo_image_surface_get_stride(pixels_)) *
                static_cast<std::size_t>(cairo_image_surface_get_height(pixels_));
}

KeptLayer::~KeptLayer() {
  if (pixels_) cairo_surface_destroy(pixels_);
}

void KeptLayer::replacePixels(cairo_surface_t* pixels) {
  if (pixels) cairo_surface_reference(pixels);
  if (pixels_) cairo_surface_destroy(pixels_);
  pixels_ = pixels;
}

void KeptLayer::letGoOfPixels() {
  replacePixels(nullptr);
  shadows_.clear();
  composed_.clear();
  overUnset_.reset();
  boxes_.reset();
  opaqueColumns_.reset();
  equalRows_.reset();
  rowRuns_.reset();
}

const LayerPixelBoxes* KeptLayer::boxes() {
  if (!pixels_) return nullptr;
  if (!boxes_) {
    boxes_ = measureLayerPixels(pixels_);
    const std::array<int, 4>& c = boxes_->content;
    if (pixelBytes_ >= kRepeatsMeasuredBytes && c[2] > c[0] && c[3] > c[1])
      boxes_->repeats = repeatsAround(pixels_, (c[0] + c[2]) / 2, (c[1] + c[3]) / 2);
  }
  return &*boxes_;
}

std::array<int, 4> KeptLayer::opaqueColumns() {
  const LayerPixelBoxes* measured = boxes();
  if (!measured) return {};
  if (!opaqueColumns_) opaqueColumns_ = opaqueColumnsAcross(pixels_, measured->opaque);
  return *opaqueColumns_;
}

const std::vector<int>* KeptLayer::equalRows(bool faded) {
  if (!pixels_) return nullptr;
  if (!equalRows_ && !faded && (finds_ < kRowsMeasuredAfter || pixelBytes_ > kRowsMeasuredBytes)) return nullptr;
  if (!equalRows_) equalRows_ = firstEqualRows(pixels_);
  return equalRows_->empty() ? nullptr : &*equalRows_;
}

const std::vector<std::array<int, 4>>* KeptLayer::rowRuns() {
  if (!pixels_) return nullptr;
  if (!rowRuns_ && (finds_ < kRowsMeasuredAfter || pixelBytes_ > kRowsMeasuredBytes)) return nullptr;
  if (!rowRuns_) rowRuns_ = PictureRows::of(pixels_).rows;
  return rowRuns_->empty() ? nullptr : &*rowRuns_;
}

std::shared_ptr<cairo_surface_t> KeptLayer::shadow(const CastShadowGeometry& geometry) const {
  for (const Shadow& s : shadows_)
    if (s.geometry == geometry) return s.mask;
  return nullptr;
}

std::shared_ptr<cairo_surface_t> KeptLayer::shadowIn(const MaskFrame& frame) const {
  for (const Shadow& s : shadows_)
    if (s.frame == frame) return s.mask;
  return nullptr;
}

std::size_t KeptLayer::bytes() const {
  std::size_t total = pixels_ ? pixelBytes_ : 0;
  for (const Shadow& s : shadows_)
    total += static_cast<std::size_t>(s.geometry.fullWidth) * static_cast<std::size_t>(s.geometry.fullHeight);
  const auto pictureBytes = [](cairo_surface_t* picture) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(picture)) * static_cast<std::size_t>(cairo_image_surface_get_height(picture));
  };
  for (const ComposedShadow& c : composed_)
    if (c.picture) total += pictureBytes(c.picture.get());
  if (overUnset_ && overUnset_->picture) total += pictureBytes(overUnset_->picture.get());
  return total;
}

KeptLayerCache& KeptLayerCache::current() {
  thread_local KeptLayerCache cache;
  // Only the main thread's cache outlives a run; the reset finds it again rather than keeping its address.
  static const bool registered = [] {
    SharedStateResets::add("KeptLayerCache", [] { KeptLayerCache::current().removeAll(); });
    MemoryAtRest::add("KeptLayerCache", [] { KeptLayerCache::current().removeAll(); });
    return true;
  }();
  (void)registered;
  return cache;
}

std::shared_ptr<KeptLayer> KeptLayerCache::find(const LayerPlacement& placement) {
  for (const auto& e : entries_)
    if (e->placement_.matches(placement)) {
      noteUse(*e);
      return e;
    }
  return nullptr;
}

void KeptLayerCache::release(std::shared_ptr<KeptLayer> layer) {
  if (!layer) return;
  const auto it = std::find(entries_.begin(), entries_.end(), layer);
  // Held by the caller's and this cache's references alone.
  if (it == entries_.end() || layer.use_count() > 2) return;
  bytes_ -= (*it)->bytes();
  entries_.erase(it);
}

void KeptLayerCache::noteUse(KeptLayer& layer) {
  layer.lastUse_ = ++clock_;
  layer.reused_ = true;
  ++layer.finds_;
}


bool KeptLayerCache::holdsPixels(const LayerPlacement& placement) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->pixels_ && e->placement_.matches(placement); });
}

std::shared_ptr<KeptLayer> KeptLayerCache::keep(LayerPlacement placement, cairo_surface_t* pixels) {
  auto layer = std::make_shared<KeptLayer>(std::move(placement), pixels);
  const std::size_t bytes = layer->bytes();
  if (bytes > byteLimit_) return nullptr;
  // A layer drawn anew in the place of a kept one (composed for another shadow) takes its place.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if ((*it)->placement_.matches(layer->placement_)) {
      bytes_ -= (*it)->bytes();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  trimTo(byteLimit_ - bytes, nullptr);
  layer->lastUse_ = ++clock_;
  bytes_ += bytes;
  entries_.push_back(layer);
  return layer;
}

void KeptLayerCache::rememberShadow(const std::shared_ptr<KeptLayer>& layer, const CastShadowGeometry& geometry,
                                    std::shared_ptr<cairo_surface_t> mask, std::optional<KeptLayer::MaskFrame> frame) {
  if (!layer || !mask) return;
  const bool held = std::find(entries_.begin(), entries_.end(), layer) != entries_.end();
  const std::size_t before = layer->bytes();
  auto& shadows = layer->shadows_;
  if (shadows.size() == KeptLayer::kMaximumShadows) shadows.erase(shadows.begin());
  shadows.push_back({geometry, std::move(mask), frame});
  if (!held) return;
  const std::size_t after = layer->bytes();
  bytes_ = bytes_ - before + after;
  if (bytes_ > byteLimit_) trimTo(byteLimit_, layer.get());
}

void KeptLayerCache::rememberComposed(const std::shared_ptr<KeptLayer>& layer, ComposedShadow composed) {
  if (!layer || !composed.picture) return;
  const bool held = std::find(entries_.begin(), entries_.end(), layer) != entries_.end();
  const std::size_t before = layer->bytes();
  // Over nothing the picture stands for the layer wherever it is drawn again; over a window's background
  // only where the pixels it was composed over are met again, the layer drawn with its shadow elsewhere.
  if (composed.key.under == 0) {
    if (layer->pixels_) cairo_surface_destroy(layer->pixels_);
    layer->pixels_ = nullptr;
    layer->shadows_.clear();
    layer->composed_.clear();
  }
  std::vector<ComposedShadow>& kept = layer->composed_;
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const ComposedShadow& c) { return c.key == composed.key; }), kept.end());
  if (kept.size() >= KeptLayer::kComposedPlaces) kept.erase(kept.begin());
  kept.push_back(std::move(composed));
  if (!held) return;
  bytes_ = bytes_ - before + layer->bytes();
  if (bytes_ > byteLimit_) trimTo(byteLimit_, layer.get());
}

void KeptLayerCache::rememberOverUnset(const std::shared_ptr<KeptLayer>& layer, KeptLayer::OverUnset over) {
  if (!layer || !over.picture) return;
  const bool held = std::find(entries_.begin(), entries_.end(), layer) != entries_.end();
  const std::size_t before = layer->bytes();
  layer->overUnset_ = std::move(over);
  if (!held) return;
  bytes_ = bytes_ - before + layer->bytes();
  if (bytes_ > byteLimit_) trimTo(byteLimit_, layer.get());
}

void KeptLayerCache::trimTo(std::size_t limit, const KeptLayer* spare) {
  while (bytes_ > limit) {
    // A layer no node holds leaves first; then one a node's store alone holds, whose pixels go with it
    // (the store keeps it without them, and draws it anew); then one held while it is drawn. Among
    // them the least recently used of the layers never drawn again, then of the others.
    const auto rank = [](const std::shared_ptr<KeptLayer>& e) { return std::pair{std::min<long>(e.use_count(), 3), e->reused_}; };
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->get() == spare) continue;
      if (oldest == entries_.end() || rank(*it) < rank(*oldest) || (rank(*it) == rank(*oldest) && (*it)->lastUse_ < (*oldest)->lastUse_))
        oldest = it;
    }
    if (oldest == entries_.end()) return;
    bytes_ -= (*oldest)->bytes();
    if (oldest->use_count() == 2) (*oldest)->letGoOfPixels();
    entries_.erase(oldest);
  }
}

void KeptLayerCache::removeAll() {
  // A layer a node's store holds gives its pixels back too (the program at rest, or a run's end, draws
  // nothing meanwhile): the store keeps it without them and draws it anew.
  for (const auto& e : entries_)
    if (e.use_count() > 1) e->letGoOfPixels();
  entries_.clear();
  bytes_ = 0;
  for (const auto& tile : tiles_)
    if (const std::shared_ptr<KeptLayer> held = tile.lock()) held->letGoOfPixels();
  tiles_.clear();
}

void KeptLayerCache::noteTile(const std::shared_ptr<KeptLayer>& tile) {
  tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(), [](const auto& t) { return t.expired(); }), tiles_.end());
  tiles_.push_back(tile);
}

}  // namespace quillmere::platform::ui
