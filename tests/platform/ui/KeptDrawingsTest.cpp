// A node's kept drawing: found again while its value, size and environment stay, let go when one of them
// changes or the program rests, and no longer held once the node goes, so that such a layer leaves the
// layers' cache before one a node on screen holds.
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

// How a node lets its layer go.
using LetGo = std::function<void(std::unique_ptr<ViewHarness>&, int*)>;

TEST(KeptDrawingsTest, ANodesDrawingIsReusedUntilItsValueSizeOrEnvironmentChanges) {
  struct Case {
    const char* name;
    LetGo change;
    int drawsAfter;
  };
  const Size size{100, 60};
  const Case cases[] = {
      {"nothing changes", [&](auto& h, int* draws) { h->setRoot(card(draws, 0, size)); }, 1},
      {"another value", [&](auto& h, int* draws) { h->setRoot(card(draws, 1, size)); }, 2},
      {"another size", [&](auto& h, int* draws) { h->setRoot(card(draws, 0, Size{90, 50})); }, 2},
      {"another appearance", [](auto& h, int*) { h->setEnvironment(env::colorScheme, ColorScheme::dark); }, 2},
      {"another display scale", [](auto& h, int*) { h->setEnvironment(env::displayScale, 1.0); }, 2},
      // The program at rest gives back the memory of kept drawings, those of nodes on screen too.
      {"memory given back at rest", [](auto&, int*) { MemoryAtRest::releaseNow(); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    KeptLayerCache::current().removeAll();
    int draws = 0;
    auto h = std::make_unique<ViewHarness>(loop, card(&draws, 0, size), HarnessOptions(Size{120, 80}, 2, true));
    (void)h->render();
    ASSERT_EQ(draws, 1);
    c.change(h, &draws);
    (void)h->render();
    (void)h->render();
    EXPECT_EQ(draws, c.drawsAfter);
  }
  KeptLayerCache::current().removeAll();
}

// A layer its node let go of leaves the layers' cache before one a node holds, though that was drawn
// earlier: the node's drawing changed, or the node went with its surface.
TEST(KeptDrawingsTest, ALayerItsNodeLetGoOfLeavesBeforeALayerANodeHolds) {
  // Layers of about 21 MB (the window's size at scale 2): the cache holds two.
  const Size size{1150, 1150};
  struct Case {
    const char* name;
    LetGo letGo;
  };
  const Case cases[] = {
      {"another value", [&](auto& h, int* draws) { h->setRoot(card(draws, 2, size)); }},
      {"another size", [&](auto& h, int* draws) { h->setRoot(card(draws, 1, Size{1140, 1140})); }},
      {"another appearance", [](auto& h, int*) { h->setEnvironment(env::colorScheme, ColorScheme::dark); }},
      {"its node gone", [](auto& h, int*) { h.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMainLoop loop;
    KeptLayerCache::current().removeAll();
    int stays = 0, other = 0, later = 0;
    ViewHarness staying(loop, card(&stays, 0, size), HarnessOptions(size, 2, true));
    (void)staying.render();
    auto h = std::make_unique<ViewHarness>(loop, card(&other, 1, size), HarnessOptions(size, 2, true));
    (void)h->render();
    ASSERT_EQ(KeptLayerCache::current().count(), 2u);
    c.letGo(h, &other);
    // One more layer needs room: the one let go of gives it, though the staying one was drawn first.
    if (h) {
      (void)h->render();
    } else {
      ViewHarness third(loop, card(&later, 3, size), HarnessOptions(size, 2, true));
      (void)third.render();
    }
    (void)staying.render();
    EXPECT_EQ(stays, 1) << "the staying node's layer is found again";
  }
  KeptLayerCache::current().removeAll();
  PixelMemoryPool::shared().removeAll();
}

}  // namespace
}  // namespace quillmere::platform::ui
