#include "kit/app/IdleDrawingPreparation.h"

#include <cstddef>
#include <iterator>
#include <memory>

#include "core/appearance/DesignTokensTypography.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/ApplicationIconStore.h"
#include "platform/ui/TextEngine.h"

namespace quillmere {

namespace {

struct Steps {
  platform::TimerHandle next;
  bool fontsLoaded{false};
  std::size_t iconInitials{0};
  bool finished{false};
};

// The sides application icons show at in the program's surfaces (a workspace's rows and its canvas's
// cards, the switcher, the Dock previews, the settings' lists), whose initials are drawn in a font of
// their own size each: loaded on a surface's first opening, each cost it some 1.5 M instructions.
constexpr double kIconSides[] = {16, 18, 22, 44, 48, 56, 64};

Steps& steps() {
  static Steps s;
  static const bool registered = platform::SharedStateResets::addForProgramRun("IdleDrawingPreparation", [] {
    steps().next.cancel();
    steps() = Steps{};
  });
  (void)registered;
  return s;
}

// One step: the next common font, else the next icon initials' font, else what the program's own styles
// add to them.
void step(platform::MainLoop& loop) {
  Steps& s = steps();
  if (!s.fontsLoaded) {
    s.fontsLoaded = !platform::ui::pangoTextEngine().prepareNext();
    s.next = loop.after(platform::seconds(IdleDrawingPreparation::kStepRest), [&loop] { step(loop); });
    return;
  }
  if (s.iconInitials < std::size(kIconSides)) {
    platform::ui::pangoTextEngine().prepareFonts({platform::ui::ApplicationIconStore::initialFont(kIconSides[s.iconInitials++])});
    s.next = loop.after(platform::seconds(IdleDrawingPreparation::kStepRest), [&loop] { step(loop); });
    return;
  }
  // The line height of each type style, which a view of the style measures before its text, and the
  // modifier keys' symbols of the shortcut chips, which come from a font beside the system one.
  for (const DesignTokens::TypeStyle& style : DesignTokens::Typography::allStyles) (void)style.naturalLineHeight();
  platform::ui::pangoTextEngine().prepareGlyphs(DesignTokens::Typography::smallSemibold(), "\u2303\u2325\u21e7\u2318");
  s.finished = true;
}

}  // namespace

void IdleDrawingPreparation::start(platform::MainLoop& loop) {
  Steps& s = steps();
  if (s.next || s.finished) return;
  s.next = loop.after(platform::seconds(kFirstRest), [&loop] { step(loop); });
}

bool IdleDrawingPreparation::finished() { return steps().finished; }

}  // namespace quillmere
