// GraphicsContext's clipping: the clip records kept beside cairo's clip, the elision of shaped clips that
// surely cover a drawing, and the test for clips on whole device pixels that shadows and layers rely on.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmere::platform::ui {

void GraphicsContext::noteClip(ClipRecord record) {
  clipMayChange();
  clips_.resize(gs_.clips);
  clips_.push_back(std::move(record));
  gs_.clips = clips_.size();
}

std::optional<Rect> GraphicsContext::deviceRect(const Rect& r) const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (m.xy != 0 || m.yx != 0) return std::nullopt;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  cairo_matrix_transform_point(&m, &x0, &y0);
  cairo_matrix_transform_point(&m, &x1, &y1);
  return Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

void GraphicsContext::noteRectClip(const Rect& userRect) {
  const std::optional<Rect> device = deviceRect(userRect);
  noteClip(device ? ClipRecord{ClipRecord::Kind::rect, *device, {}} : ClipRecord{ClipRecord::Kind::opaque, {}, {}});
}

namespace {
// Whether a device rectangle has an edge off whole pixels.
bool offWholePixels(const Rect& r) {
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
  return !whole(r.minX()) || !whole(r.minY()) || !whole(r.maxX()) || !whole(r.maxY());
}
}  // namespace

bool GraphicsContext::beginClipElision(const Rect& userBounds, bool withShadow, bool composesLayer) {
  if (gs_.compositing != CompositingOperation::sourceOver || (gs_.shadowColor && !withShadow)) return false;
  const std::optional<std::size_t> start = elidableClipsStart();
  if (!start) return false;
  const std::size_t first = *start;
  std::optional<Rect> box = deviceRect(userBounds);
  if (!box) return false;
  if (withShadow && gs_.shadowColor) {
    const ShadowFrame frame = shadowFrame(userBounds);
    if (!frame.valid) return false;
    double dx = gs_.shadowOffset.width, dy = gs_.shadowOffset.height;
    cairo_user_to_device_distance(cr_, &dx, &dy);
    const Rect mask{frame.x0 + dx, frame.y0 + dy, static_cast<double>(frame.fullWidth), static_cast<double>(frame.fullHeight)};
    box = box->unionWith(mask);
  }
  // Every pixel the drawing may touch, with one more for its antialiasing.
  auto edges = [](double x0, double y0, double x1, double y1) { return Rect{x0, y0, x1 - x0, y1 - y0}; };
  const Rect pixels = edges(std::floor(box->minX()) - 1, std::floor(box->minY()) - 1, std::ceil(box->maxX()) + 1,
                            std::ceil(box->maxY()) + 1);
  std::optional<Rect> kept;
  // Whether a device rectangle holds every pixel of the target, read from cairo at the first ask.
  std::optional<Rect> targetPixels;
  bool targetRead = false;
  const auto holdsTarget = [&](const Rect& device) {
    if (!targetRead) {
      targetRead = true;
      if (const std::optional<DeviceTarget> t = deviceTarget(cr_)) targetPixels = t->bounds();
    }
    return targetPixels && device.contains(*targetPixels);
  };
  for (std::size_t i = first; i < gs_.clips; ++i) {
    const ClipRecord& c = clips_[i];
    if (c.kind == ClipRecord::Kind::rect) {
      // A rectangle holding every pixel of the target clips nothing (a window's own bounds): cairo need not be
      // told it again.
      if (!offWholePixels(c.device) && holdsTarget(c.device)) continue;
      // A rectangle off whole pixels cuts only the pixels along its edges: a drawing among its whole pixels
      // inside leaves it out, as a shape's interior does.
      const Rect whole = edges(std::ceil(c.device.minX()), std::ceil(c.device.minY()), std::floor(c.device.maxX()), std::floor(c.device.maxY()));
      if (offWholePixels(c.device) && whole.width() > 0 && whole.height() > 0 && whole.contains(pixels)) continue;
      kept = kept ? kept->intersection(c.device) : c.device;
    } else if (c.kind == ClipRecord::Kind::shaped) {
      // Only whole pixels inside an interior rectangle are surely covered fully, and none beyond the
      // shape's bounds is covered at all: where the pixels a composed layer may touch inside those bounds
      // all lie among an interior rectangle's whole pixels (a preview's shadow reaching over the straight
      // edge of a rounded box), the shape clips its picture as that rectangle does. (Text is not such a
      // picture: its glyphs drawn through a clip's mask are laid down otherwise than without one.)
      const Rect within = composesLayer ? pixels.intersection(c.device) : pixels;
      if (within.isEmpty()) return false;
      bool inside = false;
      for (const Rect& r : c.interior) {
        const Rect whole = edges(std::ceil(r.minX()), std::ceil(r.minY()), std::floor(r.maxX()), std::floor(r.maxY()));
        if (!(whole.width() > 0 && whole.height() > 0)) continue;
        if (whole.contains(pixels)) {
          inside = true;
          break;
        }
        if (whole.contains(within)) {
          inside = true;
          kept = kept ? kept->intersection(whole) : whole;
          break;
        }
      }
      if (!inside) return false;
    }
  }
  const std::uint64_t from = clipBoxes_ ? clipBoxes_->current() : 0;
  elidedClipStates_.push_back(from);
  cairo_save(cr_);
  cairo_reset_clip(cr_);
  if (kept) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, kept->minX(), kept->minY(), std::max(0.0, kept->width()), std::max(0.0, kept->height()));
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &m);
  }
  if (clipBoxes_ && lastElidedClip_.state && lastElidedClip_.from == from && lastElidedClip_.kept == kept) {
    clipBoxes_->restore(lastElidedClip_.state);
  } else {
    clipMayChange();
    if (clipBoxes_) lastElidedClip_ = {from, kept, clipBoxes_->current()};
  }
  return true;
}

void GraphicsContext::endClipElision() {
  cairo_restore(cr_);
  if (clipBoxes_) clipBoxes_->restore(elidedClipStates_.back());
  elidedClipStates_.pop_back();
}

std::optional<std::size_t> GraphicsContext::elidableClipsStart() const {
  bool shaped = false;
  for (std::size_t i = gs_.clips; i > 0; --i) {
    const ClipRecord& c = clips_[i - 1];
    const ClipRecord::Kind k = c.kind;
    if (k == ClipRecord::Kind::opaque) return std::nullopt;
    if (k == ClipRecord::Kind::restart) return shaped ? std::optional<std::size_t>(i) : std::nullopt;
    shaped = shaped || k == ClipRecord::Kind::shaped || (k == ClipRecord::Kind::rect && offWholePixels(c.device));
  }
  return shaped ? std::optional<std::size_t>(0) : std::nullopt;
}

std::vector<std::array<int, 4>> GraphicsContext::shapedClipsCover(const Rect& near) const {
  const std::optional<std::size_t> start = elidableClipsStart();
  if (!start) return {};
  // The whole pixels inside a device rectangle, as (left, top, right, bottom).
  struct Box {
    double l{-INFINITY}, t{-INFINITY}, r{INFINITY}, b{INFINITY};
    void cut(const Rect& c) {
      l = std::max(l, std::ceil(c.minX() - 1e-9)), t = std::max(t, std::ceil(c.minY() - 1e-9));
      r = std::min(r, std::floor(c.maxX() + 1e-9)), b = std::min(b, std::floor(c.maxY() + 1e-9));
    }
  };
  Box rects;
  std::vector<const ClipRecord*> shapes;
  for (std::size_t i = *start; i < gs_.clips; ++i) {
    const ClipRecord& c = clips_[i];
    if (c.kind == ClipRecord::Kind::rect) rects.cut(c.device);
    else if (c.kind == ClipRecord::Kind::shaped) shapes.push_back(&c);
  }
  std::vector<Box> boxes;
  if (shapes.size() == 1) {
    for (const Rect& r : shapes.front()->interior) {
      Box box = rects;
      box.cut(r);
      boxes.push_back(box);
    }
  } else {
    Box box = rects;
    for (const ClipRecord* c : shapes) {
      const Rect* best = nullptr;
      double most = 0;
      for (const Rect& r : c->interior)
        if (const Rect in = r.intersection(near); !in.isEmpty() && in.width() * in.height() > most) best = &r, most = in.width() * in.height();
      if (!best) return {};
      box.cut(*best);
    }
    boxes.push_back(box);
  }
  std::vector<std::array<int, 4>> out;
  for (const Box& b : boxes)
    if (b.r > b.l && b.b > b.t && std::isfinite(b.l) && std::isfinite(b.t) && std::isfinite(b.r) && std::isfinite(b.b))
      out.push_back({static_cast<int>(b.l), static_cast<int>(b.t), static_cast<int>(b.r), static_cast<int>(b.b)});
  return out;
}

void GraphicsContext::clip(const Path& p, FillRule rule) { clip(p, rule, {}); }

void GraphicsContext::clip(const Path& p, FillRule rule, const std::vector<Rect>& interior) {
  setPath(p);
  cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
  // A lone rectangle is what it says; any other path is a shape, known inside only by its interior.
  const auto& e = p.elements();
  using K = Path::Element::Kind;
  const bool rectangle = e.size() == 5 && e[0].kind == K::move && e[1].kind == K::line && e[2].kind == K::line &&
                         e[3].kind == K::line && e[4].kind == K::close &&
                         ((e[0].points[0].x == e[1].points[0].x && e[1].points[0].y == e[2].points[0].y &&
                           e[2].points[0].x == e[3].points[0].x && e[3].points[0].y == e[0].points[0].y) ||
                          (e[0].points[0].y == e[1].points[0].y && e[1].points[0].x == e[2].points[0].x &&
                           e[2].points[0].y == e[3].points[0].y && e[3].points[0].x == e[0].points[0].x));
  if (rectangle) return noteRectClip(p.controlPointBounds());
  const std::optional<Rect> bounds = deviceRect(p.controlPointBounds());
  if (!bounds) return noteClip({ClipRecord::Kind::opaque, {}, {}});
  ClipRecord record{ClipRecord::Kind::shaped, *bounds, {}};
  for (const Rect& r : interior) {
    const std::optional<Rect> device = deviceRect(r);
    if (!device) return noteClip({ClipRecord::Kind::opaque, {}, {}});
    record.interior.push_back(*device);
  }
  if (interior.empty()) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy == 0 && m.yx == 0) record.band = uprightBand(p, m);
  }
  noteClip(std::move(record));
}

void GraphicsContext::clipToRect(const Rect& r) { clip(Path(r)); }

Rect GraphicsContext::clipBoundingBox() const {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whether the clip is rectangles on whole device pixels (the target's edge, a window's bounds), so that
// every pixel is wholly inside or outside it.
bool clipCutsWholePixels(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  DeviceClip scratch;
  return deviceClip(cr, scratch).whole;
}

}  // namespace quillmere::platform::ui
