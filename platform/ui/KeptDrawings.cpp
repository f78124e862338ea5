#include "platform/ui/KeptDrawings.h"

#include <algorithm>

#include "platform/ui/KeptLayerCache.h"

namespace quillmere::platform::ui {

// The layers go with the node: it no longer holds them. The per-thread cache keeps them by their value,
// the first to leave it when it needs room, for an equal view drawn again by another node: a surface
// closed and opened anew finds its drawing there. Were they taken out here as well, the repeat opening of
// the settings on Workspaces with 50 of them would run 28.2 M instructions instead of 16.3 M and fault 750
// pages instead of 400 (the general pane's 11.4 M instead of 8.4 M).
KeptDrawings::~KeptDrawings() = default;

const GraphicsContext::LayerKey& KeptDrawings::rekey(GraphicsContext::LayerKey key) {
  invalidate();
  key.owner = this;
  key_ = std::move(key);
  return *key_;
}

void KeptDrawings::invalidate() {
  // The node holds its layers no more: they stay in the per-thread cache by their value alone, the first
  // to leave it. A value that comes back finds its drawing there (a canvas's cards singled out in turn:
  // let go of at once, the selection's fade frames ran 4.6 % more instructions). The tiles stay, each
  // found by its key and place: a panel shown with one content and another in turn copies both back, and
  // a new tile takes the pixels of the one kept longest.
  layers_.clear();
  key_.reset();
}

void KeptDrawings::discard() {
  KeptLayerCache& cache = KeptLayerCache::current();
  for (std::shared_ptr<KeptLayer>& layer : layers_) cache.release(std::move(layer));
  invalidate();
}

std::shared_ptr<KeptLayer> KeptDrawings::find(const LayerPlacement& placement) const {
  // A layer whose pixels went at rest is passed over: an equal one kept since by another node may be
  // found by its value (the palette's repeat after a rest drew 28 % more where the node's stood in the way).
  for (const auto& layer : layers_)
    if (layer->bytes() > 0 && layer->placement().matches(placement)) {
      KeptLayerCache::current().noteUse(*layer);
      return layer;
    }
  return nullptr;
}

bool KeptDrawings::holdsPixels(const LayerPlacement& placement) const {
  return std::any_of(layers_.begin(), layers_.end(), [&](const auto& l) { return l->pixels() && l->placement().matches(placement); });
}

bool KeptDrawings::lostItsPixels() const {
  return !layers_.empty() && std::none_of(layers_.begin(), layers_.end(), [](const auto& l) { return l->pixels(); });
}

void KeptDrawings::hold(std::shared_ptr<KeptLayer> layer) {
  if (!layer) return;
  layers_.erase(std::remove(layers_.begin(), layers_.end(), layer), layers_.end());
  // A layer drawn anew at a place of one held takes its place.
  layers_.erase(std::remove_if(layers_.begin(), layers_.end(), [&](const auto& l) { return l->placement().matches(layer->placement()); }),
                layers_.end());
  if (layers_.size() >= kPlaces) layers_.erase(layers_.begin());
  layers_.push_back(std::move(layer));
}

}  // namespace quillmere::platform::ui
