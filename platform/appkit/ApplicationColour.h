// The colour an application is known by: its icon's tile (the icons the view layer draws) and, on the
// simulated desktop, its Dock icon and its windows' content in screenshots, so that a person can tell
// applications apart in pictures. Stable for a bundle identifier.
#pragma once

#include <string_view>

namespace quillmere::platform {

struct ApplicationColour {
  double red{0};
  double green{0};
  double blue{0};
};

ApplicationColour applicationColour(std::string_view bundleIdentifier);

}  // namespace quillmere::platform
