// What the parts of sim::Desktop share: the name and bundle URL an application is given when its
// description leaves them out (the Dock's items and the applications both name them).
#pragma once

#include <string>

namespace quillmere::sim {

// Defined with the applications (DesktopApplications.cpp).
std::string defaultName(const std::string& bundleIdentifier);
std::string applicationURL(const std::string& name);

}  // namespace quillmere::sim
