#include "kit/app/IdleDrawingPreparation.h"

#include <memory>

#include "core/appearance/DesignTokensTypography.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/TextEngine.h"

namespace quillmere {

namespace {

struct Steps {
  platform::TimerHandle next;
  bool fontsLoaded{false};
  bool finished{false};
};

Steps& steps() {
  static Steps s;
  static const bool registered = platform::SharedStateResets::addForProgramRun("IdleDrawingPreparation", [] {
    steps().next.cancel();
    steps() = Steps{};
  });
  (void)registered;
  return s;
}

// One step: the next common font, else what the program's own styles add to them.
void step(platform::MainLoop& loop) {
  Steps& s = steps();
  if (!s.fontsLoaded) {
    s.fontsLoaded = !platform::ui::pangoTextEngine().prepareNext();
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
