// The gesture position of the switcher's cells for quillmere-sim scripts:
//
//   ... at switcher-card N       the centre of the cell of item N (from 1, in panel order) of the shown
//                                switcher; the cell must be on screen (not scrolled out of the box)
#pragma once

#include <functional>
#include <memory>

#include "app/sim/ScriptHost.h"
#include "kit/switcher/SwitcherService.h"

namespace quillmere::simhost {

// `running` gives the program's switcher service, none while the program is not running.
void addSwitcherPositions(ScriptHost& host, std::function<std::shared_ptr<SwitcherService>()> running);

// The centre of item N's cell (global top-left), or the script error that says why there is none.
platform::Point switcherCardCentre(SwitcherService& service, const std::string& number);

}  // namespace quillmere::simhost
