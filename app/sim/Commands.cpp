// The command table of quillmere-sim: every feature's command file registers here.
#include "app/sim/ScriptHost.h"

namespace quillmere::simhost {

void addLibraryCommands(ScriptHost& host);  // the layout library (LibraryCommands.cpp)
void addBackendCommands(ScriptHost& host);  // the System Events road (BackendCommands.cpp)

void registerAllCommands(ScriptHost& host) {
  addDesktopCommands(host);
  addAppCommands(host);
  addInputCommands(host);
  addBackendCommands(host);
  addLibraryCommands(host);
}

}  // namespace quillmere::simhost
