/*
 * Decides from an action id's text alone whether it names user content; no library is consulted.
 * Cycle ids need the slug list, because built-in and user cycles share one prefix.
 */
#include "kit/library/LibraryActionIDs.h"

#include <algorithm>

namespace quillmere {

const std::vector<std::string>& builtinCycleSlugs() {
  static const std::vector<std::string> slugs = {"maximize",   "center",     "left",       "right",
                                                 "top",        "bottom",     "left-right", "right-left",
                                                 "top-bottom", "bottom-top", "halves-horizontal", "halves-vertical"};
  return slugs;
}

bool isUserContentActionID(std::string_view actionID) {
  auto startsWith = [&](std::string_view prefix) { return actionID.substr(0, prefix.size()) == prefix; };
  if (startsWith("layout.place.custom.") || startsWith("workspace.place.")) return true;
  constexpr std::string_view cyclePrefix = "layout.cycle.";
  if (!startsWith(cyclePrefix)) return false;
  std::string_view slug = actionID.substr(cyclePrefix.size());
  const auto& slugs = builtinCycleSlugs();
  // "layout.cycle.left" gives false and "layout.cycle.left2" true. The bare prefix leaves an empty
  // slug, which is not in the list, so it also gives true.
  return std::none_of(slugs.begin(), slugs.end(), [&](const std::string& s) { return s == slug; });
}

}  // namespace quillmere
