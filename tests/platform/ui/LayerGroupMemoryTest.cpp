// A transparency layer's group on pooled memory: a large layer under a clip of one rectangle on whole
// device pixels is drawn on memory of the pixel pool, and gives the bytes cairo's own group gives, at
// scale 1 and 2, faded, nested (a group with its own device offset as the target), on a target whose
// surface has a device offset, and drawn over a target that holds pixels; its memory goes back to the
// pool for the next layer. A first fill that covers most of such a group gives the bytes it gives drawn
// into cairo's cleared group. A group nothing has been drawn into is known to hold nothing without being
// read.
#include <gtest/gtest.h>

#include <cairo.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/Path.h"
#include "platform/ui/PixelMemoryPool.h"

namespace quillmere::platform::ui {
namespace {

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Whether two image surfaces of one size hold the same bytes, once what was drawn into them is flushed.
bool sameBytes(cairo_surface_t* a, cairo_surface_t* b) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  const int height = cairo_image_surface_get_height(a);
  if (height != cairo_image_surface_get_height(b) || cairo_image_surface_get_stride(a) != cairo_image_surface_get_stride(b)) return false;
  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a)) * static_cast<std::size_t>(height);
  return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), bytes) == 0;
}

struct Case {
  const char* name;
  double scale;
  Rect bounds;   // the layer's, in points
  double alpha;  // the finished layer's
  bool nested;   // drawn inside a second large layer
  bool drawnUnder;  // the target holds pixels before the layer
  double deviceOffset;  // of the target's surface, in pixels
};

// What is drawn in a layer: antialiased shapes that reach its edges, the first onto a clear group (which
// cairo sets by a road of its own), blended over one another.
void drawContent(cairo_t* cr, const Rect& b) {
  cairo_set_source_rgba(cr, 0.55, 0.56, 0.6, 0.52);
  cairo_arc(cr, b.minX() + b.width() * 0.3, b.minY() + b.height() * 0.7, b.height() * 0.33, 0, 6.283185307179586);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 0.85);
  cairo_rectangle(cr, b.minX() - 5, b.minY() - 5, b.width() * 0.7, b.height() * 0.6);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.9, 0.3, 0.1, 0.5);
  cairo_arc(cr, b.midX() + 13.3, b.midY() + 7.7, b.height() * 0.45, 0, 6.283185307179586);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 1);
  cairo_set_line_width(cr, 1.3);
  cairo_move_to(cr, b.minX() + 0.25, b.maxY() - 3.6);
  cairo_line_to(cr, b.maxX() - 0.75, b.minY() + 2.2);
  cairo_stroke(cr);
}

// Paints the whole of what `cr` draws on in one colour, leaving its state as it was.
void paintAll(cairo_t* cr, double r, double g, double b, double a) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The reference: cairo's own groups.
void drawWithCairo(cairo_t* cr, const Case& c) {
  cairo_scale(cr, c.scale, c.scale);
  if (c.drawnUnder) {
    cairo_set_source_rgba(cr, 0.3, 0.8, 0.4, 0.7);
    cairo_paint(cr);
  }
  const Rect outer{c.bounds.minX() - 20, c.bounds.minY() - 15, c.bounds.width() + 60, c.bounds.height() + 40};
  if (c.nested) {
    cairo_save(cr);
    cairo_rectangle(cr, outer.minX(), outer.minY(), outer.width(), outer.height());
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_set_source_rgba(cr, 0.95, 0.95, 0.2, 0.4);
    cairo_paint(cr);
  }
  cairo_save(cr);
  cairo_rectangle(cr, c.bounds.minX(), c.bounds.minY(), c.bounds.width(), c.bounds.height());
  cairo_clip(cr);
  cairo_push_group(cr);
  drawContent(cr, c.bounds);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, c.alpha);
  cairo_restore(cr);
  if (c.nested) {
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

void drawWithContext(GraphicsContext& ctx, const Case& c) {
  if (c.drawnUnder) paintAll(ctx.cairo(), 0.3, 0.8, 0.4, 0.7);
  const Rect outer{c.bounds.minX() - 20, c.bounds.minY() - 15, c.bounds.width() + 60, c.bounds.height() + 40};
  if (c.nested) {
    ctx.beginTransparencyLayer(outer);
    paintAll(ctx.cairo(), 0.95, 0.95, 0.2, 0.4);
  }
  ctx.saveGState();
  ctx.setAlpha(c.alpha);
  ctx.beginTransparencyLayer(c.bounds);
  drawContent(ctx.cairo(), c.bounds);
  ctx.endTransparencyLayer();
  ctx.restoreGState();
  if (c.nested) ctx.endTransparencyLayer();
}

TEST(LayerGroupMemory, ALayerOnPooledMemoryGivesTheBytesOfCairosGroup) {
  // Layers of 2 MB of pixels and more (those below stay on cairo's own groups).
  const Case cases[] = {
      {"at scale 2", 2, {40, 30, 700, 420}, 1, false, false, 0},
      {"at scale 1", 1, {41, 30, 1000, 640}, 1, false, false, 0},
      {"faded", 2, {12, 8, 720, 400}, 0.55, false, false, 0},
      {"nested in a second layer", 2, {60, 50, 640, 420}, 1, true, false, 0},
      {"over what the target holds", 2, {20, 20, 700, 420}, 0.8, false, true, 0},
      {"on a target with a device offset", 2, {20, 20, 700, 420}, 1, true, true, -37},
  };
  const int width = 1700, height = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelMemoryPool::shared().removeAll();
    Surface expected(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    Surface drawn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    for (cairo_surface_t* s : {expected.get(), drawn.get()}) cairo_surface_set_device_offset(s, c.deviceOffset, c.deviceOffset);
    {
      cairo_t* cr = cairo_create(expected.get());
      drawWithCairo(cr, c);
      cairo_destroy(cr);
    }
    {
      cairo_t* cr = cairo_create(drawn.get());
      cairo_scale(cr, c.scale, c.scale);
      {
        GraphicsContext ctx(cr, c.scale, Appearance::aqua);
        drawWithContext(ctx, c);
      }
      cairo_destroy(cr);
    }
    EXPECT_TRUE(sameBytes(expected.get(), drawn.get()));
    // The layer's group was drawn on the pool's memory, which it gave back.
    EXPECT_GE(PixelMemoryPool::shared().bytes(), PixelMemoryPool::kOwnMappingBytes);
  }
  PixelMemoryPool::shared().removeAll();
}

// A layer off whole device pixels (a scale not quite settled), under a clip that holds its bounds or a
// rounded one that cuts them, plain or reusable: on memory the pool keeps, it gives cairo's bytes.
struct OffPixelsCase {
  const char* name;
  double scale;
  Rect bounds;
  double alpha;
  bool rounded;   // the clip before the layer: rounded (cutting the bounds), else a rectangle holding them
  bool reusable;  // begun as a reusable layer (a rounded clip then is applied once, as it is composed)
};

// The clip a layer off whole pixels begins under, set on cairo alone: the window's edge on whole device
// pixels, which holds the layer's bounds, or a rounded box that cuts them.
void clipBefore(cairo_t* cr, const OffPixelsCase& c) {
  if (!c.rounded) {
    double x0 = c.bounds.minX(), y0 = c.bounds.minY(), x1 = c.bounds.maxX(), y1 = c.bounds.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, std::floor(x0) - 7, std::floor(y0) - 5, std::ceil(x1) - std::floor(x0) + 19, std::ceil(y1) - std::floor(y0) + 12);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    return;
  }
  const Rect b{c.bounds.minX() + 6.5, c.bounds.minY() - 9, c.bounds.width() - 4, c.bounds.height() + 4};
  const double r = 40;
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.maxX() - r, b.minY() + r, r, -1.5707963267948966, 0);
  cairo_arc(cr, b.maxX() - r, b.maxY() - r, r, 0, 1.5707963267948966);
  cairo_arc(cr, b.minX() + r, b.maxY() - r, r, 1.5707963267948966, 3.141592653589793);
  cairo_arc(cr, b.minX() + r, b.minY() + r, r, 3.141592653589793, 4.71238898038469);
  cairo_close_path(cr);
  cairo_clip(cr);
}

TEST(LayerGroupMemory, ALayerOffWholePixelsOnPooledMemoryGivesTheBytesOfCairosGroup) {
  const OffPixelsCase cases[] = {
      {"plain, held, at scale 0.99967", 0.99967, {40.3, 30.6, 1000, 640}, 1, false, false},
      {"plain, held, faded, at scale 1.99934", 1.99934, {20.2, 12.7, 700, 420}, 0.6, false, false},
      {"reusable, held, at scale 0.99967", 0.99967, {40.3, 30.6, 1000, 640}, 1, false, true},
      {"reusable, under a rounded clip, at scale 0.99967", 0.99967, {30.1, 25.4, 1000, 640}, 1, true, true},
      {"reusable, under a rounded clip, faded, at scale 1.99934", 1.99934, {25.5, 20.25, 700, 420}, 0.7, true, true},
  };
  const int width = 1700, height = 1000;
  for (const OffPixelsCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeptLayerCache::current().removeAll();
    PixelMemoryPool::shared().removeAll();
    // Memory kept for the layer's group (one pixel more each way than its bounds on the device), which
    // takes it only so.
    cairo_surface_destroy(PixelMemoryPool::shared().makeUnsetARGBSurface(static_cast<int>(std::ceil(c.bounds.width() * c.scale) + 2),
                                                                         static_cast<int>(std::ceil(c.bounds.height() * c.scale) + 2)));
    ASSERT_EQ(PixelMemoryPool::shared().count(), 1u);
    Surface expected(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    {
      cairo_t* cr = cairo_create(expected.get());
      cairo_scale(cr, c.scale, c.scale);
      cairo_set_source_rgba(cr, 0.3, 0.8, 0.4, 0.7);
      cairo_paint(cr);
      cairo_save(cr);
      clipBefore(cr, c);
      cairo_save(cr);
      cairo_rectangle(cr, c.bounds.minX(), c.bounds.minY(), c.bounds.width(), c.bounds.height());
      cairo_clip(cr);
      cairo_push_group(cr);
      if (c.rounded) {
        cairo_reset_clip(cr);
        cairo_rectangle(cr, c.bounds.minX(), c.bounds.minY(), c.bounds.width(), c.bounds.height());
        cairo_clip(cr);
      }
      drawContent(cr, c.bounds);
      // Composed as a layer is: under the clip it began under, by the nearest pixel (which lies on the
      // group's own).
      cairo_pattern_t* group = cairo_pop_group(cr);
      cairo_restore(cr);
      cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
      cairo_set_source(cr, group);
      cairo_pattern_destroy(group);
      cairo_paint_with_alpha(cr, c.alpha);
      cairo_restore(cr);
      cairo_destroy(cr);
    }
    Surface drawn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    {
      cairo_t* cr = cairo_create(drawn.get());
      cairo_scale(cr, c.scale, c.scale);
      {
        GraphicsContext ctx(cr, c.scale, Appearance::aqua);
        paintAll(ctx.cairo(), 0.3, 0.8, 0.4, 0.7);
        ctx.saveGState();
        clipBefore(ctx.cairo(), c);
        ctx.setAlpha(c.alpha);
        bool draws = true;
        if (c.reusable) {
          ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(1), [](const void* x, const void* y) {
                                                      return *static_cast<const int*>(x) == *static_cast<const int*>(y);
                                                    }});
          draws = ctx.beginReusableTransparencyLayer(c.bounds);
        } else {
          ctx.beginTransparencyLayer(c.bounds);
        }
        EXPECT_TRUE(draws);
        if (draws) drawContent(ctx.cairo(), c.bounds);
        ctx.endTransparencyLayer();
        ctx.restoreGState();
      }
      cairo_destroy(cr);
    }
    EXPECT_TRUE(sameBytes(expected.get(), drawn.get()));
    // The layer's group was drawn on the pool's memory: a reusable layer's keeps it, a plain one gave it back.
    EXPECT_EQ(PixelMemoryPool::shared().count(), c.reusable ? 0u : 1u);
  }
  KeptLayerCache::current().removeAll();
  PixelMemoryPool::shared().removeAll();
}

TEST(LayerGroupMemory, ABitmapsLayerGivesTheBytesOfCairosGroup) {
  // The window's road: a bitmap at scale 2, its context drawing a layer over a fill.
  PixelMemoryPool::shared().removeAll();
  const Case c{"bitmap", 2, {30, 24, 760, 460}, 0.9, false, true, 0};
  Bitmap drawn(Size{850, 520}, 2);
  {
    GraphicsContext ctx(drawn);
    drawWithContext(ctx, c);
  }
  Surface expected(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawn.pixelWidth(), drawn.pixelHeight()));
  cairo_t* cr = cairo_create(expected.get());
  drawWithCairo(cr, c);
  cairo_destroy(cr);
  EXPECT_TRUE(sameBytes(expected.get(), drawn.surface()));
  EXPECT_GE(PixelMemoryPool::shared().count(), 1u);
}

// A fill that is the first drawing of a large layer on pooled memory (a panel's glass plate) and covers
// most of its group: it sets the pixels it covers whole and clears only the rest, for the bytes of
// cairo's group cleared and filled.
struct FirstFillCase {
  const char* name;
  double scale;
  Rect bounds;      // the layer's
  Rect plate;       // the rounded rectangle filled
  double radius;
  double alpha;     // the fill's colour's
  double clipRadius;  // a rounded clip of the plate's outline before the fill (none at 0)
  bool yUp;           // drawn in a flipped (y-up) user space
  bool wholeClip;     // under a clip on whole device pixels around the layer (its bounds then lie off them)
};

void addPathTo(cairo_t* cr, const Path& p) {
  cairo_new_path(cr);
  for (const Path::Element& e : p.elements()) {
    switch (e.kind) {
      case Path::Element::Kind::move: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
      case Path::Element::Kind::line: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
      case Path::Element::Kind::cubic:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case Path::Element::Kind::close: cairo_close_path(cr); break;
      case Path::Element::Kind::quad: ADD_FAILURE() << "a rounded rectangle of curves"; break;
    }
  }
}

// The device-aligned rectangle around the layer's bounds (user space) that a whole-pixel clip takes.
Rect wholePixelsAround(const Rect& b, double scale) {
  const double x0 = std::floor(b.minX() * scale) - 3, y0 = std::floor(b.minY() * scale) - 2;
  const double x1 = std::ceil(b.maxX() * scale) + 5, y1 = std::ceil(b.maxY() * scale) + 4;
  return Rect{x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
}

TEST(LayerGroupMemory, AFirstFillCoveringMostOfAPooledGroupGivesTheBytesOfCairosGroup) {
  const FirstFillCase cases[] = {
      {"translucent, under its own rounded clip, at scale 2", 2, {20, 16, 760, 460}, {20, 16, 760, 460}, 16, 0.72, 16, false, false},
      {"opaque, unclipped, inset in the layer, at scale 1", 1, {10, 10, 1000, 640}, {14.5, 12.25, 980, 630}, 12, 1, 0, false, false},
      {"translucent, in a y-up space, under a rounded clip of a smaller radius", 2, {24, 20, 740, 450}, {24, 20, 740, 450}, 18, 0.35, 9,
       true, false},
      {"translucent, off whole pixels, in a y-up space, in a layer under a clip on whole pixels", 2, {20, 16, 760, 460},
       {20.3, 16.6, 755.1, 450.45}, 16, 0.72, 16, true, true},
      {"a plate over less than half the layer", 2, {20, 16, 760, 460}, {200.3, 100, 300, 250.2}, 16, 0.72, 16, false, false},
  };
  for (const FirstFillCase& c : cases) {
    SCOPED_TRACE(c.name);
    PixelMemoryPool::shared().removeAll();
    const Size size{1100, 700};
    const RGBA color{0.93, 0.94, 0.97, c.alpha};
    const Path plate = Path::roundedRect(c.plate, c.radius);
    const Path clip = Path::roundedRect(c.plate, c.clipRadius);
    // Into the layer's user space: flipped about the layer's middle for a y-up view.
    const auto flip = [&](auto&& translate, auto&& scale) {
      if (!c.yUp) return;
      translate(0, c.bounds.minY() + c.bounds.maxY());
      scale(1, -1);
    };
    Bitmap drawn(size, c.scale);
    {
      GraphicsContext ctx(drawn);
      if (c.wholeClip) ctx.clipToRect(wholePixelsAround(c.bounds, c.scale));
      ctx.beginTransparencyLayer(c.bounds);
      flip([&](double x, double y) { ctx.translateBy(x, y); }, [&](double x, double y) { ctx.scaleBy(x, y); });
      if (c.clipRadius > 0) ctx.clip(clip);
      ctx.fill(plate, color);
      ctx.endTransparencyLayer();
    }
    Surface expected(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawn.pixelWidth(), drawn.pixelHeight()));
    cairo_t* cr = cairo_create(expected.get());
    cairo_scale(cr, c.scale, c.scale);
    if (c.wholeClip) {
      const Rect w = wholePixelsAround(c.bounds, c.scale);
      cairo_rectangle(cr, w.minX(), w.minY(), w.width(), w.height());
      cairo_clip(cr);
    }
    cairo_rectangle(cr, c.bounds.minX(), c.bounds.minY(), c.bounds.width(), c.bounds.height());
    cairo_clip(cr);
    cairo_push_group(cr);
    flip([&](double x, double y) { cairo_translate(cr, x, y); }, [&](double x, double y) { cairo_scale(cr, x, y); });
    if (c.clipRadius > 0) {
      addPathTo(cr, clip);
      cairo_clip(cr);
    }
    addPathTo(cr, plate);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_fill(cr);
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, c.scale, c.scale);
    cairo_pattern_set_filter(group, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, group);
    cairo_pattern_destroy(group);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_TRUE(sameBytes(expected.get(), drawn.surface()));
    // The group was the pool's.
    EXPECT_GE(PixelMemoryPool::shared().count(), 1u);
  }
  PixelMemoryPool::shared().removeAll();
}

// A border stroked over such a fill before the layer ends with its shadow: the repeats of its group are
// measured without reading the pixels the fill set and the stroke left alone, for the bytes of the same
// layer measured whole (drawing through cairo in between, which forgets what the fill set).
struct BorderCase {
  const char* name;
  Rect outline;  // stroked, a rounded rectangle
  double radius;
  StrokeStyle stroke;
};

TEST(LayerGroupMemory, AStrokeOverAFirstFillGivesTheBytesOfTheLayerMeasuredWhole) {
  const Rect bounds{40, 36, 900, 560}, plate{60, 56, 860, 520};
  const BorderCase cases[] = {
      {"a hairline border", plate.insetBy(0.5, 0.5), 16, StrokeStyle(1)},
      {"a wide mitred border of a square plate", plate.insetBy(0.5, 0.5), 0, StrokeStyle(9, LineCap::butt, LineJoin::miter, 10)},
      // Short lines inside the plate's middle, above its middle row (the repeats are measured from): the
      // rows they cross differ there alone.
      {"a line inside", {300, 70, 2, 200}, 1, StrokeStyle(3)},
      {"a dashed line inside", {300, 70, 2, 200}, 1, StrokeStyle(3, LineCap::butt, LineJoin::round, 10, {7, 5}, 3)},
      {"a wide rounded box inside", {200, 80, 500, 160}, 12, StrokeStyle(6)},
  };
  const Size size{1000, 660};
  const auto draw = [&](const BorderCase& c, bool forgets) {
    PixelMemoryPool::shared().removeAll();
    Bitmap bitmap(size, 2);
    GraphicsContext ctx(bitmap);
    ctx.setShadow({0, -6}, 24, RGBA{0, 0, 0, 0.3});
    ctx.beginTransparencyLayer(bounds);
    const Path outline = Path::roundedRect(plate, 16);
    ctx.clip(outline);
    ctx.fill(outline, RGBA{0.93, 0.94, 0.97, 0.72});
    if (forgets) ctx.cairo();
    ctx.stroke(Path::roundedRect(c.outline, c.radius), RGBA{1, 1, 1, 0.35}, c.stroke);
    ctx.endTransparencyLayer();
    return bitmap;
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap expected = draw(c, true);
    const Bitmap drawn = draw(c, false);
    cairo_surface_flush(expected.surface());
    cairo_surface_flush(drawn.surface());
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(expected.surface())) * expected.pixelHeight();
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(expected.surface()), cairo_image_surface_get_data(drawn.surface()), bytes), 0);
  }
  PixelMemoryPool::shared().removeAll();
}

// Asked whether a fill would lay over nothing as the first drawing of a layer, the context answers from
// what it knows of the group cairo cleared: reading it would bring every page of fresh memory in, each
// once to read it and again as it is drawn.
TEST(LayerGroupMemory, AGroupNothingWasDrawnIntoIsClearWithoutBeingRead) {
  const auto pageFaults = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
  };
#ifdef __GLIBC__
  // The group's memory mapped of its own, fresh from the kernel, as a group below the pool's sizes is
  // where the heap has not held it before.
  mallopt(M_MMAP_THRESHOLD, 64 << 10);
#endif
  Bitmap bitmap(Size{400, 300}, 2);
  {
    GraphicsContext ctx(bitmap);
    ctx.fill(Path(Rect{0, 0, 400, 300}), RGBA{0.2, 0.3, 0.4, 1});
    // 1.4 MB: below the size of a group on pooled memory.
    const Rect bounds{10, 10, 380, 240};
    ctx.beginTransparencyLayer(bounds);
    const long before = pageFaults();
    const bool plain = ctx.layerWouldBePlainOverNothing(bounds.insetBy(4, 4));
    const long faults = pageFaults() - before;
    EXPECT_TRUE(plain);
    EXPECT_LT(faults, 16);
    ctx.fill(Path(bounds.insetBy(4, 4)), RGBA{0.9, 0.1, 0.1, 1});
    ctx.endTransparencyLayer();
  }
#ifdef __GLIBC__
  // Back to the threshold the program runs with (PixelMemoryPool::tuneAllocator).
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(PixelMemoryPool::kOwnMappingBytes));
#endif
}

}  // namespace
}  // namespace quillmere::platform::ui
