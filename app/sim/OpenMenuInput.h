// Choosing in the menu the program has open, as a user does: the item's row is brought into view by
// resting the pointer on the menu's scroll arrow (on the virtual clock), then the pointer goes onto the
// row and clicks it. For commands that open a menu with a click and choose from it.
#pragma once

#include <string>

namespace quillmere::simhost {

class ScriptHost;

// Clicks the item with that title or identifier in the open menu. Throws ScriptError when no menu is
// open, it has no such item, or the item cannot be chosen.
void clickOpenMenuItem(ScriptHost& host, const std::string& titleOrIdentifier);

}  // namespace quillmere::simhost
