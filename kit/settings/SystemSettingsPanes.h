// The settings panes of this subsystem, registered with the detail column for their tabs. The panes over
// the library are built over the snapshot store of the current library when the column shows them (no
// library opened in the process: empty space under the header). Main thread.
#pragma once

#include <functional>
#include <vector>

#include "kit/settings/Acknowledgements.h"

namespace quillmere {

// `moduleEntries`: the kit module's acknowledgements, for the About pane's sheet.
void registerSystemSettingsPanes(std::function<std::vector<Acknowledgement>()> moduleEntries);

}  // namespace quillmere
