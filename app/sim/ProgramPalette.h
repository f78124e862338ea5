// The layout palette, the Dock previews and the window switcher of the running program (its delegate's palette coordinator and
// preview service), for the commands that drive them and read what they show. None while the program does
// not run.
#pragma once

#include <memory>

namespace quillmere {
class DockPreviewService;
class LayoutEditorSheetPresenter;
class PaletteCoordinator;
class SwitcherService;
class WorkspaceCommandRunner;
}

namespace quillmere::simhost {

std::shared_ptr<PaletteCoordinator> programPalette();
// The running program's workspace commands (its composition root's runner); none while it does not run.
WorkspaceCommandRunner* programWorkspaceCommands();
// The running program's Dock preview service; none while the program does not run.
std::shared_ptr<DockPreviewService> programDockPreviews();
// The running program's window switcher; none while the program does not run.
std::shared_ptr<SwitcherService> programSwitcher();
// The running program's custom layout editor sheet presenter; none while the program does not run.
std::shared_ptr<LayoutEditorSheetPresenter> programLayoutEditor();

}  // namespace quillmere::simhost
