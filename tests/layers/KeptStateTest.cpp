// The view layer's tree keeps its kept state in bounded caches or registers its reset: the allow-list
// names what keeps values and is no cache, each with the reason.
#include <gtest/gtest.h>

#include "quillmere_source_dir.h"
#include "tests/layers/CacheCheck.h"

namespace quillmere::layers {
namespace {

const std::vector<Unbounded> kNoCaches = {
    // Working space reused from one call to the next, whose contents no later call reads.
    {"platform/ui/GlyphPixels.cpp", "placed", "scratch: a text's glyphs as they are placed, cleared at each text"},
    {"platform/ui/GraphicsContextFillShortcuts.cpp", "segments", "scratch: a band's segments, cleared at each band"},
    {"platform/ui/GraphicsContextFillShortcuts.cpp", "spans", "scratch: a band's spans, cleared at each band"},
    {"platform/ui/PixelMemoryPool.cpp", "buffer", "scratch: the memory of one small cover mask at a time, set by its user"},
    {"platform/ui/internal/GraphicsContextParts.h", "buffer", "scratch: the memory of one unblurred shadow mask at a time, cleared for it"},
    // The program's own state, reset where the program run ends, not kept drawings.
    {"platform/ui/Accessibility.cpp", "list", "the announcements made, which a run reads"},
    {"platform/ui/Accessibility.cpp", "cursor", "where VoiceOver's cursor is"},
    {"platform/ui/View.cpp", "kinds", "the identity of each named kind of view, which must last as long as the process"},
    {"platform/ui/DraggingSession.cpp", "slot", "the drag under way"},
    {"platform/ui/HeapAhead.cpp", "b", "the heap's bring-in under way, which keeps nothing once done"},
    {"platform/ui/DraggingSession.cpp", "handler", "the program's drop handler"},
    {"platform/ui/EventDelivery.cpp", "type", "the type of the event under delivery"},
    {"platform/ui/EventDelivery.cpp", "h", "what a delivery under way holds alive, empty between deliveries"},
    {"platform/ui/EventDelivery.cpp", "r", "the objects a delivery under way is inside of"},
    {"platform/ui/EventMonitor.cpp", "monitors", "the event monitors the program installed"},
    {"platform/ui/Image.cpp", "a", "the images the program registered by name, and those of its bundle it loaded (a fixed set)"},
    {"platform/ui/KeyPath.cpp", "surfaces", "the transient surfaces open"},
    {"platform/ui/MemoryAtRest.cpp", "r", "the releases at rest, whose reset registerReset beside it registers"},
    {"platform/ui/MenuBarExtra.cpp", "extras", "the menu-bar extras alive"},
    {"platform/ui/MouseDelivery.cpp", "p", "the press under way"},
    {"platform/ui/NativeMenu.cpp", "menu", "the program's main menu"},
    {"platform/ui/NativeMenu.cpp", "handler", "the program's menu action handler"},
    {"platform/ui/SystemUISettings.cpp", "s", "the system's settings and their observers"},
    {"platform/ui/Transaction.cpp", "tCurrent", "the transaction of the update under way"},
    {"platform/ui/ViewHost.cpp", "open", "the popovers and menus open"},
    {"platform/ui/Window.cpp", "windows", "the windows alive"},
    // The registry of the caches themselves.
    {"platform/ui/BoundedCache.cpp", "instances", "the caches alive, which the resets walk"},
};

TEST(KeptState, EveryCacheOfTheViewLayerIsBoundedAndReset) {
  const auto found = checkKeptState(QUILLMERE_SOURCE_DIR, kNoCaches);
  std::string report;
  for (const auto& k : found) report += describe(k) + "\n";
  EXPECT_TRUE(found.empty()) << report;
}

}  // namespace
}  // namespace quillmere::layers
