// The palette's cards on their plate: at most 12 drawn, the size of an empty palette, a card without a
// picture keeping its cell, and the hover moving from card to card.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <thread>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/AppearanceSettings.h"
#include "kit/execution/ActionLookup.h"
#include "kit/palette/PaletteViews.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {
namespace {

using platform::Point;
namespace ui = platform::ui;

std::vector<Action> presets(std::size_t count) {
  std::vector<Action> list;
  for (const auto& a : ActionLookup::fixedActions()) {
    if (list.size() == count) break;
    if (a.actionID().rawValue().starts_with("layout.place.preset.")) list.push_back(a);
  }
  return list;
}

int labelledCards(const ui::AXElement& e) {
  int n = e.label.empty() ? 0 : 1;
  for (const auto& c : e.children) n += labelledCards(c);
  return n;
}

// How a panel is shown: the screen's scale and the environment around it.
struct PanelLook {
  double scale{2};
  std::optional<AppearanceSettings> appearance;
  ui::ColorScheme colorScheme{ui::ColorScheme::light};
};

std::vector<unsigned char> bytesOf(const ui::Bitmap& image) {
  cairo_surface_t* s = image.surface();
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s), h = cairo_image_surface_get_height(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return std::vector<unsigned char>(data, data + static_cast<std::ptrdiff_t>(stride) * h);
}

// A host of its own drawing the palette (the panel's, which fades in, with `fadesIn`), settled.
std::unique_ptr<ui::ViewHost> panelHost(platform::VirtualMainLoop& loop, const std::shared_ptr<PaletteGridState>& state,
                                        const PanelLook& look, bool fadesIn = false) {
  ui::ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(ui::env::displayScale, look.scale)
                            .setting(ui::env::colorScheme, look.colorScheme);
  if (look.appearance) options.environment = options.environment.setting(env::appearanceSettings, *look.appearance);
  auto host = std::make_unique<ui::ViewHost>(PaletteContainerView{state, PaletteGridMetrics::standard(PixelGrid(look.scale)), false,
                                                                  LayoutViewStyle::glass, true, std::nullopt, true, nullptr, nullptr,
                                                                  fadesIn},
                                             options);
  host->fittingSize();
  loop.advance(platform::seconds(2));
  return host;
}

// The panel's pixels (at scale 2 unless the look says otherwise), byte for byte, drawn by a host of its
// own once the hover has settled.
std::vector<unsigned char> panelPixels(platform::VirtualMainLoop& loop, const std::shared_ptr<PaletteGridState>& state,
                                       const PanelLook& look = {}) {
  return bytesOf(panelHost(loop, state, look)->render(look.scale));
}

// The same panel drawn on a thread of its own, where nothing drawn before is kept.
std::vector<unsigned char> freshPanelPixels(const std::vector<Action>& cards, std::optional<Action> hovered,
                                            const PanelLook& look = {}) {
  std::vector<unsigned char> pixels;
  std::thread([&] {
    platform::VirtualMainLoop loop;
    auto state = std::make_shared<PaletteGridState>(cards, 12, false);
    state->setHoveredAction(hovered);
    pixels = panelPixels(loop, state, look);
  }).join();
  return pixels;
}

class PaletteViewsTest : public ::testing::Test {
 protected:
  ui::View container(const std::shared_ptr<PaletteGridState>& state) {
    return PaletteContainerView{state, metrics, false, LayoutViewStyle::glass, true, std::nullopt, true, nullptr, nullptr};
  }
  platform::VirtualMainLoop loop;
  PaletteGridMetrics metrics{PaletteGridMetrics::standard(PixelGrid(2))};
};

TEST_F(PaletteViewsTest, AtMostTwelveCardsOnAPlateSizedForThem) {
  auto state = std::make_shared<PaletteGridState>(presets(13), 20, false);
  ASSERT_EQ(state->layouts().size(), 13u);
  ui::ViewHarness h(loop, container(state), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(h.size(), (platform::Size{719, 166}));
  EXPECT_EQ(labelledCards(h.accessibility()), 12) << h.dumpTree();
}

TEST_F(PaletteViewsTest, AnEmptyPaletteHasTheSizeOfOneCardAndNoCard) {
  auto state = std::make_shared<PaletteGridState>(std::vector<Action>{}, 12, false);
  ui::ViewHarness h(loop, container(state), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(h.size(), (platform::Size{128, 95}));
  EXPECT_EQ(labelledCards(h.accessibility()), 0);
}

TEST_F(PaletteViewsTest, HoverFollowsThePointerFromCardToCardAndACardClickSelects) {
  auto cards = presets(3);
  cards[1] = Action(PlacementSpec::inlineGrid(GridRect{0, 0, 6, 6}));  // no picture
  auto state = std::make_shared<PaletteGridState>(cards, 12, false);
  std::vector<Action> selected;
  state->onSelect = [&](const Action& a) { selected.push_back(a); };
  ui::ViewHarness h(loop, container(state), ui::HarnessOptions(std::nullopt));
  EXPECT_EQ(labelledCards(h.accessibility()), 2) << "the card without a picture draws nothing";
  const PaletteGeometry g(3, metrics);
  h.moveMouse(g.itemFrame(0).center());
  EXPECT_EQ(state->hoveredAction(), cards[0]);
  h.moveMouse(g.itemFrame(2).center());
  EXPECT_EQ(state->hoveredAction(), cards[2]) << "the pictureless card keeps its cell, so the third is still third";
  h.click(g.itemFrame(1).center());
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], cards[1]) << "an empty cell still takes its click";
}

// Cards drawn before are composed again on the next show: the pixels must be those of a first drawing,
// also after the cards change, move, or take the hover.
TEST(PaletteCardReuse, ComposesTheSamePixelsAsAFreshDrawing) {
  const std::vector<Action> first = presets(12);
  ASSERT_EQ(first.size(), 12u);
  std::vector<Action> changed = first;
  std::rotate(changed.begin(), changed.begin() + 3, changed.end());
  changed.erase(changed.begin() + 5);
  std::vector<Action> more = presets(13);
  changed.push_back(more.back());
  struct Case {
    const char* name;
    std::vector<Action> cards;
    std::optional<Action> hovered;
  };
  const Case cases[] = {
      {"first show", first, std::nullopt},
      {"same again", first, std::nullopt},
      {"moved, removed and added cards", changed, std::nullopt},
      {"a hovered card", changed, changed[2]},
      {"the hover gone", changed, std::nullopt},
      {"fewer cards", std::vector<Action>(first.begin(), first.begin() + 4), first[1]},
  };
  platform::VirtualMainLoop loop;
  auto state = std::make_shared<PaletteGridState>(first, 12, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state->setLayouts(c.cards);
    state->setHoveredAction(c.hovered);
    const std::vector<unsigned char> reused = panelPixels(loop, state);
    const std::vector<unsigned char> fresh = freshPanelPixels(c.cards, c.hovered);
    ASSERT_EQ(reused.size(), fresh.size());
    EXPECT_TRUE(std::memcmp(reused.data(), fresh.data(), fresh.size()) == 0);
  }
}

// The plate and the cards are composed again from what an earlier show kept, shadows included: whatever
// changes the look (the colour scheme, the appearance record, the screen's scale, the hover, the count of
// cards and with it the plate's size) must draw what a first drawing of that look draws.
TEST(PaletteCardReuse, AChangedLookNeverComposesAStaleLayer) {
  const std::vector<Action> cards = presets(12);
  ASSERT_EQ(cards.size(), 12u);
  AppearanceSettings larger = AppearanceSettings::standard();
  larger.sizeScale = 2;
  AppearanceSettings tinted = AppearanceSettings::standard();
  tinted.glassTint = 0.8;
  AppearanceSettings accented = AppearanceSettings::standard();
  accented.accentColor = AppearanceSettings::Accent::custom({1, 0, 0, 1}, {0, 1, 0, 1});
  struct Case {
    const char* name;
    std::vector<Action> cards;
    std::optional<Action> hovered;
    PanelLook look;
  };
  const Case cases[] = {
      {"first show", cards, std::nullopt, {}},
      {"dark", cards, std::nullopt, {2, std::nullopt, ui::ColorScheme::dark}},
      {"light again", cards, std::nullopt, {}},
      {"a larger size scale", cards, std::nullopt, {2, larger, ui::ColorScheme::light}},
      {"a glass tint", cards, std::nullopt, {2, tinted, ui::ColorScheme::light}},
      {"a hovered card", cards, cards[4], {}},
      {"another accent on the hovered card", cards, cards[4], {2, accented, ui::ColorScheme::light}},
      {"a screen at scale 1", cards, std::nullopt, {1, std::nullopt, ui::ColorScheme::light}},
      {"back at scale 2", cards, std::nullopt, {}},
      {"one row: a smaller plate", std::vector<Action>(cards.begin(), cards.begin() + 5), std::nullopt, {}},
      {"two rows again", cards, std::nullopt, {}},
  };
  platform::VirtualMainLoop loop;
  auto state = std::make_shared<PaletteGridState>(cards, 12, false);
  std::vector<unsigned char> previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state->setLayouts(c.cards);
    state->setHoveredAction(c.hovered);
    const std::vector<unsigned char> reused = panelPixels(loop, state, c.look);
    const std::vector<unsigned char> fresh = freshPanelPixels(c.cards, c.hovered, c.look);
    EXPECT_NE(fresh, previous) << "each step changes the look";
    ASSERT_EQ(reused.size(), fresh.size());
    EXPECT_TRUE(std::memcmp(reused.data(), fresh.data(), fresh.size()) == 0);
    previous = fresh;
  }
}

// The panel fades in and is drawn at each frame of the fade: its first frame keeps no layer of its cards,
// its second keeps them, and the frames after compose them; after a rest, which takes the kept layers'
// pixels, the next show goes the same way. Every frame has the bytes of a palette drawn once, which keeps
// its cards from its first draw.
TEST(PaletteCardReuse, TheFadingPanelKeepsItsCardsFromItsSecondFrame) {
  std::thread([] {
    platform::VirtualMainLoop loop;
    const std::vector<Action> cards = presets(12);
    ASSERT_EQ(cards.size(), 12u);
    ui::KeptLayerCache& kept = ui::KeptLayerCache::current();
    const auto state = std::make_shared<PaletteGridState>(cards, 12, false);
    std::size_t drawnOnce = 0;
    std::vector<unsigned char> once;
    {
      const auto host = panelHost(loop, state, {});
      const std::size_t before = kept.bytes();
      once = bytesOf(host->render(2));
      drawnOnce = kept.bytes() - before;
    }
    kept.removeAll();
    const auto host = panelHost(loop, state, {}, true);
    std::vector<std::size_t> bytes;
    for (int frame = 0; frame < 5; ++frame) {
      SCOPED_TRACE(frame);
      // The panel shown again after a rest: drawing's memory went back, this thread's kept layers with it.
      if (frame == 3) {
        ui::MemoryAtRest::releaseNow();
        kept.removeAll();
      }
      const std::size_t before = kept.bytes();
      const std::vector<unsigned char> pixels = bytesOf(host->render(2));
      ASSERT_EQ(pixels.size(), once.size());
      EXPECT_TRUE(std::memcmp(pixels.data(), once.data(), once.size()) == 0);
      bytes.push_back(kept.bytes() - (frame >= 3 ? before : 0));
    }
    // Each card's layer at scale 2 (its shadow's reach with it) is over 100 KB.
    EXPECT_GT(drawnOnce, bytes[0] + 12 * (100u << 10)) << "the first frame keeps the plate's layers alone";
    EXPECT_EQ(bytes[1], drawnOnce) << "the second frame keeps what a palette drawn once keeps";
    EXPECT_EQ(bytes[2], bytes[1]) << "the third composes what the second kept";
    EXPECT_EQ(bytes[3], bytes[0]) << "the first frame after the rest keeps what the first frame kept";
    EXPECT_GT(bytes[4], bytes[3] + 12 * (100u << 10)) << "and the next keeps the cards again";
  }).join();
}

}  // namespace
}  // namespace quillmere
