/*
 * Keeps one constant table that ties each haptic place to its flag column, help key and English
 * help text, and builds a settings row from it. The static accessors look the place up in that
 * table, and body() joins the title, a help badge and a switch bound to the place's flag in the
 * snapshot store.
 */
#include "kit/settings/HapticsToggleRow.h"

#include "kit/execution/Action.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

namespace {

struct PlaceEntry {
  HapticPlace place;
  BehaviorFlag flag;
  const char* helpKey;
  const char* help;
};

// The flags are named as members of Behavior rather than read here, so the table stays constant
// and the binding reads or writes the chosen column later. A new place needs its own line here, or
// entry() gives it the first one.
constexpr PlaceEntry kPlaces[] = {
    {HapticPlace::windowGesture, &Behavior::gestureHapticsEnabled, "settings.haptics.help.windowGesture",
     "A light tap on the trackpad when a window gesture places a window."},
    {HapticPlace::palette, &Behavior::paletteHapticsEnabled, "settings.haptics.help.palette",
     "A light tap on the trackpad when a window is dropped on a palette card."},
    {HapticPlace::dockGesture, &Behavior::dockGestureHapticsEnabled, "settings.haptics.help.dockGesture",
     "A light tap on the trackpad when a gesture on a Dock icon acts."},
    {HapticPlace::dockPreview, &Behavior::dockPreviewHapticsEnabled, "settings.haptics.help.dockPreview",
     "A light tap on the trackpad when a gesture on a preview card acts."},
};

// Linear search by place. A place without a line gets the window gesture entry, so the returned
// reference is valid for every input and points into static storage.
const PlaceEntry& entry(HapticPlace place) {
  for (const auto& e : kPlaces)
    if (e.place == place) return e;
  return kPlaces[0];
}

}  // namespace

BehaviorFlag HapticsToggleRow::flag(HapticPlace place) { return entry(place).flag; }
const char* HapticsToggleRow::helpKey(HapticPlace place) { return entry(place).helpKey; }
std::string HapticsToggleRow::title() { return standardLocalize("settings.haptics.toggle", "Haptic feedback"); }
std::string HapticsToggleRow::helpText(HapticPlace place) { return standardLocalize(entry(place).helpKey, entry(place).help); }

// Dereferences snapshotStore without a check, so the store must be set before the row is drawn,
// although the field defaults to null.
ui::View HapticsToggleRow::body(ui::BodyContext&) const {
  const std::string text = title();
  // The switch carries the same words for assistive technology, so the visible label is hidden from it.
  ui::View label = ui::HStack({ui::Text(text).accessibilityHidden(), ui::View(HelpBadge{helpText(place), BadgeSize::rowLabel})},
                              ui::VerticalAlignment::center(), 6);
  return ui::LabeledContent(std::move(label), ui::Toggle(text, behaviorFlagBinding(*snapshotStore, flag(place)))
                                                  .toggleStyle(SettingsSwitchStyle::shared())
                                                  .labelsHidden());
}

}  // namespace quillmere
