/*
 * Draws a shortcut chip from plain values and swaps it for a live ShortcutRecorder once the stored
 * activation leaves none. The chip's hover, tap and accessibility handlers pass through next() and
 * store its result in the body's state, which the body reads to choose between chip and recorder.
 * No handler sets it back to none, so the swap goes one way.
 */
#include "kit/actions/DeferredShortcutRecorder.h"

#include "kit/actions/ShortcutRecorder.h"
#include "kit/ui/ShortcutChip.h"
#include "kit/vocabulary/Localized.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

// A click wins whatever came before, while a hover moves only none: next(hovered, true) gives
// clicked, and next(clicked, false) stays clicked, so a late hover can't cancel a request to
// record.
DeferredShortcutRecorder::Activation DeferredShortcutRecorder::next(Activation now, bool clicked) {
  if (clicked) return Activation::clicked;
  return now == Activation::none ? Activation::hovered : now;
}

ui::View DeferredShortcutRecorder::body(ui::BodyContext& ctx) const {
  auto activation = ctx.state(Activation::none);
  const Activation now = activation.get();
  if (now != Activation::none) {
    // The recorder gets the name but not the placeholder's shortcut. After a hover it starts idle,
    // since only clicked sets startsRecording.
    ShortcutRecorder recorder;
    recorder.shortcutName = shortcutName;
    recorder.storage = ShortcutRecorderStorage::library();
    recorder.startsRecording = now == Activation::clicked;
    return ui::View(recorder);
  }
  const std::string text = shortcut ? platform::hotKeyDisplayText(*shortcut)
                                    : appshell::localized("settings.shortcuts.card.clickToRecord", "Click to record", "Click to record");
  const ShortcutChipState state = shortcut ? ShortcutChipState::bound : ShortcutChipState::unbound;
  auto click = [activation] { activation.set(next(activation.peek(), true)); };
  ui::View chip = ShortcutChipSurface::of(state, shortcut.has_value())
                      .apply(shortcutChipLabel(text, shortcut ? ShortcutChipLabelStyle::shortcut : ShortcutChipLabelStyle::placeholder))
                      .onTapGesture(click)
                      .onHover([activation](bool inside) {
                        // Only entering counts; a pointer that leaves the chip changes nothing.
                        if (inside) activation.set(next(activation.peek(), false));
                      })
                      .accessibilityElement(ui::AccessibilityChildBehavior::combine)
                      .accessibilityAddTraits(ui::kTraitButton)
                      .accessibilityAction(click);
  // VoiceOver clears a chip it has not reached with the pointer as it clears a full recorder; the grid
  // draws the placeholder again from the registrar's change.
  if (shortcut)
    chip = chip.accessibilityAction(appshell::localized("settings.shortcuts.card.clearShortcut", "Clear shortcut", "Clear shortcut"),
                                    [action = ActionID(shortcutName)] { ShortcutRecorder::clearLibraryShortcut(action); });
  return chip;
}

}  // namespace quillmere
