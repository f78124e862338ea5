// The layout palette of the running program (its delegate's palette coordinator), for the commands that
// drag onto it and read what it shows. None while the program does not run.
#pragma once

#include <memory>

namespace quillmere {
class PaletteCoordinator;
class WorkspaceCommandRunner;
}

namespace quillmere::simhost {

std::shared_ptr<PaletteCoordinator> programPalette();
// The running program's workspace commands (its composition root's runner); none while it does not run.
WorkspaceCommandRunner* programWorkspaceCommands();

}  // namespace quillmere::simhost
