// GraphicsContext's transparency layers ended: the layer's pixels taken (its group, or the kept pixels
// found for it) and kept for the next draw where they may be, measured, and composed onto the target with
// the alpha, shadow and clip it began under (faded at once, as a kept picture, or with its effects).
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/KeptDrawings.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillmere::platform::ui {

// A layer being ended: its pixels as a pattern (its group's, or the kept pixels found for it), what is
// known of them, and the state to return to once they are composed.
struct GraphicsContext::LayerEnd {
  Layer layer;        // as it was begun, taken off the stack
  GState current;     // the state the layer's end returns to
  cairo_pattern_t* group{nullptr};
  std::optional<KeptSource> kept;
  bool reusedPixels{false};  // found kept, not drawn now
  Rect extent;
  std::optional<GroupPixels> pixels;
  const LayerPixelBoxes* boxes{nullptr};
  // The device box of kept pixels that are not transparent, composed over alone.
  std::optional<std::array<int, 4>> paintBox;
  bool repeating{false};
};

namespace {

// A box that reaches every pixel.
constexpr std::array<int, 4> kEverywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

// A device box (left, top, right, bottom) moved by a group's shift into its pixels' place.
std::array<int, 4> shifted(const std::array<int, 4>& box, const int shift[2]) {
  return {box[0] - shift[0], box[1] - shift[1], box[2] - shift[0], box[3] - shift[1]};
}

}  // namespace

void GraphicsContext::endTransparencyLayer() {
  const UniformBox uniform = uniform_;
  beforeWritingTarget();
  if (layers_.empty()) return;
  if (layers_.back().direct) return endDirectLayer(uniform);
  LayerEnd end;
  end.group = takeLayerPixels();
  if (layers_.back().composed) {
    // The kept picture of the layer over its shadow stands for both; the group stayed empty.
    if (end.group) cairo_pattern_destroy(end.group);
    popEndingLayer(end);
    paintComposed(*end.layer.composed);
    gs_ = end.current;
    return;
  }
  end.reusedPixels = layers_.back().reused != nullptr;
  end.kept = keepLayerPixels(end.group);
  popEndingLayer(end);
  // A layer (and its shadow) inside a shaped clip's interior is painted without that clip's mask.
  struct ElisionEnd {
    GraphicsContext& context;
    bool elided;
    ~ElisionEnd() {
      if (elided) context.endClipElision();
    }
  } elision{*this, end.layer.bounds && beginClipElision(end.extent, true, true)};
  measureLayerEnd(end, uniform);
  if (!gs_.shadowColor && gs_.alpha > 0 && gs_.alpha < 1)
    composeFadedLayer(end, elision.elided);
  else
    composeLayer(end);
  gs_ = end.current;
  cairo_pattern_destroy(end.group);
}

cairo_pattern_t* GraphicsContext::takeLayerPixels() {
  Layer& layer = layers_.back();
  if (layer.pushed) return popGroup();
  // The kept pixels' pattern in place of a group that was never pushed: a group's pattern carries the
  // transform it was pushed under, and its surface the offset foreseen for it.
  cairo_surface_t* pixels = layer.reused ? layer.reused->pixels() : nullptr;
  if (!pixels) return nullptr;
  cairo_surface_set_device_scale(pixels, 1, 1);
  cairo_surface_set_device_offset(pixels, layer.groupOffset[0], layer.groupOffset[1]);
  cairo_pattern_t* group = cairo_pattern_create_for_surface(pixels);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr_, &matrix);
  cairo_pattern_set_matrix(group, &matrix);
  return group;
}

std::optional<GraphicsContext::KeptSource> GraphicsContext::keepLayerPixels(cairo_pattern_t*& group) {
  Layer& layer = layers_.back();
  if (!layer.pushed) return KeptSource{std::move(layer.reused), group};
  if (auto& reused = layer.reused) {
    // The kept pixels take the group's place: its device offset and scale, the pattern's matrix.
    cairo_surface_t* pushed = nullptr;
    cairo_pattern_get_surface(group, &pushed);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(pushed, &ox, &oy);
    cairo_surface_get_device_scale(pushed, &sx, &sy);
    cairo_surface_t* pixels = reused->pixels();
    cairo_surface_set_device_scale(pixels, sx, sy);
    cairo_surface_set_device_offset(pixels, ox, oy);
    cairo_matrix_t matrix;
    cairo_pattern_get_matrix(group, &matrix);
    cairo_pattern_destroy(group);
    group = cairo_pattern_create_for_surface(pixels);
    cairo_pattern_set_matrix(group, &matrix);
    return KeptSource{std::move(reused), group};
  }
  // A reusable layer drawn anew is kept where its group lies as was foreseen.
  const auto& keep = layer.keep;
  if (!keep) return std::nullopt;
  cairo_surface_t* pixels = nullptr;
  if (cairo_pattern_get_surface(group, &pixels) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(pixels) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_width(pixels) != keep->width || cairo_image_surface_get_height(pixels) != keep->height)
    return std::nullopt;
  auto kept = KeptLayerCache::current().keep(*keep, pixels);
  if (!kept) return std::nullopt;
  if (layer.owner) layer.owner->hold(kept);
  return KeptSource{std::move(kept), group};
}

void GraphicsContext::popEndingLayer(LayerEnd& end) {
  restoreGState();
  end.layer = layers_.back();
  layers_.pop_back();
  end.current = gs_;
  gs_ = end.layer.stateAtBegin;
  if (end.layer.bounds) {
    end.extent = *end.layer.bounds;
  } else {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    end.extent = Rect{x0, y0, x1 - x0, y1 - y0};
  }
}

void GraphicsContext::measureLayerEnd(LayerEnd& end, const UniformBox& uniform) {
  // The group is painted where it was drawn (a plain copy, which no filter changes) or into a coarser
  // shadow mask, where any filtering costs far more than the blur that follows needs: filtered, a panel's
  // group took longer to sample than to draw. The nearest pixel is what a blur of three or more mask
  // pixels cannot tell from an average.
  cairo_pattern_set_filter(end.group, CAIRO_FILTER_NEAREST);
  // A kept layer composed plainly is painted over only the box of its pixels that are not transparent:
  // over the rest it would leave every pixel as it is. A group cast a shadow from its pixels when they
  // lie on whole device pixels.
  end.boxes = end.kept && end.reusedPixels ? end.kept->layer->boxes() : nullptr;
  if (end.boxes || gs_.shadowColor) end.pixels = groupPixels(end.group);
  std::optional<GroupPixels>& pixels = end.pixels;
  if (!pixels) return;
  const LayerPixelBoxes* boxes = end.boxes;
  const std::array<int, 4> opaque =
      boxes ? boxes->opaque
            : opaqueBoxAround(pixels->surface, cairo_image_surface_get_width(pixels->surface) / 2, cairo_image_surface_get_height(pixels->surface) / 2);
  pixels->opaque = shifted(opaque, pixels->shift);
  // Only a shadow is left out under the columns, and only a kept layer's are measured: once for all its
  // draws, where a fresh group's would cost about what they spare.
  if (gs_.shadowColor && boxes) {
    const std::array<int, 4> columns = end.kept->layer->opaqueColumns();
    if (columns[2] > columns[0] && columns[3] > columns[1]) pixels->opaqueColumns = shifted(columns, pixels->shift);
  }
  // A large group composed plainly over its shadow: the columns and rows through its middle that repeat.
  if (gs_.shadowColor && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver) {
    cairo_surface_t* surface = pixels->surface;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    std::array<int, 4> repeats{};
    if (boxes)
      repeats = boxes->repeats;
    else if (static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * static_cast<std::size_t>(h) >= KeptLayer::kRepeatsMeasuredBytes)
      repeats = uniform.surface == surface ? repeatsAround(surface, w / 2, h / 2, UniformPixels{uniform.box, uniform.pixel})
                                           : repeatsAround(surface, w / 2, h / 2);
    if (repeats[1] - repeats[0] > 1 && repeats[3] - repeats[2] > 1) {
      const int sx = pixels->shift[0], sy = pixels->shift[1];
      pixels->repeats = {repeats[0] - sx, repeats[1] - sx, repeats[2] - sy, repeats[3] - sy};
      pixels->extent = {-sx, -sy, w - sx, h - sy};
    }
  }
  end.repeating = pixels->repeats[1] > pixels->repeats[0];
  if (boxes && gs_.compositing == CompositingOperation::sourceOver) end.paintBox = shifted(boxes->content, pixels->shift);
}

void GraphicsContext::composeFadedLayer(LayerEnd& end, bool elided) {
  // A faded layer without a shadow is composed at once with its alpha: the group lies on the device's
  // pixels, so the second, clip-sized group a fade of other drawing takes would only copy it.
  // A shaped clip that the layer's bounds cross may still cover all it holds: composed without that
  // clip's mask, the same pixels change, in the same way, as the pixels beyond it are transparent.
  // Under a clip of whole pixels there is no mask to leave out, and the layer is not measured for it.
  bool contentElided = false;
  if (!elided && end.layer.bounds && !clipCutsWholePixels(cr_)) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    const std::optional<GroupPixels> at = m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0 ? groupPixels(end.group) : std::nullopt;
    if (at) {
      const std::array<int, 4> content = end.boxes ? end.boxes->content : measureLayerPixels(at->surface).content;
      if (content[2] > content[0] && content[3] > content[1]) {
        const double x0 = (content[0] - at->shift[0] - m.x0) / m.xx, x1 = (content[2] - at->shift[0] - m.x0) / m.xx;
        const double y0 = (content[1] - at->shift[1] - m.y0) / m.yy, y1 = (content[3] - at->shift[1] - m.y0) / m.yy;
        contentElided = beginClipElision(Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)}, false);
      }
    }
  }
  settleUnderBounds(end.extent);
  // On whole pixels the layer's pixels are composed straight onto the target's, the same bytes in
  // wider steps: a fade's frames compose a layer for every piece fading.
  const std::optional<GroupPixels> direct = groupPixels(end.group);
  const std::vector<int>* equalRows = end.kept && end.reusedPixels && direct ? end.kept->layer->equalRows(true) : nullptr;
  const bool composed =
      direct && composeWithAlphaOnPixels(cr_, direct->surface, direct->shift, end.paintBox ? *end.paintBox : kEverywhere, gs_.alpha, equalRows);
  if (!composed) {
    cairo_set_source(cr_, end.group);
    if (end.paintBox) {
      // Kept pixels are painted over the box of those not transparent alone: composed over, the others
      // would leave every pixel as it is.
      const std::array<int, 4>& b = *end.paintBox;
      cairo_save(cr_);
      cairo_identity_matrix(cr_);
      cairo_rectangle(cr_, b[0], b[1], std::max(0, b[2] - b[0]), std::max(0, b[3] - b[1]));
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, gs_.alpha);
      cairo_restore(cr_);
    } else {
      cairo_paint_with_alpha(cr_, gs_.alpha);
    }
  }
  if (contentElided) endClipElision();
}

void GraphicsContext::composeLayer(LayerEnd& end) {
  const Layer& layer = end.layer;
  const std::optional<KeptSource>& kept = end.kept;
  // A group that repeats is drawn over its shadow about as fast as a picture of both would be copied: none
  // is made.
  // Over nothing the picture is composed of the layer and the mask; over a window's background it is
  // what they leave on the frame, copied out once drawn: from the second draw on, or from the first for a
  // layer drawn again as it is (which alone carries a picture's key while it is drawn anew).
  std::optional<ComposedShadow> keepsComposed;
  if (kept && layer.compose && !end.repeating) {
    if (end.reusedPixels && layer.compose->under == 0 && composeWithShadow(*kept, end.extent, *layer.compose)) return;
    if (layer.compose->under != 0) keepsComposed = composedOverBackground(end.extent, *layer.compose);
  }
  // A kept layer composed plainly over pixels that still all start as one colour: its picture over that
  // colour, kept with it, is copied in.
  if (kept && !gs_.shadowColor && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver &&
      composeOverUnset(*kept, end.group, end.boxes))
    return;
  cairo_t* const target = cr_;
  drawWithEffects([&] { return end.extent; }, [&] { paintLayerPixels(end, target); }, kept ? &*kept : nullptr, end.pixels ? &*end.pixels : nullptr);
  if (keepsComposed) keepComposedFromTarget(*kept, std::move(*keepsComposed));
}

void GraphicsContext::paintLayerPixels(const LayerEnd& end, cairo_t* target) {
  const std::optional<GroupPixels>& pixels = end.pixels;
  // A group on whole device pixels at full strength is composed straight onto the target's pixels, the
  // same bytes: its opaque steps copied, its clear ones left out. Elsewhere (into a shadow's mask, off
  // whole pixels) cairo composes it: copying its opaque box first, laying it by a whole-pixel pattern or
  // over its paint box alone changed no opening's, grow-in's or fade's instructions.
  if (cr_ == target && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver) {
    const std::optional<GroupPixels> at = pixels ? pixels : groupPixels(end.group);
    const bool mine = end.kept && end.reusedPixels && at;
    const std::vector<int>* equalRows = mine ? end.kept->layer->equalRows(false) : nullptr;
    const std::vector<std::array<int, 4>>* runs = mine ? end.kept->layer->rowRuns() : nullptr;
    const bool opaqueKnown = pixels && pixels->opaque[2] > pixels->opaque[0] && pixels->opaque[3] > pixels->opaque[1];
    if (at && composeWithAlphaOnPixels(cr_, at->surface, at->shift, end.paintBox ? *end.paintBox : kEverywhere, 1.0, equalRows,
                                       opaqueKnown ? &pixels->opaque : nullptr, runs))
      return;
  }
  cairo_set_source(cr_, end.group);
  cairo_paint(cr_);
}

void GraphicsContext::endDirectLayer(const UniformBox& uniform) {
  // A view of the frame's pixels it was drawn into ends as a group does; its pixels are then in place, and
  // the box a first fill set to one pixel there tells of them as it would of that group's.
  const bool uniformHere = layers_.back().groupContext && uniform.surface && uniform.surface == cairo_get_group_target(cr_);
  if (layers_.back().groupContext) cairo_pattern_destroy(popGroup());
  // The layer's pixels read in place, as the group it did without would have held them.
  cairo_surface_t* target = cairo_get_group_target(cr_);
  cairo_surface_flush(target);
  const int* box = layers_.back().directBox;
  const int stride = cairo_image_surface_get_stride(target);
  unsigned char* at = cairo_image_surface_get_data(target) + static_cast<std::ptrdiff_t>(box[1]) * stride + static_cast<std::ptrdiff_t>(box[0]) * 4;
  cairo_surface_t* view = cairo_image_surface_create_for_data(at, CAIRO_FORMAT_ARGB32, box[2], box[3], stride);
  cairo_surface_set_device_offset(view, layers_.back().groupOffset[0], layers_.back().groupOffset[1]);
  cairo_pattern_t* group = cairo_pattern_create_for_surface(view);
  cairo_surface_destroy(view);  // the pattern holds it
  cairo_matrix_t matrix;
  cairo_get_matrix(cr_, &matrix);
  cairo_pattern_set_matrix(group, &matrix);
  cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
  restoreGState();
  const Layer layer = layers_.back();
  layers_.pop_back();
  const GState current = gs_;
  gs_ = layer.stateAtBegin;
  const Rect extent = *layer.bounds;
  struct ElisionEnd {
    GraphicsContext& context;
    bool elided;
    ~ElisionEnd() {
      if (elided) context.endClipElision();
    }
  } elision{*this, beginClipElision(extent, true, true)};
  std::optional<GroupPixels> pixels = groupPixels(group);
  if (pixels) {
    cairo_surface_t* surface = pixels->surface;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const std::array<int, 4> opaque = opaqueBoxAround(surface, w / 2, h / 2);
    const int sx = pixels->shift[0], sy = pixels->shift[1];
    pixels->opaque = {opaque[0] - sx, opaque[1] - sy, opaque[2] - sx, opaque[3] - sy};
    // A large layer's repeating middle casts its mask from less, as its group's would.
    if (static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) >= KeptLayer::kRepeatsMeasuredBytes) {
      const std::array<int, 4> repeats =
          uniformHere ? repeatsAround(surface, w / 2, h / 2, UniformPixels{uniform.box, uniform.pixel}) : repeatsAround(surface, w / 2, h / 2);
      if (repeats[1] - repeats[0] > 1 && repeats[3] - repeats[2] > 1) {
        pixels->repeats = {repeats[0] - sx, repeats[1] - sx, repeats[2] - sy, repeats[3] - sy};
        pixels->extent = {-sx, -sy, w - sx, h - sy};
      }
    }
  }
  cairo_t* const onto = cr_;
  shadowUnder_ = true;
  // The pixels are in place already: drawn only into a mask the shadow is cast from.
  drawWithEffects([&] { return extent; },
                  [&] {
                    if (cr_ == onto) return;
                    cairo_set_source(cr_, group);
                    cairo_paint(cr_);
                  },
                  nullptr, pixels ? &*pixels : nullptr);
  shadowUnder_ = false;
  gs_ = current;
  cairo_pattern_destroy(group);
}

std::optional<GraphicsContext::GroupPixels> GraphicsContext::groupPixels(cairo_pattern_t* pattern) const {
  cairo_surface_t* surface = nullptr;
  if (cairo_pattern_get_surface(pattern, &surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 || cairo_pattern_get_extend(pattern) != CAIRO_EXTEND_NONE)
    return std::nullopt;
  // Device to pattern space (the inverse transform, then the pattern's matrix), then to the surface's
  // pixels by its device scale and offset.
  cairo_matrix_t toUser;
  cairo_get_matrix(cr_, &toUser);
  if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_matrix_t patternMatrix, m;
  cairo_pattern_get_matrix(pattern, &patternMatrix);
  cairo_matrix_multiply(&m, &toUser, &patternMatrix);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(surface, &ox, &oy);
  cairo_surface_get_device_scale(surface, &sx, &sy);
  const double xx = m.xx * sx, yx = m.yx * sy, xy = m.xy * sx, yy = m.yy * sy;
  const double tx = m.x0 * sx + ox, ty = m.y0 * sy + oy;
  constexpr double kSlack = 1e-9;
  auto near = [](double v, double to) { return std::abs(v - to) < kSlack; };
  if (!near(xx, 1) || !near(yy, 1) || !near(xy, 0) || !near(yx, 0) || !near(tx, std::round(tx)) || !near(ty, std::round(ty)))
    return std::nullopt;
  GroupPixels pixels;
  pixels.surface = surface;
  pixels.shift[0] = static_cast<int>(std::round(tx)), pixels.shift[1] = static_cast<int>(std::round(ty));
  return pixels;
}

}  // namespace quillmere::platform::ui
