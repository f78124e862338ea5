/*
 * Adds a folder's closing slash if it is missing, then copies or percent-encodes the path byte by
 * byte.
 */
#include "platform/foundation/FileURL.h"

#include <cstdio>
#include <string_view>

namespace quillmere::platform {

namespace {
// Unreserved characters, the sub-delimiters, ":", "@" and the path separator pass as they are.
bool passes(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string fileURL(const std::filesystem::path& path, bool isDirectory) {
  std::string text = path.string();
  if (isDirectory && (text.empty() || text.back() != '/')) text.push_back('/');
  std::string url = "file://";
  // Bytes are read as unsigned: in a UTF-8 name, "é" is 0xC3 0xA9 and becomes "%C3%A9"; a negative
  // value would format as more than two digits.
  for (unsigned char c : text) {
    if (passes(c)) {
      url.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

}  // namespace quillmere::platform
