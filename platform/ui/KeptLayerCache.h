// KeptLayerCache: the finished reusable layers of the graphics context, each found by the key of its
// content and its place on the pixel grid, together with the shadow masks already cast from it, so that an
// equal layer drawn again neither draws its content nor makes its shadow's mask. Per thread; bounded by
// bytes, the least recently used layer leaves first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// One finished layer: its pixels (a group surface, referenced) and the shadows cast from it.
class KeptLayer {
 public:
  KeptLayer(LayerPlacement placement, cairo_surface_t* pixels);
  ~KeptLayer();
  KeptLayer(const KeptLayer&) = delete;
  KeptLayer& operator=(const KeptLayer&) = delete;

  const LayerPlacement& placement() const { return placement_; }
  cairo_surface_t* pixels() const { return pixels_; }
  // The finished mask cast with `geometry`, or null.
  std::shared_ptr<cairo_surface_t> shadow(const CastShadowGeometry& geometry) const;
  std::size_t bytes() const;

  // A layer keeps the masks of its last few places; a grid rarely shows one card in more.
  static constexpr std::size_t kMaximumShadows = 4;

 private:
  friend class KeptLayerCache;
  struct Shadow {
    CastShadowGeometry geometry;
    std::shared_ptr<cairo_surface_t> mask;
  };
  LayerPlacement placement_;
  cairo_surface_t* pixels_;  // one reference, released with the layer
  std::size_t pixelBytes_{0};
  std::vector<Shadow> shadows_;  // the most recent last
  std::uint64_t lastUse_{0};
};

class KeptLayerCache {
 public:
  explicit KeptLayerCache(std::size_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}

  // The calling thread's cache.
  static KeptLayerCache& current();

  // The layer kept at `placement` with an equal key, or null.
  std::shared_ptr<KeptLayer> find(const LayerPlacement& placement);
  // Keeps `pixels` (referenced) as the layer at `placement`; null when it is larger than the whole budget.
  std::shared_ptr<KeptLayer> keep(LayerPlacement placement, cairo_surface_t* pixels);
  // Remembers the finished mask `layer` casts with `geometry` (its bytes count toward the budget).
  void rememberShadow(const std::shared_ptr<KeptLayer>& layer, const CastShadowGeometry& geometry,
                      std::shared_ptr<cairo_surface_t> mask);

  std::size_t count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  void removeAll();

  static constexpr std::size_t kDefaultByteLimit = 16u << 20;

 private:
  void trimTo(std::size_t limit, const KeptLayer* spare);

  std::size_t byteLimit_;
  std::size_t bytes_{0};
  std::uint64_t clock_{0};
  std::vector<std::shared_ptr<KeptLayer>> entries_;
};

}  // namespace quillmere::platform::ui
