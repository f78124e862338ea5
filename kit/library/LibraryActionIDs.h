// Which action ids name things the user made (custom layouts, workspaces, user cycles) and so must
// exist as library rows; built-in actions and the built-in cycles never need a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The slugs of the twelve built-in cycles, in their fixed order ("maximize", "center", ...).
const std::vector<std::string>& builtinCycleSlugs();

// True for "layout.place.custom." and "workspace.place." ids, and for "layout.cycle." ids other than
// "layout.cycle." + a built-in slug (compared as whole texts).
bool isUserContentActionID(std::string_view actionID);

}  // namespace quillmere
