// The colour the simulated desktop gives an application: its Dock icon's tile and its windows' content in
// screenshots, so that a person can tell applications apart in pictures. Stable for a bundle identifier.
#pragma once

#include <string_view>

namespace quillmere::sim {

struct ApplicationColour {
  double red{0};
  double green{0};
  double blue{0};
};

ApplicationColour applicationColour(std::string_view bundleIdentifier);

}  // namespace quillmere::sim
