// KeptDrawings: what one node keeps of its drawing, owned by that node. Its layers (with the shadow masks
// cast from them and their pictures composed over those shadows) and its tiles drawn straight onto a clear
// target are found again by the node's identity, under one key that stays the same object while the
// node's value, environment (appearance, display scale) and size do; the update pass lets the layers go
// when any of those changes, and everything goes with the node. A layer no node holds is only found by
// its value in KeptLayerCache, and leaves it first.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/GraphicsContext.h"

namespace quillmere::platform::ui {

class KeptLayer;
struct LayerPlacement;

class KeptDrawings {
 public:
  KeptDrawings() = default;
  ~KeptDrawings();
  KeptDrawings(const KeptDrawings&) = delete;
  KeptDrawings& operator=(const KeptDrawings&) = delete;

  // The key the drawing is kept under, with this store as its owner; none until one is made.
  const std::optional<GraphicsContext::LayerKey>& key() const { return key_; }
  // Takes `key` as the drawing's key, with this store as its owner, letting go of everything kept under
  // the one before. The owner keeps one key object while its drawing stays alike, so that the graphics
  // context matches its layers by identity.
  const GraphicsContext::LayerKey& rekey(GraphicsContext::LayerKey key);
  // Lets go of its layers and of the key (the tiles stay): the node's value, environment or size changed.
  void invalidate();
  // The same for a drawing that will not be drawn again: its layers leave the per-thread cache as well,
  // where no other node holds them.
  void discard();

  // The layer kept at `placement`, or null; found, it is counted as used where the per-thread layers
  // count their uses.
  std::shared_ptr<KeptLayer> find(const LayerPlacement& placement) const;
  bool holdsPixels(const LayerPlacement& placement) const;
  // Whether it holds layers and the pixels of every one went (at rest): none is there to compose again.
  bool lostItsPixels() const;
  // Holds `layer` (kept or found under this store's key), the most recent last; the one held longest
  // gives way beyond kPlaces.
  void hold(std::shared_ptr<KeptLayer> layer);
  // The tiles kept as drawn onto a clear target (see GraphicsContext::beginKeptDrawing).
  std::vector<std::shared_ptr<KeptLayer>>& tiles() { return tiles_; }

  // A node is drawn at one place on the pixel grid, or two while it moves between them (a scrolled list's
  // row, a card dragged back).
  static constexpr std::size_t kPlaces = 2;

 private:
  std::optional<GraphicsContext::LayerKey> key_;
  std::vector<std::shared_ptr<KeptLayer>> layers_;
  std::vector<std::shared_ptr<KeptLayer>> tiles_;
};

}  // namespace quillmere::platform::ui
