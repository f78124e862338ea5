/*
 * Maps each demo to its name and back through one array indexed by the enum value.
 */
#include "kit/vocabulary/HelpDemo.h"

namespace quillmere {

namespace {

// Must stay in enum order: a swapped pair would still compile and round-trip, yet give both demos
// the wrong name.
constexpr std::array<std::string_view, 18> kNames{
    "executionModes", "paletteExecutionModes", "windowGestures", "paletteDrag",   "paletteEditing",
    "switcher",       "switcherGestures",      "switcherGesturesIcons", "linkedResize", "pinchToClose",
    "dockGestures",   "gestureLevels",         "windowContents", "cycle",         "dockPreviews",
    "mouseGestures",  "keyboardShortcut",      "workspaceRestore"};

}  // namespace

std::string_view HelpDemo::name() const { return kNames[static_cast<std::size_t>(value_)]; }

std::optional<HelpDemo> HelpDemo::fromName(std::string_view name) {
  for (Value v : allCases) {
    if (kNames[static_cast<std::size_t>(v)] == name) return HelpDemo(v);
  }
  return std::nullopt;
}

}  // namespace quillmere
