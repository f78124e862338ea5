// A node's kept drawing: found again while its value, size and environment stay, let go when one of them
// changes or the program rests, and no longer held once the node goes, so that a layer of a closed surface leaves the layers'
// cache before one a node on screen holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/BodyContext.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/Views.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::platform::ui {
namespace {

// A card of one tone that counts its draws.
struct ToneCard {
  int* draws{nullptr};
  int tone{0};
  View body(BodyContext&) const {
    int* counter = draws;
    const double t = 0.1 + 0.2 * tone;
    return Canvas([counter, t](GraphicsContext& g, Size size) {
             ++*counter;
             g.fill(Path::roundedRect(Rect{0, 0, size.width, size.height}, 8), RGBA{t, 0.4, 0.9, 0.5});
           })
        .compositingGroup();
  }
  friend bool operator==(const ToneCard&, const ToneCard&) = default;
};

View card(int* draws, int tone, Size size) { return View(ToneCard{draws, tone}).reusingDrawing().frame(size.width, size.height); }

TEST(KeptDrawingsTest, ANodesDrawingIsReusedUntilItsValueSizeOrEnvironmentChanges) {
  struct Case {
    const char* name;
    std::function<void(ViewHarness&, int*)> change;
    int drawsAfter;
  };
  const Size size{100, 60};
  const Case cases[] = {
      {"nothing changes", [&](ViewHarness& h, int* draws) { h.setRoot(card(draws, 0, size)); }, 1},
      {"another value", [&](ViewHarness& h, int* draws) { h.setRoot(card(draws, 1, size)); }, 2},
      {"another size", [&](ViewHarness& h, int* draws) { h.setRoot(card(draws, 0, Size{90, 50})); }, 2},
      {"another appearance", [](ViewHarness& h, int*) { h.setEnvironment(env::colorScheme, ColorScheme::dark); }, 2},
      {"another display scale", [](ViewHarness& h, int*) { h.setEnvironment(env::displayScale, 1.0); }, 2},
      // The program at rest gives back the memory of kept drawings, those of nodes on screen too.
      {"memory given back at rest", [](ViewHarness&, int*) { MemoryAtRest::releaseNow(); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    KeptLayerCache::current().removeAll();
    int draws = 0;
    ViewHarness h(loop, card(&draws, 0, size), HarnessOptions(Size{120, 80}, 2, true));
    (void)h.render();
    ASSERT_EQ(draws, 1);
    ASSERT_EQ(KeptLayerCache::current().count(), 1u);
    c.change(h, &draws);
    (void)h.render();
    (void)h.render();
    EXPECT_EQ(draws, c.drawsAfter);
    // What was kept for the drawing before is let go as soon as it changes: one layer is kept, not two.
    EXPECT_EQ(KeptLayerCache::current().count(), 1u);
  }
  KeptLayerCache::current().removeAll();
}

TEST(KeptDrawingsTest, TheLayerOfANodeThatWentLeavesBeforeTheLayerOfANodeThatStays) {
  // Layers of about 21 MB (the window's size at scale 2): the cache holds two.
  const Size size{1150, 1150};
  VirtualMainLoop loop;
  KeptLayerCache::current().removeAll();
  int stays = 0, went = 0, later = 0;
  ViewHarness staying(loop, card(&stays, 0, size), HarnessOptions(size, 2, true));
  (void)staying.render();
  {
    ViewHarness closed(loop, card(&went, 1, size), HarnessOptions(size, 2, true));
    (void)closed.render();
  }
  ASSERT_EQ(KeptLayerCache::current().count(), 2u);
  {
    // A third needs room: the layer of the surface that closed gives it, though it was drawn last.
    ViewHarness third(loop, card(&later, 2, size), HarnessOptions(size, 2, true));
    (void)third.render();
  }
  (void)staying.render();
  EXPECT_EQ(stays, 1) << "the staying node's layer is found again";
  {
    ViewHarness reopened(loop, card(&went, 1, size), HarnessOptions(size, 2, true));
    (void)reopened.render();
  }
  EXPECT_EQ(went, 2) << "the closed surface's layer had gone";
  KeptLayerCache::current().removeAll();
  PixelMemoryPool::shared().removeAll();
}

}  // namespace
}  // namespace quillmere::platform::ui
