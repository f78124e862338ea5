/*
 * Connects the gesture settings to the settings window by registering a pane builder, the
 * title-bar commands and a reset for the end of a program run. The builder looks up the library
 * each time it is called, so registration may come before a library is opened.
 */
#include "kit/settings/GestureSettingsPanes.h"

#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/settings/ActionsTitlebarCommands.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/GesturesSettingsView.h"
#include "kit/settings/SettingsDetailView.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/Color.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

void registerGestureSettingsPanes() {
  SettingsPaneViews::setPane(SettingsPrimaryTab::gestures, [] {
    if (!LibraryEnvironment::hasCurrent()) return ui::View(ui::ColorView(ui::Color::clear()));
    return ui::View(GesturesSettingsView{&LibraryEnvironment::current().library().snapshotStore()});
  });
  registerPaneTitlebarCommands();
  // A function-local static, so repeated registration adds the reset only once.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("GestureSettingsPanes", [] { resetGestureSettingsPanes(); });
}

// Also closes the cycle editor, in addition to resetting both command objects.
void resetGestureSettingsPanes() {
  ActionsPaneCommands::resetShared();
  PalettePaneCommands::resetShared();
  CycleEditorPresentation::dismiss();
}

}  // namespace quillmere
