// The "[WorkspaceTrigger] " lines of the trigger machinery (level info, with the caller's place), and the
// list texts they are made of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/services/Logger.h"

namespace quillmere {

inline void logTrigger(const std::string& message, const char* file = __builtin_FILE(),
                       const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
  Logger::info("[WorkspaceTrigger] " + message, file, function, line);
}

inline std::string joinedTexts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace quillmere
