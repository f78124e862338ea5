// Unicode text operations on UTF-8 strings (over ICU): splitting into user-perceived characters (extended
// grapheme clusters), locale-independent lower-casing, and trimming white space and newlines at both ends.
// Invalid UTF-8 is read with replacement characters. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::unicode {

std::vector<std::string> graphemeClusters(std::string_view text);
std::string lowercased(std::string_view text);
// Trims every character with the Unicode White_Space property (spaces, tabs, newlines) at both ends.
std::string trimmed(std::string_view text);

}  // namespace quillmere::unicode
