// GraphicsContext's transparency layers: plain ones, and reusable ones kept between draws (found again
// by key and place on the pixel grid, composed from their kept pixels and the shadow they cast before).
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillmere::platform::ui {

void GraphicsContext::beginTransparencyLayer(std::optional<Rect> bounds) {
  layers_.push_back({gs_, bounds, nullptr, nullptr, nullptr, nullptr, true, {0, 0}});
  saveGState();
  if (bounds) {
    cairo_rectangle(cr_, bounds->minX(), bounds->minY(), bounds->width(), bounds->height());
    cairo_clip(cr_);
    noteRectClip(*bounds);
  }
  cairo_push_group(cr_);
  // Inside the layer, drawing is plain: alpha, shadow and the compositing operation apply to the
  // finished layer.
  gs_.alpha = 1;
  gs_.shadowColor.reset();
  setCompositingOperation(CompositingOperation::sourceOver);
}

namespace {

// Whether the clip leaves what is drawn inside `r` to depend on where `r` lies on the pixel grid alone:
// one rectangle of the clip holds all of `r`, or the clip is one rectangle on whole device pixels (such
// as the edge of the target), which cuts the layer's group at its own pixel edges.
bool clipKeepsLayerWhole(cairo_t* cr, const Rect& r) {
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool holds = false;
  if (list->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < list->num_rectangles && !holds; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      holds = c.x <= r.minX() && c.y <= r.minY() && c.x + c.width >= r.maxX() && c.y + c.height >= r.maxY();
    }
    if (!holds && list->num_rectangles == 1) {
      const cairo_rectangle_t& c = list->rectangles[0];
      double xs[2] = {c.x, c.x + c.width}, ys[2] = {c.y, c.y + c.height};
      auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
      holds = true;
      for (int i = 0; i < 2; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        holds = holds && whole(xs[i]) && whole(ys[i]);
      }
      // An axis-aligned transform keeps the rectangle a device rectangle.
      cairo_matrix_t m;
      cairo_get_matrix(cr, &m);
      holds = holds && m.xy == 0 && m.yx == 0;
    }
  }
  cairo_rectangle_list_destroy(list);
  return holds;
}

// Whether the clip (under an identity transform) is one rectangle on whole device pixels that holds the
// device rectangle, where it lies on the target: a fill of the rectangle then covers each of its pixels fully.
bool clipHoldsWhole(cairo_t* cr, int x, int y, int width, int height) {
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

// Sets every pixel of the ARGB32 image outside the device rectangle transparent.
void clearOutside(cairo_surface_t* image, int x, int y, int width, int height) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const int left = std::clamp(x, 0, w), right = std::clamp(x + width, left, w);
  const int top = std::clamp(y, 0, h), bottom = std::clamp(y + height, top, h);
  const auto rows = [&](int from, int to) {
    if (to > from) std::memset(data + static_cast<std::ptrdiff_t>(from) * stride, 0, static_cast<std::size_t>(to - from) * stride);
  };
  rows(0, top);
  rows(bottom, h);
  for (int row = top; row < bottom; ++row) {
    unsigned char* p = data + static_cast<std::ptrdiff_t>(row) * stride;
    std::memset(p, 0, static_cast<std::size_t>(left) * 4);
    std::memset(p + static_cast<std::ptrdiff_t>(right) * 4, 0, static_cast<std::size_t>(w - right) * 4);
  }
  cairo_surface_mark_dirty(image);
}

}  // namespace

std::optional<GraphicsContext::LayerKey> GraphicsContext::setLayerKey(std::optional<LayerKey> key) {
  std::swap(key, layerKey_);
  return key;
}

bool GraphicsContext::beginReusableTransparencyLayer(const Rect& bounds) {
  std::optional<LayerKey> key;
  std::swap(key, layerKey_);
  // Under a clip that cuts the layer on other than its group's pixel edges (a rounded section, a clip
  // off the pixel grid) the layer's content is drawn unclipped within its group, so that its pixels follow
  // from its bounds and its group's place alone; the clip applies once, when the group is composed.
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  const bool whole = clipKeepsLayerWhole(cr_, bounds);
  const bool reusable = key && key->equal && (whole || (ctm.xy == 0 && ctm.yx == 0));
  // A shadow drawn at full strength, plainly over what is there, under a clip of whole pixels is composed
  // with its layer into one picture once the layer is drawn again.
  std::shared_ptr<ComposedShadowKey> compose;
  if (reusable && gs_.shadowColor && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver &&
      clipCutsWholePixels(cr_)) {
    compose = std::make_shared<ComposedShadowKey>();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    const double ctm[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    std::copy(ctm, ctm + 6, compose->ctm);
    compose->offset[0] = gs_.shadowOffset.width, compose->offset[1] = gs_.shadowOffset.height;
    compose->blur = gs_.shadowBlur;
    compose->color = *gs_.shadowColor;
    compose->scale = scale_;
  }
  if (!reusable) {
    beginTransparencyLayer(bounds);
    return true;
  }
  auto placement = std::make_shared<LayerPlacement>();
  placement->key = std::move(*key);
  placement->appearance = appearance_;
  placement->bounds = bounds;
  double ox = 0, oy = 0, ux = 1, uy = 0, vx = 0, vy = 1;
  cairo_user_to_device(cr_, &ox, &oy);
  cairo_user_to_device_distance(cr_, &ux, &uy);
  cairo_user_to_device_distance(cr_, &vx, &vy);
  auto place = [&](double gx, double gy, double sx, double sy, int width, int height) {
    placement->origin[0] = ox * sx + gx, placement->origin[1] = oy * sy + gy;
    placement->axes[0] = ux * sx, placement->axes[1] = uy * sy, placement->axes[2] = vx * sx, placement->axes[3] = vy * sy;
    placement->width = width;
    placement->height = height;
  };
  // A layer found kept needs no group: the place the group would get is worked out from the clip, and a
  // panel-sized group is neither made nor cleared. The layer's bounds cut the clip as the group's would.
  layers_.push_back({gs_, bounds, nullptr, nullptr, nullptr, nullptr, true, {0, 0}});
  saveGState();
  cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
  cairo_clip(cr_);
  noteRectClip(bounds);
  auto pushGroup = [&] {
    cairo_push_group(cr_);
    if (!whole) {
      cairo_reset_clip(cr_);
      cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
      cairo_clip(cr_);
      noteClip({ClipRecord::Kind::restart, {}, {}});
      noteRectClip(bounds);
    }
    gs_.alpha = 1;
    gs_.shadowColor.reset();
    setCompositingOperation(CompositingOperation::sourceOver);
  };
  // The target is looked at for the composed picture only before a group is pushed over it.
  auto takeFound = [&](std::shared_ptr<KeptLayer> found, bool beforePush) {
    // The same content at the same place on the grid: its kept pixels (or the picture of them over their
    // shadow) are composed in the group's place when the layer ends.
    const ComposedShadow* composed = compose ? found->composed(*compose) : nullptr;
    if (composed && beforePush && targetClearUnder(composed->x, composed->y, cairo_image_surface_get_width(composed->picture.get()),
                                     cairo_image_surface_get_height(composed->picture.get()))) {
      layers_.back().composed = composed;
      layers_.back().reused = std::move(found);
      return true;
    }
    if (found->pixels()) {
      layers_.back().reused = std::move(found);
      layers_.back().compose = std::move(compose);
      return true;
    }
    // Composed for another shadow or place: drawn anew, and kept in its stead.
    return false;
  };
  if (const std::optional<GroupPlace> predicted = predictedGroup()) {
    place(predicted->offset[0], predicted->offset[1], 1, 1, predicted->width, predicted->height);
    if (auto found = KeptLayerCache::current().find(*placement); found && takeFound(std::move(found), true)) {
      layers_.back().pushed = false;
      layers_.back().groupOffset[0] = predicted->offset[0], layers_.back().groupOffset[1] = predicted->offset[1];
      gs_.alpha = 1;
      gs_.shadowColor.reset();
      return false;
    }
    pushGroup();
    // Kept only where the group lies where it was foreseen, so that a later draw finds it.
    cairo_surface_t* target = cairo_get_group_target(cr_);
    double gx = 0, gy = 0;
    cairo_surface_get_device_offset(target, &gx, &gy);
    const bool foreseen = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                          cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 &&
                          cairo_image_surface_get_width(target) == predicted->width &&
                          cairo_image_surface_get_height(target) == predicted->height && gx == predicted->offset[0] &&
                          gy == predicted->offset[1];
    if (foreseen) layers_.back().keep = std::move(placement);
    return true;
  }
  pushGroup();
  cairo_surface_t* target = cairo_get_group_target(cr_);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return true;
  // The group's pixels are the device's under its device scale and offset, which also say where the clip
  // cut the group.
  double gx = 0, gy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &gx, &gy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  place(gx, gy, sx, sy, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
  if (sx != 1 || sy != 1) compose.reset();
  if (auto found = KeptLayerCache::current().find(*placement); found && takeFound(std::move(found), false)) return false;
  layers_.back().keep = std::move(placement);
  return true;
}

std::optional<GraphicsContext::GroupPlace> GraphicsContext::predictedGroup() const {
  // A group is the target's extent cut by the clip's, in the target's pixels, and lies at that place.
  cairo_surface_t* parent = cairo_get_group_target(cr_);
  if (cairo_surface_get_type(parent) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(parent) != CAIRO_FORMAT_ARGB32)
    return std::nullopt;
  double psx = 1, psy = 1, pox = 0, poy = 0;
  cairo_surface_get_device_scale(parent, &psx, &psy);
  cairo_surface_get_device_offset(parent, &pox, &poy);
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (psx != 1 || psy != 1 || m.xy != 0 || m.yx != 0) return std::nullopt;
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_user_to_device(cr_, &x0, &y0);
  cairo_user_to_device(cr_, &x1, &y1);
  // The clip's extent is whole pixels of the target; user space only carries it there and back.
  const auto pixel = [](double v, double& out) {
    out = std::round(v);
    return std::abs(v - out) < 1e-4;
  };
  double l, t, r, b;
  if (!pixel(std::min(x0, x1) + pox, l) || !pixel(std::min(y0, y1) + poy, t) || !pixel(std::max(x0, x1) + pox, r) ||
      !pixel(std::max(y0, y1) + poy, b))
    return std::nullopt;
  l = std::max(l, 0.0), t = std::max(t, 0.0);
  r = std::min(r, static_cast<double>(cairo_image_surface_get_width(parent)));
  b = std::min(b, static_cast<double>(cairo_image_surface_get_height(parent)));
  if (r <= l || b <= t) return std::nullopt;
  GroupPlace g;
  g.x = static_cast<int>(l), g.y = static_cast<int>(t);
  g.width = static_cast<int>(r - l), g.height = static_cast<int>(b - t);
  g.offset[0] = pox - l, g.offset[1] = poy - t;
  return g;
}

void GraphicsContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  // Only a picture composed with its shadow may spare a target still unset part of its clearing.
  if (!layers_.back().composed) settle();
  const bool pushed = layers_.back().pushed;
  cairo_pattern_t* group = nullptr;
  if (pushed) {
    group = cairo_pop_group(cr_);
  } else {
    // The kept pixels' pattern in place of a group that was never pushed: a group's pattern carries the
    // transform it was pushed under, and its surface the offset foreseen for it.
    cairo_surface_t* pixels = layers_.back().reused ? layers_.back().reused->pixels() : nullptr;
    if (pixels) {
      cairo_surface_set_device_scale(pixels, 1, 1);
      cairo_surface_set_device_offset(pixels, layers_.back().groupOffset[0], layers_.back().groupOffset[1]);
      group = cairo_pattern_create_for_surface(pixels);
      cairo_matrix_t matrix;
      cairo_get_matrix(cr_, &matrix);
      cairo_pattern_set_matrix(group, &matrix);
    }
  }
  if (const ComposedShadow* composed = layers_.back().composed) {
    // The kept picture of the layer over its shadow stands for both; the group stayed empty.
    if (group) cairo_pattern_destroy(group);
    restoreGState();
    const Layer layer = layers_.back();
    layers_.pop_back();
    const GState current = gs_;
    gs_ = layer.stateAtBegin;
    paintComposed(*composed);
    gs_ = current;
    return;
  }
  std::optional<KeptSource> kept;
  const bool reusedPixels = layers_.back().reused != nullptr;
  if (!pushed) {
    kept = KeptSource{std::move(layers_.back().reused), group};
  } else if (auto& reused = layers_.back().reused) {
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
    kept = KeptSource{std::move(reused), group};
  } else if (const auto& keep = layers_.back().keep) {
    cairo_surface_t* pixels = nullptr;
    if (cairo_pattern_get_surface(group, &pixels) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(pixels) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_width(pixels) == keep->width &&
        cairo_image_surface_get_height(pixels) == keep->height)
      if (auto layer = KeptLayerCache::current().keep(*keep, pixels)) kept = KeptSource{std::move(layer), group};
  }
  restoreGState();
  const Layer layer = layers_.back();
  layers_.pop_back();
  const GState current = gs_;
  gs_ = layer.stateAtBegin;
  Rect extent;
  if (layer.bounds) {
    extent = *layer.bounds;
  } else {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    extent = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  // A layer (and its shadow) inside a shaped clip's interior is painted without that clip's mask.
  struct ElisionEnd {
    GraphicsContext& context;
    bool elided;
    ~ElisionEnd() {
      if (elided) context.endClipElision();
    }
  } elision{*this, layer.bounds && beginClipElision(extent, true)};
  // The group is painted where it was drawn (a plain copy, which no filter changes) or into a coarser
  // shadow mask, where any filtering costs far more than the blur that follows needs: filtered, a panel's
  // group took longer to sample than to draw. The nearest pixel is what a blur of three or more mask
  // pixels cannot tell from an average.
  cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
  // A kept layer composed plainly is painted over only the box of its pixels that are not transparent:
  // over the rest it would leave every pixel as it is. A group cast a shadow from its pixels when they
  // lie on whole device pixels.
  std::optional<GroupPixels> pixels;
  const LayerPixelBoxes* boxes = kept && reusedPixels ? kept->layer->boxes() : nullptr;
  if (boxes || gs_.shadowColor) pixels = groupPixels(group);
  if (pixels && (boxes || gs_.shadowColor)) {
    const std::array<int, 4> opaque =
        boxes ? boxes->opaque
              : opaqueBoxAround(pixels->surface, cairo_image_surface_get_width(pixels->surface) / 2,
                                cairo_image_surface_get_height(pixels->surface) / 2);
    pixels->opaque = {opaque[0] - pixels->shift[0], opaque[1] - pixels->shift[1], opaque[2] - pixels->shift[0],
                      opaque[3] - pixels->shift[1]};
  }
  std::optional<std::array<int, 4>> paintBox;
  if (pixels && boxes && gs_.compositing == CompositingOperation::sourceOver)
    paintBox = std::array<int, 4>{boxes->content[0] - pixels->shift[0], boxes->content[1] - pixels->shift[1],
                                  boxes->content[2] - pixels->shift[0], boxes->content[3] - pixels->shift[1]};
  if (!gs_.shadowColor && gs_.alpha > 0 && gs_.alpha < 1) {
    // A faded layer without a shadow is composed at once with its alpha: the group lies on the device's
    // pixels, so the second, clip-sized group a fade of other drawing takes would only copy it.
    // A shaped clip that the layer's bounds cross may still cover all it holds: composed without that
    // clip's mask, the same pixels change, in the same way, as the pixels beyond it are transparent.
    bool contentElided = false;
    if (!elision.elided && layer.bounds) {
      cairo_matrix_t m;
      cairo_get_matrix(cr_, &m);
      const std::optional<GroupPixels> at = m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0 ? groupPixels(group) : std::nullopt;
      if (at) {
        const std::array<int, 4> content = boxes ? boxes->content : measureLayerPixels(at->surface).content;
        if (content[2] > content[0] && content[3] > content[1]) {
          const double x0 = (content[0] - at->shift[0] - m.x0) / m.xx, x1 = (content[2] - at->shift[0] - m.x0) / m.xx;
          const double y0 = (content[1] - at->shift[1] - m.y0) / m.yy, y1 = (content[3] - at->shift[1] - m.y0) / m.yy;
          contentElided = beginClipElision(Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)}, false);
        }
      }
    }
    cairo_set_source(cr_, group);
    cairo_paint_with_alpha(cr_, gs_.alpha);
    if (contentElided) endClipElision();
    gs_ = current;
    cairo_pattern_destroy(group);
    return;
  }
  if (kept && reusedPixels && layer.compose && composeWithShadow(*kept, extent, *layer.compose)) {
    gs_ = current;
    cairo_pattern_destroy(group);
    return;
  }
  cairo_t* const target = cr_;
  drawWithEffects(
      [&] { return extent; },
      [&] {
        cairo_set_source(cr_, group);
        // Under a clip of whole pixels, at full strength, the opaque box is copied: over what is there
        // its pixels would replace it.
        const bool copies = pixels && cr_ == target && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver &&
                            pixels->opaque[2] > pixels->opaque[0] && pixels->opaque[3] > pixels->opaque[1] &&
                            clipCutsWholePixels(cr_);
        if (copies) {
          const std::array<int, 4>& o = pixels->opaque;
          cairo_save(cr_);
          cairo_identity_matrix(cr_);
          cairo_new_path(cr_);
          // Clipped to the box and painted: a copy filled as a shape would clear the rest of the clip.
          cairo_save(cr_);
          cairo_rectangle(cr_, o[0], o[1], o[2] - o[0], o[3] - o[1]);
          cairo_clip(cr_);
          cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
          cairo_paint(cr_);
          cairo_restore(cr_);
          int frame[4];
          if (paintBox) {
            frame[0] = (*paintBox)[0], frame[1] = (*paintBox)[1], frame[2] = (*paintBox)[2], frame[3] = (*paintBox)[3];
          } else {
            double x0, y0, x1, y1;
            cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
            frame[0] = static_cast<int>(std::floor(x0)), frame[1] = static_cast<int>(std::floor(y0));
            frame[2] = static_cast<int>(std::ceil(x1)), frame[3] = static_cast<int>(std::ceil(y1));
          }
          clipOutside(cr_, o, frame[0], frame[1], frame[2] - frame[0], frame[3] - frame[1]);
          cairo_paint(cr_);
          cairo_restore(cr_);
        } else if (paintBox && cr_ == target) {
          const std::array<int, 4>& b = *paintBox;
          cairo_save(cr_);
          cairo_identity_matrix(cr_);
          cairo_new_path(cr_);
          cairo_rectangle(cr_, b[0], b[1], std::max(0, b[2] - b[0]), std::max(0, b[3] - b[1]));
          cairo_restore(cr_);
          cairo_fill(cr_);
        } else {
          cairo_paint(cr_);
        }
      },
      kept ? &*kept : nullptr, pixels ? &*pixels : nullptr);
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

bool GraphicsContext::composeWithShadow(const KeptSource& kept, const Rect& extent, const ComposedShadowKey& key) {
  const ShadowFrame frame = shadowFrame(extent);
  if (!frame.valid) return false;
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
  const int x = std::min(static_cast<int>(frame.x0), maskX), y = std::min(static_cast<int>(frame.y0), maskY);
  const int right = std::max(static_cast<int>(frame.x0), maskX) + frame.fullWidth;
  const int bottom = std::max(static_cast<int>(frame.y0), maskY) + frame.fullHeight;
  if (!targetClearUnder(x, y, right - x, bottom - y)) return false;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - x, bottom - y);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return false;
  }
  cairo_t* c = cairo_create(picture);
  cairo_translate(c, -x, -y);
  const RGBA color = key.color;
  cairo_set_source_rgba(c, color.red, color.green, color.blue, color.alpha);
  cairo_mask_surface(c, mask.get(), maskX, maskY);
  cairo_transform(c, &ctm);
  cairo_set_source(c, kept.pattern);
  cairo_paint(c);
  cairo_destroy(c);
  ComposedShadow composed{key, std::shared_ptr<cairo_surface_t>(picture, cairo_surface_destroy), x, y};
  paintComposed(composed);
  KeptLayerCache::current().rememberComposed(kept.layer, std::move(composed));
  return true;
}

bool GraphicsContext::targetClearUnder(int x, int y, int width, int height) const {
  cairo_surface_t* target = cairo_get_group_target(cr_);
  // A target whose pixels are still unset holds nothing yet.
  if (unset_ && target == unset_) return true;
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (sx != 1 || sy != 1 || ox != std::round(ox) || oy != std::round(oy)) return false;
  cairo_surface_flush(target);
  const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  const int left = std::max(0, x + static_cast<int>(ox)), top = std::max(0, y + static_cast<int>(oy));
  const int right = std::min(tw, x + static_cast<int>(ox) + width), bottom = std::min(th, y + static_cast<int>(oy) + height);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  for (int row = top; row < bottom; ++row) {
    const unsigned char* p = data + static_cast<std::ptrdiff_t>(row) * stride + static_cast<std::ptrdiff_t>(left) * 4;
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, right - left)) * 4;
    // The first byte is zero and every byte equals the one before it: the whole row is zero.
    if (bytes && (p[0] != 0 || std::memcmp(p, p + 1, bytes - 1) != 0)) return false;
  }
  return true;
}

void GraphicsContext::paintComposed(const ComposedShadow& composed) {
  // Over a target that holds nothing there, the picture is copied: the same bytes as composing it over,
  // without reading what it covers.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  const int width = cairo_image_surface_get_width(composed.picture.get());
  const int height = cairo_image_surface_get_height(composed.picture.get());
  if (unset_) {
    // Over a target still unset, only what the copy leaves is cleared, where the copy replaces every
    // pixel it covers: a clip of one rectangle on whole pixels around it.
    if (cairo_get_group_target(cr_) == unset_ && clipHoldsWhole(cr_, composed.x, composed.y, width, height)) {
      clearOutside(unset_, composed.x, composed.y, width, height);
      unset_ = nullptr;
    } else {
      settle();
    }
  }
  cairo_set_source_surface(cr_, composed.picture.get(), composed.x, composed.y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr_, composed.x, composed.y, width, height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace quillmere::platform::ui
