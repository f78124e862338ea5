// KeptLayerCache: the finished reusable layers of the graphics context, each found by the key of its
// content and its place on the pixel grid, together with the shadow masks already cast from it, so that an
// equal layer drawn again neither draws its content nor makes its shadow's mask. Per thread; bounded by
// bytes, the least recently used layer leaves first. A node that keeps its drawing holds its layers itself
// (KeptDrawings) and finds them by identity; this cache finds a layer by its value where no node holds
// it: an equal view drawn by another node (a symbol drawn in many places, a surface opened anew).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/GraphicsContext.h"

typedef struct _cairo_surface cairo_surface_t;

namespace quillmere::platform::ui {

// Where a reusable layer lies on the pixel grid of its group surface, with the key of its content.
struct LayerPlacement {
  GraphicsContext::LayerKey key;
  Appearance appearance{Appearance::aqua};
  Rect bounds;
  double origin[2]{};  // the user-space origin in the group's pixels
  double axes[4]{};    // the user-space unit vectors in pixels
  int width{0}, height{0};

  bool matches(const LayerPlacement& other) const;
};

// Everything a shadow mask drawn from a layer depends on besides the layer's pixels: the transforms that
// carry those pixels into the mask (the drawing's, the layer pattern's, the layer surface's device offset
// and scale), the mask's frame on the device and the blur. Equal geometry over equal pixels gives the
// same mask, byte for byte.
struct CastShadowGeometry {
  double drawing[6]{};
  double pattern[6]{};
  double device[4]{};
  double x0{0}, y0{0};
  int width{0}, height{0};          // the mask as drawn (at 1/factor of the device)
  int fullWidth{0}, fullHeight{0};  // the finished mask
  int factor{1};
  double sigma{0};

  friend bool operator==(const CastShadowGeometry&, const CastShadowGeometry&) = default;
};

// What a kept layer composed over its shadow depends on besides the layer itself: the transform to the
// device and the shadow (offset in user space, blur, colour) at the display scale.
struct ComposedShadowKey {
  double ctm[6]{};
  double offset[2]{};
  double blur{0};
  RGBA color;
  double scale{1};
  // The pixel (premultiplied ARGB) every pixel under the picture holds before it: nothing, or the colour a
  // window's frame starts as.
  std::uint32_t under{0};

  friend bool operator==(const ComposedShadowKey&, const ComposedShadowKey&) = default;
};

// A kept layer and its shadow composed into one picture, which stands for both where nothing fades them
// and the clip cuts whole pixels: (content over shadow) over what is there is content over (shadow over
// what is there). Its top-left lies at (x, y) on the device. Composed over a window's background, the
// pixels under it that were set before (a text's, a neighbouring card's shadow) are kept with it: only
// over those same pixels, the rest still the background's colour, is it what the two drawn in turn give.
struct ComposedShadow {
  ComposedShadowKey key;
  std::shared_ptr<cairo_surface_t> picture;
  int x{0}, y{0};
  // The device boxes (left, top, right, bottom) under the picture set before it, and their pixels, row
  // after row, box after box.
  std::vector<std::array<int, 4>> setBoxes;
  std::vector<std::uint32_t> setPixels;
};

// Boxes of a layer's pixels (left, top, right, bottom, in its pixels; empty when right <= left or bottom <=
// top): every pixel outside `content` is transparent, every pixel inside `opaque` wholly opaque.
struct LayerPixelBoxes {
  std::array<int, 4> content{};
  std::array<int, 4> opaque{};
  // Columns [repeats[0], repeats[1]) hold one pixel in each row, and rows [repeats[2], repeats[3]) are
  // alike (a panel's straight edges and plain middle); measured for large layers alone.
  std::array<int, 4> repeats{};
};

// A box of wholly opaque pixels of an ARGB32 surface around pixel (x, y): the longest opaque run of its
// row through it, grown up and down while whole rows of that run stay opaque; empty when the pixel is not.
std::array<int, 4> opaqueBoxAround(cairo_surface_t* surface, int x, int y);
// A box of wholly opaque pixels of an ARGB32 surface crossing `box` (an opaque box from opaqueBoxAround): its
// columns within the box's, through the middle one, grown up and down past the box while rows stay opaque
// over them (the middle of a rounded rectangle's top and bottom bands, between its corners); empty when none.
std::array<int, 4> opaqueColumnsAcross(cairo_surface_t* surface, const std::array<int, 4>& box);
// The repeats of an ARGB32 surface around pixel (x, y): columns [c0, c1) through it in which every row
// holds one pixel, and rows [r0, r1) through it all alike, as {c0, c1, r0, r1}; none when (x, y) lies outside.
std::array<int, 4> repeatsAround(cairo_surface_t* surface, int x, int y);
// The same told a box of the surface's pixels (left, top, right, bottom) that all hold `pixel`, which
// need not be read again: a group's plate set whole by its first fill.
struct UniformPixels {
  std::array<int, 4> box{};
  std::uint32_t pixel{0};
};
std::array<int, 4> repeatsAround(cairo_surface_t* surface, int x, int y, const UniformPixels& known);
// Measures an ARGB32 surface: the box of its pixels that are not transparent, and the opaque and flat
// boxes around the middle of that one.
LayerPixelBoxes measureLayerPixels(cairo_surface_t* surface);
// For each row of an ARGB32 surface, a row at or above it that holds the same pixels (the first such that
// the row just above names, or that a few of its words find; itself where none is found); empty where no
// row is found to repeat one above it.
std::vector<int> firstEqualRows(cairo_surface_t* surface);

// One finished layer: its pixels (a group surface, referenced) and the shadows cast from it; or, once
// composed over its shadow, that picture alone (a layer drawn again in another way is drawn anew).
class KeptLayer {
 public:
  KeptLayer(LayerPlacement placement, cairo_surface_t* pixels);
  ~KeptLayer();
  KeptLayer(const KeptLayer&) = delete;
  KeptLayer& operator=(const KeptLayer&) = delete;

  const LayerPlacement& placement() const { return placement_; }
  // Null once the layer is composed over its shadow over nothing (over a window's background the pixels
  // stay, for where the pixels under it differ).
  cairo_surface_t* pixels() const { return pixels_; }
  // Takes `pixels` (a copy of the same pixels) in place of those it held: a kept drawing that shared a
  // window's frame before the frame is written.
  void replacePixels(cairo_surface_t* pixels);
  // The picture composed with `key`, or null.
  const ComposedShadow* composed(const ComposedShadowKey& key) const {
    for (const ComposedShadow& c : composed_)
      if (c.key == key) return &c;
    return nullptr;
  }
  // The layer composed over pixels that all start as `pixel` (premultiplied ARGB): its pixels in `box`
  // (left, top, right, bottom, in its pixels) over that colour, one picture copied in for both.
  struct OverUnset {
    std::uint32_t pixel{0};
    std::array<int, 4> box{};
    std::shared_ptr<cairo_surface_t> picture;
  };
  // The picture over `pixel`, or null.
  const OverUnset* overUnset(std::uint32_t pixel) const { return overUnset_ && overUnset_->pixel == pixel ? &*overUnset_ : nullptr; }
  // The finished mask cast with `geometry`, or null.
  std::shared_ptr<cairo_surface_t> shadow(const CastShadowGeometry& geometry) const;
  // Where a mask is read from the layer's own pixels: its frame in them and how it is finished. The same
  // frame over the same pixels gives the same mask wherever the layer lies on the device.
  struct MaskFrame {
    int x{0}, y{0};  // the mask's top-left in the layer's pixels
    int width{0}, height{0}, fullWidth{0}, fullHeight{0}, factor{1};
    double sigma{0};
    friend bool operator==(const MaskFrame&, const MaskFrame&) = default;
  };
  // The finished mask read from its pixels in `frame` at any place it was cast, or null.
  std::shared_ptr<cairo_surface_t> shadowIn(const MaskFrame& frame) const;
  std::size_t bytes() const;
  // Its pixels' boxes, measured once when first asked (null once composed over its shadow); the repeats
  // only for a layer of kRepeatsMeasuredBytes or more.
  const LayerPixelBoxes* boxes();
  // The opaque columns crossing its boxes' opaque one (opaqueColumnsAcross), measured once when first asked:
  // only a layer casting a shadow asks, which is left out under them. Empty once composed over its shadow.
  std::array<int, 4> opaqueColumns();
  // Its rows' equal rows above (firstEqualRows), measured once when first asked for a fade (composed at
  // every frame of one) or, at full strength, once a layer of kRowsMeasuredBytes or fewer has been found
  // kRowsMeasuredAfter times; null until then, once composed over its shadow, or where no row repeats.
  const std::vector<int>* equalRows(bool faded);
  // Where its rows hold pixels and their longest opaque runs (PictureRows::of), measured once when a layer
  // composed at full strength is found as often as for its equal rows; null until then, or once composed
  // over its shadow.
  const std::vector<std::array<int, 4>>* rowRuns();
  static constexpr std::uint32_t kRowsMeasuredAfter = 4;
  static constexpr std::size_t kRowsMeasuredBytes = 2u << 20;
  static constexpr std::size_t kRepeatsMeasuredBytes = 1u << 20;

  // A layer keeps the masks of its last few places; a grid rarely shows one card in more.
  static constexpr std::size_t kMaximumShadows = 4;

 private:
  friend class KeptLayerCache;
  // Lets go of its pixels, masks and pictures: found again, it is drawn anew.
  void letGoOfPixels();
  struct Shadow {
    CastShadowGeometry geometry;
    std::shared_ptr<cairo_surface_t> mask;
    std::optional<MaskFrame> frame;  // where the mask was read from its pixels, when it was
  };
  LayerPlacement placement_;
  cairo_surface_t* pixels_;  // one reference, released with the layer
  std::size_t pixelBytes_{0};
  std::vector<Shadow> shadows_;  // the most recent last
  // One for each place it is composed at over a window's background (a card of one size in several rows),
  // the most recent last.
  std::vector<ComposedShadow> composed_;
  static constexpr std::size_t kComposedPlaces = 4;
  std::optional<OverUnset> overUnset_;
  std::optional<LayerPixelBoxes> boxes_;
  std::optional<std::array<int, 4>> opaqueColumns_;
  std::optional<std::vector<int>> equalRows_;
  std::optional<std::vector<std::array<int, 4>>> rowRuns_;
  std::uint64_t lastUse_{0};
  std::uint32_t finds_{0};
  // Drawn again since it was kept: layers never drawn again (the frames of a moving picture) leave first.
  bool reused_{false};
};

class KeptLayerCache {
 public:
  explicit KeptLayerCache(std::size_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}

  // The calling thread's cache.
  static KeptLayerCache& current();

  // The layer kept at `placement` with an equal key, or null.
  std::shared_ptr<KeptLayer> find(const LayerPlacement& placement);
  // Whether find would answer a layer that has its pixels, without counting it as used.
  bool holdsPixels(const LayerPlacement& placement) const;
  // Keeps `pixels` (referenced) as the layer at `placement`; null when it is larger than the whole budget.
  std::shared_ptr<KeptLayer> keep(LayerPlacement placement, cairo_surface_t* pixels);
  // Remembers the finished mask `layer` casts with `geometry` (its bytes count toward the budget).
  void rememberShadow(const std::shared_ptr<KeptLayer>& layer, const CastShadowGeometry& geometry,
                      std::shared_ptr<cairo_surface_t> mask, std::optional<KeptLayer::MaskFrame> frame = std::nullopt);
  // Keeps `composed` in place of the layer's pixels and shadows.
  void rememberComposed(const std::shared_ptr<KeptLayer>& layer, ComposedShadow composed);
  // Keeps the layer's picture over unset pixels beside its pixels (its bytes count toward the budget).
  void rememberOverUnset(const std::shared_ptr<KeptLayer>& layer, KeptLayer::OverUnset over);

  // Lets go of `layer` where nothing else holds it: a drawing that will not be drawn again.
  void release(std::shared_ptr<KeptLayer> layer);
  // Counts a layer found by its owner as found here: the same use, whichever finds it.
  void noteUse(KeptLayer& layer);

  std::size_t count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  // Lets go of every layer, and of the pixels of those a node's store still holds, its tiles' too.
  void removeAll();
  // Counts `tile` (a drawing a node keeps as drawn onto a clear target, KeptDrawings::tiles, which the
  // node alone holds) among what removeAll lets go of: a closed panel's picture, a window's worth.
  void noteTile(const std::shared_ptr<KeptLayer>& tile);

  // A panel's background at scale 2 with its shadow takes about 13 MB; the budget holds two such and the
  // frames of a moving one.
  static constexpr std::size_t kDefaultByteLimit = 48u << 20;

 private:
  void trimTo(std::size_t limit, const KeptLayer* spare);

  std::size_t byteLimit_;
  std::size_t bytes_{0};
  std::uint64_t clock_{0};
  std::vector<std::shared_ptr<KeptLayer>> entries_;
  std::vector<std::weak_ptr<KeptLayer>> tiles_;
};

}  // namespace quillmere::platform::ui
