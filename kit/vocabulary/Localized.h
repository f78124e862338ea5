// The app shell's texts: looked up by key in the installed platform's string table, with the English
// default when none is installed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere::appshell {

inline std::string localized(std::string_view key, std::string_view english, std::string_view comment = {}) {
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    return platform::Platform::current().localizer->string(key, english, comment);
  }
  platform::Localizer::noteLookupWithoutText(key, english);
  return std::string(english);
}

// localized() with `arguments` substituted (positionally; arguments are data, never formats).
inline std::string localizedFormat(std::string_view key, std::string_view english, std::string_view comment,
                                   const std::vector<platform::LocalizedArgument>& arguments) {
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    return platform::Platform::current().localizer->format(key, english, comment, arguments);
  }
  platform::Localizer::noteLookupWithoutText(key, english);
  return platform::Localizer::substitute(english, arguments);
}

// The plural form for `count` (the table's, else the English ones) with `arguments` substituted.
inline std::string localizedPlural(std::string_view key, std::int64_t count, const platform::PluralForms& english,
                                   std::string_view comment, std::vector<platform::LocalizedArgument> arguments) {
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    return platform::Platform::current().localizer->plural(key, count, english, comment, std::move(arguments));
  }
  return platform::Localizer().plural(key, count, english, comment, std::move(arguments));
}

}  // namespace quillmere::appshell
