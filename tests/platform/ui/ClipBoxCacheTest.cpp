// The clip boxes a GraphicsContext keeps per state of its clip are, after every kind of change of the
// clip (a clip, a shaped one, a restore, a layer begun and ended, a clip left out for a drawing within a
// shape's interior, a transform), those cairo gives for the clip then.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/internal/ClipBoxCache.h"

namespace quillmere::platform::ui {
namespace {

// What the cache answers for the context's clip against what cairo says of it now.
void expectCurrent(cairo_t* cr, const std::string& where) {
  DeviceClip scratch, asked;
  const DeviceClip& cached = deviceClip(cr, scratch);
  askDeviceClip(cr, asked);
  EXPECT_EQ(cached.whole, asked.whole) << where;
  EXPECT_EQ(cached.boxes, asked.boxes) << where;
}

using Step = std::function<void(GraphicsContext&, cairo_t*)>;

struct Case {
  const char* name;
  // Steps run in turn; the cache is asked after each, so that a state it kept is there to go stale.
  std::vector<Step> steps;
};

const Step clipA = [](GraphicsContext& c, cairo_t*) { c.clipToRect({10, 10, 80, 50}); };
const Step clipB = [](GraphicsContext& c, cairo_t*) { c.clipToRect({20, 15, 30, 20}); };
const Step save = [](GraphicsContext& c, cairo_t*) { c.saveGState(); };
const Step restore = [](GraphicsContext& c, cairo_t*) { c.restoreGState(); };

TEST(ClipBoxCacheTest, TheBoxesFollowEveryChangeOfTheClip) {
  const std::vector<Case> cases = {
      {"a clip, then one inside it", {clipA, clipB}},
      {"a shaped clip", {clipA, [](GraphicsContext& c, cairo_t*) { c.clip(Path::roundedRect({12, 12, 60, 40}, 8)); }}},
      {"a clip restored", {save, clipA, restore}},
      {"nested clips restored in turn", {clipA, save, clipB, save, [](GraphicsContext& c, cairo_t*) { c.clipToRect({22, 16, 4, 4}); }, restore, restore}},
      {"a clip restored, then another", {save, clipA, restore, save, clipB, restore}},
      {"a layer with bounds, a clip in it, and its end",
       {clipA, [](GraphicsContext& c, cairo_t*) { c.beginTransparencyLayer(Rect{5, 20, 40, 30}); }, clipB,
        [](GraphicsContext& c, cairo_t*) { c.endTransparencyLayer(); }}},
      {"a layer's end before a clip's restore",
       {save, [](GraphicsContext& c, cairo_t*) { c.beginTransparencyLayer(Rect{5, 20, 40, 30}); },
        [](GraphicsContext& c, cairo_t*) { c.endTransparencyLayer(); }, restore}},
      {"a shaped clip left out for a drawing within its interior, and taken back after",
       {clipA,
        [](GraphicsContext& c, cairo_t* cr) {
          c.clip(Path::roundedRect({12, 12, 60, 40}, 8), FillRule::nonZero, {Rect{20, 14, 44, 36}});
          expectCurrent(cr, "under the shaped clip");
          c.drawWithin(Rect{24, 18, 20, 20}, [&] {
            expectCurrent(cr, "within the interior");
            c.saveGState();
            c.clipToRect({26, 20, 10, 10});
            expectCurrent(cr, "clipped within the interior");
            c.restoreGState();
            expectCurrent(cr, "restored within the interior");
          });
        }}},
      {"a shaped clip left out again from the same state, and from a clip inside it",
       {[](GraphicsContext& c, cairo_t* cr) {
          c.clip(Path::roundedRect({12, 12, 60, 40}, 8), FillRule::nonZero, {Rect{20, 14, 44, 36}});
          for (int i = 0; i < 2; ++i) c.drawWithin(Rect{24, 18, 20, 20}, [&] { expectCurrent(cr, "within the interior"); });
          c.saveGState();
          c.clipToRect({25, 19, 30, 30});
          c.drawWithin(Rect{26, 20, 10, 10}, [&] { expectCurrent(cr, "within the interior, clipped"); });
          c.restoreGState();
          c.drawWithin(Rect{24, 18, 20, 20}, [&] { expectCurrent(cr, "within the interior, restored"); });
        }}},
      {"a shaped clip left out from the same state for drawings one rectangle off whole pixels cuts or not",
       {clipA, [](GraphicsContext& c, cairo_t* cr) {
          c.clipToRect({10.25, 10.25, 40, 30});
          c.clip(Path::roundedRect({12, 12, 60, 40}, 8), FillRule::nonZero, {Rect{20, 14, 44, 36}});
          c.drawWithin(Rect{22, 16, 10, 10}, [&] { expectCurrent(cr, "among the whole pixels"); });
          c.drawWithin(Rect{40, 30, 10, 10}, [&] { expectCurrent(cr, "by the edge"); });
          c.drawWithin(Rect{22, 16, 10, 10}, [&] { expectCurrent(cr, "among the whole pixels again"); });
        }}},
      {"a transform over the clip",
       {clipA, [](GraphicsContext& c, cairo_t*) { c.translateBy(3, 4); }, [](GraphicsContext& c, cairo_t*) { c.scaleBy(2, 2); }, clipB,
        [](GraphicsContext& c, cairo_t*) { c.rotateBy(0.3); }}},
  };
  for (const Case& k : cases) {
    Bitmap target(Size{120, 90}, 2);
    GraphicsContext ctx(target);
    cairo_t* cr = ctx.cairo();
    expectCurrent(cr, std::string(k.name) + ": at first");
    for (std::size_t i = 0; i < k.steps.size(); ++i) {
      k.steps[i](ctx, cr);
      expectCurrent(cr, std::string(k.name) + ": after step " + std::to_string(i + 1));
    }
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
