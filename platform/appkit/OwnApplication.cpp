/*
 * Finds the TracerPid line in the process status and tests its value; a missing file or line
 * counts as not traced.
 */
#include "platform/appkit/OwnApplication.h"

#include <fstream>
#include <string>

namespace quillmere::platform {

bool processIsTraced() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    constexpr std::string_view kKey = "TracerPid:";
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    for (size_t i = kKey.size(); i < line.size(); ++i) {
      char c = line[i];
      if (c == ' ' || c == '\t') continue;
      // The first digit decides: "0" is untraced, "4127" stops at '4' and is traced.
      return c != '0';
    }
    return false;
  }
  return false;
}

}  // namespace quillmere::platform
