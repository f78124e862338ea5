// A card miniature's display, drawn once and composed again while it stays equal: each drawing, reused or
// not, matches a fresh drawing of the same preview, so a change of blocks, raised app, size, appearance or
// the apps' icons is never shown with the pixels of what came before.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/AppMetadataCache.h"
#include "kit/workspaces-ui/WorkspaceListPreview.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/KeptLayerCache.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using Block = WorkspaceCanvasGeometry::Block;

class WorkspaceCardReuseTest : public ::testing::Test {
 protected:
  WorkspaceCardReuseTest() {
    desktop.addDisplay({1440, 900});
    AppMetadataCache::shared().removeAll();
    ui::KeptLayerCache::current().removeAll();
  }
  ~WorkspaceCardReuseTest() override {
    AppMetadataCache::shared().removeAll();
    ui::KeptLayerCache::current().removeAll();
  }

  static Block block(const char* bundleID, NormalizedRect rect) {
    Block b;
    b.slotID = UUID::random();
    b.bundleID = bundleID;
    b.rect = rect;
    return b;
  }

  // The preview drawn as a card draws it, on a canvas of its own, at scale 2.
  std::vector<unsigned char> pixels(const WorkspaceListPreview& preview, ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::HarnessOptions options(platform::Size{260, 170}, 2, false);
    options.environment = options.environment.setting(ui::env::colorScheme, scheme);
    ui::View canvas = ui::ZStack({ui::View(preview).reusingDrawing().offset(20, 24)}, ui::Alignment::topLeading())
                          .frame(260, 170, ui::Alignment::topLeading());
    ui::ViewHarness h(loop, canvas, options);
    return quillmere::testing::bitmapBytes(h.render());
  }

  // Drawn after whatever came before, then again over what it kept; both as a fresh drawing is.
  void expectFresh(const WorkspaceListPreview& preview, ui::ColorScheme scheme = ui::ColorScheme::light) {
    const auto drawn = pixels(preview, scheme);
    ui::KeptLayerCache::current().removeAll();
    const auto fresh = pixels(preview, scheme);
    const auto again = pixels(preview, scheme);
    ASSERT_EQ(drawn.size(), fresh.size());
    EXPECT_TRUE(std::memcmp(drawn.data(), fresh.data(), fresh.size()) == 0) << "after the drawing before";
    EXPECT_TRUE(std::memcmp(again.data(), fresh.data(), fresh.size()) == 0) << "over its own kept drawing";
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

TEST_F(WorkspaceCardReuseTest, EveryChangeOfAPreviewIsDrawnAfresh) {
  const std::vector<Block> blocks{block("com.example.editor", {0.02, 0.05, 0.45, 0.6}),
                                  block("com.example.mail", {0.5, 0.3, 0.45, 0.6})};
  std::vector<Block> moved = blocks;
  moved[1].rect = NormalizedRect(0.4, 0.1, 0.5, 0.5);
  const WorkspaceListPreview base{blocks, {200, 110}, std::nullopt, AppMetadataCache::shared().generation()};
  struct Case {
    const char* what;
    WorkspaceListPreview preview;
    ui::ColorScheme scheme{ui::ColorScheme::light};
  };
  const Case cases[] = {
      {"the first", base},
      {"the same again", base},
      {"an app raised", {blocks, {200, 110}, "com.example.mail", base.iconGeneration}},
      {"another app raised", {blocks, {200, 110}, "com.example.editor", base.iconGeneration}},
      {"a window moved", {moved, {200, 110}, std::nullopt, base.iconGeneration}},
      {"a wider display", {blocks, {230, 110}, std::nullopt, base.iconGeneration}},
      {"in the dark", base, ui::ColorScheme::dark},
      {"the first once more", base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectFresh(c.preview, c.scheme);
  }
  EXPECT_GT(ui::KeptLayerCache::current().count(), 0u) << "the previews were kept";
}

// Another workspace's windows at the same places are the same drawing: it is kept once and composed for
// both. Swapped, the same windows overlap the other way and are drawn anew.
TEST_F(WorkspaceCardReuseTest, AnotherWorkspacesWindowsAtTheSamePlacesShareTheDrawing) {
  const std::vector<Block> blocks{block("com.example.editor", {0.02, 0.05, 0.45, 0.6}),
                                  block("com.example.mail", {0.3, 0.3, 0.45, 0.6})};
  std::vector<Block> other;
  for (const Block& b : blocks) other.push_back(block(b.bundleID.c_str(), b.rect));
  const WorkspaceListPreview first{blocks, {200, 110}, std::nullopt, AppMetadataCache::shared().generation()};
  const WorkspaceListPreview second{other, {200, 110}, std::nullopt, first.iconGeneration};
  EXPECT_TRUE(first == second);
  (void)pixels(first);
  const std::size_t kept = ui::KeptLayerCache::current().count();
  expectFresh(second);
  (void)pixels(first);
  EXPECT_EQ(ui::KeptLayerCache::current().count(), kept) << "one drawing kept for both";

  const WorkspaceListPreview swapped{{other[1], other[0]}, {200, 110}, std::nullopt, first.iconGeneration};
  EXPECT_FALSE(first == swapped);
  expectFresh(swapped);
  const WorkspaceListPreview raised{other, {200, 110}, "com.example.mail", first.iconGeneration};
  EXPECT_FALSE(first == raised);
  expectFresh(raised);
}

TEST_F(WorkspaceCardReuseTest, AnAppInstalledSinceIsDrawnWithItsIconOnceTheCacheIsEmptied) {
  const std::vector<Block> blocks{block("com.example.late", {0.05, 0.05, 0.6, 0.7})};
  const WorkspaceListPreview before{blocks, {200, 110}, std::nullopt, AppMetadataCache::shared().generation()};
  const auto withoutIcon = pixels(before);

  sim::AppSpec spec;
  spec.bundleIdentifier = "com.example.late";
  spec.name = "Late";
  desktop.installApplication(spec);
  AppMetadataCache::shared().removeAll();
  const WorkspaceListPreview after{blocks, {200, 110}, std::nullopt, AppMetadataCache::shared().generation()};
  EXPECT_FALSE(after == before);
  const auto withIcon = pixels(after);
  EXPECT_FALSE(std::memcmp(withIcon.data(), withoutIcon.data(), withIcon.size()) == 0) << "the icon shows";
  expectFresh(after);
}

}  // namespace
}  // namespace quillmere::testing
