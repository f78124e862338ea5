// DockPreviewCardAction: what a preview card asks of its window (its click and its window buttons). The
// window catalogues take it as an optional, none meaning "bring the window back only". Raw values as
// stored and logged: select 0, close 1, minimize 2, fullScreen 3.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

enum class DockPreviewCardAction : std::uint8_t { select = 0, close = 1, minimize = 2, fullScreen = 3 };


}  // namespace quillmere
