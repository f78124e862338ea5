// GraphicsContext's transparency layers begun: plain ones, and reusable ones kept between draws, found
// again by key and place on the pixel grid (their group's place foreseen before it is pushed).
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptDrawings.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace quillmere::platform::ui {

namespace {
bool clipKeepsLayerWhole(cairo_t* cr, const Rect& r, bool* held = nullptr);
}  // namespace

bool GraphicsContext::clearTargetTakes(const Rect& bounds) {
  // Nothing drawn yet into the group this layer begins in; its shadow is laid under its pixels there only
  // where the clip covers the whole of its mask, which no clip's edge then cuts.
  unsetUnderDirectLayer_.reset();
  const bool clearGroup = clearGroup_ && clearGroup_ == cairo_get_group_target(cr_) && !unclearedGroup_;
  // A frame that starts transparent and is still unset under the layer and its shadow is such a group
  // once those pixels are set: a panel's shadowed plate drawn first into its clear window needs no group
  // the size of the window.
  const bool unsetFrame = !clearGroup && unset_ && cairo_get_group_target(cr_) == unset_ && unsetPixel_ == 0;
  bool takes = (clearGroup || unsetFrame) && gs_.shadowColor;
  if (takes) {
    const ShadowFrame frame = shadowFrame(bounds);
    double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
    cairo_user_to_device_distance(cr_, &dx, &dy);
    const int maskX = static_cast<int>(frame.x0 + std::round(dx)), maskY = static_cast<int>(frame.y0 + std::round(dy));
    // The layer's end lays the shadow under the clip it leaves when a shaped clip holds layer and shadow.
    const bool elided = beginClipElision(bounds, true, true);
    std::array<int, 4> maskBox{maskX, maskY, maskX + frame.fullWidth, maskY + frame.fullHeight};
    // On a frame the shadow is laid on its pixels alone: beyond its edges no clip needs to hold it.
    if (unsetFrame)
      maskBox = {std::max(maskBox[0], 0), std::max(maskBox[1], 0), std::min(maskBox[2], cairo_image_surface_get_width(unset_)),
                 std::min(maskBox[3], cairo_image_surface_get_height(unset_))};
    takes = frame.valid && maskBox[2] > maskBox[0] && maskBox[3] > maskBox[1] && clipHoldsWhole(cr_, maskBox);
    if (elided) endClipElision();
    if (takes && unsetFrame) {
      // The layer's pixels lie inside its frame grown by the blur, the shadow's in that frame moved.
      const auto x0 = static_cast<int>(frame.x0), y0 = static_cast<int>(frame.y0);
      const std::array<int, 4> box{std::min(x0, maskX), std::min(y0, maskY), std::max(x0, maskX) + frame.fullWidth,
                                   std::max(y0, maskY) + frame.fullHeight};
      takes = unsetHolds(box);
      if (takes) unsetUnderDirectLayer_ = box;
    }
  }
  return takes;
}

void GraphicsContext::beginTransparencyLayer(std::optional<Rect> bounds) {
  beginPlainLayer(bounds, bounds && clearTargetTakes(*bounds));
}

void GraphicsContext::beginPlainLayer(std::optional<Rect> bounds, bool targetClear) {
  beforeWritingTarget();
  layers_.push_back({gs_, bounds, nullptr, nullptr, nullptr, nullptr, true, {0, 0}, nullptr, nullptr});
  saveGState();
  bool held = false;
  if (bounds) {
    held = clipKeepsLayerWhole(cr_, *bounds, &held) && held;
    cairo_rectangle(cr_, bounds->minX(), bounds->minY(), bounds->width(), bounds->height());
    cairo_clip(cr_);
    noteRectClip(*bounds);
    if (targetClear) {
      if (const std::optional<GroupPlace> place = predictedGroup(); place && beginDirectLayer(true, *place)) return;
    }
  }
  pushGroup(true, held ? &*bounds : nullptr);
  // Inside the layer, drawing is plain: alpha, shadow and the compositing operation apply to the
  // finished layer.
  gs_.alpha = 1;
  gs_.shadowColor.reset();
  setCompositingOperation(CompositingOperation::sourceOver);
}

namespace {

// What a group's context takes over from the context it stands in for, as cairo's group does: every
// drawing setting, the transform first so that the source stays locked to the same user space.
void copyDrawingState(cairo_t* from, cairo_t* to) {
  cairo_matrix_t m;
  cairo_get_matrix(from, &m);
  cairo_set_matrix(to, &m);
  cairo_set_operator(to, cairo_get_operator(from));
  cairo_set_source(to, cairo_get_source(from));
  cairo_set_tolerance(to, cairo_get_tolerance(from));
  cairo_set_antialias(to, cairo_get_antialias(from));
  cairo_set_fill_rule(to, cairo_get_fill_rule(from));
  cairo_set_line_width(to, cairo_get_line_width(from));
  cairo_set_line_cap(to, cairo_get_line_cap(from));
  cairo_set_line_join(to, cairo_get_line_join(from));
  cairo_set_miter_limit(to, cairo_get_miter_limit(from));
  std::vector<double> dashes(static_cast<std::size_t>(std::max(0, cairo_get_dash_count(from))));
  double dashOffset = 0;
  cairo_get_dash(from, dashes.data(), &dashOffset);
  cairo_set_dash(to, dashes.data(), static_cast<int>(dashes.size()), dashOffset);
  cairo_set_font_face(to, cairo_get_font_face(from));
  cairo_get_font_matrix(from, &m);
  cairo_set_font_matrix(to, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(from, options);
  cairo_set_font_options(to, options);
  cairo_font_options_destroy(options);
}

// Whether the clip leaves what is drawn inside `r` to depend on where `r` lies on the pixel grid alone:
// one rectangle of the clip holds all of `r` (`held` then says so: cut by `r`, the clip is `r` alone), or
// the clip is one rectangle on whole device pixels (such as the edge of the target), which cuts the
// layer's group at its own pixel edges.
bool clipKeepsLayerWhole(cairo_t* cr, const Rect& r, bool* held) {
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  bool holds = false;
  if (list->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < list->num_rectangles && !holds; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      holds = c.x <= r.minX() && c.y <= r.minY() && c.x + c.width >= r.maxX() && c.y + c.height >= r.maxY();
    }
    if (held) *held = holds;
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

}  // namespace

void GraphicsContext::pushGroup(bool mayPool, const Rect* clipAlone) {
  if (clipBoxes_) layers_.back().clipStateAtPush = clipBoxes_->current();
  if (!(mayPool && pushPooledGroup(clipAlone))) {
    cairo_push_group(cr_);
    // A large group is fresh memory from the allocator, first written as the layer is drawn.
    PixelMemoryPool::bringInFresh(cairo_get_group_target(cr_));
  }
  clipMayChange();
  clearGroup_ = cairo_get_group_target(cr_);
}

bool GraphicsContext::pushPooledGroup(const Rect* clipAlone) {
  // A large group under a clip of one rectangle on whole device pixels: cairo would make it the size of
  // the clip on the target, the clip covering it whole. The same surface on pooled memory (mapped on huge
  // pages, and kept for the next like group), at the same place, with the same drawing state and clip,
  // draws the same pixels. A group whose clip is one user rectangle alone (off whole pixels, as under a
  // scale that has not quite settled) is the size of its rounded-out device extents, clipped inside by
  // that rectangle made under the same transform, which gives cairo's clip moved by whole pixels.
  const std::optional<GroupPlace> place = predictedGroup();
  if (!place || static_cast<std::size_t>(place->width) * static_cast<std::size_t>(place->height) * 4 < PixelMemoryPool::kOwnMappingBytes ||
      cairo_has_current_point(cr_))
    return false;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
  const bool oneRectangle = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
  cairo_rectangle_list_destroy(list);
  // A group clipped off whole pixels takes the pool's memory too, fresh where none is kept: a panel growing
  // in draws such a group at every step while the kept layers of the steps before hold theirs, and cairo's
  // own would be mapped, faulted in and given back to the kernel again at each step a kept one lacked.
  if (!oneRectangle && !clipAlone) return false;
  const bool offPixels = !oneRectangle;
  cairo_surface_t* surface = PixelMemoryPool::shared().makeUnsetARGBSurface(place->width, place->height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_set_device_offset(surface, place->offset[0], place->offset[1]);
  std::shared_ptr<cairo_t> context(cairo_create(surface), cairo_destroy);
  cairo_surface_destroy(surface);  // the context holds it
  if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return false;
  // Cleared before its first drawing (by cairo, which then knows it clear, as a group is made: drawing
  // over a clear target takes the shorter road that sets pixels instead of blending them), or, under a
  // first fill that covers most of it, only around what the fill sets.
  unclearedGroup_ = surface;
  if (offPixels) {
    copyDrawingState(cr_, context.get());
    cairo_rectangle(context.get(), clipAlone->minX(), clipAlone->minY(), clipAlone->width(), clipAlone->height());
    cairo_clip(context.get());
  } else {
    // The clip in device space: the group's whole extent.
    cairo_rectangle(context.get(), -place->offset[0], -place->offset[1], place->width, place->height);
    cairo_clip(context.get());
    copyDrawingState(cr_, context.get());
  }
  layers_.back().parent = cr_;
  layers_.back().groupContext = std::move(context);
  cr_ = layers_.back().groupContext.get();
  if (clipBoxes_) clipBoxes_->attach(cr_);
  return true;
}

cairo_pattern_t* GraphicsContext::popGroup() {
  clearGroup_ = nullptr;
  if (unclearedGroup_) clearUnclearedGroup();
  Layer& layer = layers_.back();
  if (clipBoxes_) clipBoxes_->restore(layer.clipStateAtPush);
  if (!layer.groupContext) return cairo_pop_group(cr_);
  // As cairo_pop_group: the group's surface under the transform of the context it returns to.
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cairo_get_target(cr_));
  cr_ = layer.parent;
  layer.groupContext.reset();
  layer.parent = nullptr;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  cairo_pattern_set_matrix(pattern, &m);
  return pattern;
}

void GraphicsContext::clearUnclearedGroup() const {
  cairo_t* context = cairo_create(std::exchange(unclearedGroup_, nullptr));
  cairo_set_operator(context, CAIRO_OPERATOR_CLEAR);
  cairo_paint(context);
  cairo_destroy(context);
}

bool GraphicsContext::fillOverUnclearedGroup(const Path& p, const RGBA& color, FillRule rule) {
  cairo_surface_t* const group = unclearedGroup_;
  unclearedGroup_ = nullptr;
  beforeWritingTarget();
  const auto cleared = [&] {
    unclearedGroup_ = group;
    clearUnclearedGroup();
    return false;
  };
  if (cairo_get_group_target(cr_) != group || gs_.alpha < 1 || gs_.shadowColor || gs_.compositing != CompositingOperation::sourceOver ||
      cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER)
    return cleared();
  const std::optional<DeviceTarget> target = deviceTarget(cr_);
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (!target || target->surface != group || m.xy != 0 || m.yx != 0) return cleared();
  const std::optional<std::array<double, 4>> band = uprightBand(p, m);
  if (!band) return cleared();
  // The device box every pixel of which the fill and each clip in effect cover whole: the fill's band cut
  // by the clips since the group's own start, each a rectangle or a shape's band.
  std::array<double, 4> box = *band;
  const auto cut = [&box](double l, double t, double r, double b) {
    box = {std::max(box[0], l), std::max(box[1], t), std::min(box[2], r), std::min(box[3], b)};
  };
  std::size_t first = gs_.clips;
  while (first > 0 && clips_[first - 1].kind != ClipRecord::Kind::restart) --first;
  for (std::size_t i = first; i < gs_.clips; ++i) {
    const ClipRecord& c = clips_[i];
    if (c.kind == ClipRecord::Kind::rect) cut(c.device.minX(), c.device.minY(), c.device.maxX(), c.device.maxY());
    else if (c.kind == ClipRecord::Kind::shaped && c.band) cut((*c.band)[0], (*c.band)[1], (*c.band)[2], (*c.band)[3]);
    else return cleared();
  }
  const int w = cairo_image_surface_get_width(group), h = cairo_image_surface_get_height(group);
  const int dx = target->dx, dy = target->dy;
  const int x0 = std::max(0, static_cast<int>(std::ceil(box[0] - 1e-9)) + dx), y0 = std::max(0, static_cast<int>(std::ceil(box[1] - 1e-9)) + dy);
  const int x1 = std::min(w, static_cast<int>(std::floor(box[2] + 1e-9)) + dx), y1 = std::min(h, static_cast<int>(std::floor(box[3] + 1e-9)) + dy);
  // Less than half of the group set whole costs about what the clear it spares would.
  if (x1 <= x0 || y1 <= y0 || 2L * (x1 - x0) * (y1 - y0) < static_cast<long>(w) * h) return cleared();
  cairo_surface_flush(group);
  unsigned char* data = cairo_image_surface_get_data(group);
  const int stride = cairo_image_surface_get_stride(group);
  const std::uint32_t pixel = composedOver(0, color);
  const auto words = [&](int y) { return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride); };
  // A window-sized group goes past the caches.
  const bool streamed = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) >= PixelMemoryPool::kStreamedBytes;
  const auto fill = streamed ? PixelMemoryPool::streamWords : PixelMemoryPool::fillWords;
  // The rows above and below the box: one run of words where the rows hold no padding (a group of its
  // own), row by row in a view of a wider frame's pixels.
  const auto clearRows = [&](int from, int to) {
    if (to <= from) return;
    if (stride == w * 4) return fill(words(from), static_cast<std::size_t>(to - from) * static_cast<std::size_t>(w), 0);
    for (int y = from; y < to; ++y) fill(words(y), static_cast<std::size_t>(w), 0);
  };
  clearRows(0, y0);
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = words(y);
    PixelMemoryPool::fillWords(row, static_cast<std::size_t>(x0), 0);
    fill(row + x0, static_cast<std::size_t>(x1 - x0), pixel);
    PixelMemoryPool::fillWords(row + x1, static_cast<std::size_t>(w - x1), 0);
  }
  clearRows(y1, h);
  if (streamed) PixelMemoryPool::finishStreaming();
  cairo_surface_mark_dirty(group);
  // Around the box cairo fills as over a group it knows clear, where it composes as a copy: the colour
  // copied in at the cover each pixel gets, the clear pixels beyond the outline left clear. Only the
  // pixels the outline may reach.
  const Rect marks = p.controlPointBounds();
  double mx0 = marks.minX(), my0 = marks.minY(), mx1 = marks.maxX(), my1 = marks.maxY();
  cairo_matrix_transform_point(&m, &mx0, &my0);
  cairo_matrix_transform_point(&m, &mx1, &my1);
  const int rx0 = std::max(0, static_cast<int>(std::floor(std::min(mx0, mx1))) - 1 + dx);
  const int ry0 = std::max(0, static_cast<int>(std::floor(std::min(my0, my1))) - 1 + dy);
  const int rx1 = std::min(w, static_cast<int>(std::ceil(std::max(mx0, mx1))) + 1 + dx);
  const int ry1 = std::min(h, static_cast<int>(std::ceil(std::max(my0, my1))) + 1 + dy);
  // Beside the box, in its rows, the fill's outline and the clips meet each row at the same upright sides
  // alone: cairo gives every row there the cover of the first, whose pixels are copied down the others.
  const std::array<int, 4> around[] = {{rx0, ry0, rx1, y0}, {rx0, y1, rx1, ry1}, {rx0, y0, x0, y0 + 1}, {x1, y0, rx1, y0 + 1}};
  for (const auto& [l, t, r, b] : around) {
    if (r <= l || b <= t) continue;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, l - dx, t - dy, r - l, b - t);
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &m);
    setPath(p);
    cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }
  cairo_surface_flush(group);
  for (const auto& [l, r] : {std::array<int, 2>{rx0, x0}, std::array<int, 2>{x1, rx1}}) {
    if (r <= l) continue;
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(words(y) + l, words(y0) + l, static_cast<std::size_t>(r - l) * sizeof(std::uint32_t));
  }
  cairo_surface_mark_dirty_rectangle(group, 0, y0 + 1, w, y1 - y0 - 1);
  uniform_ = {group, {x0, y0, x1, y1}, pixel};
  return true;
}

void GraphicsContext::keepUniformBoxBeside(const UniformBox& was, const Path& p, double reach) {
  if (!was.surface || cairo_get_group_target(cr_) != was.surface || gs_.shadowColor ||
      gs_.compositing != CompositingOperation::sourceOver)
    return;
  const std::optional<DeviceTarget> target = deviceTarget(cr_);
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (!target || m.xy != 0 || m.yx != 0) return;
  // A stroke marks the pixels within its reach of the outline, and those its edges' cover touches: beside
  // a band between upright sides, whose other segments all lie above or below it, the pixels farther
  // from its sides and ends than that (and a pixel more, for the curves' flattening).
  const std::optional<std::array<double, 4>> band = uprightBand(p, m);
  if (!band) return;
  const double rx = reach * std::abs(m.xx) + 2, ry = reach * std::abs(m.yy) + 2;
  const std::array<int, 4> beside{static_cast<int>(std::ceil((*band)[0] + rx)) + target->dx, static_cast<int>(std::ceil((*band)[1] + ry)) + target->dy,
                                  static_cast<int>(std::floor((*band)[2] - rx)) + target->dx, static_cast<int>(std::floor((*band)[3] - ry)) + target->dy};
  const std::array<int, 4> box{std::max(was.box[0], beside[0]), std::max(was.box[1], beside[1]), std::min(was.box[2], beside[2]),
                               std::min(was.box[3], beside[3])};
  if (box[2] > box[0] && box[3] > box[1]) uniform_ = {was.surface, box, was.pixel};
}

std::optional<GraphicsContext::LayerKey> GraphicsContext::setLayerKey(std::optional<LayerKey> key) {
  std::swap(key, layerKey_);
  return key;
}

bool GraphicsContext::beginReusableTransparencyLayer(const Rect& bounds) {
  // A layer that is not kept may be drawn straight into a clear group; one kept needs its own pixels.
  const bool targetClear = clearTargetTakes(bounds);
  beforeWritingTarget();
  std::optional<LayerKey> key;
  std::swap(key, layerKey_);
  // Under a clip that cuts the layer on other than its group's pixel edges (a rounded section, a clip
  // off the pixel grid) the layer's content is drawn unclipped within its group, so that its pixels follow
  // from its bounds and its group's place alone; the clip applies once, when the group is composed.
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  bool held = false;
  const bool whole = clipKeepsLayerWhole(cr_, bounds, &held);
  const bool reusable = key && key->equal && (whole || (ctm.xy == 0 && ctm.yx == 0));
  const bool drawnAgainAsIs = reusable && key->drawnAgainAsIs;
  // A shadow drawn at full strength, plainly over what is there, under a clip of whole pixels is composed
  // with its layer into one picture once the layer is drawn again: the canvas's cards are, whose still
  // frames ran 27 % more instructions without, its selection's fade frames 6 % more.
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
    // Drawn straight onto a window's frame, the picture may be composed over the colour it starts as.
    if (unset_ && cairo_get_group_target(cr_) == unset_) compose->under = unsetPixel_;
  }
  if (!reusable) {
    beginPlainLayer(bounds, targetClear);
    return true;
  }
  auto placement = std::make_shared<LayerPlacement>();
  placement->key = std::move(*key);
  KeptDrawings* const owner = std::exchange(placement->key.owner, nullptr);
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
  layers_.push_back({gs_, bounds, nullptr, nullptr, nullptr, nullptr, true, {0, 0}, nullptr, nullptr});
  layers_.back().owner = owner;
  saveGState();
  cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
  cairo_clip(cr_);
  noteRectClip(bounds);
  // The node's own layers first, by identity; then one an equal view drawn elsewhere left (which the
  // node then holds).
  auto findKept = [&] {
    if (owner)
      if (std::shared_ptr<KeptLayer> found = owner->find(*placement)) return found;
    std::shared_ptr<KeptLayer> found = KeptLayerCache::current().find(*placement);
    if (found && owner) owner->hold(found);
    return found;
  };
  auto pushGroup = [&] {
    // Inside the group the clip is the layer's bounds alone where a rectangle of the clip held them, or
    // where the group clips afresh to them; a group on pooled memory is clipped so as it is made.
    const bool alone = held || !whole;
    this->pushGroup(true, alone ? &bounds : nullptr);
    if (!whole) {
      if (!layers_.back().groupContext) {
        cairo_reset_clip(cr_);
        cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
        cairo_clip(cr_);
      }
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
    std::optional<std::vector<std::array<int, 4>>> setElsewhere;
    if (composed && beforePush && composedFits(*composed, &setElsewhere)) {
      // Met over the same pixels set in other boxes (a neighbour drawn in pieces rather than copied in),
      // the picture is kept with the boxes of now, which the next frames are likely to meet again.
      if (setElsewhere) {
        ComposedShadow again{composed->key, composed->picture, composed->x, composed->y, std::move(*setElsewhere), {}};
        again.setPixels = pixelsOfTarget(again.setBoxes);
        KeptLayerCache::current().rememberComposed(found, std::move(again));
        composed = found->composed(*compose);
      }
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
    if (auto found = findKept(); found && takeFound(std::move(found), true)) {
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
    if (foreseen) {
      layers_.back().keep = std::move(placement);
      if (drawnAgainAsIs) layers_.back().compose = std::move(compose);
    }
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
  if (auto found = findKept(); found && takeFound(std::move(found), false)) return false;
  layers_.back().keep = std::move(placement);
  if (drawnAgainAsIs) layers_.back().compose = std::move(compose);
  return true;
}

bool GraphicsContext::holdsKeptLayer(const Rect& bounds) const {
  if (!layerKey_ || !layerKey_->equal) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  if (!clipKeepsLayerWhole(cr_, bounds) && (ctm.xy != 0 || ctm.yx != 0)) return false;
  // The place beginReusableTransparencyLayer foresees for the group: the clip cut by the layer's bounds.
  cairo_save(cr_);
  cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
  cairo_clip(cr_);
  const std::optional<GroupPlace> predicted = predictedGroup();
  double ox = 0, oy = 0, ux = 1, uy = 0, vx = 0, vy = 1;
  cairo_user_to_device(cr_, &ox, &oy);
  cairo_user_to_device_distance(cr_, &ux, &uy);
  cairo_user_to_device_distance(cr_, &vx, &vy);
  cairo_restore(cr_);
  if (!predicted) return false;
  LayerPlacement placement;
  placement.key = *layerKey_;
  placement.appearance = appearance_;
  placement.bounds = bounds;
  placement.origin[0] = ox + predicted->offset[0], placement.origin[1] = oy + predicted->offset[1];
  placement.axes[0] = ux, placement.axes[1] = uy, placement.axes[2] = vx, placement.axes[3] = vy;
  placement.width = predicted->width, placement.height = predicted->height;
  if (layerKey_->owner && layerKey_->owner->holdsPixels(placement)) return true;
  return KeptLayerCache::current().holdsPixels(placement);
}

bool GraphicsContext::beginDirectLayer(bool targetClear, const GroupPlace& place) {
  // The layer's content drawn into the clear group under the layer's bounds gives there the pixels its own
  // group would hold, at a whole-pixel shift; composed over its shadow onto nothing, they are those pixels
  // with the shadow laid under them. The group is neither cleared nor copied in: without, the canvas's
  // selection fade frames ran 8 % more instructions, the workspace window's first opening 4.5 % more.
  if (!targetClear || gs_.alpha < 1 || gs_.compositing != CompositingOperation::sourceOver || cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER ||
      cairo_has_current_point(cr_))
    return false;
  cairo_surface_t* target = cairo_get_group_target(cr_);
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  if (sx != 1 || sy != 1 || ox != std::round(ox) || oy != std::round(oy)) return false;
  // On a frame still unset there, a layer whose group would be the pool's (a panel's plate) is drawn into
  // a view of the frame's own pixels at the place that group would get, left uncleared as that group is
  // (cleared before its first drawing, or around a first fill that covers most of it), and the pixels
  // around it where its shadow falls are set as the frame starts: transparent. A smaller layer keeps
  // cairo's own group, which cairo knows clear from the start.
  std::shared_ptr<cairo_t> view;
  if (target == unset_) {
    if (!unsetUnderDirectLayer_) return false;
    const std::array<int, 4> under = *std::exchange(unsetUnderDirectLayer_, std::nullopt);
    const std::array<int, 4> placeBox{place.x, place.y, place.x + place.width, place.y + place.height};
    if (static_cast<std::size_t>(place.width) * static_cast<std::size_t>(place.height) * 4 < PixelMemoryPool::kOwnMappingBytes ||
        !unsetHolds(placeBox))
      return false;
    cairo_surface_flush(target);
    const int stride = cairo_image_surface_get_stride(target);
    unsigned char* at = cairo_image_surface_get_data(target) + static_cast<std::ptrdiff_t>(place.y) * stride + static_cast<std::ptrdiff_t>(place.x) * 4;
    cairo_surface_t* pixels = cairo_image_surface_create_for_data(at, CAIRO_FORMAT_ARGB32, place.width, place.height, stride);
    cairo_surface_set_device_offset(pixels, place.offset[0], place.offset[1]);
    view.reset(cairo_create(pixels), cairo_destroy);
    cairo_surface_destroy(pixels);  // the context holds it
    if (cairo_status(view.get()) != CAIRO_STATUS_SUCCESS) return false;
    settleAround(under, placeBox);
    cairo_rectangle(view.get(), -place.offset[0], -place.offset[1], place.width, place.height);
    cairo_clip(view.get());
    copyDrawingState(cr_, view.get());
    unclearedGroup_ = pixels;
  }
  Layer& layer = layers_.back();
  if (view) {
    if (clipBoxes_) layer.clipStateAtPush = clipBoxes_->current();
    layer.parent = cr_;
    layer.groupContext = std::move(view);
    cr_ = layer.groupContext.get();
    if (clipBoxes_) clipBoxes_->attach(cr_);
    clipMayChange();
  }
  layer.direct = true;
  layer.pushed = false;
  layer.directBox[0] = place.x, layer.directBox[1] = place.y, layer.directBox[2] = place.width, layer.directBox[3] = place.height;
  layer.groupOffset[0] = place.offset[0], layer.groupOffset[1] = place.offset[1];
  clearGroup_ = cairo_get_group_target(cr_);
  gs_.alpha = 1;
  gs_.shadowColor.reset();
  setCompositingOperation(CompositingOperation::sourceOver);
  return true;
}

bool GraphicsContext::beginReusableTransparencyLayerAsPlain(const Rect& bounds) {
  // A clip that cuts the layer elsewhere would be applied once to the kept layer's content and twice to a
  // plain layer's (in its group and as it is composed).
  if (!clipKeepsLayerWhole(cr_, bounds)) {
    layerKey_.reset();
    beginTransparencyLayer(bounds);
    return true;
  }
  return beginReusableTransparencyLayer(bounds);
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

}  // namespace quillmere::platform::ui
