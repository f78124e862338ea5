/*
 * Builds a form of two sections: the switcher's on/off row with the options that depend on it, and
 * one shortcut recorder for each switcher shortcut. Values are read while the body runs and
 * written back through bindings. The two isReserved overloads decide which shortcut rows carry a
 * warning: one finds the stored binding, the other judges it.
 */
#include "kit/settings/SwitcherSettingsView.h"

#include <vector>

#include "core/services/AppPreferences.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/execution/Action.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsPreferences.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/settings/WindowContentsRow.h"
#include "kit/ui/WarningBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Behavior = LibraryRuntimeSnapshot::Behavior;

namespace {

constexpr std::uint16_t kTabKey = 48;
constexpr std::uint16_t kGraveKey = 50;
// Four neighbouring bits, 0x20000 to 0x100000, the highest being kCommand. Masking with them drops
// every other flag bit before the comparison.
constexpr std::uint64_t kShiftControlOptionCommand = 0x1e0000;
constexpr std::uint64_t kCommand = 0x100000;

}  // namespace

// Needs Tab or grave with Command as the only one of the four modifiers. For key 48, flags
// 0x100000 match, and so do 0x110000, whose extra bit is masked away; 0x120000 keeps a second
// modifier and does not match. An installed takeover, or a binding that cannot be global, rules it
// out beforehand.
bool SwitcherSettingsView::isReserved(const KeyboardShortcut& binding, bool takeoverInstalled) {
  if (!binding.isGloballyBindable() || takeoverInstalled) return false;
  return (binding.keyCode == kTabKey || binding.keyCode == kGraveKey) &&
         (binding.modifierFlags & kShiftControlOptionCommand) == kCommand;
}

bool SwitcherSettingsView::isReserved(const LibrarySnapshotStore& store, SwitcherShortcut shortcut, bool takeoverInstalled) {
  const auto& bindings = store.shortcutBindings().get();
  const auto found = bindings.find(ActionID(shortcut.name()));
  // A shortcut with no stored binding is not reserved; the end check must come first because found
  // is dereferenced after it.
  return found != bindings.end() && isReserved(found->second, takeoverInstalled);
}

ui::View SwitcherSettingsView::body(ui::BodyContext& ctx) const {
  auto contents = preferenceStorage(ctx, AppPreferences::Key::switcherWindowContents, AppPreferences::Default::switcherWindowContents);
  auto cardGestures = preferenceStorage(ctx, AppPreferences::Key::switcherCardGestures, AppPreferences::Default::switcherCardGestures);

  std::vector<ui::View> first{
      settingsSwitchRow(standardLocalize("settings.switcher.toggle", "Window switcher"),
                        standardLocalize("settings.switcher.toggle.footer",
                                         "Switch between windows in the order you last used them, across all applications "
                                         "or within the front one."),
                        HelpDemo::switcher, behaviorFlagBinding(*snapshotStore, &Behavior::switcherEnabled))
          .id(ui::Identity("switcher"))};
  // The dependent rows exist only while the switcher is on. Turning it off removes the rows and
  // leaves their stored preferences untouched.
  if (behaviorFlag(*snapshotStore, &Behavior::switcherEnabled)) {
    first.push_back(ui::View(WindowContentsRow{contents.binding(), false, &ScreenRecordingRequestSession::shared(),
                                               startPermissionFlow, AppRelaunch()})
                        .id(ui::Identity("contents")));
    // The demo follows the window contents preference, so it shows cards the way the user has set
    // them up.
    first.push_back(settingsSwitchRow(standardLocalize("settings.switcher.gestures", "Card gestures"),
                                      standardLocalize("settings.switcher.gestures.footer",
                                                       "Swipe on a card of the switcher to act on its window."),
                                      contents.get() ? HelpDemo::switcherGestures : HelpDemo::switcherGesturesIcons,
                                      cardGestures.binding())
                        .id(ui::Identity("cardGestures")));
  }

  // Read once, before the loop, so that all rows are judged by the same answer.
  const bool takeover = ShortcutRecorder::switcherTakeoverInstalled();
  std::vector<ui::View> shortcuts;
  for (SwitcherShortcut shortcut : SwitcherShortcut::allCases) {
    std::vector<ui::View> label;
    label.reserve(2);
    label.push_back(ui::Text(shortcut.title()));
    if (isReserved(*snapshotStore, shortcut, takeover))
      label.push_back(WarningBadge{WarningBadge::Content::key("settings.switcher.shortcuts.reserved"), BadgeSize::rowLabel});
    ShortcutRecorder recorder;
    // The same name that isReserved looks up, so the warning and the recorder beside it concern
    // one binding.
    recorder.shortcutName = shortcut.name();
    recorder.storage = ShortcutRecorderStorage::library();
    recorder.coordinator = coordinator;
    shortcuts.push_back(ui::LabeledContent(ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6), ui::View(recorder))
                            .id(ui::Identity(shortcut.name())));
  }

  return settingsFormStyle(
      ui::Form({ui::Section(std::move(first)).id(ui::Identity("switcher")),
                ui::Section(std::move(shortcuts), ui::Text(standardLocalize("settings.switcher.shortcuts.header", "Shortcuts")))
                    .id(ui::Identity("shortcuts"))}),
      WideGroupedFormMetrics::paneInsets);
}

}  // namespace quillmere
