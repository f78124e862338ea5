// The app shell's texts: looked up by key in the installed platform's string table, with the English
// default when none is installed.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere::appshell {

inline std::string localized(std::string_view key, std::string_view english, std::string_view comment = {}) {
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    return platform::Platform::current().localizer->string(key, english, comment);
  }
  return std::string(english);
}

}  // namespace quillmere::appshell
