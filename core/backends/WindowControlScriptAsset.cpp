/*
 * Exposes the script bytes linked into the program as a view, and as one string copied from that
 * view on first use and kept until exit.
 */
#include "core/backends/WindowControlScriptAsset.h"

#include <cstddef>

namespace quillmere::WindowControlScriptAsset {

namespace embedded {
// Generated from resources/QuillmereWindowHelper (cmake/EmbedFile.cmake).
extern const unsigned char bytes[];
extern const std::size_t size;
}  // namespace embedded

std::string_view source() { return std::string_view(reinterpret_cast<const char*>(embedded::bytes), embedded::size); }

const std::string& data() {
  static const std::string bytes(source());
  return bytes;
}

}  // namespace quillmere::WindowControlScriptAsset
