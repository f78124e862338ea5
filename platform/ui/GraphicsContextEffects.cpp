// GraphicsContext's drawing with alpha and shadow, which shapes and layers alike expand for their drawing:
// the pixels of a target still unset that it may reach are set first, the shadow's mask is found kept or
// cast and laid (under the drawing, or with it as repeats), and the drawing is made faded or plain.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/ShadowMaskCache.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace quillmere::platform::ui {

void GraphicsContext::drawWithEffects(FunctionRef<Rect()> bounds, FunctionRef<void()> draw, const KeptSource* kept, const GroupPixels* group,
                                      const Rect* marks) {
  // A group over its shadow drawn as repeats may spare a target still unset the clearing they cover.
  // Drawn as repeats, with its mask made from them, a panel's frame costs a fraction: without, the
  // switcher's first opening ran 57.5 M instructions for 29.4 M, its grow-in 897 M for 396 M and the Dock
  // previews' 673 M for 435 M.
  const bool mayRepeat = group && gs_.shadowColor && gs_.alpha >= 1 && group->repeats[1] - group->repeats[0] > 1 &&
                         group->repeats[3] - group->repeats[2] > 1;
  // Where a shadow's mask lies on the device, worked out once.
  std::optional<ShadowFrame> frame;
  if (gs_.shadowColor) frame = shadowFrame(bounds());
  const std::optional<std::array<int, 4>> reach = effectsReach(bounds, marks, frame ? &*frame : nullptr);
  const auto settleReach = [&] {
    if (reach)
      settleUnder(*reach);
    else
      settleUnder();
  };
  if (!mayRepeat) settleReach();
  if (gs_.alpha <= 0) return;
  if (frame && frame->valid && castShadow(*frame, draw, kept, group, mayRepeat, settleReach)) return;
  settleReach();
  drawFadedOrPlain(draw);
}

std::optional<std::array<int, 4>> GraphicsContext::effectsReach(FunctionRef<Rect()> bounds, const Rect* marks,
                                                                 const ShadowFrame* frame) const {
  // Only the pixels of a target still unset are set first.
  if (!unset_ || cairo_get_group_target(cr_) != unset_) return std::nullopt;
  std::optional<std::array<int, 4>> reach = drawingBox(marks ? *marks : bounds());
  if (!reach || !frame || !frame->valid) return reach;
  const ShadowFrame& f = *frame;
  const auto [maskX, maskY] = shadowMaskOrigin(f);
  std::array<int, 4>& r = *reach;
  r = {std::min(r[0], maskX - 1), std::min(r[1], maskY - 1), std::max(r[2], maskX + f.fullWidth + 1), std::max(r[3], maskY + f.fullHeight + 1)};
  return reach;
}

std::array<int, 2> GraphicsContext::shadowMaskOrigin(const ShadowFrame& frame) const {
  double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
  cairo_user_to_device_distance(cr_, &dx, &dy);
  // Whole device pixels: a blurred mask moved by less than half a pixel looks the same, and an aligned
  // mask is composed without resampling.
  return {static_cast<int>(frame.x0 + std::round(dx)), static_cast<int>(frame.y0 + std::round(dy))};
}

bool GraphicsContext::castShadow(const ShadowFrame& frame, FunctionRef<void()> draw, const KeptSource* kept, const GroupPixels* group,
                                 bool mayRepeat, FunctionRef<void()> settleReach) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  // Held while the shadow is laid: a mask that is not blurred is laid as it lies.
  std::optional<MaskScratch> scratch;
  const std::shared_ptr<cairo_surface_t> shadow = shadowMask(frame, ctm, draw, kept, group, scratch);
  const auto [maskX, maskY] = shadowMaskOrigin(frame);
  if (shadowUnder_) {
    layShadowUnder(shadow.get(), maskX, maskY, group);
    return true;
  }
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  const bool plain = group && gs_.alpha >= 1 && gs_.compositing == CompositingOperation::sourceOver && clipCutsWholePixels(cr_);
  cairo_restore(cr_);
  // Where the group's columns and rows repeat, and its shadow mask's do, the target holding one pixel
  // there, the group over its shadow repeats the same way.
  std::optional<Repeats> repeats;
  bool wasUnset = false;
  if (mayRepeat && plain) repeats = shadowRepeats(cr_, group->repeats, group->extent, shadow.get(), maskX, maskY, frame.fullWidth, frame.fullHeight);
  if (repeats) {
    if (unsetHolds(repeats->frame)) {
      wasUnset = true;
    } else {
      settleReach();
      if (!targetTransparentIn(cr_, repeats->frame)) repeats.reset();
    }
  }
  if (!wasUnset) settleReach();
  if (repeats) {
    drawOverShadowAsRepeats(*repeats, wasUnset, shadow.get(), maskX, maskY, frame, *group, ctm, draw);
    return true;
  }
  layShadow(shadow.get(), maskX, maskY, frame, plain ? group : nullptr);
  return false;
}

std::shared_ptr<cairo_surface_t> GraphicsContext::shadowMask(const ShadowFrame& frame, const cairo_matrix_t& ctm, FunctionRef<void()> draw,
                                                             const KeptSource* kept, const GroupPixels* group,
                                                             std::optional<MaskScratch>& scratch) {
  const double x0 = frame.x0, y0 = frame.y0, sigma = frame.sigma;
  const int factor = frame.factor, w = frame.width, h = frame.height;
  const int fullWidth = frame.fullWidth, fullHeight = frame.fullHeight;
  // A kept layer composed again at the same place casts the mask it cast before.
  CastShadowGeometry geometry;
  std::shared_ptr<cairo_surface_t> shadow;
  if (kept) {
    geometry = castGeometry(ctm, kept->pattern, x0, y0, w, h, fullWidth, fullHeight, factor, sigma);
    shadow = kept->layer->shadow(geometry);
  }
  // Read from the kept layer's own pixels, the mask is the one read from the same frame of them at
  // another place on whole pixels (a like card elsewhere, which finds this layer).
  std::optional<KeptLayer::MaskFrame> maskFrame;
  if (kept && group && group->surface == kept->layer->pixels() && (factor == 1 || factor == 2)) {
    maskFrame = KeptLayer::MaskFrame{static_cast<int>(x0) + group->shift[0], static_cast<int>(y0) + group->shift[1], w, h, fullWidth, fullHeight, factor,
                                     sigma};
    if (!shadow) {
      shadow = kept->layer->shadowIn(*maskFrame);
      if (shadow) KeptLayerCache::current().rememberShadow(kept->layer, geometry, shadow, maskFrame);
    }
  }
  if (shadow) return shadow;
  shadow = shadowMaskOfRepeats(frame, group);
  if (!shadow) shadow = castShadowMask(frame, ctm, draw, kept != nullptr, group, scratch);
  if (kept && shadow) KeptLayerCache::current().rememberShadow(kept->layer, geometry, shadow, maskFrame);
  return shadow;
}

std::shared_ptr<cairo_surface_t> GraphicsContext::shadowMaskOfRepeats(const ShadowFrame& frame, const GroupPixels* group) const {
  // A group whose middle columns and rows repeat casts a mask whose columns and rows repeat there too: the
  // mask is made without their middles, straight from the group, and blurred and widened as the whole
  // mask's reduction would be.
  if (!group || (frame.factor != 1 && frame.factor != 2)) return nullptr;
  const double sigma = frame.sigma / frame.factor;
  const int x = static_cast<int>(frame.x0), y = static_cast<int>(frame.y0);
  const ShadowMaskReduction known = repeatsMaskReduction(group->repeats, x, y, frame.factor, frame.width, frame.height, sigma);
  if (!known.any()) return nullptr;
  const MaskScratch scratch(frame.width - known.columns, frame.height - known.rows);
  copyReducedAlpha(group->surface, scratch.get(), x + group->shift[0], y + group->shift[1], frame.factor, known);
  ShadowMaskCache::Source source{scratch.get(), sigma, frame.factor, frame.fullWidth, frame.fullHeight};
  source.leftOut = {known.columnsAt, known.columns, known.rowsAt, known.rows};
  return ShadowMaskCache::current().mask(source, [&](cairo_surface_t* reduced) {
    return finishedReducedShadowMask(reduced, known, sigma, frame.factor, frame.fullWidth, frame.fullHeight, true);
  });
}

std::shared_ptr<cairo_surface_t> GraphicsContext::castShadowMask(const ShadowFrame& frame, const cairo_matrix_t& ctm, FunctionRef<void()> draw,
                                                                 bool kept, const GroupPixels* group, std::optional<MaskScratch>& scratch) {
  const double sigma = frame.sigma;
  const int factor = frame.factor, fullWidth = frame.fullWidth, fullHeight = frame.fullHeight;
  scratch.emplace(frame.width, frame.height);
  cairo_surface_t* mask = scratch->get();
  if (group && (factor == 1 || factor == 2)) {
    // Painted over nothing, a group on whole pixels leaves its own alpha in the mask (at half the
    // resolution, every other pixel's: the nearest filter's pick).
    copyAlpha(group->surface, mask, static_cast<int>(frame.x0) + group->shift[0], static_cast<int>(frame.y0) + group->shift[1], factor);
  } else {
    cairo_t* m = cairo_create(mask);
    cairo_scale(m, 1.0 / factor, 1.0 / factor);
    cairo_translate(m, -frame.x0, -frame.y0);
    cairo_transform(m, &ctm);
    std::swap(cr_, m);
    draw();
    std::swap(cr_, m);
    cairo_destroy(m);
  }
  // Not blurred at all (a tight edge shadow) and not kept with a layer, the mask drawn is the finished
  // one: it needs neither a lookup nor a copy.
  if (!kept && factor == 1 && !shadowBlurs(sigma) && fullWidth == frame.width && fullHeight == frame.height)
    return std::shared_ptr<cairo_surface_t>(cairo_surface_reference(mask), cairo_surface_destroy);
  // Like drawings (a grid of cards, the next show of a panel) cast like shadows: the finished mask is
  // looked up by the drawing's own pixels before it is blurred. A drawing that changed in a small part of
  // it since its mask was last kept (a block's outline fading in a corner of a card) has only that part's
  // reach blurred again.
  return ShadowMaskCache::current().mask(
      {mask, sigma / factor, factor, fullWidth, fullHeight},
      [&](cairo_surface_t* source) { return finishedShadowMask(source, sigma / factor, factor, fullWidth, fullHeight); },
      [&](cairo_surface_t* source, cairo_surface_t* like, const std::array<int, 4>& changed) {
        return refinishShadowMask(source, like, changed, sigma / factor, factor);
      },
      // Where the blur leaves the mask as it is, finishing it is a copy, no dearer than comparing it.
      shadowBlurs(sigma / factor));
}

void GraphicsContext::setShadowSource() const {
  const RGBA c = *gs_.shadowColor;
  cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha * gs_.alpha);
}

void GraphicsContext::layShadowUnder(cairo_surface_t* mask, int maskX, int maskY, const GroupPixels* group) {
  // A layer drawn straight into a clear group: its pixels composed over the shadow there are the pixels
  // over which the shadow is laid.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  setShadowSource();
  maskShadowUnder(cr_, mask, maskX, maskY, group ? group->opaque : std::array<int, 4>{});
  cairo_restore(cr_);
}

void GraphicsContext::layShadow(cairo_surface_t* mask, int maskX, int maskY, const ShadowFrame& frame, const GroupPixels* plainGroup) {
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  setShadowSource();
  // A group composed plainly at full strength replaces what lies under its opaque pixels: the shadow
  // there is never seen, and a clip of whole pixels lets it be left out exactly.
  if (plainGroup) clipOutside(cr_, plainGroup->opaque, plainGroup->opaqueColumns, maskX, maskY, frame.fullWidth, frame.fullHeight);
  maskShadow(cr_, mask, maskX, maskY);
  cairo_restore(cr_);
  clipChangedThroughCairo(cr_);
}

void GraphicsContext::drawOverShadowAsRepeats(const Repeats& r, bool wasUnset, cairo_surface_t* mask, int maskX, int maskY,
                                              const ShadowFrame& frame, const GroupPixels& group, const cairo_matrix_t& ctm,
                                              FunctionRef<void()> draw) {
  // Only one column and one row of the repeats (and the corners around them) are drawn, and copied along.
  // Only what the copies leave is cleared: the copies set every pixel they cover.
  if (wasUnset) settleAroundCopies(r);
  // The frame less the copies: four boxes about the first repeated column and row.
  const auto clipToDrawn = [&] {
    cairo_new_path(cr_);
    const int xs[2][2] = {{r.frame[0], r.columns[0] + 1}, {r.columns[1], r.frame[2]}};
    const int ys[2][2] = {{r.frame[1], r.rows[0] + 1}, {r.rows[1], r.frame[3]}};
    for (const auto& x : xs)
      for (const auto& y : ys)
        if (x[1] > x[0] && y[1] > y[0]) cairo_rectangle(cr_, x[0], y[0], x[1] - x[0], y[1] - y[0]);
    cairo_clip(cr_);
    clipChangedThroughCairo(cr_);
  };
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  clipToDrawn();
  setShadowSource();
  clipOutside(cr_, group.opaque, group.opaqueColumns, maskX, maskY, frame.fullWidth, frame.fullHeight);
  // Masked plainly: the uniform middle the mask may hold lies in the copies.
  maskPlainly(cr_, mask, maskX, maskY);
  cairo_restore(cr_);
  clipChangedThroughCairo(cr_);
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  clipToDrawn();
  cairo_set_matrix(cr_, &ctm);
  draw();
  cairo_restore(cr_);
  clipChangedThroughCairo(cr_);
  copyRepeats(cr_, r);
}

void GraphicsContext::drawFadedOrPlain(FunctionRef<void()> draw) {
  if (gs_.alpha >= 1) return draw();
  // The faded drawing is made plainly in its group; the operation applies when the group is composed.
  cairo_push_group(cr_);
  clipChangedThroughCairo(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  draw();
  cairo_pop_group_to_source(cr_);
  clipChangedThroughCairo(cr_);
  cairo_paint_with_alpha(cr_, gs_.alpha);
}

}  // namespace quillmere::platform::ui
