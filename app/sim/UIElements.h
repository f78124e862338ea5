// Where an element of the program's windows is, as the `ui` commands find it (open presentations first,
// then the windows; by accessibility identifier): its frame and the viewport of the nearest scroll area
// around it, in global points (y down). For commands that act like a user who scrolls to an element
// before clicking it.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"

namespace quillmere::simhost {

class ScriptHost;

struct UIElementPlace {
  platform::Rect frame;
  // The viewport of the innermost scroll area holding the element; none outside any.
  std::optional<platform::Rect> scrollArea;
  // The viewport of the first scroll area inside the element (a sheet's grid); none when it holds none.
  std::optional<platform::Rect> innerScrollArea;
};

std::optional<UIElementPlace> findUIElement(ScriptHost& host, const std::string& identifier);

}  // namespace quillmere::simhost
