// The tests' deterministic text engine: every measurement is arithmetic on the characters, so a layout
// reads the same on every machine.
#pragma once

#include "platform/ui/TextEngine.h"

namespace quillmere::platform::ui {

// Fixed advances: space 0.25 em, digits 0.55 em, capitals 0.65 em, other letters 0.5 em, anything else
// 0.6 em; bold and heavier weights 5 % wider; ascent 0.95 em, descent 0.25 em, so a line is 1.2 em.
TextEngine& metricsTableTextEngine();

}  // namespace quillmere::platform::ui
