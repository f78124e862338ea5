// The command table of quillmere-sim: every feature's command file registers here.
#include "app/sim/ScriptHost.h"

namespace quillmere::simhost {

void registerAllCommands(ScriptHost& host) {
  addDesktopCommands(host);
  addAppCommands(host);
  addInputCommands(host);
}

}  // namespace quillmere::simhost
