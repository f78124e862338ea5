// SymbolArt: the built-in vector symbols, one drawing of its own for every symbol name the program uses,
// looked up by the whole name. A name without a drawing draws the missing-symbol square.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Path.h"

namespace quillmere::platform::ui {
class GraphicsContext;
}

namespace quillmere::platform::ui::internal {

// Draws the symbol `name` centred in the square `box` in `color`; false (after drawing the missing-symbol
// square) when the name has no drawing.
bool drawSymbolArt(GraphicsContext& ctx, const std::string& name, const Rect& box, const RGBA& color);
bool hasSymbolArt(const std::string& name);
// The symbol lookup: true when `name` has a drawing; a name without one is recorded (see below).
bool lookUpSymbolArt(const std::string& name);
// The names looked up or drawn without a drawing since the record was last cleared, in the order first
// met. The record goes back to empty with the process's shared state and on clearMissingSymbolNames().
std::vector<std::string> missingSymbolNames();
void clearMissingSymbolNames();
// Every name with a drawing, sorted.
std::vector<std::string> symbolArtNames();

}  // namespace quillmere::platform::ui::internal
